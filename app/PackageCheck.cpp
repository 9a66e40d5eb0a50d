/*
 * Checks a character package without opening it as a document, and collects findings that each
 * carry a rule, a severity, a place and a message. CheckPackage builds a CPackageChecker. Its Run
 * unpacks the archive entry by entry into a fresh working folder and records each file in
 * unpacked_ under its normalised name. Only if the archive could be walked does it parse
 * description.txt, warn of keys the program does not read, and judge the avatar, the pose pictures
 * and their masks. Pictures that decode are then compared for identical bytes, and entries nothing
 * names are reported last. Cancellation and failures writing into the working folder are rethrown
 * rather than turned into findings.
 */
#include "app/PackageCheck.h"

#include "app/ArchiveFinding.h"
#include "app/CharacterDocument.h"
#include "app/MessageText.h"
#include "characters/character/Exception.h"
#include "characters/description/Description.h"
#include "characters/description/DescriptionTooLarge.h"
#include "characters/files/Filesystem.h"
#include "characters/files/PathText.h"
#include "characters/files/Utf8.h"
#include "characters/files/WorkingFolders.h"
#include "characters/pictures/FreeImageBitmap.h"
#include "characters/pictures/Masks.h"
#include "characters/pictures/PictureRefusal.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "characters/work/CancelFlag.h"
#include "characters/work/Cancelled.h"
#include "characters/zip/ZipFailure.h"
#include "characters/zip/ZipOperations.h"
#include "characters/zip/ZipReader.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace {

using Severity = CheckFinding::Severity;

// The place given to findings about the archive as a whole rather than one entry.
constexpr char wholePackage[] = "-";
// The place for description findings, and the prefix before a line number when no key can be
// named.
constexpr char descriptionEntry[] = "description.txt";

std::string Utf8(const std::wstring& text) {
    return characters::ToUtf8(text);
}

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// An entry name as the unpacked folder has it: its elements once "." and ".." are resolved,
// joined by '/'. Empty for a name that leaves the folder.
std::wstring NormalName(const std::wstring& name) {
    // With Climbing::Refuse, a name that climbs above its start gives no elements, so "a/../../b"
    // yields an empty result. "a/./b/../c" becomes "a/c".
    const std::optional<std::vector<std::wstring>> parts = characters::ResolveElements(
        name, characters::Separators::Portable, characters::Climbing::Refuse);
    if (!parts)
        return {};
    std::wstring joined;
    for (const std::wstring& part : *parts)
        joined = characters::JoinPath(joined, part, characters::Separators::Portable);
    return joined;
}

