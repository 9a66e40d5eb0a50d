#include "characters/pictures/FreeImageBitmap.h"

#include "characters/pictures/PictureFile.h"
#include "characters/pictures/PictureRefusal.h"
#include "characters/pictures/decoders/BmpRepair.h"
#include "characters/pictures/decoders/HeifDecoder.h"
#include "characters/pictures/decoders/TiffDecoder.h"
#include "characters/pictures/decoders/WebpDecoder.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "characters/pictures/io/FreeImageIOBridge.h"
#include "characters/pictures/io/FreeImageIOFile.h"
#include "characters/pictures/io/FreeImageIOMemory.h"
#include "characters/work/Cancelled.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace characters {

namespace {

// Takes over a picture the library has just made, or raises `failure` when it made none.
CFreeImageBitmap Adopt(FIBITMAP* made, const char* failure) {
    if (made == nullptr)
        throw std::runtime_error(failure);
    CFreeImageBitmap result;
    result.Attach(made);
    return result;
}

FREE_IMAGE_FORMAT CodecFormat(PictureFormat format) noexcept {
    switch (format) {
    case PictureFormat::jpeg:
        return FIF_JPEG;
    case PictureFormat::png:
        return FIF_PNG;
    case PictureFormat::bmp:
        return FIF_BMP;
    case PictureFormat::gif:
        return FIF_GIF;
    case PictureFormat::heif:
    case PictureFormat::avif:
    case PictureFormat::webp:
    case PictureFormat::tiff:
        // Decoded by their own libraries, never by the codec library's plugins.
        return FIF_UNKNOWN;
    }
    return FIF_UNKNOWN;
}

// The formats whose libraries decode from the whole file in memory.
bool DecodedInMemory(PictureFormat format) noexcept {
    return format == PictureFormat::webp || format == PictureFormat::heif ||
           format == PictureFormat::avif;
}

// The codec's GIF decoder does not check every read: one that fails midway, as a cancelled read
// does, leaves it skipping the same block for ever. After a failure it is handed zeros, which
// end every block, and the failure is kept for the caller to raise once the decoder is done.
class CZerosAfterFailure final : public IFreeImageIO {
public:
    explicit CZerosAfterFailure(IFreeImageIO& source) : source_(source) {}

