#include "characters/ZipReader.h"

#include "characters/Utf8.h"
#include "characters/ZipFileCallbacks.h"

#include <stdexcept>

namespace characters {

namespace {

// The name buffer handed to the library; a name that fills it completely may have been cut.
constexpr unsigned int nameBufferSize = 1040;
constexpr unsigned long utf8NameFlag = 0x800;
constexpr unsigned long directoryAttribute = 0x10;

// Names written without the UTF-8 flag are taken byte for byte as U+0000..U+00FF, so that every
// byte survives into the wide name whatever code page the writer had in mind.
std::wstring DecodeEntryName(const std::string& bytes, bool isUtf8) {
    if (isUtf8)
        return FromUtf8(bytes);
    std::wstring name;
    name.reserve(bytes.size());
    for (const char byte : bytes)
        name += static_cast<wchar_t>(static_cast<unsigned char>(byte));
    return name;
}

} // namespace

CZipReader::CZipReader() {
    FillFileFunctions(callbacks, &CZipReader::OpenFileCallback, this);
}

CZipReader::~CZipReader() {
    if (entryOpen) {
        entryOpen = false;
        unzCloseCurrentFile(handle);
    }
    if (handle != nullptr) {
        unzClose(handle);
        handle = nullptr;
    }
}

voidpf ZCALLBACK CZipReader::OpenFileCallback(voidpf opaque, const char* fileName, int mode) {
    auto* self = static_cast<CZipReader*>(opaque);
    try {
        return OpenArchiveFile(fileName, mode);
    } catch (...) {
        self->pendingError = std::current_exception();
        return nullptr;
    }
}

void CZipReader::Open(const std::wstring& archivePath) {
    const std::string utf8Path = ToUtf8(archivePath);
    handle = unzOpen2(utf8Path.c_str(), &callbacks);
    if (handle == nullptr) {
        if (pendingError) {
            const std::exception_ptr error = pendingError;
            pendingError = nullptr;
            std::rethrow_exception(error);
        }
        throw std::runtime_error("unzip open");
    }
}

void CZipReader::GoToFirstFile() {
    if (unzGoToFirstFile(handle) != UNZ_OK)
        throw std::runtime_error("unzip goto first file");
}

bool CZipReader::GoToNextFile() {
    const int result = unzGoToNextFile(handle);
    if (result == UNZ_END_OF_LIST_OF_FILE)
        return false;
    if (result != UNZ_OK)
        throw std::runtime_error("unzip goto next file");
    return true;
}

std::wstring CZipReader::GetCurrentFilePath(bool& isDirectory) {
    char name[nameBufferSize];
    name[nameBufferSize - 1] = '\0';
    unz_file_info info{};
    if (unzGetCurrentFileInfo(handle, &info, name, nameBufferSize, nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        throw std::runtime_error("unzip get file path");
    // The library only terminates names shorter than the buffer.
    if (name[nameBufferSize - 1] != '\0')
        throw std::runtime_error("unzip long file path");
    isDirectory = (info.external_fa & directoryAttribute) != 0;
    return DecodeEntryName(std::string(name), (info.flag & utf8NameFlag) != 0);
}

void CZipReader::OpenCurrentFile() {
    if (unzOpenCurrentFile(handle) != UNZ_OK)
        throw std::runtime_error("unzip open file");
    entryOpen = true;
}

int CZipReader::ReadCurrentFile(void* buffer, unsigned int size) {
    const int result = unzReadCurrentFile(handle, buffer, size);
    if (result < 0)
        throw std::runtime_error("unzip read file");
    return result;
}

void CZipReader::CloseCurrentFile() {
    // Cleared first: the library has let go of the entry even when closing it reports an error.
    entryOpen = false;
    if (unzCloseCurrentFile(handle) != UNZ_OK)
        throw std::runtime_error("unzip close file");
}

void CZipReader::Close() {
    // unzClose releases the handle whatever it reports, and an open entry with it.
    const unzFile closing = handle;
    handle = nullptr;
    entryOpen = false;
    if (unzClose(closing) != UNZ_OK)
        throw std::runtime_error("unzip close");
}

} // namespace characters
