#include "characters/PictureExport.h"

#include "characters/Filesystem.h"
#include "characters/ImageConversions.h"
#include "characters/Masks.h"
#include "characters/PathText.h"
#include "characters/StreamSize.h"
#include "characters/ZipOperations.h"

#include <boost/filesystem/operations.hpp>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>

namespace fs = boost::filesystem;

namespace characters {

namespace {

// Entries lie in the archive's root. A name written on Windows may still carry '\', which the
// archive writer would take for a folder. The name also becomes a key of the package's
// description, so what that format cannot carry in a key is replaced: an '=' or a line break
// would split the line elsewhere, and a leading ';', '#' or '[' or white space at either end
// would make it a comment, a section or a different name when the package is opened again.
std::wstring FileName(const std::wstring& path) {
    std::wstring name = LastElement(path, Separators::Portable);
    for (wchar_t& c : name) {
        if (c == L'=' || c == L'\r' || c == L'\n')
            c = L'_';
    }
    const auto isBlank = [](wchar_t c) {
        return c == L' ' || c == L'\t' || c == L'\v' || c == L'\f';
    };
    if (!name.empty() && (name.front() == L';' || name.front() == L'#' || name.front() == L'[' ||
                          isBlank(name.front())))
        name.front() = L'_';
    if (!name.empty() && isBlank(name.back()))
        name.back() = L'_';
    return name;
}

std::wstring LowerAscii(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

std::size_t StemLength(const std::wstring& name) {
    const std::size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name.size() : dot;
}

bool ExceedsBox(const CFreeImageBitmap& picture, const ExportSettings& settings) {
    return static_cast<std::int64_t>(picture.GetWidth()) > settings.maxWidth ||
           static_cast<std::int64_t>(picture.GetHeight()) > settings.maxHeight;
}

// A re-encoded picture replaces its source file only when it saves more than 2% of the bytes.
std::uint64_t SizeLimit(const std::wstring& picturePath) {
    return static_cast<std::uint64_t>(fs::file_size(ToPath(picturePath))) * 49 / 50;
}

// Binary input that raises the standard stream failure when the file cannot be opened or read.
// Reaching the end sets failbit too, so only badbit raises once the file is open.
void OpenForReading(std::ifstream& file, const std::wstring& path) {
    file.exceptions(std::ios::failbit | std::ios::badbit);
    file.open(NativePath(path), std::ios::binary);
    file.exceptions(std::ios::badbit);
}

// An encoder writing into a failed in-memory stream must fail at once, not leave a short entry.
void RaiseOnWriteFailure(std::stringstream& stream) {
    stream.exceptions(std::ios::failbit | std::ios::badbit);
}

// The archive copier reads to the end, which sets failbit: that must not raise any more.
void PrepareForCopying(std::stringstream& stream) {
    stream.exceptions(std::ios::goodbit);
}

void CopyPicture(CUsedEntryNames& usedNames, std::wstring& picturePath, CZipWriter& writer) {
    std::wstring name = FileName(picturePath);
    MakeUniqueEntryName(name, usedNames);
    AddEntryFromFile(writer, picturePath, name);
    picturePath = name;
}

void CopyPictureWithMask(CUsedEntryNames& usedNames, std::wstring& picturePath, CZipWriter& writer,
                         const std::wstring& maskPath) {
    std::ifstream picture;
    OpenForReading(picture, picturePath);
    std::ifstream mask;
    OpenForReading(mask, maskPath);
    std::wstring name = FileName(picturePath);
    MakeUniqueEntryName(name, usedNames);
    AddEntryFromStream(writer, picture, name);
    AddEntryFromStream(writer, mask, GetMaskPath(name));
    picturePath = name;
}

void AddPictureAndMask(CUsedEntryNames& usedNames, std::wstring& picturePath, CZipWriter& writer,
                       std::istream& pictureStream, std::istream& maskStream) {
    std::wstring name = ReplaceExtension(FileName(picturePath), L".jpg");
    MakeUniqueEntryName(name, usedNames);
    AddEntryFromStream(writer, pictureStream, name);
    AddEntryFromStream(writer, maskStream, GetMaskPath(name));
    picturePath = name;
}

// Pictures unpacked from a package come with their mask beside them.
void ExportPictureWithMask(CUsedEntryNames& usedNames, std::wstring& picturePath,
                           CZipWriter& writer, const ExportSettings& settings,
                           const std::wstring& maskPath) {
    if (settings.keepOriginal) {
        CopyPictureWithMask(usedNames, picturePath, writer, maskPath);
        return;
    }
    // Both must decode, even where only the mask file's bytes are used further on.
    CFreeImageBitmap picture(picturePath);
    CFreeImageBitmap mask(maskPath);

    std::stringstream jpeg;
    RaiseOnWriteFailure(jpeg);
    if (settings.fitIntoDimensions && ExceedsBox(picture, settings)) {
        CFreeImageBitmap combined = ApplyMask(picture, mask);
        picture = CFreeImageBitmap();
        mask = CFreeImageBitmap();
        const FittedSize size = FitSize(combined, settings.maxWidth, settings.maxHeight);
        combined = RescaleBox(combined, size.width, size.height);
        std::stringstream maskStream;
        RaiseOnWriteFailure(maskStream);
        SaveJpegWithMask(combined, jpeg, maskStream, settings.jpegQuality);
        combined = CFreeImageBitmap();
        PrepareForCopying(jpeg);
        PrepareForCopying(maskStream);
        AddPictureAndMask(usedNames, picturePath, writer, jpeg, maskStream);
        return;
    }

    // The mask keeps fitting the picture as it is, so its file goes in unchanged.
    mask = CFreeImageBitmap();
    SaveJpeg(picture, jpeg, settings.jpegQuality);
    picture = CFreeImageBitmap();
    PrepareForCopying(jpeg);
    if (GetStreamSize(jpeg) >= SizeLimit(picturePath)) {
        CopyPictureWithMask(usedNames, picturePath, writer, maskPath);
        return;
    }
    std::ifstream maskFile;
    OpenForReading(maskFile, maskPath);
    AddPictureAndMask(usedNames, picturePath, writer, jpeg, maskFile);
}

void ReencodePicture(CUsedEntryNames& usedNames, std::wstring& picturePath, CZipWriter& writer,
                     const ExportSettings& settings) {
    CFreeImageBitmap picture(picturePath);
    std::uint64_t limit = SizeLimit(picturePath);
    if (settings.fitIntoDimensions && ExceedsBox(picture, settings)) {
        // Shrunk first, so that every later conversion works on the small picture; the full
        // size one is released as soon as the small one exists.
        const FittedSize size = FitSize(picture, settings.maxWidth, settings.maxHeight);
        picture = RescaleBox(picture, size.width, size.height);
        limit = std::numeric_limits<std::uint64_t>::max();
    }

    std::stringstream jpeg;
    std::stringstream mask;
    RaiseOnWriteFailure(jpeg);
    RaiseOnWriteFailure(mask);
    if (HasTransparency(picture))
        SaveJpegWithMask(picture, jpeg, mask, settings.jpegQuality);
    else
        SaveJpeg(picture, jpeg, settings.jpegQuality);
    picture = CFreeImageBitmap();
    PrepareForCopying(jpeg);
    PrepareForCopying(mask);

    const std::uint64_t maskSize = GetStreamSize(mask);
    if (maskSize + GetStreamSize(jpeg) >= limit) {
        // The file still carries its own transparency, so it needs no mask.
        CopyPicture(usedNames, picturePath, writer);
        return;
    }
    std::wstring name = ReplaceExtension(FileName(picturePath), L".jpg");
    MakeUniqueEntryName(name, usedNames);
    AddEntryFromStream(writer, jpeg, name);
    if (maskSize != 0)
        AddEntryFromStream(writer, mask, GetMaskPath(name));
    picturePath = name;
}

} // namespace

void ExportPicture(CUsedEntryNames& usedNames, std::wstring& picturePath, CZipWriter& writer,
                   const ExportSettings& settings) {
    if (const std::optional<std::wstring> maskPath = FindMaskBeside(picturePath))
        ExportPictureWithMask(usedNames, picturePath, writer, settings, *maskPath);
    else if (settings.keepOriginal)
        CopyPicture(usedNames, picturePath, writer);
    else
        ReencodePicture(usedNames, picturePath, writer, settings);
}

std::wstring UsedNameKey(const std::wstring& entryName) {
    return LowerAscii(entryName.substr(0, StemLength(entryName)));
}

void MakeUniqueEntryName(std::wstring& name, CUsedEntryNames& usedNames) {
    const std::size_t stemLength = StemLength(name);
    std::wstring key = LowerAscii(name.substr(0, stemLength));
    if (usedNames.keys_.insert(key).second)
        return;
    // Numbers below the remembered one were all taken when it was stored, and keys never go.
    unsigned long long& next = usedNames.nextNumbers_.try_emplace(std::move(key), 2).first->second;
    const std::wstring stem = name.substr(0, stemLength);
    const std::wstring extension = name.substr(stemLength);
    for (;; ++next) {
        std::wstring candidate = stem + L" (" + std::to_wstring(next) + L")";
        if (usedNames.keys_.insert(LowerAscii(candidate)).second) {
            ++next;
            name = std::move(candidate) + extension;
            return;
        }
    }
}

FittedSize FitSize(const CFreeImageBitmap& picture, int maxWidth, int maxHeight) {
    const double width = picture.GetWidth();
    const double height = picture.GetHeight();
    const double sx = maxWidth / width;
    const double sy = maxHeight / height;
    const double scale = sy <= sx ? sy : sx;
    const auto fitted = [scale](double length) {
        const int size = static_cast<int>(length * scale + 0.5);
        return size < 1 ? 1 : size;
    };
    return FittedSize{fitted(width), fitted(height)};
}

} // namespace characters