    unsigned Read(void* buffer, unsigned size, unsigned count) override {
        if (!failure) {
            try {
                return source_.Read(buffer, size, count);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        std::memset(buffer, 0, std::size_t{size} * count);
        return count;
    }
    unsigned Write(const void* buffer, unsigned size, unsigned count) override {
        return source_.Write(buffer, size, count);
    }
    int Seek(long offset, int origin) override { return source_.Seek(offset, origin); }
    long Tell() override { return source_.Tell(); }

    std::exception_ptr failure;

private:
    IFreeImageIO& source_;
};

// The decoders' warnings that mean the picture came out with holes filled in: the data ended
// early, or a checksum failed. The codec still makes a picture of them, grey where data was
// missing.
bool SaysDamaged(const char* message) {
    std::string text(message != nullptr ? message : "");
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 5> damage{
        "premature end", "crc error", "incorrect data check", "not enough image data", "truncated"};
    return std::any_of(damage.begin(), damage.end(), [&text](std::string_view words) {
        return text.find(words) != std::string::npos;
    });
}

// The codec has one message handler for the whole process; each thread hears the messages of
// the decode it runs.
thread_local bool* damageHeard = nullptr;

void HearMessage(FREE_IMAGE_FORMAT, const char* message) {
    if (damageHeard != nullptr && SaysDamaged(message))
        *damageHeard = true;
}

// Listens for damage while it lives, on this thread.
class CDamageWatch {
public:
    CDamageWatch() : previous_(std::exchange(damageHeard, &heard_)) {
        static std::once_flag installed;
        std::call_once(installed, [] { FreeImage_SetOutputMessage(HearMessage); });
    }
    ~CDamageWatch() { damageHeard = previous_; }
    CDamageWatch(const CDamageWatch&) = delete;
    CDamageWatch& operator=(const CDamageWatch&) = delete;

    bool Heard() const noexcept { return heard_; }

private:
    bool heard_ = false;
    bool* previous_;
};

} // namespace

CFreeImageBitmap::CFreeImageBitmap(const std::wstring& path, const CCancelFlag* cancel,
                                   unsigned jpegScale) {
    // The format is the gate's, never the library's own guess: the library would hand any of
    // its many other decoders whatever it recognised, and some of them do not survive hostile
    // files.
    const PictureHeader header = CheckPicture(path);
    if (DecodedInMemory(header.format)) {
        CPictureFile file(path);
        file.ReadRest(cancel);
        *this = CFreeImageBitmap(file, cancel);
        return;
    }
    // Our own reads rather than the library's, so that a cancel reaches the decoder.
    CFreeImageIOFile file(path, cancel);
    if (header.format == PictureFormat::tiff)
        *this = DecodeTiff(file, header, cancel);
    else
        Decode(file, header, cancel, jpegScale);
}

CFreeImageBitmap::CFreeImageBitmap(const CPictureFile& file, const CCancelFlag* cancel,
                                   unsigned jpegScale) {
    if (!file.IsChecked())
        throw std::logic_error("decode a picture file not checked");
    const PictureHeader& header = file.Header();
    if (!file.IsHeldWhole()) {
        CFreeImageIOFile stream(file.Path(), cancel);
        if (header.format == PictureFormat::tiff)
            *this = DecodeTiff(stream, header, cancel);
        else
            Decode(stream, header, cancel, jpegScale);
        return;
    }
    if (file.Bytes().size() < file.Size())
        throw std::logic_error("decode a picture file given up");
    if (header.format == PictureFormat::webp) {
        *this = DecodeWebp(file.Bytes(), header, cancel);
    } else if (header.format == PictureFormat::heif || header.format == PictureFormat::avif) {
        *this = DecodeHeif(file.Bytes(), header, cancel);
    } else if (header.format == PictureFormat::tiff) {
        CFreeImageIOMemory bytes(file.Bytes(), cancel);
        *this = DecodeTiff(bytes, header, cancel);
    } else {
        CFreeImageIOMemory bytes(file.Bytes(), cancel);
        Decode(bytes, header, cancel, jpegScale);
    }
}

void CFreeImageBitmap::Decode(IFreeImageIO& source, const PictureHeader& header,
                              const CCancelFlag* cancel, unsigned jpegScale) {
    const FREE_IMAGE_FORMAT format = CodecFormat(header.format);
    std::optional<CBmpRepairIO> repaired;
    std::optional<CZerosAfterFailure> gifReads;
    IFreeImageIO* io = &source;
    if (format == FIF_BMP)
        io = &repaired.emplace(source, cancel);
    else if (format == FIF_GIF)
        io = &gifReads.emplace(source);
    CFreeImageIOBridge bridge(*io);
    // Cameras store photos sideways and note the turn in Exif; a re-encoded JPEG carries no
    // metadata, so the turn has to be made on the pixels or the picture would end up on its side.
    int flags = format == FIF_JPEG ? JPEG_EXIFROTATE : 0;
    // The decoder takes the largest of its scales that keeps the longer side at least the size
    // asked for (in the flags' upper half), so asking for the side at this scale gets it.
    if (format == FIF_JPEG && (jpegScale == 2 || jpegScale == 4 || jpegScale == 8)) {
        const std::uint64_t side = std::max(header.width, header.height) / jpegScale;
        if (side > 0 && side <= 0xFFFF)
            flags |= static_cast<int>(side << 16);
    }
    CDamageWatch damage;
    bitmap_ = FreeImage_LoadFromHandle(format, bridge.Io(), bridge.Handle(), flags);
    // A cancelled read ends the file early for the decoder, which may still make a picture of
    // what it got.
    if (gifReads && gifReads->failure && !bridge.pendingError)
        bridge.pendingError = gifReads->failure;
    if (bridge.pendingError) {
        if (bitmap_ != nullptr)
            FreeImage_Unload(std::exchange(bitmap_, nullptr));
        bridge.RaisePendingError();
    }
    if (bitmap_ == nullptr)
        throw CPictureRefusal::Damaged();
    // Should a decoder ever read a size other than the header's, no conversion may follow.
    if (damage.Heard() || std::uint64_t{GetWidth()} * GetHeight() > maxPicturePixels) {
        FreeImage_Unload(std::exchange(bitmap_, nullptr));
        throw CPictureRefusal::Damaged();
    }
    if (repaired && repaired->IsOpaque() && GetBPP() == 32)
        *this = ConvertTo24Bits();
}

CFreeImageBitmap::~CFreeImageBitmap() {
    if (bitmap_ != nullptr)
        FreeImage_Unload(bitmap_);
}

CFreeImageBitmap::CFreeImageBitmap(CFreeImageBitmap&& other) noexcept
    : bitmap_(std::exchange(other.bitmap_, nullptr)) {}

CFreeImageBitmap& CFreeImageBitmap::operator=(CFreeImageBitmap&& other) noexcept {
    if (this != &other) {
        // Released at once rather than at the end of the caller's scope: pictures are big.
        CFreeImageBitmap released(std::move(*this));
        bitmap_ = std::exchange(other.bitmap_, nullptr);
    }
    return *this;
}

FREE_IMAGE_TYPE CFreeImageBitmap::GetImageType() const noexcept {
    return bitmap_ != nullptr ? FreeImage_GetImageType(bitmap_) : FIT_UNKNOWN;
}

unsigned CFreeImageBitmap::GetBPP() const noexcept {
    return bitmap_ != nullptr ? FreeImage_GetBPP(bitmap_) : 0;
}

unsigned CFreeImageBitmap::GetWidth() const noexcept {
    return bitmap_ != nullptr ? FreeImage_GetWidth(bitmap_) : 0;
}

unsigned CFreeImageBitmap::GetHeight() const noexcept {
    return bitmap_ != nullptr ? FreeImage_GetHeight(bitmap_) : 0;
}

FREE_IMAGE_COLOR_TYPE CFreeImageBitmap::GetColorType() const noexcept {
    return bitmap_ != nullptr ? FreeImage_GetColorType(bitmap_) : FIC_MINISBLACK;
}

unsigned CFreeImageBitmap::GetTransparencyCount() const noexcept {
    return bitmap_ != nullptr ? FreeImage_GetTransparencyCount(bitmap_) : 0;
}

CFreeImageBitmap CFreeImageBitmap::Clone() const {
    return Adopt(FreeImage_Clone(bitmap_), "clone");
}

CFreeImageBitmap CFreeImageBitmap::ConvertTo32Bits() const {
    return Adopt(FreeImage_ConvertTo32Bits(bitmap_), "convert to 32 bits");
}

CFreeImageBitmap CFreeImageBitmap::ConvertTo24Bits() const {
    return Adopt(FreeImage_ConvertTo24Bits(bitmap_), "convert to 24 bits");
}

CFreeImageBitmap CFreeImageBitmap::ConvertToType(FREE_IMAGE_TYPE type) const {
    return Adopt(FreeImage_ConvertToType(bitmap_, type, TRUE), "convert to type");
}

CFreeImageBitmap CFreeImageBitmap::GetChannel(FREE_IMAGE_COLOR_CHANNEL channel) const {
    return Adopt(FreeImage_GetChannel(bitmap_, channel), "get channel");
}

CFreeImageBitmap CFreeImageBitmap::Rescale(int width, int height, FREE_IMAGE_FILTER filter) const {
    return Adopt(FreeImage_Rescale(bitmap_, width, height, filter), "rescale");
}

void CFreeImageBitmap::SetChannel(const CFreeImageBitmap& source,
                                  FREE_IMAGE_COLOR_CHANNEL channel) {
    if (!FreeImage_SetChannel(bitmap_, source.bitmap_, channel))
        throw std::runtime_error("set channel");
}

unsigned char* CFreeImageBitmap::GetScanLine(int line) const {
    // The library does not check the line number and would hand out a pointer outside the
    // pixels.
    if (line < 0 || static_cast<unsigned>(line) >= GetHeight())
        throw std::runtime_error("get scan line");
    BYTE* row = FreeImage_GetScanLine(bitmap_, line);
    if (row == nullptr)
        throw std::runtime_error("get scan line");
    return row;
}

void CFreeImageBitmap::SaveToHandle(FREE_IMAGE_FORMAT format, IFreeImageIO& io, int flags) const {
    CFreeImageIOBridge bridge(io);
    if (!FreeImage_SaveToHandle(format, bitmap_, bridge.Io(), bridge.Handle(), flags)) {
        // A cancelled write is no failure of the encoder: the caller must see it as a cancel.
        try {
            bridge.RaisePendingError();
        } catch (const CCancelled&) {
            throw;
        } catch (...) {
            // Any other kept failure stays behind the encoder's own report, as it always has.
        }
        throw std::runtime_error("save to handle");
    }
    // The encoder does not check every write; one it let pass must still fail the save.
    bridge.RaisePendingError();
}

CFreeImageBitmap CFreeImageBitmap::Allocate(unsigned width, unsigned height,
                                            unsigned bitsPerPixel) {
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu ||
        (bitsPerPixel != 24 && bitsPerPixel != 32))
        throw std::runtime_error("allocate");
    return Adopt(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height),
                                    static_cast<int>(bitsPerPixel), FI_RGBA_RED_MASK,
                                    FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK),
                 "allocate");
}

