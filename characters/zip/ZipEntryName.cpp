/*
 * Converts entry names between wide strings and the bytes and flags an archive stores. Encoding
 * always writes UTF-8 with '/' separators, and decoding reads UTF-8 only when the flag says so,
 * else widens each byte.
 */
#include "characters/zip/ZipEntryName.h"

#include "characters/files/PathText.h"
#include "characters/files/Utf8.h"

#include <algorithm>

namespace characters {

namespace {

constexpr unsigned long utf8NameFlag = 0x800;

} // namespace

StoredEntryName EncodeEntryName(const std::wstring& name) {
    const std::wstring slashed = WithSlashes(name);
    const bool plainAscii = std::all_of(slashed.begin(), slashed.end(), [](wchar_t c) {
        return static_cast<unsigned long>(c) < 0x80;
    });
    return {.bytes = ToUtf8(slashed), .flags = plainAscii ? 0 : utf8NameFlag};
}

std::wstring DecodeEntryName(const std::string& bytes, unsigned long flags) {
    if ((flags & utf8NameFlag) != 0)
        return FromUtf8(bytes);
    std::wstring name;
    name.reserve(bytes.size());
    // For example, bytes 0xC3 0xA9 without the flag decode to two characters, U+00C3 and U+00A9,
    // not to one.
    for (const char byte : bytes)
        name += static_cast<wchar_t>(static_cast<unsigned char>(byte));
    return name;
}

} // namespace characters
