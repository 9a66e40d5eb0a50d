#pragma once

#include <minizip/ioapi.h>

namespace characters {

// Opens the archive file for minizip. The library hands names over as UTF-8 and expresses the
// wanted access as its mode bits; we open with the stdio call the rest of the standard callback
// table works on. Returns null when the file cannot be opened or the mode asks for nothing we
// know. May throw (allocation), so callers must keep it away from the library's frames.
void* OpenArchiveFile(const char* fileName, int mode);

// The library's stdio callbacks with the open entry replaced by `openFile`, which receives
// `owner` as its opaque pointer so that it can keep a failure on the object it belongs to.
void FillFileFunctions(zlib_filefunc_def& table, open_file_func openFile, void* owner);

} // namespace characters
