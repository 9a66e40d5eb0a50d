#include "characters/zip/ZipOperations.h"

#include "characters/files/Filesystem.h"
#include "characters/files/PathText.h"
#include "characters/work/CancelFlag.h"
#include "characters/work/Progress.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <sys/statvfs.h>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace characters {

namespace {

constexpr unsigned int chunkSize = 65536;

[[noreturn]] void RefuseEntry() {
    throw std::runtime_error("unzip unsafe file path");
}

// The parts of an entry name once "." and ".." are resolved, or a refusal when the name is
// absolute or climbs above the extraction folder.
std::vector<std::wstring> SafeNameParts(const std::wstring& name) {
    if (!name.empty() && IsSeparator(name.front(), Separators::Portable))
        RefuseEntry();
    std::optional<std::vector<std::wstring>> parts =
        ResolveElements(name, Separators::Portable, Climbing::Refuse);
    if (!parts)
        RefuseEntry();
    return std::move(*parts);
}

// A symbolic link planted inside the folder (by an earlier package or anyone else) would carry
// the entry's bytes to wherever it points, so no part of the target may be one.
void RefuseLinks(const std::wstring& folder, const std::vector<std::wstring>& parts) {
    std::wstring path = folder;
    for (const std::wstring& part : parts) {
        path = JoinPath(path, part, Separators::Local);
        boost::system::error_code error;
        const fs::file_status status = fs::symlink_status(ToPath(path), error);
        if (fs::is_symlink(status))
            RefuseEntry();
        if (!fs::exists(status))
            return;
    }
}

// The step of the reader, or false when the directory is damaged there: the extraction that
// follows walks the same way and reports the damage itself.
template <class Step>
bool DirectoryReads(Step&& step) {
    try {
        return step();
    } catch (const std::runtime_error&) {
        return false;
    }
}

// Refuses the whole package before anything is written when its directory lists too much.
// Returns the count of entries walked.
std::uint64_t CheckDeclaredSizes(CZipReader& reader, const ExtractionLimits& limits) {
    if (!DirectoryReads([&] {
            reader.GoToFirstFile();
            return true;
        }))
        return 0;
    std::uint64_t entries = 0;
    std::uint64_t total = 0;
    for (;;) {
        if (++entries > limits.entries)
            throw std::runtime_error("unzip too many files");
        std::uint64_t size = 0;
        if (!DirectoryReads([&] {
                size = reader.GetCurrentFileSize();
                return true;
            }))
            return entries;
        if (size > limits.totalBytes || total > limits.totalBytes - size)
            throw std::runtime_error("unzip too large");
        total += size;
        if (!DirectoryReads([&] { return reader.GoToNextFile(); }))
            return entries;
    }
}

void ExtractCurrentFile(CZipReader& reader, const std::wstring& target, std::uint64_t declaredSize,
                        const CCancelFlag* cancel) {
    const fs::path osTarget = ToPath(target);
    if (osTarget.has_parent_path())
        fs::create_directories(osTarget.parent_path());
    reader.OpenCurrentFile();
    std::ofstream output;
    output.exceptions(std::ios::failbit | std::ios::badbit);
    output.open(osTarget.string(), std::ios::binary | std::ios::trunc);
    std::vector<char> buffer(chunkSize);
    std::uint64_t written = 0;
    for (;;) {
        ThrowIfCancelled(cancel);
        // Never asks for more than one byte past the declared size: that byte is proof enough.
        const std::uint64_t left = declaredSize - written;
        const auto wanted = static_cast<unsigned int>(left < chunkSize ? left + 1 : chunkSize);
        const int count = reader.ReadCurrentFile(buffer.data(), wanted);
        if (count == 0)
            break;
        if (static_cast<std::uint64_t>(count) > declaredSize - written) {
            output.close();
            boost::system::error_code ignored;
            fs::remove(osTarget, ignored);
            throw std::runtime_error("unzip file larger than declared");
        }
        output.write(buffer.data(), count);
        written += static_cast<std::uint64_t>(count);
    }
    output.close();
    reader.CloseCurrentFile();
}

} // namespace

std::optional<std::wstring> EntryTarget(const std::wstring& folder, const std::wstring& name,
                                        bool isDirectory) {
    try {
        const std::vector<std::wstring> parts = SafeNameParts(name);
        if (parts.empty() && !isDirectory)
            RefuseEntry(); // the name resolves to the folder itself
        RefuseLinks(folder, parts);
        std::wstring target = folder;
        for (const std::wstring& part : parts)
            target = JoinPath(target, part, Separators::Local);
        return target;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

void ExtractCurrentEntry(CZipReader& reader, const std::wstring& target,
                         const CCancelFlag* cancel) {
    ExtractCurrentFile(reader, target, reader.GetCurrentFileSize(), cancel);
}

ExtractionLimits DefaultExtractionLimits(const std::wstring& folder) {
    ExtractionLimits limits{maxExtractedBytes, maxExtractedEntries};
    // The folder itself is usually created by the extraction.
    for (fs::path existing = ToPath(folder);;) {
        struct statvfs disk {};
        if (::statvfs(existing.empty() ? "." : existing.c_str(), &disk) == 0) {
            const std::uint64_t available = static_cast<std::uint64_t>(disk.f_bavail) *
                                            static_cast<std::uint64_t>(disk.f_frsize);
            if (available < limits.totalBytes)
                limits.totalBytes = available;
            break;
        }
        if (existing.empty() || existing.parent_path() == existing)
            break;
        existing = existing.parent_path();
    }
    return limits;
}

void ExtractAll(CZipReader& reader, const std::wstring& folder, const WorkControl& control) {
    ExtractAll(reader, folder, DefaultExtractionLimits(folder), control);
}

void ExtractAll(CZipReader& reader, const std::wstring& folder, const ExtractionLimits& limits,
                const WorkControl& control) {
    const auto total = static_cast<std::size_t>(CheckDeclaredSizes(reader, limits));
    std::size_t done = 0;
    reader.GoToFirstFile();
    do {
        ThrowIfCancelled(control.cancel);
        bool isDirectory = false;
        const std::wstring name = reader.GetCurrentFilePath(isDirectory);
        // A damaged directory may hold more than its walk counted; the count stays put then.
        if (control.progress && done < total)
            control.progress->Advance(done, total, name);
        const std::optional<std::wstring> found = EntryTarget(folder, name, isDirectory);
        if (!found)
            RefuseEntry();
        const std::wstring& target = *found;
        if (isDirectory) {
            if (!target.empty())
                fs::create_directories(ToPath(target));
        } else {
            ExtractCurrentFile(reader, target, reader.GetCurrentFileSize(), control.cancel);
        }
        done = std::min(done + 1, total);
    } while (reader.GoToNextFile());
    if (control.progress)
        control.progress->Advance(total, total, std::wstring());
}

void AddEntryFromStream(CZipWriter& writer, std::istream& input, const std::wstring& entryName) {
    writer.OpenNewFile(entryName);
    std::vector<char> buffer(chunkSize);
    do {
        input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        writer.Write(buffer.data(), static_cast<unsigned int>(input.gcount()));
    } while (input);
    writer.CloseFile();
}

void AddEntryFromFile(CZipWriter& writer, const std::wstring& filePath,
                      const std::wstring& entryName) {
    std::ifstream file(ToPath(filePath).string(), std::ios::binary);
    file.exceptions(std::ios::failbit | std::ios::badbit);
    // Reaching the end of the file sets failbit too, which is how the copy knows it is done.
    file.exceptions(std::ios::badbit);
    AddEntryFromStream(writer, file, entryName);
}

} // namespace characters
