#include "characters/zip/ZipOperations.h"

#include "characters/files/Filesystem.h"
#include "characters/files/PathText.h"
#include "characters/work/CancelFlag.h"
#include "characters/work/Progress.h"
#include "characters/zip/ZipFailure.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace characters {

namespace {

constexpr unsigned int chunkSize = 65536;

// The parts of an entry name once "." and ".." are resolved, or nothing when the name is
// absolute or climbs above the extraction folder.
std::optional<std::vector<std::wstring>> SafeNameParts(const std::wstring& name) {
    if (!name.empty() && IsSeparator(name.front(), Separators::Portable))
        return std::nullopt;
    return ResolveElements(name, Separators::Portable, Climbing::Refuse);
}

// A symbolic link planted inside the folder (by an earlier package or anyone else) would carry
// the entry's bytes to wherever it points, so no part of the target may be one.
bool PassesThroughLink(const std::wstring& folder, const std::vector<std::wstring>& parts) {
    std::wstring path = folder;
    for (const std::wstring& part : parts) {
        path = JoinPath(path, part, Separators::Local);
        boost::system::error_code error;
        const fs::file_status status = fs::symlink_status(ToPath(path), error);
        if (fs::is_symlink(status))
            return true;
        if (!fs::exists(status))
            return false;
    }
    return false;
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
            throw CZipFailure::LargerThanDeclared();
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
    const std::optional<std::vector<std::wstring>> parts = SafeNameParts(name);
    // A file whose name resolves to the folder itself has nowhere to go.
    if (!parts || (parts->empty() && !isDirectory) || PassesThroughLink(folder, *parts))
        return std::nullopt;
    std::wstring target = folder;
    for (const std::wstring& part : *parts)
        target = JoinPath(target, part, Separators::Local);
    return target;
}

void ExtractCurrentEntry(CZipReader& reader, const std::wstring& target,
                         const CCancelFlag* cancel) {
    ExtractCurrentFile(reader, target, reader.GetCurrentFileSize(), cancel);
}

void ExtractAll(CZipReader& reader, const std::wstring& folder, const WorkControl& control) {
    ExtractAll(reader, folder, DefaultExtractionLimits(folder), control);
}

void ExtractAll(CZipReader& reader, const std::wstring& folder, const ExtractionLimits& limits,
                const WorkControl& control) {
    // A damaged directory is met again on the way through, and told there, once the entries
    // before the damage are unpacked.
    const auto total = static_cast<std::size_t>(CheckDeclaredContents(reader, limits).entries);
    std::size_t done = 0;
    reader.GoToFirstFile();
    do {
        ThrowIfCancelled(control.cancel);
        bool isDirectory = false;
        const std::wstring name = reader.GetCurrentFilePath(isDirectory);
        // A damaged directory may hold more than its walk counted; the count stays put then.
        if (control.progress && done < total)
            control.progress->Advance(done, total, name);
        reader.CheckCurrentFile();
        const std::optional<std::wstring> found = EntryTarget(folder, name, isDirectory);
        if (!found)
            throw CZipFailure::EntryOutside();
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
