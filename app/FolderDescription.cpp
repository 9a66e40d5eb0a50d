/*
 * Builds a first character from the pictures in one folder and writes it as a new description.
 * DescribeFolder keeps visible regular files with a picture extension, sorts them with
 * NaturalLess, passes each through JudgePicture and, given a description path, Describable, then
 * picks the avatar and makes every other picture a pose. WriteNewDescription makes the paths
 * relative, renders the text in memory, and only then creates the file exclusively, removing it
 * when writing fails.
 */
#include "app/FolderDescription.h"

#include "characters/character/Exception.h"
#include "characters/character/PictureTrouble.h"
#include "characters/description/Description.h"
#include "characters/files/FileFailure.h"
#include "characters/files/Filesystem.h"
#include "characters/files/PathText.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = boost::filesystem;

namespace {

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

wchar_t LowerAscii(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// Capitals of the Latin letters, as far as Latin-1 has them; other scripts stay as they are.
wchar_t Capital(wchar_t c) {
    // Latin-1's small letters 0xE0 to 0xFE sit 0x20 above their capitals; 0xF7 is the division
    // sign, and 0xFF has no capital in Latin-1, so both stay.
    if (c >= L'a' && c <= L'z')
        return static_cast<wchar_t>(c - L'a' + L'A');
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<wchar_t>(c - 0x20);
    return c;
}

// The name's stem: without its extension, unless the name is all extension (".png").
std::wstring Stem(const std::wstring& fileName) {
    const std::size_t dot = fileName.rfind(L'.');
    return dot == std::wstring::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

std::wstring LowerExtension(const std::wstring& fileName) {
    const std::size_t dot = fileName.rfind(L'.');
    std::wstring extension = dot == std::wstring::npos ? L"" : fileName.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), LowerAscii);
    return extension;
}

bool HasPictureExtension(const std::wstring& fileName) {
    const std::wstring extension = LowerExtension(fileName);
    return extension == L"png" || extension == L"jpg" || extension == L"jpeg" ||
           extension == L"gif" || extension == L"bmp";
}

// The name of the folder itself, whatever separators or "." end the path.
std::wstring FolderName(std::wstring folder) {
    for (;;) {
        // "pics//./" loses '/' to give "pics//.", then "/." to give "pics/", then '/' to give
        // "pics"; the size limits keep "/" and "/." as they are.
        if (folder.size() > 1 && folder.back() == L'/')
            folder.pop_back();
        else if (folder.size() > 2 && folder.ends_with(L"/."))
            folder.resize(folder.size() - 2);
        else
            break;
    }
    return characters::LastElement(folder, characters::Separators::Local);
}

[[noreturn]] void RaiseSystemError(const std::wstring& path, int error, const char* step) {
    throw characters::CFileFailure(
        path, std::make_exception_ptr(std::system_error(error, std::generic_category(), step)));
}

// The name of `path` relative to the folder of the description at `descriptionPath`.
std::wstring RelativeName(const std::wstring& path, const std::wstring& descriptionPath) {
    // Purely lexical, with nothing looked up on disk: with the description at "/a/out/d.txt",
    // "/a/pics/x.png" gives "../pics/x.png".
    return characters::FromPath(characters::ToPath(path).lexically_relative(
        characters::ToPath(descriptionPath).parent_path()));
}

// Whether a description at `descriptionPath` can name the picture at `path`. A description reads
// a '\' as a separator, where here it is a character of the name.
bool Describable(const std::wstring& path, const std::wstring& descriptionPath) {
    const std::wstring name = RelativeName(path, descriptionPath);
    return name.find(L'\\') == std::wstring::npos &&
           characters::DescriptionName(name, characters::NameRole::key);
}

} // namespace

bool NaturalLess(const std::wstring& a, const std::wstring& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // Digits on both sides compare as whole runs: "pose2" against "pose10" has runs "2" and
        // "10", and the shorter run is the smaller value, so it comes first.
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Leading zeros say nothing of the value; the longer run of the rest is larger.
            while (i < a.size() && a[i] == L'0' && i + 1 < a.size() && IsDigit(a[i + 1]))
                ++i;
            while (j < b.size() && b[j] == L'0' && j + 1 < b.size() && IsDigit(b[j + 1]))
                ++j;
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && IsDigit(a[endA]))
                ++endA;
            while (endB < b.size() && IsDigit(b[endB]))
                ++endB;
            if (endA - i != endB - j)
                return endA - i < endB - j;
            // Runs of equal length compare digit by digit, which for digits is numeric order: "12"
            // comes before "19".
            const int order = a.compare(i, endA - i, b, j, endB - j);
            if (order != 0)
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        // Outside digits, characters compare after ASCII lowering only, so "Apple" and "apple" tie
        // here.
        const wchar_t x = LowerAscii(a[i]);
        const wchar_t y = LowerAscii(b[j]);
        if (x != y)
            return x < y;
        ++i;
        ++j;
    }
    // A name that ends first is a prefix in this order and comes first: "pose" before "pose1".
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();
    // Still tied, as "a007" and "a7" or "Apple" and "apple" are: plain code-point order decides,
    // so only equal strings compare equal.
    return a < b;
}

