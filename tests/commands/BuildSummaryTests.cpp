/*
 * Runs StorageWarnings on a character document together with the storage outcomes a save produced,
 * and checks the warning texts it builds. The outcomes are matched by position: the first goes to
 * the avatar, then one goes to each pose that has no trouble. The test shows that a skipped pose
 * does not shift the later warnings onto the wrong pictures.
 */
#include "app/CharacterDocument.h"
#include "commands/BuildSummary.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using characters::PictureStorage;
using Reencoded = characters::PictureStorage::Reencoded;

// The save reports the avatar first and then only the poses it keeps: a pose left out must not
// shift the warnings onto its neighbours.
TEST(BuildSummary, WarnsOfEachPoseThatCouldNotBeStoredAsAsked) {
    CCharacterDocument document;
    document.record.character.avatar = L"/art/face.heic";
    document.record.character.poses = {
        {.picture = L"/art/walk.heic", .description = L"", .trouble = {}},
        {.picture = L"/art/gone.png",
         .description = L"",
         .trouble = {.kind = characters::PictureTrouble::Kind::missing, .cause = nullptr}},
        {.picture = L"/art/dance.webp", .description = L"", .trouble = {}},
        {.picture = L"/art/wave.gif", .description = L"", .trouble = {}},
        {.picture = L"/art/sit.png", .description = L"", .trouble = {}}};
    // There are five outcomes for six pictures: the avatar, then walk, dance, wave and sit.
    // gone.png has no entry because it is marked missing. Reencoded::chosen on wave.gif gives only
    // the frame warning and no format warning, and sit.png, stored with Reencoded::no and all its
    // frames, gives no warning at all.
    const std::vector<PictureStorage> stored{
        {.reencoded = Reencoded::format, .firstFrameOnly = false}, // the avatar: said nowhere
        {.reencoded = Reencoded::format, .firstFrameOnly = false},
        {.reencoded = Reencoded::format, .firstFrameOnly = true},
        {.reencoded = Reencoded::chosen, .firstFrameOnly = true},
        {.reencoded = Reencoded::no, .firstFrameOnly = false}};

    // Warnings follow the order of the poses, with the format warning before the frame warning for
    // the same picture, as dance.webp shows; each picture is named without its folder.
    EXPECT_EQ(StorageWarnings(document, stored),
              (std::vector<std::wstring>{
                  L"\"walk.heic\": a package cannot keep its format; re-encoded as JPEG",
                  L"\"dance.webp\": a package cannot keep its format; re-encoded as JPEG",
                  L"\"dance.webp\": animated; only the first frame is stored",
                  L"\"wave.gif\": animated; only the first frame is stored"}));
}

} // namespace
