/*
 * Builds what build mode reports once a package is saved: the --json summary, the storage warnings
 * and the size-limit lines. Each one lines up the document's pictures in save order (Sources) with
 * the storage and quality vectors the save returned, matched by index. BuildSummaryJson then reads
 * the written archive back entry by entry. Each entry that is neither the description nor a mask
 * takes the next source in turn. A mask entry is compared with the file beside its picture to tell
 * "kept" from "made".
 */
#include "commands/BuildSummary.h"

#include "app/CharacterDocument.h"
#include "app/MessageText.h"
#include "app/PackageSave.h"
#include "characters/files/Filesystem.h"
#include "characters/files/PathText.h"
#include "characters/files/ShownName.h"
#include "characters/files/Utf8.h"
#include "characters/pictures/Masks.h"
#include "characters/zip/ZipReader.h"
#include "commands/Findings.h"

#include <array>
#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

namespace {

// Whether the archive's current entry holds exactly the file's bytes.
bool SameBytes(characters::CZipReader& reader, const std::wstring& path) {
    // A file that cannot be opened counts as different rather than raising, so the mask is then
    // reported as made.
    std::ifstream file(characters::ToPath(path).string(), std::ios::binary);
    if (!file)
        return false;
    reader.OpenCurrentFile();
    std::array<char, 65536> entry{};
    std::array<char, 65536> original{};
    bool same = true;
    // Reads the entry in chunks and asks the file for the same count each time; a short file read
    // means the file ended first. Once the entry yields zero bytes, the two match only if the file
    // has nothing left either, so a file longer than the entry counts as different.
    while (same) {
        const int count = reader.ReadCurrentFile(entry.data(), static_cast<unsigned>(entry.size()));
        file.read(original.data(), count);
        if (file.gcount() != count) {
            same = false;
        } else if (count == 0) {
            same = file.peek() == std::ifstream::traits_type::eof();
            break;
        } else {
            same = std::equal(entry.begin(), entry.begin() + count, original.begin());
        }
    }
    // Closes the entry on every path out of the loop, so the caller can go on to the next entry.
    reader.CloseCurrentFile();
    return same;
}

// The pictures in the order the save writes them: the avatar, then every pose it keeps, each
// with how the save stored it and the quality it went in at.
struct Source {
    std::wstring path;
    int quality;
    const char* reason; // of a picture re-encoded as the settings say
    characters::PictureStorage storage;
};

// `stored` and `qualities` as the save returned them; either may be empty.
std::vector<Source> Sources(const CCharacterDocument& document,
                            const std::vector<characters::PictureStorage>& stored,
                            const std::vector<int>& qualities) {
    const characters::CCharacter& character = document.record.character;
    const characters::ExportSettings& settings = document.exportSettings;
    std::vector<Source> sources{
        {.path = character.avatar, .quality = 0, .reason = "avatar", .storage = {}}};
    for (const characters::CPose& pose : character.poses) {
        if (!LeavesOut(pose, settings))
            sources.push_back(
                {.path = pose.picture, .quality = 0, .reason = "optimize", .storage = {}});
    }
    // Copies the save's results by position, for as many pictures as both have. With three sources
    // and two stored values, the third keeps its default storage. An empty vector leaves every
    // storage default and every quality 0.
    for (std::size_t i = 0; i < sources.size() && i < stored.size(); ++i)
        sources[i].storage = stored[i];
    for (std::size_t i = 0; i < sources.size() && i < qualities.size(); ++i)
        sources[i].quality = qualities[i];
    return sources;
}

// How the picture went in, into its entry's object.
void AddStored(nlohmann::ordered_json& entry, const Source& source) {
    using Reencoded = characters::PictureStorage::Reencoded;
    // A picture that was not re-encoded gets only "stored": "kept", with no quality, reason or
    // frame flag.
    if (source.storage.reencoded == Reencoded::no) {
        entry["stored"] = "kept";
        return;
    }
    entry["stored"] = "re-encoded";
    entry["quality"] = source.quality;
    // A format re-encode says "format" whatever the picture is; otherwise the source's own reason
    // applies: "avatar" for index 0, "optimize" for a pose.
    entry["reason"] = source.storage.reencoded == Reencoded::format ? "format" : source.reason;
    entry["firstFrameOnly"] = source.storage.firstFrameOnly;
}

// The size on disk of the package just written; boost::filesystem::file_size throws
// filesystem_error if it cannot be read.
std::uint64_t PackageSize(const std::wstring& packagePath) {
    return boost::filesystem::file_size(characters::ToPath(packagePath));
}

} // namespace

