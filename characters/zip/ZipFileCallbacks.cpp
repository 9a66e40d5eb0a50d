#include "characters/zip/ZipFileCallbacks.h"

#include "characters/files/Utf8.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace characters {

namespace {

// The library hands names over as UTF-8 and expresses the wanted access as its mode bits. Null
// when the file cannot be opened or the mode asks for nothing we know; errno says why. May
// throw (allocation).
std::FILE* OpenArchiveFile(const char* fileName, int mode) {
    if (fileName == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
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
    if (openMode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }

    std::FILE* file = std::fopen(ToUtf8(widePath).c_str(), openMode);
    // A folder opens for reading, and would then pass for a damaged archive.
    struct stat info {};
    if (file != nullptr && ::fstat(::fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        (void)std::fclose(file); // only read from
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

// The errno of a failure that set none is still a failure of the file.
int ErrnoOrIo() {
    return errno != 0 ? errno : EIO;
}

} // namespace

CZipFileCallbacks::CZipFileCallbacks() noexcept {
    fill_fopen_filefunc(&stdio_);
    table_ = stdio_;
    table_.zopen_file = &CZipFileCallbacks::OpenFile;
    table_.zread_file = &CZipFileCallbacks::ReadFile;
    table_.zwrite_file = &CZipFileCallbacks::WriteFile;
    table_.zseek_file = &CZipFileCallbacks::SeekFile;
    table_.zclose_file = &CZipFileCallbacks::CloseFile;
    table_.opaque = this;
}

voidpf ZCALLBACK CZipFileCallbacks::OpenFile(voidpf opaque, const char* fileName, int mode) {
    auto* self = static_cast<CZipFileCallbacks*>(opaque);
    try {
        self->writing_ = (mode & ZLIB_FILEFUNC_MODE_WRITE) != 0;
        std::FILE* file = OpenArchiveFile(fileName, mode);
        if (file == nullptr)
            self->Keep(ErrnoOrIo());
        return file;
    } catch (...) {
        self->openError_ = std::current_exception();
        return nullptr;
    }
}

// Reading stops short at the end of the file too; only the file's error mark tells a failure.
uLong ZCALLBACK CZipFileCallbacks::ReadFile(voidpf opaque, voidpf stream, void* buffer,
                                            uLong size) {
    auto* self = static_cast<CZipFileCallbacks*>(opaque);
    errno = 0;
    const uLong read = self->stdio_.zread_file(self->stdio_.opaque, stream, buffer, size);
    if (read != size && std::ferror(static_cast<std::FILE*>(stream)))
        self->Keep(ErrnoOrIo());
    return read;
}

uLong ZCALLBACK CZipFileCallbacks::WriteFile(voidpf opaque, voidpf stream, const void* buffer,
                                             uLong size) {
    auto* self = static_cast<CZipFileCallbacks*>(opaque);
    errno = 0;
    const uLong written = self->stdio_.zwrite_file(self->stdio_.opaque, stream, buffer, size);
    if (written != size)
        self->Keep(ErrnoOrIo());
    return written;
}

// A seek writes out what is buffered, and that may fail like any write. While reading, a failed
// seek only means the archive points somewhere it cannot: the archive's fault, not the system's.
long ZCALLBACK CZipFileCallbacks::SeekFile(voidpf opaque, voidpf stream, uLong offset, int origin) {
    auto* self = static_cast<CZipFileCallbacks*>(opaque);
    errno = 0;
    const long result = self->stdio_.zseek_file(self->stdio_.opaque, stream, offset, origin);
    if (result != 0 && self->writing_)
        self->Keep(ErrnoOrIo());
    return result;
}

// Closing writes out the last buffered bytes: a full disk often shows only here.
int ZCALLBACK CZipFileCallbacks::CloseFile(voidpf opaque, voidpf stream) {
    auto* self = static_cast<CZipFileCallbacks*>(opaque);
    errno = 0;
    const int result = self->stdio_.zclose_file(self->stdio_.opaque, stream);
    if (result != 0)
        self->Keep(ErrnoOrIo());
    return result;
}

void CZipFileCallbacks::Keep(int error) noexcept {
    if (systemError_ == 0)
        systemError_ = error;
}

void CZipFileCallbacks::RaiseOpenFailure(CZipFailure::Kind kind, const char* step) {
    if (openError_) {
        const std::exception_ptr error = openError_;
        openError_ = nullptr;
        std::rethrow_exception(error);
    }
    RaiseFailure(kind, step);
}

void CZipFileCallbacks::RaiseFailure(CZipFailure::Kind kind, const char* step) {
    if (systemError_ != 0)
        throw std::system_error(systemError_, std::generic_category(), step);
    throw CZipFailure(kind, step);
}

} // namespace characters
