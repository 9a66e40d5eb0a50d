#include "characters/export/PackageOverBudget.h"
#include "characters/export/QualitySearch.h"
#include "characters/pictures/ImageConversions.h"
#include "support/PictureMaking.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using characters::CFreeImageBitmap;
using characters::CQualitySearch;
using characters::lowestBudgetQuality;

namespace {

std::string Jpeg(const CFreeImageBitmap& colour, int quality) {
    std::ostringstream output;
    characters::SaveJpeg(colour, output, quality);
    return std::move(output).str();
}

// Like a photo: its JPEG shrinks steadily with the quality.
const CFreeImageBitmap& Photo() {
    static const CFreeImageBitmap photo = picture_making::MakeNoise(160, 120, 24, 7);
    return photo;
}

// A first round of the search, as the save runs it: the output is what a save without a limit
// writes.
CQualitySearch Measured(int ceiling) {
    CQualitySearch search;
    std::ostringstream output;
    EXPECT_EQ(search.Encode(Photo(), ceiling, output, nullptr), ceiling);
    EXPECT_EQ(output.str(), Jpeg(Photo(), ceiling));
    return search;
}

} // namespace

TEST(QualitySearch, MeasuresTheCeilingAndTheFloorWithoutChangingTheJpeg) {
    const CQualitySearch search = Measured(75);
    EXPECT_EQ(search.Ceiling(), 75);
    EXPECT_EQ(search.Floor(), lowestBudgetQuality);
    EXPECT_EQ(search.CeilingSize(), Jpeg(Photo(), 75).size());
    EXPECT_EQ(search.SmallestSize(), Jpeg(Photo(), lowestBudgetQuality).size());

    // A quality asked below the floor is as low as the search goes.
    const CQualitySearch low = Measured(20);
    EXPECT_EQ(low.Floor(), 20);
    EXPECT_EQ(low.SmallestSize(), low.CeilingSize());
}

struct Aim {
    const char* label;
    // Where the target lies from the smallest size (0) to the ceiling's (1).
    double between;
};

class QualitySearchAimed : public ::testing::TestWithParam<Aim> {};

// The second round settles on the highest quality whose JPEG fits the target, as trying every
// quality from the floor up would find, and writes that JPEG.
TEST_P(QualitySearchAimed, FindsTheHighestQualityThatFits) {
    CQualitySearch search = Measured(75);
    const auto target = static_cast<std::uint64_t>(
        static_cast<double>(search.SmallestSize()) +
        GetParam().between * static_cast<double>(search.CeilingSize() - search.SmallestSize()));
    int highest = lowestBudgetQuality;
    for (int quality = lowestBudgetQuality; quality <= 75; ++quality) {
        if (Jpeg(Photo(), quality).size() <= target)
            highest = quality;
    }
    search.Aim(target);
    std::ostringstream output;
    EXPECT_EQ(search.Encode(Photo(), 75, output, nullptr), highest);
    EXPECT_EQ(output.str(), Jpeg(Photo(), highest));
    EXPECT_LE(output.str().size(), target);
}

INSTANTIATE_TEST_SUITE_P(Targets, QualitySearchAimed,
                         ::testing::Values(Aim{"AtTheFloor", 0.0}, Aim{"JustAboveTheFloor", 0.05},
                                           Aim{"Midway", 0.5}, Aim{"JustBelowTheCeiling", 0.97},
                                           Aim{"AtTheCeiling", 1.0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

// The shares of the room above the floor keep the package within the limit; a limit below the
// package at the floor fails naming that package. A picture kept as it is (quality 0) is part
// of what was written and is never aimed.
TEST(QualitySearch, AimsWithinTheLimitOrSaysWhatTheFloorReaches) {
    std::vector<CQualitySearch> searches(3);
    for (const std::size_t i : {std::size_t{0}, std::size_t{2}}) {
        std::ostringstream output;
        searches[i].Encode(Photo(), i == 0 ? 75 : 90, output, nullptr);
    }
    const std::vector<int> qualities{75, 0, 90};
    const std::uint64_t shed = searches[0].CeilingSize() - searches[0].SmallestSize() +
                               searches[2].CeilingSize() - searches[2].SmallestSize();
    const std::uint64_t written = 100000;
    const std::uint64_t floor = written - shed;

    try {
        characters::AimWithin(searches, qualities, written, floor - 1);
        FAIL() << "aimed below the floor";
    } catch (const characters::CPackageOverBudget& over) {
        EXPECT_EQ(over.Smallest(), floor);
        EXPECT_EQ(over.Limit(), floor - 1);
        EXPECT_EQ(over.LowestQuality(), lowestBudgetQuality);
        EXPECT_EQ(over.Reencoded(), 2u);
    }

    for (const std::uint64_t limit : {floor, floor + shed / 3, written - 1}) {
        characters::AimWithin(searches, qualities, written, limit);
        std::uint64_t package = written;
        for (const std::size_t i : {std::size_t{0}, std::size_t{2}}) {
            std::ostringstream output;
            const int quality = searches[i].Encode(Photo(), qualities[i], output, nullptr);
            EXPECT_GE(quality, lowestBudgetQuality);
            EXPECT_LE(quality, qualities[i]);
            package -= searches[i].CeilingSize() - output.str().size();
        }
        EXPECT_LE(package, limit) << "limit " << limit;
    }
}
