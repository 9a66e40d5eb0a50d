#include "characters/pictures/PictureRefusal.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "characters/pictures/gate/Signatures.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace characters {

namespace {

// Whether a file that starts as `format` but has no header the gate can read has been cut short
// or damaged, rather than being no picture at all: so for the formats whose header is told by
// more than their first bytes (a TIFF, a WebP, an ISO file of HEIF or AVIF brands).
bool EndsEarlyWithoutHeader(PictureFormat format) {
    switch (format) {
    case PictureFormat::tiff:
    case PictureFormat::webp:
    case PictureFormat::heif:
    case PictureFormat::avif:
        return true;
    case PictureFormat::jpeg:
    case PictureFormat::png:
    case PictureFormat::bmp:
    case PictureFormat::gif:
        break;
    }
    return false;
}

// The gate's verdict on a header read, or on none: `start` gives the first bytes of a file that
// has no header the gate reads (gate::StartLength of them), to tell what it is.
PictureHeader Judge(const std::optional<PictureHeader>& header,
                    const std::function<std::string()>& start) {
    if (!header) {
        const std::string bytes = start();
        if (std::optional<std::string> format = gate::UnreadFormatName(bytes))
            throw CPictureRefusal::UnreadFormat(std::move(*format));
        if (const std::optional<PictureFormat> format = gate::FormatOfStart(bytes);
            format && EndsEarlyWithoutHeader(*format))
            throw CPictureRefusal::EndsEarly();
        throw CPictureRefusal::NotAPicture();
    }
    // No side exceeds 2^32, so the product cannot overflow.
    if (header->Pixels() > maxPicturePixels)
        throw CPictureRefusal::TooLarge(header->width, header->height, maxPicturePixels);
    if (header->condition == PictureCondition::damaged)
        throw CPictureRefusal::Damaged();
    if (header->scans > MaxScans(header->Pixels()))
        throw CPictureRefusal::TooCostly(header->scans, header->width, header->height,
                                         MaxScans(header->Pixels()));
    if (header->condition == PictureCondition::endsEarly)
        throw CPictureRefusal::EndsEarly();
    return *header;
}

} // namespace

PictureHeader CheckPicture(const std::wstring& path) {
    return Judge(ReadPictureHeader(path), [&path] { return gate::FileStart(path); });
}

PictureHeader CheckPicture(std::span<const unsigned char> bytes) {
    return Judge(ReadPictureHeader(bytes), [bytes] {
        const std::string_view whole = gate::AsChars(bytes);
        return std::string(whole.substr(0, gate::StartLength(whole)));
    });
}

bool IsUsablePicture(const std::wstring& path) {
    try {
        CheckPicture(path);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

} // namespace characters
