#include "characters/Description.h"

#include "characters/DescriptionTooLarge.h"
#include "characters/Exception.h"
#include "characters/Filesystem.h"
#include "characters/PathText.h"
#include "characters/Utf8.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <istream>
#include <ostream>
#include <string_view>

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace characters {

namespace {

constexpr unsigned char byteOrderMark[] = {0xEF, 0xBB, 0xBF};

void SkipByteOrderMark(std::istream& stream) {
    for (const unsigned char expected : byteOrderMark) {
        if (stream.peek() != expected)
            return;
        stream.get();
    }
}

// A name made of nothing but byte-order marks (the parser has trimmed the blanks around it)
// shows as nothing and could not be written back, so it counts as no name at all.
bool IsBlankName(const std::string& name) {
    const std::string_view mark(reinterpret_cast<const char*>(byteOrderMark), sizeof byteOrderMark);
    std::string_view rest(name);
    while (rest.starts_with(mark)) {
        rest.remove_prefix(mark.size());
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
    }
    return rest.empty();
}

// Only a missing file is an expected answer here; any other failure of the check (a folder we
// may not search, a name too long) travels up as the file system's own error. A name holding a
// NUL names no file: the system would read it only up to the NUL, which is another file.
bool IsRegularFile(const std::wstring& path) {
    if (path.find(L'\0') != std::wstring::npos)
        return false;
    return fs::is_regular_file(fs::status(ToPath(path)));
}

} // namespace

std::wstring JoinDescriptionPath(const std::wstring& folder, const std::wstring& name) {
    // An empty folder means the current one; it must not turn the name into a root path.
    return JoinPath(folder.empty() ? L"." : folder, WithSlashes(name), Separators::Local);
}

CCharacter ReadDescription(const std::wstring& folder, const std::wstring& fileName) {
    const fs::path path = ToPath(JoinDescriptionPath(folder, fileName));
    // Checked before the parser sees a byte: it takes time and memory by the line.
    boost::system::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (!error && size > maxDescriptionBytes)
        throw CDescriptionTooLarge(size, maxDescriptionBytes);
    // An unopenable file reads as empty and so fails below for want of a Character section.
    fs::ifstream file(path, std::ios::binary);
    SkipByteOrderMark(file);

    pt::ptree tree;
    pt::read_ini(file, tree);

    const pt::ptree& section = tree.get_child("Character");
    const auto name = section.get<std::string>("Name");
    if (IsBlankName(name))
        throw CException("empty character name");
    const auto avatar = section.get<std::string>("Avatar", "");
    const auto keywords = section.get<std::string>("Keywords", "");
    auto id = section.get<std::string>("Id", name);
    if (id.empty())
        id = name;

    CCharacter character(FromUtf8(name), L"", FromUtf8(keywords), FromUtf8(id));

    const std::wstring avatarPath = JoinDescriptionPath(folder, FromUtf8(avatar));
    if (IsRegularFile(avatarPath))
        character.avatar = avatarPath;

    if (const auto poses = tree.get_child_optional("Poses")) {
        for (const auto& [picture, line] : *poses) {
            std::wstring picturePath = JoinDescriptionPath(folder, FromUtf8(picture));
            if (IsRegularFile(picturePath))
                character.poses.push_back({std::move(picturePath), FromUtf8(line.data())});
        }
    }
    return character;
}

void WriteDescription(const CCharacter& character, std::ostream& stream) {
    pt::ptree tree;
    pt::ptree& section = tree.put_child("Character", pt::ptree());
    section.put("Name", ToUtf8(character.name));
    section.put("Avatar", ToUtf8(character.avatar));
    if (!character.keywords.empty())
        section.put("Keywords", ToUtf8(character.keywords));
    if (!character.id.empty())
        section.put("Id", ToUtf8(character.id));

    if (!character.poses.empty()) {
        pt::ptree& poses = tree.put_child("Poses", pt::ptree());
        for (const CPose& pose : character.poses) {
            // A picture name is one key even when it holds dots, so no path separator applies.
            poses.put(pt::ptree::path_type(ToUtf8(pose.picture), '\0'), ToUtf8(pose.description));
        }
    }

    stream.write(reinterpret_cast<const char*>(byteOrderMark), sizeof byteOrderMark);
    pt::write_ini(stream, tree, 0);
}

} // namespace characters
