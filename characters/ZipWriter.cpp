/*
 * Writes a zip archive through minizip. Open creates the file through the callbacks' table, so a
 * failure kept while opening is raised instead of a bare null. OpenNewFile starts a deflated
 * entry, Write feeds it bytes, and CloseFile and Close pass the closing to the archive handle.
 * Each failing library step raises std::runtime_error naming that step.
 */
#include "characters/ZipWriter.h"

#include "characters/Utf8.h"
#include "characters/ZipEntryName.h"

#include <minizip/zip.h>
#include <stdexcept>
#include <zlib.h>

namespace characters {

namespace {

// Deflate at level 9. The negative window size makes zlib write raw deflate data without its own
// header, which is the form a zip entry stores.
constexpr int smallestOutput = 9;
constexpr int rawDeflateWindowBits = -MAX_WBITS;
constexpr int defaultMemoryLevel = 8;

bool CloseEntry(void* handle) {
    return zipCloseFileInZip(handle) == ZIP_OK;
}

bool CloseArchive(void* handle) {
    return zipClose(handle, nullptr) == ZIP_OK;
}

} // namespace

CZipWriter::CZipWriter() : archive_(&CloseEntry, &CloseArchive) {}

void CZipWriter::Open(const std::wstring& archivePath) {
    archive_.Reset(
        zipOpen2(ToUtf8(archivePath).c_str(), APPEND_STATUS_CREATE, nullptr, callbacks_.Table()));
    // A null handle means the library could not open the file. RaiseOpenFailure then rethrows what
    // the open callback kept, or raises "zip open" when it kept nothing.
    if (archive_.Get() == nullptr)
        callbacks_.RaiseOpenFailure("zip open");
}

void CZipWriter::OpenNewFile(const std::wstring& entryName) {
    const StoredEntryName name = EncodeEntryName(entryName);
    // No zip_fileinfo: entries carry no time stamp and no attributes, so an archive's bytes
    // depend on its content only.
    if (zipOpenNewFileInZip4(archive_.Get(), name.bytes.c_str(), nullptr, nullptr, 0, nullptr, 0,
                             nullptr, Z_DEFLATED, smallestOutput, 0, rawDeflateWindowBits,
                             defaultMemoryLevel, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                             name.flags) != ZIP_OK)
        throw std::runtime_error("zip open new file");
    archive_.SetEntryOpen();
}

void CZipWriter::Write(const void* data, unsigned int size) {
    if (zipWriteInFileInZip(archive_.Get(), data, size) < 0)
        throw std::runtime_error("zip write file");
}

void CZipWriter::CloseFile() {
    archive_.CloseEntry("zip close file");
}

void CZipWriter::Close() {
    archive_.Close("zip close");
}

} // namespace characters
