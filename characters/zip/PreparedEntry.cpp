#include "characters/zip/PreparedEntry.h"

#include "characters/files/FileFailure.h"
#include "characters/files/Filesystem.h"
#include "characters/work/CancelFlag.h"
#include "characters/work/InOrder.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <ios>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace characters {

namespace {

// How much of a kept file is copied at a time.
constexpr std::size_t copyChunk = std::size_t{1} << 20;

std::ios_base::failure ReadFailure(const char* step, int error = errno) {
    return std::ios_base::failure(step, std::error_code(error, std::generic_category()));
}

// A file opened for reading, by one thread in turns or by several at once at offsets of their
// own. It is only ever made where it is kept, so it needs no moving.
class CEntryFile {
public:
    explicit CEntryFile(const std::wstring& path)
        : fd_(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0)
            throw ReadFailure("open");
    }
    ~CEntryFile() { (void)::close(fd_); } // only read from: closing changes nothing
    CEntryFile(const CEntryFile&) = delete;
    CEntryFile& operator=(const CEntryFile&) = delete;

    std::uint64_t Size() const {
        struct stat info {};
        if (::fstat(fd_, &info) != 0)
            throw ReadFailure("stat");
        return static_cast<std::uint64_t>(info.st_size);
    }

    // Up to `size` bytes from `offset` on; fewer only where the file ends.
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t count =
                ::pread(fd_, buffer + done, size - done, static_cast<off_t>(offset + done));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                throw ReadFailure("read");
            if (count == 0)
                break;
            done += static_cast<std::size_t>(count);
        }
        return done;
    }

    // Exactly `size` bytes from `offset` on: a file that ends sooner has changed since its size
    // was taken.
    void ReadExactly(std::uint64_t offset, char* buffer, std::size_t size) const {
        if (ReadAt(offset, buffer, size) != size)
            throw ReadFailure("read", EIO);
    }

private:
    int fd_;
};

void CopyKeptFile(CZipWriter& writer, const std::wstring& entryName, const std::wstring& path,
                  const CEntryFile& file, const CCancelFlag* cancel) {
    writer.OpenNewFile(entryName, EntryMethod::stored);
    std::vector<char> buffer(copyChunk);
    for (std::uint64_t offset = 0;;) {
        ThrowIfCancelled(cancel);
        const std::size_t count =
            NamingFile(path, [&] { return file.ReadAt(offset, buffer.data(), buffer.size()); });
        if (count == 0)
            break;
        writer.Write(buffer.data(), static_cast<unsigned int>(count));
        offset += count;
    }
    writer.CloseFile();
}

void DeflateKeptFile(CZipWriter& writer, const std::wstring& entryName, const std::wstring& path,
                     const CEntryFile& file, const CCancelFlag* cancel, unsigned workers) {
    const std::uint64_t size = NamingFile(path, [&] { return file.Size(); });
    const std::uint64_t pieces = std::max<std::uint64_t>(1, (size + entry_deflate::pieceSize - 1) /
                                                                entry_deflate::pieceSize);
    writer.OpenDeflatedFile(entryName);
    uLong crc = crc32(0L, Z_NULL, 0);
    ProcessInOrder<DeflatedBytes>(
        static_cast<std::size_t>(pieces), workers, cancel,
        [&](std::size_t i, const CCancelFlag*) {
            return NamingFile(path, [&] {
                const std::uint64_t offset = i * std::uint64_t{entry_deflate::pieceSize};
                std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(
                                      size - offset, entry_deflate::pieceSize)),
                                  '\0');
                file.ReadExactly(offset, bytes.data(), bytes.size());
                return DeflatePiece(bytes, i + 1 == pieces);
            });
        },
        [&](std::size_t, const DeflatedBytes& piece) {
            writer.WriteDeflatedPiece(piece);
            crc = crc32_combine(crc, piece.crc, static_cast<z_off_t>(piece.size));
        });
    NamingFile(path, [&] {
        char beyond = 0;
        if (file.ReadAt(size, &beyond, 1) != 0)
            throw ReadFailure("read", EIO); // it grew while it was deflated
    });
    writer.CloseDeflatedFile(static_cast<std::uint32_t>(crc), size);
}

// A JPEG's entropy-coded data leaves deflate a fraction of a percent at most (nothing at all
// with the optimised tables our encoder writes), so it is stored without a trial, which would
// otherwise deflate a whole re-encoded picture at the strongest level for nothing. Told by the
// bytes, as the rest of the rule is, so that a JPEG goes in the same way whether the save
// encoded it or keeps it from a file.
bool IsJpeg(std::string_view start) {
    return start.size() >= 3 && start.substr(0, 3) == std::string_view("\xFF\xD8\xFF", 3);
}

} // namespace

PreparedEntry PrepareEntry(std::string bytes, const CCancelFlag* cancel) {
    ThrowIfCancelled(cancel);
    if (IsJpeg(bytes))
        return StoredBytes{std::move(bytes)};
    if (bytes.size() <= entry_sample::size) {
        // The sample is the whole entry, deflated as it would go in.
        DeflatedBytes deflated = DeflatePiece(bytes, true);
        if (DeflatingPays(bytes.size(), deflated.data.size()))
            return deflated;
        return StoredBytes{std::move(bytes)};
    }
    const std::string sample = TakeSample(bytes);
    if (!DeflatingPays(sample.size(), DeflatePiece(sample, true).data.size()))
        return StoredBytes{std::move(bytes)};
    return Deflate(bytes, cancel);
}

PreparedEntry PrepareFileEntry(const std::wstring& path, const CCancelFlag* cancel) {
    ThrowIfCancelled(cancel);
    const CEntryFile file(path);
    const std::uint64_t size = file.Size();
    if (size <= entry_sample::size) {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()));
        return PrepareEntry(std::move(bytes), cancel);
    }
    char start[3] = {};
    if (file.ReadAt(0, start, sizeof start) == sizeof start &&
        IsJpeg(std::string_view(start, sizeof start)))
        return KeptFile{.path = path, .method = EntryMethod::stored};
    const std::string sample =
        TakeSample(size, [&file](std::uint64_t offset, char* buffer, std::size_t count) {
            file.ReadExactly(offset, buffer, count);
        });
    const bool pays = DeflatingPays(sample.size(), DeflatePiece(sample, true).data.size());
    return KeptFile{.path = path, .method = pays ? EntryMethod::deflated : EntryMethod::stored};
}

void WritePreparedEntry(CZipWriter& writer, const std::wstring& entryName,
                        const PreparedEntry& entry, const CCancelFlag* cancel, unsigned workers) {
    if (const auto* stored = std::get_if<StoredBytes>(&entry)) {
        writer.AddStoredEntry(entryName, stored->data);
    } else if (const auto* deflated = std::get_if<DeflatedBytes>(&entry)) {
        writer.AddDeflatedEntry(entryName, *deflated);
    } else {
        const KeptFile& kept = std::get<KeptFile>(entry);
        const CEntryFile file = NamingFile(kept.path, [&] { return CEntryFile(kept.path); });
        if (kept.method == EntryMethod::stored)
            CopyKeptFile(writer, entryName, kept.path, file, cancel);
        else
            DeflateKeptFile(writer, entryName, kept.path, file, cancel, workers);
    }
}

} // namespace characters
