#include "characters/export/PictureExport.h"

#include "characters/files/FileFailure.h"
#include "characters/files/Filesystem.h"
#include "characters/files/PathText.h"
#include "characters/pictures/ColourConversion.h"
#include "characters/pictures/ImageConversions.h"
#include "characters/pictures/JpegEncoder.h"
#include "characters/pictures/Masks.h"
#include "characters/pictures/MemoryBudget.h"
#include "characters/pictures/PictureFile.h"
#include "characters/pictures/gate/FormatSniff.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "characters/pictures/io/StreamSize.h"
#include "characters/work/CancelFlag.h"
#include "characters/work/InOrder.h"
#include "characters/work/KeptBuffers.h"
#include "characters/work/Progress.h"
#include "characters/zip/PackageLimits.h"
#include "characters/zip/PreparedEntry.h"

#include <algorithm>
#include <array>
#include <boost/filesystem/operations.hpp>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <sstream>
#include <utility>
#include <vector>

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

bool ExceedsBox(std::uint64_t width, std::uint64_t height, const ExportSettings& settings) {
    return static_cast<std::int64_t>(width) > settings.maxWidth ||
           static_cast<std::int64_t>(height) > settings.maxHeight;
}

bool ExceedsBox(const CFreeImageBitmap& picture, const ExportSettings& settings) {
    return ExceedsBox(picture.GetWidth(), picture.GetHeight(), settings);
}

std::uint64_t ScaledSide(std::uint64_t side, unsigned scale) {
    return (side + scale - 1) / scale;
}

// A large JPEG that is to be shrunk anyway is decoded at a fraction of its size, no smaller
// than the size it is fitted to: the decoder's scaling averages the pixels it leaves out, and
// the box filter takes the rest of the way, so the result looks the same for a fraction of the
// work. The decoder turns the picture upright (Exif) as it decodes it, which swaps its sides.
struct ShrunkDecode {
    CFreeImageBitmap picture;
    FittedSize fitted; // of the whole picture, turned as the decoder turned it
};

// The fraction a picture is best decoded at: 1 unless it is a JPEG that will be shrunk at least
// to half, turned upright as its header says the decoder will turn it.
unsigned ShrinkScale(const PictureHeader& header, const ExportSettings& settings) {
    if (header.format != PictureFormat::jpeg || !settings.fitIntoDimensions)
        return 1;
    const std::uint64_t width = header.Turned() ? header.height : header.width;
    const std::uint64_t height = header.Turned() ? header.width : header.height;
    if (!ExceedsBox(width, height, settings))
        return 1;
    unsigned scale =
        JpegScale(width, height, FitSize(width, height, settings.maxWidth, settings.maxHeight));
    // A square decode would not show whether the decoder turned it as the header says.
    while (scale > 1 && header.width != header.height &&
           ScaledSide(header.width, scale) == ScaledSide(header.height, scale))
        scale /= 2;
    return scale;
}

// Empty when the decoder turned the picture otherwise than its header said, and the scale
// chosen for that turn does not cover the box the other way round: it is decoded whole then.
std::optional<ShrunkDecode> DecodeShrunk(const CPictureFile& file, unsigned scale,
                                         const ExportSettings& settings,
                                         const CCancelFlag* cancel) {
    const PictureHeader& header = file.Header();
    const std::uint64_t width = ScaledSide(header.width, scale);
    const std::uint64_t height = ScaledSide(header.height, scale);
    CFreeImageBitmap picture(file, cancel, scale);
    const bool turned = picture.GetWidth() == height && picture.GetHeight() == width;
    if (!turned && (picture.GetWidth() != width || picture.GetHeight() != height))
        return std::nullopt;
    const FittedSize fitted =
        turned ? FitSize(header.height, header.width, settings.maxWidth, settings.maxHeight)
               : FitSize(header.width, header.height, settings.maxWidth, settings.maxHeight);
    if (static_cast<unsigned>(fitted.width) > picture.GetWidth() ||
        static_cast<unsigned>(fitted.height) > picture.GetHeight())
        return std::nullopt;
    return ShrunkDecode{std::move(picture), fitted};
}

