#include "characters/export/QualitySearch.h"

#include "characters/export/PackageOverBudget.h"
#include "characters/pictures/ImageConversions.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace characters {

namespace {

std::string EncodeAt(const CFreeImageBitmap& colour, int quality, const CCancelFlag* cancel) {
    std::ostringstream jpeg;
    jpeg.exceptions(std::ios::failbit | std::ios::badbit);
    SaveJpeg(colour, jpeg, quality, cancel);
    return std::move(jpeg).str();
}

void Put(std::ostream& output, const std::string& bytes) {
    output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int CQualitySearch::Encode(const CFreeImageBitmap& colour, int quality, std::ostream& output,
                           const CCancelFlag* cancel) {
    if (!target_ || !Measured() || ceilingSize_ <= *target_) {
        const std::string atCeiling = EncodeAt(colour, quality, cancel);
        if (!Measured()) {
            ceiling_ = quality;
            ceilingSize_ = atCeiling.size();
            floor_ = std::min(quality, lowestBudgetQuality);
            smallestSize_ = floor_ == quality
                                ? ceilingSize_
                                : std::min<std::uint64_t>(ceilingSize_,
                                                          EncodeAt(colour, floor_, cancel).size());
        }
        Put(output, atCeiling);
        return quality;
    }
    // The ceiling is over the target, and the floor is not (AimWithin aims no lower than the
    // smallest size): the highest quality between them that fits, found by bisection.
    int fits = floor_;
    int over = ceiling_;
    std::string best;
    while (over - fits > 1) {
        const int middle = fits + (over - fits) / 2;
        std::string jpeg = EncodeAt(colour, middle, cancel);
        if (jpeg.size() <= *target_) {
            fits = middle;
            best = std::move(jpeg);
        } else {
            over = middle;
        }
    }
    if (best.empty())
        best = EncodeAt(colour, fits, cancel);
    Put(output, best);
    return fits;
}

void AimWithin(std::vector<CQualitySearch>& searches, const std::vector<int>& qualities,
               std::uint64_t written, std::uint64_t limit) {
    std::uint64_t shed = 0; // what the package loses with every search at its smallest
    std::size_t reencoded = 0;
    int lowest = 0;
    for (std::size_t i = 0; i < searches.size(); ++i) {
        if (qualities[i] == 0 || !searches[i].Measured())
            continue;
        ++reencoded;
        shed += searches[i].CeilingSize() - searches[i].SmallestSize();
        lowest = lowest == 0 ? searches[i].Floor() : std::min(lowest, searches[i].Floor());
    }
    const std::uint64_t smallest = written - shed;
    if (smallest > limit)
        throw CPackageOverBudget(smallest, limit, lowest, reencoded);
    // Each picture's share of the room above the floor, rounded down and one byte less, so that
    // no rounding of the division can take the sum past the room.
    const std::uint64_t room = limit - smallest;
    const double share = shed == 0 ? 0.0 : static_cast<double>(room) / static_cast<double>(shed);
    for (std::size_t i = 0; i < searches.size(); ++i) {
        CQualitySearch& search = searches[i];
        if (qualities[i] == 0 || !search.Measured())
            continue;
        const std::uint64_t gain = search.CeilingSize() - search.SmallestSize();
        const double part = std::floor(static_cast<double>(gain) * share) - 1.0;
        search.Aim(search.SmallestSize() +
                   (part > 0.0 ? std::min(gain, static_cast<std::uint64_t>(part)) : 0));
    }
}

} // namespace characters
