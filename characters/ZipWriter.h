#pragma once

#include <exception>
#include <minizip/zip.h>
#include <string>

namespace characters {

// Creates a zip archive and adds deflated entries to it. One object serves one archive:
// construct, Open, add entries, Close. Every failed library step raises std::runtime_error
// naming the step. An archive destroyed without a successful Close stays incomplete on disk;
// removing it is up to the caller.
class CZipWriter {
public:
    CZipWriter();
    ~CZipWriter();
    // The library's callback table points back at this object.
    CZipWriter(const CZipWriter&) = delete;
    CZipWriter& operator=(const CZipWriter&) = delete;

    // Creates the file, or truncates an existing one.
    void Open(const std::wstring& archivePath);
    // Either separator may be used in `entryName`; the archive always gets '/'.
    void OpenNewFile(const std::wstring& entryName);
    void Write(const void* data, unsigned int size);
    void CloseFile();
    // Writes the central directory.
    void Close();

private:
    static voidpf ZCALLBACK OpenFileCallback(voidpf opaque, const char* fileName, int mode);

    zlib_filefunc_def callbacks{};
    std::exception_ptr pendingError;
    zipFile handle = nullptr;
    bool entryOpen = false;
};

} // namespace characters