// A re-encoded picture replaces its source file only when it saves more than 2% of the bytes.
std::uint64_t SizeLimit(const std::wstring& picturePath) {
    return static_cast<std::uint64_t>(fs::file_size(ToPath(picturePath))) * 49 / 50;
}

// An encoder writing into a failed in-memory stream must fail at once, not leave a short entry.
void RaiseOnWriteFailure(std::stringstream& stream) {
    stream.exceptions(std::ios::failbit | std::ios::badbit);
}

// The JPEG of a re-encoded picture's colour: at `quality`, or at the one `encoder` (may be null)
// chooses. Returns the quality used.
int EncodeColour(const CFreeImageBitmap& colour, std::ostream& output, int quality,
                 IJpegEncoder* encoder, const CCancelFlag* cancel) {
    if (encoder == nullptr) {
        SaveJpeg(colour, output, quality, cancel);
        return quality;
    }
    return encoder->Encode(colour, quality, output, cancel);
}

// SaveJpegWithMask, the JPEG made as EncodeColour makes it.
int EncodeWithMask(const CFreeImageBitmap& picture, std::ostream& jpeg, std::ostream& mask,
                   int quality, IJpegEncoder* encoder, const CCancelFlag* cancel) {
    if (encoder == nullptr) {
        SaveJpegWithMask(picture, jpeg, mask, quality, cancel);
        return quality;
    }
    ColourAndMask parts = SplitAlpha(picture);
    const int used = encoder->Encode(parts.colour, quality, jpeg, cancel);
    parts.colour = CFreeImageBitmap();
    SaveMask(parts.mask, mask, cancel);
    return used;
}

// The bytes an encoder wrote, made ready as an entry (a JPEG stored without a trial).
PreparedEntry EncodedEntry(std::stringstream&& stream, const CCancelFlag* cancel) {
    return PrepareEntry(std::move(stream).str(), cancel);
}

PreparedPicture CopyPicture(const std::wstring& picturePath, const CCancelFlag* cancel) {
    return PreparedPicture{.name = FileName(picturePath),
                           .picture = PrepareFileEntry(picturePath, cancel),
                           .mask = std::nullopt};
}

// Both files must be readable before either goes in.
PreparedPicture CopyPictureWithMask(const std::wstring& picturePath, const std::wstring& maskPath,
                                    const CCancelFlag* cancel) {
    PreparedEntry picture = PrepareFileEntry(picturePath, cancel);
    return PreparedPicture{.name = FileName(picturePath),
                           .picture = std::move(picture),
                           .mask = PrepareFileEntry(maskPath, cancel)};
}

// Why a picture is re-encoded: the settings' choice, unless they keep originals and the
// picture's format cannot be kept.
PictureStorage ReencodedStorage(const ExportSettings& settings, const PictureHeader& header) {
    return PictureStorage{.reencoded = settings.keepOriginal ? PictureStorage::Reencoded::format
                                                             : PictureStorage::Reencoded::chosen,
                          .firstFrameOnly = header.Animated()};
}