std::string ReadBytes(const std::wstring& path) {
    // A file that cannot be opened reads as no bytes, since the stream is not set to throw.
    std::ifstream file(characters::ToPath(path).string(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The section a line of the description stands in, and the key on it, for a parser error that
// gives only the line: "[Poses]walk.png", or the line itself when it has no key.
std::string KeyAtLine(const std::string& text, unsigned long line) {
    std::istringstream lines(text);
    std::string current;
    std::string section;
    for (unsigned long number = 1; std::getline(lines, current); ++number) {
        // Trailing carriage returns and spaces go, then leading spaces and tabs, so CRLF files and
        // indented lines are read alike.
        while (!current.empty() && (current.back() == '\r' || current.back() == ' '))
            current.pop_back();
        const std::size_t start = current.find_first_not_of(" \t");
        current.erase(0, start == std::string::npos ? current.size() : start);
        if (current.starts_with('['))
            section = current.substr(0, current.find(']') + 1);
        if (number != line)
            continue;
        const std::size_t equals = current.find('=');
        // A line without '=', or a section header, has no key, so the place falls back to
        // "description.txt:N".
        if (equals == std::string::npos || current.starts_with('['))
            return std::string(descriptionEntry) + ":" + std::to_string(line);
        std::string key = current.substr(0, equals);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        return section + key;
    }
    // A line number past the end of the text also falls back to the file and the number.
    return std::string(descriptionEntry) + ":" + std::to_string(line);
}

// One unpacked file entry.
struct Unpacked {
    std::string name;   // as the archive names it
    std::wstring path;  // where it was unpacked
    bool whole = false; // read to its end with its checksum right
};

// Each instance runs once. Unpack fills unpacked_ and order_ before CheckDescription and the
// picture checks read them, and Run moves findings_ out at the end.
class CPackageChecker {
public:
    CPackageChecker(const std::wstring& packagePath, const characters::CCancelFlag* cancel)
        : packagePath_(packagePath), cancel_(cancel) {}

    std::vector<CheckFinding> Run() {
        // scratch serves only to ask GetWorkingFolder where working folders go.
        CCharacterDocument scratch;
        // Unpacked where an open unpacks, in a working folder held while the check runs: a
        // process killed on the way leaves it to the next sweep.
        folder_ = characters::CreateUniqueFolder(L"check", L"", GetWorkingFolder(scratch));
        // Without a folder nothing can be unpacked, so this is thrown rather than reported as a
        // finding.
        if (folder_.empty())
            throw std::runtime_error("create temp folder");
        // The description is checked only when the archive passed its limits and could be walked
        // to its end.
        if (Unpack())
            CheckDescription();
        // Moving out leaves findings_ empty; CheckPackage does not use the checker again.
        return std::move(findings_);
    }

private:
    // Every finding goes through here, except those ArchiveFinding builds from a zip failure.
    void Add(const char* rule, Severity severity, std::string where, std::string message) {
        findings_.push_back({.rule = rule,
                             .severity = severity,
                             .where = std::move(where),
                             .message = std::move(message)});
    }

    // Unpacks every entry it can, each one found wrong noted; false when the archive itself
    // cannot be walked or passes a limit, and nothing more can be said of it.
    bool Unpack() {
        characters::CZipReader reader;
        try {
            // Either failure to open the archive ends the check with one finding about the whole
            // package.
            reader.Open(packagePath_);
        } catch (const std::system_error& error) {
            Add("package-unreadable", Severity::error, wholePackage, error.code().message());
            return false;
        } catch (const characters::CZipFailure& failure) {
            findings_.push_back(ArchiveFinding(failure, wholePackage));
            return false;
        }
        // The declared counts are checked before any entry is written, so a package over a limit
        // is never unpacked.
        if (!WithinLimits(reader))
            return false;
        try {
            reader.GoToFirstFile();
            // Cancellation is checked before each entry, so a long archive stops between entries.
            do {
                characters::ThrowIfCancelled(cancel_);
                UnpackEntry(reader);
            } while (reader.GoToNextFile());
        } catch (const characters::CCancelled&) {
            // These three are rethrown before the std::runtime_error clause, because
            // ios_base::failure and filesystem_error are runtime_errors themselves. They concern
            // the working folder or the user, not the package. Any other runtime_error is taken as
            // damage in the archive's directory.
            throw;
        } catch (const std::ios_base::failure&) {
            throw; // writing into the working folder
        } catch (const fs::filesystem_error&) {
            throw;
        } catch (const std::runtime_error&) {
            Add("zip-damaged", Severity::error, wholePackage,
                "the archive's directory is damaged; the entries after the last one named "
                "could not be read");
            return false;
        }
        return true;
    }

    // The counts opening refuses a package for, before anything is unpacked, walked as opening
    // walks them.
    bool WithinLimits(characters::CZipReader& reader) {
        try {
            // CheckDeclaredContents walks the directory against the limits opening uses for this
            // folder. A result that is not whole, without an exception, is reported as a damaged
            // directory.
            if (characters::CheckDeclaredContents(reader,
                                                  characters::DefaultExtractionLimits(folder_))
                    .whole)
                return true;
            Add("zip-damaged", Severity::error, wholePackage, "the archive's directory is damaged");
        } catch (const characters::CZipFailure& failure) {
            findings_.push_back(ArchiveFinding(failure, wholePackage));
        }
        return false;
    }

    void UnpackEntry(characters::CZipReader& reader) {
        bool isDirectory = false;
        // The reader sets isDirectory, telling a folder entry from a file entry.
        const std::wstring name = reader.GetCurrentFilePath(isDirectory);
        const std::string shown = Utf8(name);
        // An entry other readers would read otherwise is judged by nothing it says of itself.
        try {
            reader.CheckCurrentFile();
        } catch (const characters::CZipFailure& failure) {
            findings_.push_back(ArchiveFinding(failure, shown));
            return;
        } catch (const std::system_error& error) {
            Add("zip-damaged", Severity::error, shown,
                "cannot be unpacked (" + std::string(error.what()) + ")");
            return;
        }
        if (name.find(L'\0') != std::wstring::npos || name.empty()) {
            Add("entry-unsafe", Severity::error, shown, "the name is empty or holds a NUL");
            return;
        }
        // Gives where the entry would land inside folder_, or nothing for a name that would land
        // outside it.
        const std::optional<std::wstring> target =
            characters::EntryTarget(folder_, name, isDirectory);
        if (!target) {
            Add("entry-unsafe", Severity::error, shown,
                "the name leads out of the package (absolute, or climbing with \"..\")");
            return;
        }
        // Folder entries are judged only for where they lead. None is recorded in unpacked_, so no
        // folder is ever reported as unnamed.
        if (isDirectory)
            return;
        // Names are compared after normalising, so "a/./b.png" following "a/b.png" is a duplicate.
        const std::wstring normal = NormalName(name);
        if (unpacked_.contains(normal)) {
            Add("entry-duplicate", Severity::error, shown,
                "the same name as an earlier entry, " + Quoted(unpacked_[normal].name));
            return;
        }
        // A folder entry's name taken by a file, or the other way round.
        boost::system::error_code statusError;
        // symlink_status does not follow a link. An error, such as the path not existing yet,
        // yields a status that is not a directory, so the entry goes on.
        if (fs::is_directory(fs::symlink_status(characters::ToPath(*target), statusError))) {
            Add("entry-duplicate", Severity::error, shown, "the name of a folder in the package");
            return;
        }
        // The entry is recorded before extraction, so one that fails part-way still counts for
        // duplicates and unnamed entries, with whole left false.
        Unpacked& entry = unpacked_[normal];
        entry.name = shown;
        entry.path = *target;
        order_.push_back(normal);
        try {
            characters::ExtractCurrentEntry(reader, *target, cancel_);
            // whole is set only when extraction returns without throwing.
            entry.whole = true;
        } catch (const characters::CCancelled&) {
            throw;
        } catch (const std::ios_base::failure&) {
            throw;
        } catch (const fs::filesystem_error&) {
            // A file entry's name used as a folder by a later one, "a" and then "a/b".
            Add("entry-duplicate", Severity::error, shown,
                "the name runs through a file of the package");
        } catch (const characters::CZipFailure& failure) {
            findings_.push_back(ArchiveFinding(failure, shown));
        } catch (const std::runtime_error& error) {
            // Such as a read of the package that failed under the zip library, with the
            // system's reason.
            Add("zip-damaged", Severity::error, shown,
                "cannot be unpacked (" + std::string(error.what()) + ")");
        }
    }

    void CheckDescription() {
        // The lookup uses the normalised name, so an entry written "./description.txt" is found
        // too.
        const auto found = unpacked_.find(L"description.txt");
        if (found == unpacked_.end()) {
            Add("description-missing", Severity::error, descriptionEntry,
                "the package has no description.txt");
            return;
        }
        if (!found->second.whole)
            return; // told of already; what it says cannot be trusted
        const std::wstring& path = found->second.path;

        // encoding is read only after a parse that succeeded.
        characters::TextEncoding encoding = characters::TextEncoding::utf8;
        pt::ptree tree;
        try {
            tree = characters::ParseDescription(path, &encoding);
        } catch (const characters::CDescriptionTooLarge& tooLarge) {
            Add("limit-exceeded", Severity::error, descriptionEntry,
                std::to_string(tooLarge.Size()) + " bytes, more than the " +
                    std::to_string(tooLarge.Limit()) + " a description may have");
            return;
        } catch (const pt::ini_parser_error& error) {
            // The parser gives only a line number, so KeyAtLine reads the file again to name the
            // key there. A duplicate key under [Poses] is a picture named twice: walk.png on two
            // lines gives pose-duplicate at "[Poses]walk.png". Other duplicates are key errors,
            // and anything else is a syntax error.
            const std::string where = KeyAtLine(ReadBytes(path), error.line());
            const std::string what = error.message();
            if (what == "duplicate key name" && where.starts_with("[Poses]"))
                Add("pose-duplicate", Severity::error, where, "the picture is named twice");
            else if (what == "duplicate key name" || what == "duplicate section name")
                Add("description-key", Severity::error, where, what);
            else
                Add("description-syntax", Severity::error, where, what);
            return;
        }
        // A Windows-1252 description still parses, so this is only a warning and the check goes
        // on.
        if (encoding == characters::TextEncoding::windows1252)
            Add("description-not-utf8", Severity::warning, descriptionEntry,
                "not UTF-8; read as Windows-1252");
        // Keys are checked before the character is built, so keys the program does not read are
        // reported even when building fails below.
        CheckKeys(tree);

        std::optional<characters::CCharacter> character;
        try {
            // A CException is reported as an empty name. A missing child of the tree is reported
            // as a missing Name when a [Character] section exists, and as a missing section
            // otherwise. Either stops the check before the pictures.
            character = characters::DescriptionCharacter(tree, folder_);
        } catch (const characters::CException&) {
            Add("name-empty", Severity::error, "[Character]Name", "the character has no name");
            return;
        } catch (const pt::ptree_error&) {
            Add("description-key", Severity::error,
                tree.get_child_optional("Character") ? "[Character]Name" : "[Character]",
                tree.get_child_optional("Character") ? "no Name" : "no [Character] section");
            return;
        }
        CheckPictures(*character);
    }

    // Keys the program does not read are lost by the next save.
    void CheckKeys(const pt::ptree& tree) {
        // Poses keys name pictures and are judged in CheckPictures. Any other section than
        // Character, and any Character key outside this set, gets a warning.
        static const std::set<std::string> characterKeys{"Name", "Avatar", "Keywords", "Id"};
        for (const auto& [section, keys] : tree) {
            if (section == "Poses")
                continue;
            if (section != "Character") {
                // A key outside any section has no children of its own, while a section holds its
                // keys.
                const bool isKey = keys.empty();
                Add("description-key", Severity::warning, isKey ? section : "[" + section + "]",
                    isKey ? "a key outside any section, which the program does not read"
                          : "a section the program does not read");
                continue;
            }
            for (const auto& [key, value] : keys) {
                if (!characterKeys.contains(key))
                    Add("description-key", Severity::warning, "[Character]" + key,
                        "a key the program does not read");
            }
        }
    }

    // Each picture named once, in order: the avatar, then the poses.
    struct Named {
        std::string where;  // the description key that names it
        std::wstring entry; // its NormalName
    };

    void CheckPictures(const characters::CCharacter& character) {
        // The picture paths in the character start with prefix. Cutting its length off gives the
        // name as the description wrote it, such as "poses/walk.png".
        const std::wstring prefix = characters::JoinDescriptionPath(folder_, L"");
        std::vector<Named> named;
        // Records a picture for judging, unless its path leads outside folder_, in which case that
        // is the finding instead.
        const auto name = [&](const std::wstring& path, std::string where) {
            const std::string written = Utf8(path.substr(prefix.size()));
            if (!characters::NamesFileInside(path, folder_)) {
                Add("picture-missing", Severity::error, std::move(where),
                    Quoted(written) + " leads out of the package");
                return;
            }
            named.push_back(
                {.where = std::move(where), .entry = NormalName(path.substr(prefix.size()))});
        };
        if (character.avatar.empty())
            Add("picture-missing", Severity::error, "[Character]Avatar",
                "the character has no avatar");
        else
            name(character.avatar, "[Character]Avatar");
        // Maps each normalised picture name to the key that named it first, so a second pose
        // naming the same file is reported and not judged again. An empty entry, for a name that
        // leaves the folder, skips this map, and name reports it.
        std::map<std::wstring, std::string> poses;
        for (const characters::CPose& pose : character.poses) {
            const std::string where = "[Poses]" + Utf8(pose.picture.substr(prefix.size()));
            const std::wstring entry = NormalName(pose.picture.substr(prefix.size()));
            if (!entry.empty()) {
                const auto [earlier, added] = poses.emplace(entry, where);
                if (!added) {
                    Add("pose-duplicate", Severity::error, where,
                        "names the same picture as " + earlier->second);
                    continue;
                }
            }
            name(pose.picture, where);
        }

        // Starts with description.txt and gains each named picture and its mask path, even when
        // the picture is missing, so CheckUnnamed reports everything else.
        std::set<std::wstring> used{L"description.txt"};
        std::vector<const Unpacked*> pictures;
        std::set<std::wstring> judged;
        for (const Named& picture : named) {
            characters::ThrowIfCancelled(cancel_);
            used.insert(picture.entry);
            used.insert(characters::GetMaskPath(picture.entry));
            const auto found = unpacked_.find(picture.entry);
            if (found == unpacked_.end()) {
                Add("picture-missing", Severity::error, picture.where,
                    "the package has no entry " + Quoted(Utf8(picture.entry)));
                continue;
            }
            // The avatar may be a pose's picture too; it is judged once.
            if (!found->second.whole || !judged.insert(picture.entry).second)
                continue;
            // Only pictures that pass the gate go on to the duplicate check. One not unpacked
            // whole was already reported while unpacking.
            if (CheckPicture(picture.entry, found->second))
                pictures.push_back(&found->second);
        }
        // Duplicates come before unnamed entries in the findings.
        CheckDuplicates(pictures);
        CheckUnnamed(used);
    }

    // The gate's verdict on a picture and on the mask beside it; true for a picture that decodes.
    bool CheckPicture(const std::wstring& entry, const Unpacked& picture) {
        const std::optional<characters::PictureHeader> header = Gate(picture);
        if (!header)
            return false;
        // The mask is judged only when the package has one for this picture, unpacked whole, and
        // it is not the picture's own file. A mask the gate refuses is reported by Gate, but the
        // picture still counts as decoding.
        const auto mask = unpacked_.find(characters::GetMaskPath(entry));
        if (mask == unpacked_.end() || !mask->second.whole || mask->second.path == picture.path)
            return true;
        const std::optional<characters::PictureHeader> maskHeader = Gate(mask->second);
        if (!maskHeader)
            return true;
        // The decoder turns a picture upright; its mask was made of it upright.
        const std::uint64_t width = header->Turned() ? header->height : header->width;
        const std::uint64_t height = header->Turned() ? header->width : header->height;
        if (maskHeader->width != width || maskHeader->height != height) {
            Add("mask-size", Severity::error, mask->second.name,
                std::to_string(maskHeader->width) + " x " + std::to_string(maskHeader->height) +
                    " pixels, but its picture " + Quoted(picture.name) + " has " +
                    std::to_string(width) + " x " + std::to_string(height));
            return true;
        }
        try {
            // Only a mask of the right size is decoded in full, to see whether it is 8-bit grey.
            // Any failure other than cancellation counts as damage.
            const characters::CFreeImageBitmap decoded(mask->second.path, cancel_);
            if (!characters::IsGreyMask(decoded))
                Add("mask-not-grey", Severity::error, mask->second.name,
                    "not an 8-bit grey picture, so it cannot give its picture's transparency");
        } catch (const characters::CCancelled&) {
            throw;
        } catch (const std::exception&) {
            Add("picture-unreadable", Severity::error, mask->second.name, "damaged picture");
        }
        // The result speaks only for the picture itself; mask findings do not change it.
        return true;
    }

    std::optional<characters::PictureHeader> Gate(const Unpacked& entry) {
        try {
            // Refusals over size or decoding cost become picture-too-large. Any other refusal or
            // runtime error becomes picture-unreadable. Each carries the text FailureReason gives,
            // such as "not a picture".
            return characters::CheckPicture(entry.path);
        } catch (const characters::CPictureRefusal& refusal) {
            using Kind = characters::CPictureRefusal::Kind;
            const bool tooLarge =
                refusal.GetKind() == Kind::tooLarge || refusal.GetKind() == Kind::tooCostly;
            Add(tooLarge ? "picture-too-large" : "picture-unreadable", Severity::error, entry.name,
                Utf8(FailureReason(entry.path, std::current_exception())));
        } catch (const std::runtime_error&) {
            Add("picture-unreadable", Severity::error, entry.name,
                Utf8(FailureReason(entry.path, std::current_exception())));
        }
        return std::nullopt;
    }

    // The same bytes under two names make the package larger for nothing.
    void CheckDuplicates(const std::vector<const Unpacked*>& pictures) {
        // Files are grouped by size first, so only files of equal size are read and compared. A
        // file whose size cannot be read is left out.
        std::map<std::uint64_t, std::vector<const Unpacked*>> bySize;
        for (const Unpacked* picture : pictures) {
            boost::system::error_code error;
            const std::uint64_t size = fs::file_size(characters::ToPath(picture->path), error);
            if (!error)
                bySize[size].push_back(picture);
        }
        for (const auto& [size, same] : bySize) {
            std::vector<std::pair<const Unpacked*, std::string>> seen;
            // Each picture is compared with the earlier ones of its size that differed from all
            // before them. Three identical files give two warnings, both naming the first.
            for (const Unpacked* picture : same) {
                characters::ThrowIfCancelled(cancel_);
                std::string bytes = ReadBytes(picture->path);
                const auto earlier = std::find_if(seen.begin(), seen.end(), [&](const auto& other) {
                    return other.second == bytes;
                });
                if (earlier != seen.end())
                    Add("picture-duplicate", Severity::warning, picture->name,
                        "the same bytes as " + Quoted(earlier->first->name));
                else
                    seen.emplace_back(picture, std::move(bytes));
            }
        }
    }

    void CheckUnnamed(const std::set<std::wstring>& used) {
        // order_ keeps the archive's order, so these warnings follow it rather than the map's
        // sorted order.
        for (const std::wstring& entry : order_) {
            if (!used.contains(entry))
                Add("entry-unnamed", Severity::warning, unpacked_[entry].name,
                    "nothing in the description names it");
        }
    }

    std::wstring packagePath_;
    const characters::CCancelFlag* cancel_;
    // Set by Run before anything is unpacked; empty until then.
    std::wstring folder_;
    std::map<std::wstring, Unpacked> unpacked_; // by NormalName
    std::vector<std::wstring> order_;           // the names of unpacked_ as the archive has them
    std::vector<CheckFinding> findings_;
};

} // namespace

// Anything Run throws, such as cancellation or a failure writing into the working folder, reaches
// the caller.
std::vector<CheckFinding> CheckPackage(const std::wstring& packagePath,
                                       const characters::CCancelFlag* cancel) {
    return CPackageChecker(packagePath, cancel).Run();
}

// With strict, any finding at all fails, warnings included; otherwise only an error fails. An
// empty list never fails.
bool FailsCheck(const std::vector<CheckFinding>& findings, bool strict) {
    return std::any_of(findings.begin(), findings.end(), [strict](const CheckFinding& finding) {
        return strict || finding.severity == Severity::error;
    });
}
