#include "characters/ZipWriter.h"

#include "characters/PathText.h"
#include "characters/Utf8.h"
#include "characters/ZipFileCallbacks.h"

#include <algorithm>
#include <stdexcept>
#include <zlib.h>

namespace characters {

namespace {

constexpr unsigned long utf8NameFlag = 0x800;
constexpr int smallestOutput = 9;
constexpr int rawDeflateWindowBits = -MAX_WBITS;
constexpr int defaultMemoryLevel = 8;

// Readers that ignore the UTF-8 flag still see plain ASCII names correctly, so the flag is only
// raised when the stored bytes differ from one byte per character.
bool NeedsUtf8Flag(const std::wstring& name) {
    return std::any_of(name.begin(), name.end(),
                       [](wchar_t c) { return static_cast<unsigned long>(c) >= 0x80; });
}

} // namespace

CZipWriter::CZipWriter() {
    FillFileFunctions(callbacks, &CZipWriter::OpenFileCallback, this);
}

CZipWriter::~CZipWriter() {
    if (entryOpen) {
        entryOpen = false;
        zipCloseFileInZip(handle);
    }
    if (handle != nullptr) {
        zipClose(handle, nullptr);
        handle = nullptr;
    }
}

voidpf ZCALLBACK CZipWriter::OpenFileCallback(voidpf opaque, const char* fileName, int mode) {
    auto* self = static_cast<CZipWriter*>(opaque);
    try {
        return OpenArchiveFile(fileName, mode);
    } catch (...) {
        self->pendingError = std::current_exception();
        return nullptr;
    }
}

void CZipWriter::Open(const std::wstring& archivePath) {
    const std::string utf8Path = ToUtf8(archivePath);
    handle = zipOpen2(utf8Path.c_str(), APPEND_STATUS_CREATE, nullptr, &callbacks);
    if (handle == nullptr) {
        if (pendingError) {
            const std::exception_ptr error = pendingError;
            pendingError = nullptr;
            std::rethrow_exception(error);
        }
        throw std::runtime_error("zip open");
    }
}

void CZipWriter::OpenNewFile(const std::wstring& entryName) {
    const std::wstring name = WithSlashes(entryName);
    const std::string utf8Name = ToUtf8(name);
    const unsigned long flagBase = NeedsUtf8Flag(name) ? utf8NameFlag : 0;
    // No zip_fileinfo: entries carry no time stamp and no attributes, so an archive's bytes
    // depend on its content only.
    if (zipOpenNewFileInZip4(handle, utf8Name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                             Z_DEFLATED, smallestOutput, 0, rawDeflateWindowBits,
                             defaultMemoryLevel, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                             flagBase) != ZIP_OK)
        throw std::runtime_error("zip open new file");
    entryOpen = true;
}

void CZipWriter::Write(const void* data, unsigned int size) {
    if (zipWriteInFileInZip(handle, data, size) < 0)
        throw std::runtime_error("zip write file");
}

void CZipWriter::CloseFile() {
    // Cleared first: the library has let go of the entry even when closing it reports an error.
    entryOpen = false;
    if (zipCloseFileInZip(handle) != ZIP_OK)
        throw std::runtime_error("zip close file");
}

void CZipWriter::Close() {
    // zipClose releases the handle whatever it reports, and an open entry with it.
    const zipFile closing = handle;
    handle = nullptr;
    entryOpen = false;
    if (zipClose(closing, nullptr) != ZIP_OK)
        throw std::runtime_error("zip close");
}

} // namespace characters