// Pictures unpacked from a package come with their mask beside them. A picture that cannot be
// kept (`keepable` false) is re-encoded, and its mask with it where the picture is fitted; left
// at its size, the picture still fits its mask file, which goes in unchanged.
PreparedPicture PreparePictureWithMask(const std::wstring& picturePath,
                                       const ExportSettings& settings, const std::wstring& maskPath,
                                       bool keepable, const CCancelFlag* cancel,
                                       CMemoryBudget& budget, IJpegEncoder* encoder) {
    if (settings.keepOriginal && keepable)
        return CopyPictureWithMask(picturePath, maskPath, cancel);
    // Both must decode, even where only the mask file's bytes are used further on.
    CPictureFile pictureFile(picturePath);
    CPictureFile maskFile(maskPath);
    const CMemoryReservation room =
        budget.Reserve(DecodeCost(pictureFile.Header()) + pictureFile.HeldSize() +
                           DecodeCost(maskFile.Header()) + maskFile.HeldSize(),
                       cancel);
    pictureFile.ReadRest(cancel);
    maskFile.ReadRest(cancel);
    const PictureStorage storage = ReencodedStorage(settings, pictureFile.Header());
    CFreeImageBitmap picture(pictureFile, cancel);
    pictureFile.Release();
    CFreeImageBitmap mask(maskFile, cancel);
    maskFile.Release();
    const std::vector<unsigned char> profile = ColourProfileOf(picture, picturePath);
    const std::wstring name = ReplaceExtension(FileName(picturePath), L".jpg");

    std::stringstream jpeg;
    RaiseOnWriteFailure(jpeg);
    if (settings.fitIntoDimensions && ExceedsBox(picture, settings)) {
        CFreeImageBitmap combined = ApplyMask(picture, mask);
        picture = CFreeImageBitmap();
        mask = CFreeImageBitmap();
        ThrowIfCancelled(cancel);
        const FittedSize size = FitSize(combined, settings.maxWidth, settings.maxHeight);
        combined = RescaleBox(combined, size.width, size.height, cancel);
        ConvertToSrgb(combined, profile, cancel);
        std::stringstream maskStream;
        RaiseOnWriteFailure(maskStream);
        const int quality =
            EncodeWithMask(combined, jpeg, maskStream, settings.jpegQuality, encoder, cancel);
        combined = CFreeImageBitmap();
        PreparedEntry encoded = EncodedEntry(std::move(jpeg), cancel);
        return PreparedPicture{.name = name,
                               .picture = std::move(encoded),
                               .mask = EncodedEntry(std::move(maskStream), cancel),
                               .storage = storage,
                               .quality = quality};
    }

    // The mask keeps fitting the picture as it is, so its file goes in unchanged.
    mask = CFreeImageBitmap();
    ConvertToSrgb(picture, profile, cancel);
    const int quality = EncodeColour(picture, jpeg, settings.jpegQuality, encoder, cancel);
    picture = CFreeImageBitmap();
    if (keepable && GetStreamSize(jpeg) >= SizeLimit(picturePath))
        return CopyPictureWithMask(picturePath, maskPath, cancel);
    PreparedEntry encoded = EncodedEntry(std::move(jpeg), cancel);
    return PreparedPicture{.name = name,
                           .picture = std::move(encoded),
                           .mask = PrepareFileEntry(maskPath, cancel),
                           .storage = storage,
                           .quality = quality};
}

// Encodes the picture, fitted already, in sRGB from `profile`; the file is kept instead when
// the encoding takes `limit` bytes or more.
PreparedPicture Encode(const std::wstring& picturePath, CFreeImageBitmap picture,
                       std::span<const unsigned char> profile, std::uint64_t limit,
                       const ExportSettings& settings, const PictureStorage& storage,
                       const CCancelFlag* cancel, IJpegEncoder* encoder) {
    ConvertToSrgb(picture, profile, cancel);
    std::stringstream jpeg;
    std::stringstream mask;
    RaiseOnWriteFailure(jpeg);
    RaiseOnWriteFailure(mask);
    const int quality =
        HasTransparency(picture)
            ? EncodeWithMask(picture, jpeg, mask, settings.jpegQuality, encoder, cancel)
            : EncodeColour(picture, jpeg, settings.jpegQuality, encoder, cancel);
    picture = CFreeImageBitmap();

    const std::uint64_t maskSize = GetStreamSize(mask);
    // The file still carries its own transparency, so it needs no mask.
    if (maskSize + GetStreamSize(jpeg) >= limit)
        return CopyPicture(picturePath, cancel);
    PreparedEntry encoded = EncodedEntry(std::move(jpeg), cancel);
    return PreparedPicture{
        .name = ReplaceExtension(FileName(picturePath), L".jpg"),
        .picture = std::move(encoded),
        .mask = maskSize != 0 ? std::optional(EncodedEntry(std::move(mask), cancel)) : std::nullopt,
        .storage = storage,
        .quality = quality};
}

