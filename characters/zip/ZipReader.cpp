/*
 * Walks an archive through the zip library's unz calls, which reach the file through
 * CZipFileCallbacks so a failed step can carry the system's errno, with the handle owned by a
 * CZipHandle. Each entry's directory record is read once into current_ and reused by the path,
 * size and check calls until GoToFirstFile or GoToNextFile moves on and clears it.
 * CheckCurrentFile hands that record and its index to CEntryHeaders before OpenCurrentFile lets
 * the library read bytes.
 */
#include "characters/zip/ZipReader.h"

#include "characters/files/Utf8.h"
#include "characters/zip/ZipEntryName.h"

#include <minizip/unzip.h>

namespace characters {

namespace {

// The name buffer handed to the library; a name that fills it completely may have been cut.
constexpr unsigned int nameBufferSize = 1040;
constexpr unsigned long directoryAttribute = 0x10;

bool CloseEntry(void* handle) {
    return unzCloseCurrentFile(handle) == UNZ_OK;
}

bool CloseArchive(void* handle) {
    return unzClose(handle) == UNZ_OK;
}

using Kind = CZipFailure::Kind;

} // namespace

// The handle gets this file's two close functions, so CZipHandle can end entries and the archive
// without calling the library itself.
CZipReader::CZipReader() : archive_(&CloseEntry, &CloseArchive) {}

void CZipReader::Open(const std::wstring& archivePath) {
    archive_.Reset(unzOpen2(ToUtf8(archivePath).c_str(), callbacks_.Table()));
    if (archive_.Get() == nullptr)
        callbacks_.RaiseOpenFailure(Kind::notAnArchive, "unzip open");
    // headers_ is given the path only after the library accepted the file, so a file holding no
    // archive fails with notAnArchive first.
    headers_.Open(archivePath);
}

void CZipReader::GoToFirstFile() {
    index_ = 0;
    current_.reset();
    checked_ = false;
    if (unzGoToFirstFile(archive_.Get()) != UNZ_OK)
        throw CZipFailure(Kind::damaged, "unzip goto first file");
}

bool CZipReader::GoToNextFile() {
    const int result = unzGoToNextFile(archive_.Get());
    if (result == UNZ_END_OF_LIST_OF_FILE)
        return false;
    ++index_;
    current_.reset();
    checked_ = false;
    if (result != UNZ_OK)
        throw CZipFailure(Kind::damaged, "unzip goto next file");
    return true;
}

// The library reads the record again for each question, so it is asked once an entry.
const CZipReader::Current& CZipReader::CurrentEntry(const char* step) {
    if (current_)
        return *current_;
    char name[nameBufferSize];
    // The zero in the last byte is a sentinel: if it is overwritten, the name filled the whole
    // buffer, so a name of 1040 bytes or more counts as cut.
    name[nameBufferSize - 1] = '\0';
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive_.Get(), &info, name, nameBufferSize, nullptr, 0, nullptr,
                                0) != UNZ_OK)
        throw CZipFailure(Kind::damaged, step);
    // The library only terminates names shorter than the buffer.
    const bool cut = name[nameBufferSize - 1] != '\0' || info.size_filename >= nameBufferSize;
    current_ =
        Current{.entry = {.name = cut ? std::string() : std::string(name, info.size_filename),
                          .recordOffset = unzGetOffset64(archive_.Get()),
                          .flags = static_cast<std::uint32_t>(info.flag),
                          .method = static_cast<std::uint32_t>(info.compression_method),
                          .crc = static_cast<std::uint32_t>(info.crc),
                          .packedSize = info.compressed_size,
                          .size = info.uncompressed_size},
                .isDirectory = (info.external_fa & directoryAttribute) != 0,
                .nameCut = cut};
    return *current_;
}

std::wstring CZipReader::GetCurrentFilePath(bool& isDirectory) {
    const Current& current = CurrentEntry("unzip get file path");
    if (current.nameCut)
        throw CZipFailure(Kind::damaged, "unzip long file path");
    isDirectory = current.isDirectory;
    // Up to a zero byte, as a C library takes a name.
    return DecodeEntryName(std::string(current.entry.name.c_str()), current.entry.flags);
}

std::uint64_t CZipReader::GetCurrentFileSize() {
    return CurrentEntry("unzip get file size").entry.size;
}

void CZipReader::CheckCurrentFile() {
    // checked_ is cleared whenever the current entry changes, so the header comparison runs once
    // per entry even when ExtractAll checks it and OpenCurrentFile checks again.
    if (checked_)
        return;
    const Current& current = CurrentEntry("unzip get file info");
    if (current.nameCut)
        throw CZipFailure(Kind::damaged, "unzip long file path");
    headers_.Check(index_, current.entry);
    checked_ = true;
}

void CZipReader::OpenCurrentFile() {
    CheckCurrentFile();
    if (unzOpenCurrentFile(archive_.Get()) != UNZ_OK)
        throw CZipFailure(Kind::damaged, "unzip open file");
    // The entry is marked open only after a successful open, so a later destruction closes this
    // entry before the archive.
    archive_.SetEntryOpen();
}

int CZipReader::ReadCurrentFile(void* buffer, unsigned int size) {
    const int result = unzReadCurrentFile(archive_.Get(), buffer, size);
    // A negative result is a library error; RaiseFailure turns it into the kept errno if reading
    // the file failed, else into damaged.
    if (result < 0)
        callbacks_.RaiseFailure(Kind::damaged, "unzip read file");
    return result;
}

void CZipReader::CloseCurrentFile() {
    archive_.CloseEntry(Kind::checksumMismatch, "unzip close file");
}

void CZipReader::Close() {
    archive_.Close(Kind::damaged, "unzip close");
}

} // namespace characters
