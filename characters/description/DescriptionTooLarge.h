#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace characters {

// A description file larger than maxDescriptionBytes, refused before a byte of it is parsed.
class CDescriptionTooLarge : public std::runtime_error {
public:
    CDescriptionTooLarge(std::uint64_t size, std::uint64_t limit)
        : std::runtime_error("description too large: " + std::to_string(size) +
                             " bytes, more than " + std::to_string(limit)),
          size_(size), limit_(limit) {}

    std::uint64_t Size() const noexcept { return size_; }
    std::uint64_t Limit() const noexcept { return limit_; }

private:
    std::uint64_t size_;
    std::uint64_t limit_;
};

} // namespace characters
