#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace characters {

// Why a file is not decoded as a picture, for the user to be told which refusal it is. The texts
// of what() are the fixed ones the library has always raised, so that code matching on them
// keeps working: "get file type" for a file that is no picture of an offered format, "load" for
// a damaged one, "picture too large: ..." and "picture too costly: ..." beyond the limits.
class CPictureRefusal : public std::runtime_error {
public:
    enum class Kind {
        notAPicture,  // no picture format we know of
        unreadFormat, // a known picture format the program does not read: FormatName()
        endsEarly,    // the file stops before the picture's end
        damaged,      // the decoder found the data broken
        tooLarge,     // more pixels than maxPicturePixels
        tooCostly,    // a JPEG with more scans than MaxScans allows
    };

    static CPictureRefusal NotAPicture();
    // `format` as people call it: "TIFF", "WebP".
    static CPictureRefusal UnreadFormat(std::string format);
    static CPictureRefusal EndsEarly();
    static CPictureRefusal Damaged();
    static CPictureRefusal TooLarge(std::uint64_t width, std::uint64_t height, std::uint64_t limit);
    static CPictureRefusal TooCostly(std::uint64_t scans, std::uint64_t width, std::uint64_t height,
                                     std::uint64_t limit);

    Kind GetKind() const noexcept { return kind_; }
    const std::string& FormatName() const noexcept { return format_; }
    std::uint64_t Width() const noexcept { return width_; }
    std::uint64_t Height() const noexcept { return height_; }
    std::uint64_t Scans() const noexcept { return scans_; }
    // The limit the picture went past: pixels for tooLarge, scans for tooCostly.
    std::uint64_t Limit() const noexcept { return limit_; }

private:
    CPictureRefusal(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}

    Kind kind_;
    std::string format_;
    std::uint64_t width_ = 0;
    std::uint64_t height_ = 0;
    std::uint64_t scans_ = 0;
    std::uint64_t limit_ = 0;
};

} // namespace characters
