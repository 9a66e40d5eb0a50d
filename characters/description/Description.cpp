#include "characters/description/Description.h"

#include "characters/character/Exception.h"
#include "characters/description/DescriptionTooLarge.h"
#include "characters/files/Filesystem.h"
#include "characters/files/PathText.h"
#include "characters/files/Utf8.h"

#include <array>
#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <ios>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <vector>

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

namespace characters {

namespace {

constexpr unsigned char byteOrderMark[] = {0xEF, 0xBB, 0xBF};

// The whole file; an unopenable one reads as empty.
std::string ReadBytes(const std::wstring& path) {
    fs::ifstream file(ToPath(path), std::ios::binary);
    std::string bytes;
    std::array<char, 65536> block{};
    while (file.read(block.data(), block.size()) || file.gcount() > 0)
        bytes.append(block.data(), static_cast<std::size_t>(file.gcount()));
    if (file.bad())
        throw std::ios_base::failure("read description");
    return bytes;
}

// The file's text as UTF-8, without its byte-order mark.
std::string DecodedText(const std::string& bytes, TextEncoding& encoding) {
    std::string_view text(bytes);
    const std::string_view mark(reinterpret_cast<const char*>(byteOrderMark), sizeof byteOrderMark);
    if (text.starts_with(mark))
        text.remove_prefix(mark.size());
    encoding = IsUtf8(text) ? TextEncoding::utf8 : TextEncoding::windows1252;
    return encoding == TextEncoding::utf8 ? std::string(text) : Windows1252ToUtf8(text);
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

// What the parser trims from both ends of a key and a value.
bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

// A value as one line: the parser ends a line at a line break.
std::string OneLine(const std::wstring& value) {
    std::wstring line = value;
    for (wchar_t& c : line) {
        if (c == L'\n' || c == L'\r')
            c = L' ';
    }
    return ToUtf8(line);
}

// The picture name as DescriptionName writes it; raises where it cannot be written.
std::string WrittenName(const std::wstring& name, NameRole role) {
    const std::optional<std::wstring> written = DescriptionName(name, role);
    if (!written)
        throw CException("a picture name the description cannot hold");
    return ToUtf8(*written);
}

} // namespace

std::optional<std::wstring> DescriptionName(const std::wstring& name, NameRole role) {
    for (const wchar_t c : name) {
        if (c == L'\n' || c == L'\r' || c == L'\0' || (role == NameRole::key && c == L'='))
            return std::nullopt;
    }
    if (name.empty() || IsBlank(name.back()))
        return name.empty() ? std::optional(name) : std::nullopt;
    const bool startsAsOther =
        IsBlank(name.front()) ||
        (role == NameRole::key &&
         (name.front() == L';' || name.front() == L'#' || name.front() == L'['));
    return startsAsOther ? L"./" + name : name;
}

std::wstring JoinDescriptionPath(const std::wstring& folder, const std::wstring& name) {
    // An empty folder means the current one; it must not turn the name into a root path.
    return JoinPath(folder.empty() ? L"." : folder, WithSlashes(name), Separators::Local);
}

pt::ptree ParseDescription(const std::wstring& path, TextEncoding* encoding) {
    // Checked before the parser sees a byte: it takes time and memory by the line.
    boost::system::error_code error;
    const std::uintmax_t size = fs::file_size(ToPath(path), error);
    if (!error && size > maxDescriptionBytes)
        throw CDescriptionTooLarge(size, maxDescriptionBytes);
    // An unopenable file reads as empty and so fails later for want of a Character section.
    TextEncoding found = TextEncoding::utf8;
    std::istringstream text(DecodedText(ReadBytes(path), found));

    pt::ptree tree;
    pt::read_ini(text, tree);
    if (encoding)
        *encoding = found;
    return tree;
}

CCharacter DescriptionCharacter(const pt::ptree& tree, const std::wstring& folder) {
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
    if (!avatar.empty())
        character.avatar = JoinDescriptionPath(folder, FromUtf8(avatar));
    if (const auto poses = tree.get_child_optional("Poses")) {
        for (const auto& [picture, line] : *poses)
            character.poses.push_back(
                {JoinDescriptionPath(folder, FromUtf8(picture)), FromUtf8(line.data())});
    }
    return character;
}

CCharacter ReadDescription(const std::wstring& folder, const std::wstring& fileName,
                           TextEncoding* encoding) {
    TextEncoding found = TextEncoding::utf8;
    CCharacter character = DescriptionCharacter(
        ParseDescription(JoinDescriptionPath(folder, fileName), &found), folder);
    if (encoding)
        *encoding = found;
    return character;
}

bool NamesFileInside(const std::wstring& path, const std::wstring& folder) {
    const std::wstring prefix = JoinDescriptionPath(folder, L"");
    if (path.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::optional<std::vector<std::wstring>> parts =
        ResolveElements(path.substr(prefix.size()), Separators::Local, Climbing::Refuse);
    if (!parts)
        return false;
    std::wstring walked = folder;
    for (const std::wstring& part : *parts) {
        walked = JoinPath(walked, part, Separators::Local);
        boost::system::error_code error;
        const fs::file_status status = fs::symlink_status(ToPath(walked), error);
        // Nothing there: no link on the way, and nothing below it either.
        if (status.type() == fs::file_not_found)
            break;
        if (error || fs::is_symlink(status))
            return false;
    }
    return !parts->empty();
}

void WriteDescription(const CCharacter& character, std::ostream& stream) {
    pt::ptree tree;
    pt::ptree& section = tree.put_child("Character", pt::ptree());
    section.put("Name", OneLine(character.name));
    section.put("Avatar", WrittenName(character.avatar, NameRole::value));
    if (!character.keywords.empty())
        section.put("Keywords", OneLine(character.keywords));
    if (!character.id.empty())
        section.put("Id", OneLine(character.id));

    if (!character.poses.empty()) {
        pt::ptree& poses = tree.put_child("Poses", pt::ptree());
        for (const CPose& pose : character.poses) {
            // A picture name is one key even when it holds dots, so no path separator applies.
            poses.put(pt::ptree::path_type(WrittenName(pose.picture, NameRole::key), '\0'),
                      OneLine(pose.description));
        }
    }

    stream.write(reinterpret_cast<const char*>(byteOrderMark), sizeof byteOrderMark);
    pt::write_ini(stream, tree, 0);
}

} // namespace characters