std::wstring DescriptionFromFileName(const std::wstring& fileName) {
    std::wstring description;
    // "__jumping--for_joy.png" gives the stem "__jumping--for_joy"; leading blanks are dropped and
    // runs collapse to one space, giving "jumping for joy".
    for (wchar_t c : Stem(fileName)) {
        if (c == L'_' || c == L'-' || c == L'\t')
            c = L' ';
        if (c == L' ' && (description.empty() || description.back() == L' '))
            continue;
        description += c;
    }
    if (!description.empty() && description.back() == L' ')
        description.pop_back();
    // Only a first character that Capital knows is changed; a stem of nothing but blanks gives an
    // empty description.
    if (!description.empty())
        description.front() = Capital(description.front());
    return description;
}

CCharacterRecord DescribeFolder(const std::wstring& folder, const std::wstring& descriptionPath) {
    std::vector<std::wstring> names;
    boost::system::error_code error;
    // The error_code overloads end the loop at the first listing error; it is thrown after the
    // loop, naming the folder, and nothing partial is returned.
    for (fs::directory_iterator it(characters::ToPath(folder), error), end; !error && it != end;
         it.increment(error)) {
        const std::wstring name = characters::FromPath(it->path().filename());
        boost::system::error_code statusError;
        if (!name.starts_with(L".") && HasPictureExtension(name) &&
            fs::is_regular_file(it->status(statusError)))
            names.push_back(name);
    }
    if (error)
        throw characters::CFileFailure(folder,
                                       std::make_exception_ptr(boost::system::system_error(error)));
    std::sort(names.begin(), names.end(), NaturalLess);

    CCharacterRecord record;
    std::vector<std::wstring> pictures;
    for (const std::wstring& name : names) {
        const std::wstring path = characters::JoinPath(folder, name, characters::Separators::Local);
        characters::PictureTrouble trouble = characters::JudgePicture(path);
        // The name check runs only on pictures the gate accepted, and only when a description is
        // to be written.
        if (!trouble && !descriptionPath.empty() && !Describable(path, descriptionPath))
            trouble = {.kind = characters::PictureTrouble::Kind::unshowable,
                       .cause = std::make_exception_ptr(characters::CFileFailure(
                           path, std::make_exception_ptr(characters::CException(
                                     "a description cannot hold its name; rename it"))))};
        if (trouble)
            record.loadReport.leftOut.push_back(std::move(trouble));
        else
            pictures.push_back(path);
    }
    // The first picture in natural order whose stem is "avatar" in any ASCII case, so "Avatar.PNG"
    // counts, and of "avatar.jpg" and "avatar.png" the .jpg one wins.
    const auto avatar =
        std::find_if(pictures.begin(), pictures.end(), [](const std::wstring& path) {
            std::wstring stem = Stem(characters::LastElement(path, characters::Separators::Local));
            std::transform(stem.begin(), stem.end(), stem.begin(), LowerAscii);
            return stem == L"avatar";
        });
    characters::CCharacter character(FolderName(folder), L"", L"", L"");
    if (!pictures.empty()) {
        // Erasing the avatar keeps it from also being a pose; with no picture left the avatar
        // stays empty and there are no poses.
        const auto chosen = avatar != pictures.end() ? avatar : pictures.begin();
        character.avatar = *chosen;
        pictures.erase(chosen);
    }
    for (const std::wstring& path : pictures)
        character.poses.push_back({.picture = path,
                                   .description = DescriptionFromFileName(characters::LastElement(
                                       path, characters::Separators::Local))});
    record.character = std::move(character);
    record.destinationFolder = folder;
    return record;
}

void WriteNewDescription(const characters::CCharacter& character,
                         const std::wstring& descriptionPath) {
    const fs::path description = characters::ToPath(descriptionPath);
    // A copy, so the caller's character keeps its full paths.
    characters::CCharacter relative = character;
    if (!relative.avatar.empty())
        relative.avatar = RelativeName(relative.avatar, descriptionPath);
    for (characters::CPose& pose : relative.poses)
        pose.picture = RelativeName(pose.picture, descriptionPath);
    // The text is made before the file exists, so a failure here leaves nothing on disk.
    std::ostringstream text;
    characters::WriteDescription(relative, text);
    const std::string bytes = text.str();

    // O_EXCL makes the call fail with EEXIST when anything is at the path, so no file is replaced;
    // the mode is further narrowed by the umask.
    const int fd = ::open(description.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        RaiseSystemError(descriptionPath, errno, "create description");
    std::size_t done = 0;
    int failure = 0;
    // write may take fewer bytes than asked; the loop goes on from where it got to, and retries
    // after EINTR.
    while (done < bytes.size() && failure == 0) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno != EINTR)
            failure = errno;
        else if (count > 0)
            done += static_cast<std::size_t>(count);
    }
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        (void)::unlink(description.c_str()); // the file is ours, made just now, and half written
        RaiseSystemError(descriptionPath, failure, "write description");
    }
}

std::wstring InitFailedMessage() {
    return L"Unable to write the description.";
}
