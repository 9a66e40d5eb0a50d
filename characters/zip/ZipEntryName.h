#pragma once

#include <string>

namespace characters {

// An entry name as an archive stores it: bytes, with the UTF-8 bit raised in the entry's
// general purpose flags when they are UTF-8.
struct StoredEntryName {
    std::string bytes;
    unsigned long flags = 0;
};

// Either separator may be used in `name`; the archive always gets '/'. Readers that ignore the
// UTF-8 bit still see plain ASCII names correctly, so the bit is raised only for names that
// are not plain ASCII.
StoredEntryName EncodeEntryName(const std::wstring& name);

// Names stored without the UTF-8 bit are taken byte for byte as U+0000..U+00FF, so that every
// byte survives into the wide name whatever code page the writer had in mind.
std::wstring DecodeEntryName(const std::string& bytes, unsigned long flags);

} // namespace characters
