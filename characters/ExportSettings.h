#pragma once

#include <cstdint>

namespace characters {

// How pose pictures are stored in a package.
struct ExportSettings {
    bool keepOriginal = true;      // store the files' own bytes; false re-encodes as JPEG
    bool fitIntoDimensions = true; // when re-encoding, shrink pictures larger than the box
    std::int32_t maxWidth = 1000;
    std::int32_t maxHeight = 1600;
    std::int32_t jpegQuality = 75;

    bool operator==(const ExportSettings&) const = default;
};

} // namespace characters
