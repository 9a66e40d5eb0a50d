#include "characters/ZipFileCallbacks.h"

#include "characters/Utf8.h"

#include <cstdio>
#include <string>

namespace characters {

void* OpenArchiveFile(const char* fileName, int mode) {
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

void FillFileFunctions(zlib_filefunc_def& table, open_file_func openFile, void* owner) {
    fill_fopen_filefunc(&table);
    table.zopen_file = openFile;
    table.opaque = owner;
}

} // namespace characters
