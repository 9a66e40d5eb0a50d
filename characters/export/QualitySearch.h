#pragma once

#include "characters/pictures/JpegEncoder.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace characters {

// A package size limit lowers the quality of re-encoded pictures down to this, never below; a
// picture asked for less keeps what was asked.
inline constexpr int lowestBudgetQuality = 30;

// How a save keeps its package within a size limit.
//
// The save runs twice at most, both times on the usual pool of workers, and the package comes
// out the same bytes whatever their number, because every step below depends on the pictures'
// pixels and the limit only, never on which thread finished first:
//
// 1. The package is written as without a limit, each re-encoded picture at the quality asked
//    (its ceiling). The search of each picture, on the thread that prepares it, measures its
//    JPEG there and at the floor (lowestBudgetQuality) from the same fitted pixels. When the
//    package written is within the limit, it stands as it is: a loose limit changes nothing.
// 2. Otherwise, on the calling thread and in the pictures' order, AimWithin works out the
//    package at the floor: the package written, less what each re-encoded picture would shed at
//    the floor. Only the JPEGs change between the two: the entries, their names, and whether
//    they are stored or deflated stay (a JPEG is always stored), and the zip headers of a stored
//    entry do not depend on its size, so this is exact. A package over the limit even then
//    fails (CPackageOverBudget) and nothing is saved. Otherwise the room the limit leaves above
//    the floor is shared out in proportion to what each picture gains from floor to ceiling,
//    which gives each picture a target size for its JPEG; the targets and the rest of the
//    package add up to the limit at most.
// 3. The package is written again. Each picture is decoded and fitted once more, and its search
//    bisects the qualities from floor to ceiling on those pixels, encoding at each quality it
//    tries, for the highest one whose JPEG fits its target. A JPEG's size grows with its
//    quality almost always, but the bisection only ever settles on a quality it has seen fit,
//    so the package is within the limit even where it does not.
//
// Each picture ends at the highest quality that fits its share; what rounding to whole qualities
// leaves over is not handed on. The extra cost is a second decode and about seven encodes of a
// re-encoded picture, and only for a package over its limit; a package within it costs one more
// encode per picture. Only the JPEGs are searched: kept files, masks, the avatar and the
// description go in as without a limit and are counted as written.
class CQualitySearch : public IJpegEncoder {
public:
    // First round: the JPEG at `quality`, measured, and measured at the floor too. Once aimed:
    // the bisection for the target.
    int Encode(const CFreeImageBitmap& colour, int quality, std::ostream& output,
               const CCancelFlag* cancel) override;

    // Whether the first round encoded the picture.
    bool Measured() const { return ceiling_ != 0; }
    // The quality asked and the size of its JPEG.
    int Ceiling() const { return ceiling_; }
    std::uint64_t CeilingSize() const { return ceilingSize_; }
    // The least the JPEG takes between floor and ceiling, as far as the first round knows.
    std::uint64_t SmallestSize() const { return smallestSize_; }
    // Where the search goes down to: the floor, or the ceiling where that is lower.
    int Floor() const { return floor_; }

    // The second round looks for the highest quality whose JPEG takes at most `target` bytes.
    void Aim(std::uint64_t target) { target_ = target; }

private:
    int ceiling_ = 0;
    int floor_ = 0;
    std::uint64_t ceilingSize_ = 0;
    std::uint64_t smallestSize_ = 0;
    std::optional<std::uint64_t> target_;
};

// Step 2 above, for the pictures of one save in order. `searches[i]` searched picture i when
// `qualities[i]` (what ExportPictures returned) is not 0; `written` is the size of the package
// written with every picture at its ceiling, which is more than `limit`. Aims every such search
// so that the package written again takes at most `limit`; throws CPackageOverBudget, naming the
// package at the floor, when no aim can do that.
void AimWithin(std::vector<CQualitySearch>& searches, const std::vector<int>& qualities,
               std::uint64_t written, std::uint64_t limit);

} // namespace characters
