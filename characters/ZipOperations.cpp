#include "characters/ZipOperations.h"

#include "characters/Filesystem.h"

#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace fs = boost::filesystem;

namespace characters {

namespace {

constexpr unsigned int chunkSize = 65536;

bool IsSeparator(wchar_t c) {
    return c == L'/' || c == L'\\';
}

[[noreturn]] void RefuseEntry() {
    throw std::runtime_error("unzip unsafe file path");
}

// The parts of an entry name once "." and ".." are resolved, or a refusal when the name is
// absolute or climbs above the extraction folder. Archives made on Windows may use '\', which
// Linux would otherwise take for an ordinary character of a single name.
std::vector<std::wstring> SafeNameParts(const std::wstring& name) {
    if (!name.empty() && IsSeparator(name.front()))
        RefuseEntry();
    std::vector<std::wstring> parts;
    std::size_t begin = 0;
    while (begin <= name.size()) {
        std::size_t end = begin;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        const std::wstring part = name.substr(begin, end - begin);
        if (part == L"..") {
            if (parts.empty())
                RefuseEntry();
            parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        begin = end + 1;
    }
    return parts;
}

// A separator is added only where the path does not already end with one, so a folder given as
// "/" or "out/" joins as cleanly as "out", and an empty folder stands for the current one.
void Append(std::wstring& path, const std::wstring& part) {
    if (!path.empty() && path.back() != L'/')
        path += L'/';
    path += part;
}

// A symbolic link planted inside the folder (by an earlier package or anyone else) would carry
// the entry's bytes to wherever it points, so no part of the target may be one.
void RefuseLinks(const std::wstring& folder, const std::vector<std::wstring>& parts) {
    std::wstring path = folder;
    for (const std::wstring& part : parts) {
        Append(path, part);
        boost::system::error_code error;
        const fs::file_status status = fs::symlink_status(ToPath(path), error);
        if (fs::is_symlink(status))
            RefuseEntry();
        if (!fs::exists(status))
            return;
    }
}

void ExtractCurrentFile(CZipReader& reader, const std::wstring& target) {
    const fs::path osTarget = ToPath(target);
    if (osTarget.has_parent_path())
        fs::create_directories(osTarget.parent_path());
    reader.OpenCurrentFile();
    std::ofstream output;
    output.exceptions(std::ios::failbit | std::ios::badbit);
    output.open(osTarget.string(), std::ios::binary | std::ios::trunc);
    std::vector<char> buffer(chunkSize);
    for (;;) {
        const int count = reader.ReadCurrentFile(buffer.data(), chunkSize);
        if (count == 0)
            break;
        output.write(buffer.data(), count);
    }
    output.close();
    reader.CloseCurrentFile();
}

} // namespace

void ExtractAll(CZipReader& reader, const std::wstring& folder) {
    reader.GoToFirstFile();
    do {
        bool isDirectory = false;
        const std::wstring name = reader.GetCurrentFilePath(isDirectory);
        const std::vector<std::wstring> parts = SafeNameParts(name);
        if (parts.empty() && !isDirectory)
            RefuseEntry(); // the name resolves to the folder itself
        RefuseLinks(folder, parts);

        std::wstring target = folder;
        for (const std::wstring& part : parts)
            Append(target, part);
        if (isDirectory) {
            if (!target.empty())
                fs::create_directories(ToPath(target));
        } else {
            ExtractCurrentFile(reader, target);
        }
    } while (reader.GoToNextFile());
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