// A picture that cannot be kept (`keepable` false) is stored re-encoded, whatever its size.
PreparedPicture ReencodePicture(const std::wstring& picturePath, const ExportSettings& settings,
                                bool keepable, const CCancelFlag* cancel, CMemoryBudget& budget,
                                IJpegEncoder* encoder) {
    CPictureFile file(picturePath);
    const PictureHeader& header = file.Header();
    const unsigned scale = ShrinkScale(header, settings);
    // The file's bytes are held beside the decoded copies until the decoder is done with them.
    CMemoryReservation room = budget.Reserve(DecodeCost(header, scale) + file.HeldSize(), cancel);
    file.ReadRest(cancel);
    const PictureStorage storage = ReencodedStorage(settings, header);
    if (scale != 1) {
        if (std::optional<ShrunkDecode> shrunk = DecodeShrunk(file, scale, settings, cancel)) {
            file.Release();
            const std::vector<unsigned char> profile =
                ColourProfileOf(shrunk->picture, picturePath);
            // Often the decoder's scale is the fitted size already.
            const bool fitted =
                shrunk->picture.GetWidth() == static_cast<unsigned>(shrunk->fitted.width) &&
                shrunk->picture.GetHeight() == static_cast<unsigned>(shrunk->fitted.height);
            CFreeImageBitmap small = fitted ? std::move(shrunk->picture)
                                            : RescaleBox(shrunk->picture, shrunk->fitted.width,
                                                         shrunk->fitted.height, cancel);
            shrunk.reset();
            return Encode(picturePath, std::move(small), profile,
                          std::numeric_limits<std::uint64_t>::max(), settings, storage, cancel,
                          encoder);
        }
    }
    CFreeImageBitmap picture;
    if (scale == 1) {
        picture = CFreeImageBitmap(file, cancel);
        file.Release();
    } else {
        // Decoded whole after all, from the file: room for all of it, asked for anew rather than
        // while holding some, which could leave two threads each waiting for the other's room.
        file.Release();
        room.Release();
        room = budget.Reserve(DecodeCost(header), cancel);
        picture = CFreeImageBitmap(picturePath, cancel);
    }
    const std::vector<unsigned char> profile = ColourProfileOf(picture, picturePath);
    std::uint64_t limit =
        keepable ? SizeLimit(picturePath) : std::numeric_limits<std::uint64_t>::max();
    if (settings.fitIntoDimensions && ExceedsBox(picture, settings)) {
        // Shrunk first, so that every later conversion works on the small picture; the full
        // size one is released as soon as the small one exists.
        const FittedSize size = FitSize(picture, settings.maxWidth, settings.maxHeight);
        picture = RescaleBox(picture, size.width, size.height, cancel);
        limit = std::numeric_limits<std::uint64_t>::max();
    }
    return Encode(picturePath, std::move(picture), profile, limit, settings, storage, cancel,
                  encoder);
}

} // namespace

PreparedPicture PreparePicture(const std::wstring& picturePath, const ExportSettings& settings,
                               const CCancelFlag* cancel, CMemoryBudget& budget,
                               IJpegEncoder* encoder) {
    // Told by the first bytes alone, so that keeping a file reads no more of it than before.
    // Content the sniff does not know is kept as it always was: a picture no decoder reads goes
    // in as it came when originals are kept.
    const std::optional<PictureFormat> format = SniffPictureFormat(picturePath);
    const bool keepable = !format || IsPackageFormat(*format);
    if (const std::optional<std::wstring> maskPath = FindMaskBeside(picturePath))
        return PreparePictureWithMask(picturePath, settings, *maskPath, keepable, cancel, budget,
                                      encoder);
    if (settings.keepOriginal && keepable)
        return CopyPicture(picturePath, cancel);
    return ReencodePicture(picturePath, settings, keepable, cancel, budget, encoder);
}

void WritePreparedPicture(CUsedEntryNames& usedNames, std::wstring& picturePath, CZipWriter& writer,
                          const PreparedPicture& prepared, const CCancelFlag* cancel,
                          unsigned workers) {
    std::wstring name = prepared.name;
    MakeUniqueEntryName(name, usedNames);
    // A file kept as it is is read only now, and a failure to read it names the file; a mask
    // beside the picture fails as the picture, as it does while the picture is prepared.
    WritePreparedEntry(writer, name, prepared.picture, cancel, workers);
    if (prepared.mask) {
        try {
            WritePreparedEntry(writer, GetMaskPath(name), *prepared.mask, cancel, workers);
        } catch (const CFileFailure& failure) {
            throw CFileFailure(picturePath, failure.Cause());
        }
    }
    picturePath = std::move(name);
}

