/*
 * Feeds a file to the codec through stdio: the constructor opens it for binary reading, reads go
 * to fread after a cancel check, and seeks and tells go straight to fseek and ftell.
 */
#include "characters/pictures/io/FreeImageIOFile.h"

#include "characters/files/Utf8.h"
#include "characters/pictures/PictureRefusal.h"
#include "characters/work/CancelFlag.h"

#include <stdexcept>

namespace characters {

CFreeImageIOFile::CFreeImageIOFile(const std::wstring& path, const CCancelFlag* cancel)
    : file_(std::fopen(ToUtf8(path).c_str(), "rb")), cancel_(cancel) {
    if (!file_)
        throw CPictureRefusal::Damaged();
}

unsigned CFreeImageIOFile::Read(void* buffer, unsigned size, unsigned count) {
    // A set flag throws here before any bytes are read, so the decoder stops at its next read.
    ThrowIfCancelled(cancel_);
    return static_cast<unsigned>(std::fread(buffer, size, count, file_.get()));
}

unsigned CFreeImageIOFile::Write(const void*, unsigned, unsigned) {
    throw std::logic_error("can't write a picture being decoded");
}

int CFreeImageIOFile::Seek(long offset, int origin) {
    return std::fseek(file_.get(), offset, origin);
}

long CFreeImageIOFile::Tell() {
    return std::ftell(file_.get());
}

} // namespace characters
