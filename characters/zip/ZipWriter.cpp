#include "characters/zip/ZipWriter.h"

#include "characters/files/Utf8.h"
#include "characters/zip/ZipEntryName.h"

#include <algorithm>
#include <memory>
#include <minizip/zip.h>
#include <vector>
#include <zlib.h>

namespace characters {

namespace {

static_assert(entry_deflate::windowBits == -MAX_WBITS);

// The library takes at most this many bytes per write.
constexpr std::size_t largestWrite = 1u << 30;

// Made by Unix, zip 3.0. Readers take a name and its attributes the way the maker's system has
// them; an MS-DOS maker makes some of them translate names from a DOS code page even when the
// entry says its name is UTF-8.
constexpr uLong versionMadeBy = (3u << 8) | 30u;

// Every entry is a regular file, readable by all and writable by its owner (-rw-r--r--), in the
// high half where a Unix maker keeps st_mode; the MS-DOS half stays empty.
constexpr uLong fileAttributes = 0100644u << 16;

// One fixed time for every entry, 1980-01-01 00:00, the earliest a zip entry can carry: a valid
// date that every reader shows, which keeps an archive's bytes a function of its content alone.
zip_fileinfo EntryInfo() {
    zip_fileinfo info{};
    info.tmz_date =
        tm_zip{.tm_sec = 0, .tm_min = 0, .tm_hour = 0, .tm_mday = 1, .tm_mon = 0, .tm_year = 1980};
    info.dosDate = 0; // the library takes tmz_date then
    info.internal_fa = 0;
    info.external_fa = fileAttributes;
    return info;
}

bool CloseEntry(void* handle) {
    return zipCloseFileInZip(handle) == ZIP_OK;
}

bool CloseArchive(void* handle) {
    return zipClose(handle, nullptr) == ZIP_OK;
}

using Kind = CZipFailure::Kind;

} // namespace

CZipWriter::CZipWriter(const ArchiveLimits& limits)
    : limits_(limits), archive_(&CloseEntry, &CloseArchive) {}

void CZipWriter::CountBytes(std::uint64_t bytes) {
    if (bytes > limits_.totalBytes - totalBytes_)
        throw CPackageTooLarge(CPackageTooLarge::Limit::totalBytes, limits_.totalBytes);
    totalBytes_ += bytes;
}

void CZipWriter::Open(const std::wstring& archivePath) {
    archive_.Reset(
        zipOpen2(ToUtf8(archivePath).c_str(), APPEND_STATUS_CREATE, nullptr, callbacks_.Table()));
    if (archive_.Get() == nullptr)
        callbacks_.RaiseOpenFailure(Kind::notWritten, "zip open");
}

void CZipWriter::OpenEntry(const std::wstring& entryName, EntryMethod method, bool raw) {
    if (entries_ >= limits_.entries)
        throw CPackageTooLarge(CPackageTooLarge::Limit::entries, limits_.entries);
    const StoredEntryName name = EncodeEntryName(entryName);
    const bool deflated = method == EntryMethod::deflated;
    // A raw entry names the same level, which sets the same flags; a stored one names none,
    // which sets none.
    const zip_fileinfo info = EntryInfo();
    if (zipOpenNewFileInZip4(archive_.Get(), name.bytes.c_str(), &info, nullptr, 0, nullptr, 0,
                             nullptr, deflated ? Z_DEFLATED : 0,
                             deflated ? entry_deflate::level : 0, raw ? 1 : 0,
                             entry_deflate::windowBits, entry_deflate::memoryLevel,
                             Z_DEFAULT_STRATEGY, nullptr, 0, versionMadeBy, name.flags) != ZIP_OK)
        callbacks_.RaiseFailure(Kind::notWritten, "zip open new file");
    archive_.SetEntryOpen();
    ++entries_;
    raw_ = raw;
}

void CZipWriter::OpenNewFile(const std::wstring& entryName, EntryMethod method) {
    OpenEntry(entryName, method, false);
}

void CZipWriter::AddDeflatedEntry(const std::wstring& entryName, const DeflatedBytes& entry) {
    if (entry.text) {
        AddInflated(entryName, entry);
        return;
    }
    if (entries_ >= limits_.entries)
        throw CPackageTooLarge(CPackageTooLarge::Limit::entries, limits_.entries);
    CountBytes(entry.size);
    OpenEntry(entryName, EntryMethod::deflated, true);
    WriteAll(entry.data);
    CloseDeflatedFile(entry.crc, entry.size);
}

void CZipWriter::AddStoredEntry(const std::wstring& entryName, std::string_view bytes) {
    OpenNewFile(entryName, EntryMethod::stored);
    WriteAll(bytes);
    CloseFile();
}

void CZipWriter::OpenDeflatedFile(const std::wstring& entryName) {
    OpenEntry(entryName, EntryMethod::deflated, true);
}

void CZipWriter::WriteDeflatedPiece(const DeflatedBytes& piece) {
    CountBytes(piece.size);
    WriteAll(piece.data);
}

void CZipWriter::CloseDeflatedFile(std::uint32_t crc, std::uint64_t size) {
    // The library lets go of the entry whatever it reports.
    archive_.SetEntryClosed();
    if (zipCloseFileInZipRaw64(archive_.Get(), size, crc) != ZIP_OK)
        callbacks_.RaiseFailure(Kind::notWritten, "zip close file");
}

// Counted by Write unless the entry is raw, whose sizes are counted apart.
void CZipWriter::WriteAll(std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t size = std::min(bytes.size() - done, largestWrite);
        Write(bytes.data() + done, static_cast<unsigned int>(size));
        done += size;
    }
}

void CZipWriter::Write(const void* data, unsigned int size) {
    if (!raw_)
        CountBytes(size);
    if (zipWriteInFileInZip(archive_.Get(), data, size) < 0)
        callbacks_.RaiseFailure(Kind::notWritten, "zip write file");
}

// Only an entry deflated by the library itself gets the text mark, so text goes in once more
// the ordinary way. No picture is ever taken for text: their headers hold control bytes.
void CZipWriter::AddInflated(const std::wstring& entryName, const DeflatedBytes& entry) {
    z_stream stream{};
    if (inflateInit2(&stream, entry_deflate::windowBits) != Z_OK)
        throw CZipFailure(Kind::notWritten, "inflate");
    const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&stream, &inflateEnd);
    OpenNewFile(entryName);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.data.data()));
    stream.avail_in = static_cast<uInt>(entry.data.size());
    std::vector<char> buffer(65536);
    for (int result = Z_OK; result != Z_STREAM_END;) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            throw CZipFailure(Kind::notWritten, "inflate");
        Write(buffer.data(), static_cast<unsigned int>(buffer.size() - stream.avail_out));
    }
    CloseFile();
}

void CZipWriter::CloseFile() {
    try {
        archive_.CloseEntry(Kind::notWritten, "zip close file");
    } catch (const CZipFailure&) {
        callbacks_.RaiseFailure(Kind::notWritten, "zip close file");
    }
}

void CZipWriter::Close() {
    try {
        archive_.Close(Kind::notWritten, "zip close");
    } catch (const CZipFailure&) {
        callbacks_.RaiseFailure(Kind::notWritten, "zip close");
    }
}

} // namespace characters