void ExportPicture(CUsedEntryNames& usedNames, std::wstring& picturePath, CZipWriter& writer,
                   const ExportSettings& settings) {
    WritePreparedPicture(usedNames, picturePath, writer, PreparePicture(picturePath, settings));
}

std::vector<int> ExportPictures(CUsedEntryNames& usedNames,
                                const std::vector<PictureToExport>& pictures, CZipWriter& writer,
                                const WorkControl& control) {
    // Named before any path becomes its entry's name.
    std::vector<std::wstring> names;
    for (const PictureToExport& picture : pictures)
        names.push_back(LastElement(*picture.path, Separators::Portable));
    const std::size_t total = pictures.size();
    if (control.progress)
        control.progress->Advance(0, total, total != 0 ? names[0] : std::wstring());
    CMemoryBudget& budget = control.budget != nullptr ? *control.budget : CMemoryBudget::Process();
    const CKeptBuffers buffers;
    std::vector<int> qualities(total, 0);
    ProcessInOrder<PreparedPicture>(
        total, control.workers, control.cancel,
        [&](std::size_t i, const CCancelFlag* cancel) {
            const std::wstring& path = *pictures[i].path;
            return NamingFile(path, [&] {
                return PreparePicture(path, *pictures[i].settings, cancel, budget,
                                      pictures[i].encoder);
            });
        },
        [&](std::size_t i, const PreparedPicture& prepared) {
            WritePreparedPicture(usedNames, *pictures[i].path, writer, prepared, control.cancel,
                                 control.workers);
            if (pictures[i].storage)
                *pictures[i].storage = prepared.storage;
            qualities[i] = prepared.quality;
            if (control.progress)
                control.progress->Advance(i + 1, total,
                                          i + 1 < total ? names[i + 1] : std::wstring());
        });
    return qualities;
}

void CheckPackageRoom(const std::vector<PictureToExport>& pictures, std::uint64_t otherEntries,
                      const ArchiveLimits& limits) {
    std::uint64_t entries = otherEntries;
    std::uint64_t bytes = 0;
    for (const PictureToExport& picture : pictures) {
        const std::optional<std::wstring> mask = FindMaskBeside(*picture.path);
        entries += mask ? 2 : 1;
        if (entries > limits.entries)
            throw CPackageTooLarge(CPackageTooLarge::Limit::entries, limits.entries);
        if (!picture.settings->keepOriginal)
            continue;
        // A file that cannot be looked at fails the save when it is read, naming itself.
        boost::system::error_code error;
        const std::array<const std::wstring*, 2> files{picture.path, mask ? &*mask : nullptr};
        for (const std::wstring* file : files) {
            if (file == nullptr)
                continue;
            const std::uintmax_t size = fs::file_size(ToPath(*file), error);
            bytes += error ? 0 : size;
        }
        if (bytes > limits.totalBytes)
            throw CPackageTooLarge(CPackageTooLarge::Limit::totalBytes, limits.totalBytes);
    }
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
    return FitSize(picture.GetWidth(), picture.GetHeight(), maxWidth, maxHeight);
}

unsigned JpegScale(std::uint64_t width, std::uint64_t height, const FittedSize& fitted) {
    unsigned scale = 1;
    while (scale < 8 && width / (2 * scale) >= static_cast<std::uint64_t>(fitted.width) &&
           height / (2 * scale) >= static_cast<std::uint64_t>(fitted.height))
        scale *= 2;
    return scale;
}

FittedSize FitSize(std::uint64_t fullWidth, std::uint64_t fullHeight, int maxWidth, int maxHeight) {
    const auto width = static_cast<double>(fullWidth);
    const auto height = static_cast<double>(fullHeight);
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
