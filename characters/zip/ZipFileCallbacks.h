#pragma once

#include "characters/zip/ZipFailure.h"

#include <exception>
#include <minizip/ioapi.h>

namespace characters {

// The file functions the zip library reaches an archive file through: its own stdio ones, with
// the file opened by our rule for names (the UTF-8 of the wide path, whatever the locale). An
// exception must not unwind through the library, so a failure to open is kept here and the
// library only sees a null file. The library reports a failed file operation only as a failed
// step, so the system's reason (errno) of the first one is kept here too. The table points back
// at this object, so it never moves.
class CZipFileCallbacks {
public:
    CZipFileCallbacks() noexcept;
    CZipFileCallbacks(const CZipFileCallbacks&) = delete;
    CZipFileCallbacks& operator=(const CZipFileCallbacks&) = delete;

    zlib_filefunc_def* Table() noexcept { return &table_; }

    // For an archive the library could not open: raises the failure kept while opening it, or
    // else as RaiseFailure does (a file that could not be opened at all has its errno kept).
    [[noreturn]] void RaiseOpenFailure(CZipFailure::Kind kind, const char* step);
    // For a step of the library that failed: std::system_error(errno, step) with the errno of the
    // first file operation that failed (opening, reading, writing, flushing, closing; seeking
    // only while writing, when a seek flushes), or CZipFailure(kind, step) when none did: then
    // the archive itself is at fault.
    [[noreturn]] void RaiseFailure(CZipFailure::Kind kind, const char* step);

private:
    static voidpf ZCALLBACK OpenFile(voidpf opaque, const char* fileName, int mode);
    static uLong ZCALLBACK ReadFile(voidpf opaque, voidpf stream, void* buffer, uLong size);
    static uLong ZCALLBACK WriteFile(voidpf opaque, voidpf stream, const void* buffer, uLong size);
    static long ZCALLBACK SeekFile(voidpf opaque, voidpf stream, uLong offset, int origin);
    static int ZCALLBACK CloseFile(voidpf opaque, voidpf stream);

    // Keeps `error` unless an earlier failure is kept already: the first one is the cause.
    void Keep(int error) noexcept;

    zlib_filefunc_def table_{};
    zlib_filefunc_def stdio_{}; // the library's own functions, which ours go through
    std::exception_ptr openError_;
    int systemError_ = 0;
    bool writing_ = false;
};

} // namespace characters