std::vector<std::wstring> StorageWarnings(const CCharacterDocument& document,
                                          const std::vector<characters::PictureStorage>& stored) {
    std::vector<std::wstring> warnings;
    // No qualities are needed for these warnings, so an empty vector is passed and every quality
    // stays 0.
    const std::vector<Source> sources = Sources(document, stored, {});
    // The avatar is always shrunk to its box, as a still picture.
    for (std::size_t i = 1; i < sources.size(); ++i) {
        const characters::PictureStorage& storage = sources[i].storage;
        if (storage.reencoded == characters::PictureStorage::Reencoded::format)
            warnings.push_back(QuotedFileName(sources[i].path) +
                               L": a package cannot keep its format; re-encoded as JPEG");
        if (storage.firstFrameOnly)
            warnings.push_back(QuotedFileName(sources[i].path) +
                               L": animated; only the first frame is stored");
    }
    return warnings;
}

std::vector<std::string> SizeLimitLines(const std::wstring& packagePath,
                                        const std::string& shownPath,
                                        const CCharacterDocument& document,
                                        const std::vector<int>& qualities) {
    // A limit of 0 stands for no limit, and then no line is made.
    const std::uint64_t limit = characters::PackageSizeLimit(document.exportSettings);
    if (limit == 0)
        return {};
    const std::string package = characters::ShownName(shownPath);
    // The first line gives the package's real size against the limit, as in "\"pkg.vmcharacter\":
    // 500000 bytes, within the limit of 524288 bytes".
    std::vector<std::string> lines{
        "\"" + package + "\": " + std::to_string(PackageSize(packagePath)) +
        " bytes, within the limit of " + std::to_string(limit) + " bytes"};
    const std::vector<Source> sources = Sources(document, {}, qualities);
    for (std::size_t i = 1; i < sources.size(); ++i) {
        // Only poses with a nonzero quality get a line, which names the picture by its last path
        // element; a quality left at 0 by a short `qualities` vector gets none.
        if (sources[i].quality != 0)
            lines.push_back("\"" +
                            characters::ToUtf8(characters::ShownName(characters::LastElement(
                                sources[i].path, characters::Separators::Local))) +
                            "\": JPEG quality " + std::to_string(sources[i].quality));
    }
    return lines;
}

nlohmann::ordered_json BuildSummaryJson(const std::wstring& packagePath,
                                        const std::string& shownPath,
                                        const CCharacterDocument& document,
                                        const std::vector<characters::PictureStorage>& stored,
                                        const std::vector<CheckFinding>& findings,
                                        const std::vector<int>& qualities) {
    const characters::ExportSettings& settings = document.exportSettings;
    const std::vector<Source> sources = Sources(document, stored, qualities);

    nlohmann::ordered_json summary;
    summary["package"] = shownPath;
    summary["size"] = PackageSize(packagePath);
    summary["optimize"] = !settings.keepOriginal;
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    // Reads the package back rather than the document, so names and sizes are those actually in
    // the archive. The do-while handles the entry GoToFirstFile moved to before asking
    // GoToNextFile for another.
    characters::CZipReader reader;
    reader.Open(packagePath);
    reader.GoToFirstFile();
    std::size_t next = 0;
    // The name of the last picture entry and its source, so the mask entry written after it can be
    // recognized by GetMaskPath of that name.
    std::optional<std::wstring> lastEntry;
    const Source* lastSource = nullptr;
    do {
        bool isDirectory = false;
        const std::wstring name = reader.GetCurrentFilePath(isDirectory);
        nlohmann::ordered_json entry;
        entry["name"] = characters::ToUtf8(name);
        entry["size"] = reader.GetCurrentFileSize();
        // The description entry has no source and is matched before the mask and picture cases.
        if (name == L"description.txt") {
            entry["stored"] = "written";
        } else if (lastEntry && lastSource && name == characters::GetMaskPath(*lastEntry)) {
            // A mask entry is "kept" only when a mask file lies beside the picture and holds
            // exactly the entry's bytes; otherwise it is "made". Its "source" stays null when no
            // file lies beside it.
            const std::optional<std::wstring> mask = characters::FindMaskBeside(lastSource->path);
            const bool kept = mask && SameBytes(reader, *mask);
            entry["source"] = nullptr;
            if (mask)
                entry["source"] = characters::ToUtf8(*mask);
            entry["stored"] = kept ? "kept" : "made";
        } else if (next < sources.size()) {
            // Any other entry takes the next source in order. Masks are tested first, so they
            // never use up a source; entries left once the sources run out get only their name and
            // size.
            lastSource = &sources[next++];
            lastEntry = name;
            entry["source"] = characters::ToUtf8(lastSource->path);
            AddStored(entry, *lastSource);
        }
        entries.push_back(std::move(entry));
    } while (reader.GoToNextFile());
    reader.Close();
    summary["entries"] = std::move(entries);

    // The findings are always an array, empty when the check found nothing.
    summary["findings"] = nlohmann::ordered_json::array();
    for (const CheckFinding& finding : findings)
        summary["findings"].push_back(FindingJson(shownPath, finding));
    // Null without a limit.
    summary["max_size"] = nullptr;
    if (const std::uint64_t limit = characters::PackageSizeLimit(settings); limit != 0)
        summary["max_size"] = limit;
    return summary;
}
