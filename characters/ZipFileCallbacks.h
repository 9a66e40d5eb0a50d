#pragma once

#include <exception>
#include <minizip/ioapi.h>

namespace characters {

// The file functions the zip library reaches an archive file through: its own stdio ones, with
// the file opened by our rule for names (the UTF-8 of the wide path, whatever the locale). An
// exception must not unwind through the library, so a failure to open is kept here and the
// library only sees a null file. The table points back at this object, so it never moves.
class CZipFileCallbacks {
public:
    CZipFileCallbacks() noexcept;
    CZipFileCallbacks(const CZipFileCallbacks&) = delete;
    CZipFileCallbacks& operator=(const CZipFileCallbacks&) = delete;

    zlib_filefunc_def* Table() noexcept { return &table_; }

    // For an archive the library could not open: raises the failure kept while opening it, or
    // std::runtime_error(step) when there is none.
    [[noreturn]] void RaiseOpenFailure(const char* step);

private:
    static voidpf ZCALLBACK OpenFile(voidpf opaque, const char* fileName, int mode);

    zlib_filefunc_def table_{};
    std::exception_ptr openError_;
};

} // namespace characters