void CFreeImageBitmap::SetIccProfile(std::span<const unsigned char> profile) {
    if (bitmap_ == nullptr)
        throw std::logic_error("set a colour profile on no picture");
    FreeImage_DestroyICCProfile(bitmap_);
    if (profile.empty())
        return;
    if (profile.size() > 0x7FFFFFFFu ||
        FreeImage_CreateICCProfile(bitmap_, const_cast<unsigned char*>(profile.data()),
                                   static_cast<long>(profile.size())) == nullptr)
        throw std::runtime_error("create colour profile");
}

std::span<const unsigned char> CFreeImageBitmap::GetIccProfile() const noexcept {
    if (bitmap_ == nullptr)
        return {};
    const FIICCPROFILE* profile = FreeImage_GetICCProfile(bitmap_);
    if (profile == nullptr || profile->data == nullptr || profile->size == 0)
        return {};
    return {static_cast<const unsigned char*>(profile->data), profile->size};
}

void CFreeImageBitmap::Swap(CFreeImageBitmap& other) noexcept {
    std::swap(bitmap_, other.bitmap_);
}

void CFreeImageBitmap::Attach(FIBITMAP*& source) noexcept {
    if (source == bitmap_) {
        source = nullptr;
        return;
    }
    if (bitmap_ != nullptr)
        FreeImage_Unload(bitmap_);
    bitmap_ = std::exchange(source, nullptr);
}

} // namespace characters
