/*
 * Named constructors for each kind of refusal. Each sets a kind and its message. NotAPicture and
 * UnreadFormat share "get file type", and EndsEarly and Damaged share "load". The size refusals
 * also keep their numbers in fields, so callers can read them without parsing the message.
 */
#include "characters/pictures/PictureRefusal.h"

#include <utility>

namespace characters {

CPictureRefusal CPictureRefusal::NotAPicture() {
    return {Kind::notAPicture, "get file type"};
}

CPictureRefusal CPictureRefusal::UnreadFormat(std::string format) {
    CPictureRefusal refusal(Kind::unreadFormat, "get file type");
    // The format is kept only in its field; the message stays "get file type".
    refusal.format_ = std::move(format);
    return refusal;
}

CPictureRefusal CPictureRefusal::EndsEarly() {
    return {Kind::endsEarly, "load"};
}

CPictureRefusal CPictureRefusal::Damaged() {
    return {Kind::damaged, "load"};
}

CPictureRefusal CPictureRefusal::TooLarge(std::uint64_t width, std::uint64_t height,
                                          std::uint64_t limit) {
    // For example, 10000, 9000 and a limit of 50000000 give "picture too large: 10000 x 9000
    // pixels, more than 50000000".
    CPictureRefusal refusal(Kind::tooLarge, "picture too large: " + std::to_string(width) + " x " +
                                                std::to_string(height) + " pixels, more than " +
                                                std::to_string(limit));
    refusal.width_ = width;
    refusal.height_ = height;
    refusal.limit_ = limit;
    return refusal;
}

CPictureRefusal CPictureRefusal::TooCostly(std::uint64_t scans, std::uint64_t width,
                                           std::uint64_t height, std::uint64_t limit) {
    // The scan count leads the message, and the dimensions follow it as in TooLarge.
    CPictureRefusal refusal(Kind::tooCostly, "picture too costly: " + std::to_string(scans) +
                                                 " scans of " + std::to_string(width) + " x " +
                                                 std::to_string(height) + " pixels, more than " +
                                                 std::to_string(limit));
    refusal.width_ = width;
    refusal.height_ = height;
    refusal.scans_ = scans;
    refusal.limit_ = limit;
    return refusal;
}

} // namespace characters
