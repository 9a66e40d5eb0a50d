#include "characters/ZipFileCallbacks.h"

#include "characters/Utf8.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace characters {

namespace {

// The library hands names over as UTF-8 and expresses the wanted access as its mode bits. Null
// when the file cannot be opened or the mode asks for nothing we know. May throw (allocation).
std::FILE* OpenArchiveFile(const char* fileName, int mode) {
    if (fileName == nullptr)
        return nullptr;
    // Going through the wide form keeps one rule for names everywhere: whatever reaches the OS
    // is the UTF-8 of an in-memory wide path, independent of the process locale.
    const std::wstring widePath = FromUtf8(fileName);

    const char* openMode = nullptr;
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
        openMode = "rb";
    else if ((mode & ZLIB_FILEFUNC_MODE_EXISTING) != 0)
        openMode = "r+b";
    else if ((mode & ZLIB_FILEFUNC_MODE_CREATE) != 0)
        openMode = "wb";
    if (openMode == nullptr)
        return nullptr;

    return std::fopen(ToUtf8(widePath).c_str(), openMode);
}

} // namespace

CZipFileCallbacks::CZipFileCallbacks() noexcept {
    fill_fopen_filefunc(&table_);
    table_.zopen_file = &CZipFileCallbacks::OpenFile;
    table_.opaque = this;
}

voidpf ZCALLBACK CZipFileCallbacks::OpenFile(voidpf opaque, const char* fileName, int mode) {
    auto* self = static_cast<CZipFileCallbacks*>(opaque);
    try {
        return OpenArchiveFile(fileName, mode);
    } catch (...) {
        self->openError_ = std::current_exception();
        return nullptr;
    }
}

void CZipFileCallbacks::RaiseOpenFailure(const char* step) {
    if (openError_) {
        const std::exception_ptr error = openError_;
        openError_ = nullptr;
        std::rethrow_exception(error);
    }
    throw std::runtime_error(step);
}

} // namespace characters
