#pragma once

#include <exception>
#include <minizip/unzip.h>
#include <string>

namespace characters {

// Reads an existing zip archive entry by entry. One object serves one archive: construct, Open,
// walk the entries, Close. Every failed library step raises std::runtime_error naming the step;
// after a failure the object is only fit for destruction, which never raises.
class CZipReader {
public:
    CZipReader();
    ~CZipReader();
    // The library's callback table points back at this object.
    CZipReader(const CZipReader&) = delete;
    CZipReader& operator=(const CZipReader&) = delete;

    void Open(const std::wstring& archivePath);
    void GoToFirstFile();
    // False once the last entry has been passed.
    bool GoToNextFile();
    // The current entry's name, and whether the entry stands for a folder.
    std::wstring GetCurrentFilePath(bool& isDirectory);
    void OpenCurrentFile();
    // The count of bytes placed in `buffer`; 0 at the end of the entry.
    int ReadCurrentFile(void* buffer, unsigned int size);
    // Reports a CRC mismatch of an entry read to its end.
    void CloseCurrentFile();
    void Close();

private:
    static voidpf ZCALLBACK OpenFileCallback(voidpf opaque, const char* fileName, int mode);

    zlib_filefunc_def callbacks{};
    std::exception_ptr pendingError;
    unzFile handle = nullptr;
    bool entryOpen = false;
};

} // namespace characters
