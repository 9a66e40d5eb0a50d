#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace characters {

// A package that cannot be kept within its size limit, not even with every picture it
// re-encodes at the lowest quality the search goes to: `smallest` is the size it takes then.
// Nothing is saved.
class CPackageOverBudget : public std::runtime_error {
public:
    CPackageOverBudget(std::uint64_t smallest, std::uint64_t limit, int lowestQuality,
                       std::size_t reencoded)
        : std::runtime_error("package over its size limit: " + std::to_string(smallest) +
                             " bytes, more than " + std::to_string(limit)),
          smallest_(smallest), limit_(limit), lowestQuality_(lowestQuality), reencoded_(reencoded) {
    }

    std::uint64_t Smallest() const noexcept { return smallest_; }
    std::uint64_t Limit() const noexcept { return limit_; }
    // The quality the re-encoded pictures had in the smallest package.
    int LowestQuality() const noexcept { return lowestQuality_; }
    // How many pictures the package re-encodes: none leaves nothing to search.
    std::size_t Reencoded() const noexcept { return reencoded_; }

private:
    std::uint64_t smallest_;
    std::uint64_t limit_;
    int lowestQuality_;
    std::size_t reencoded_;
};

} // namespace characters
