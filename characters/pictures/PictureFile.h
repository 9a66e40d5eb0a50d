#pragma once

#include "characters/pictures/gate/PictureFormats.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace characters {

class CCancelFlag;

// A picture file read into memory once, for the gate and the decoder to share: reading it for
// each of them would read a photo three times. It is read in two steps, so that what decoding
// will cost (DecodeCost, and the file's own bytes) is known before most of it is in memory: the
// start, as much as holds the size the picture declares, and then the rest, which the whole of
// the gate (CheckPicture) judges. JPEG and GIF files are held whole, since the gate reads every
// byte of them to find their end, and so are WebP, HEIF and AVIF files, whose libraries decode
// from the whole file in memory. A PNG, BMP or TIFF is a few times larger than a JPEG of the
// same picture and compressed less (a scan's TIFF often not at all), so it is checked and
// decoded from the file, and only its start is held. Not copyable; the file stays open until the
// object goes.
class CPictureFile {
public:
    // Opens the file and reads its start. Raises the gate's refusals for a file that holds no
    // picture of the formats read (a missing file, a folder or a pipe among them) or declares
    // more than maxPicturePixels; a failing read raises std::ios_base::failure.
    explicit CPictureFile(const std::wstring& path);
    CPictureFile(const CPictureFile&) = delete;
    CPictureFile& operator=(const CPictureFile&) = delete;

    const std::wstring& Path() const noexcept { return path_; }
    // The file's length when it was opened.
    std::uint64_t Size() const noexcept { return size_; }
    // Whether it is decoded from its bytes in memory: a JPEG, GIF, WebP, HEIF or AVIF, or any
    // file read whole with its start.
    bool IsHeldWhole() const noexcept;
    // The memory its bytes take while it is decoded: the whole file, or none (its start, read
    // before, is given up once the rest is checked).
    std::uint64_t HeldSize() const noexcept;
    // Until ReadRest: the format, size and orientation the start declares. After it: the gate's
    // header of the whole file.
    const PictureHeader& Header() const noexcept { return header_; }

    // Reads the rest of a file held whole and puts the whole through the gate; any other file
    // the gate judges from the file. Raises the gate's refusals. Checks `cancel` (may be null)
    // between parts of the file, throwing CCancelled.
    void ReadRest(const CCancelFlag* cancel);
    // True once ReadRest has let the file through.
    bool IsChecked() const noexcept { return checked_; }
    // All of the file once ReadRest has let a file held whole through; before, its start.
    std::span<const unsigned char> Bytes() const noexcept { return bytes_; }
    // Gives up the bytes, once they have been decoded.
    void Release() noexcept;

private:
    void ReadUpTo(std::uint64_t length, const CCancelFlag* cancel);

    struct FileCloser {
        void operator()(std::FILE* file) const noexcept {
            (void)std::fclose(file); // read-only: nothing is lost when closing fails
        }
    };

    std::wstring path_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::uint64_t size_ = 0;
    PictureHeader header_{};
    std::vector<unsigned char> bytes_;
    bool checked_ = false;
};

} // namespace characters
