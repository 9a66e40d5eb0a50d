#pragma once

#include <cstdint>

namespace characters {

// The units a package size limit is given in: its bytes are the amount times the unit.
enum class SizeUnit : std::uint32_t { bytes = 1, kibibytes = 1024, mebibytes = 1048576 };

// How pose pictures are stored in a package.
struct ExportSettings {
    bool keepOriginal = true;      // store the files' own bytes; false re-encodes as JPEG
    bool fitIntoDimensions = true; // when re-encoding, shrink pictures larger than the box
    std::int32_t maxWidth = 1000;
    std::int32_t maxHeight = 1600;
    std::int32_t jpegQuality = 75;
    // Keep the whole package within sizeLimit units of sizeLimitUnit, lowering the quality of the
    // pictures it re-encodes as far as lowestBudgetQuality (QualitySearch). The amount is
    // -1 while the field holding it is out of range, as the other numbers are.
    bool limitSize = false;
    std::int64_t sizeLimit = 10;
    SizeUnit sizeLimitUnit = SizeUnit::mebibytes;

    bool operator==(const ExportSettings&) const = default;
};

// The most bytes a package saved with `settings` may take: 0 when its size is not limited.
inline std::uint64_t PackageSizeLimit(const ExportSettings& settings) {
    if (!settings.limitSize || settings.sizeLimit <= 0)
        return 0;
    return static_cast<std::uint64_t>(settings.sizeLimit) *
           static_cast<std::uint64_t>(settings.sizeLimitUnit);
}

} // namespace characters
