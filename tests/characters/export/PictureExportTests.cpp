/*
 * Tests how pictures are exported into a character package: how entry names are made unique, how a
 * size is fitted into a box, when a file is copied byte for byte and when it is re-encoded, and
 * how masks, animations, formats a package cannot keep, package limits and Exif orientation are
 * handled. The PictureExport fixture writes source pictures into one scratch folder. It exports
 * them in order through a zip writer into an archive in a second folder, then lists and unpacks
 * the entries into a third so their bytes and pixels can be compared. One CUsedEntryNames, seeded
 * with the description entry's key, is shared by every export within a test, so a name taken
 * earlier stays taken. Parameterised suites run table rows through shared checks, and several
 * build their expected bytes with the same SaveJpeg, FitSize and RescaleBox calls the exporter is
 * held to.
 */
#include "characters/export/PictureExport.h"
#include "characters/files/Filesystem.h"
#include "characters/pictures/ImageConversions.h"
#include "characters/pictures/Masks.h"
#include "characters/pictures/PictureRefusal.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "characters/zip/PackageLimits.h"
#include "characters/zip/ZipOperations.h"
#include "characters/zip/ZipReader.h"
#include "characters/zip/ZipWriter.h"
#include "support/BuildPaths.h"
#include "support/PictureMaking.h"
#include "support/ScratchFolder.h"
#include "support/ZipTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ios>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using characters::CFreeImageBitmap;
using characters::ExportSettings;
using characters::FittedSize;
using characters::PictureStorage;
using Reencoded = characters::PictureStorage::Reencoded;
using namespace picture_making;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using zip_testing::FailureText;

namespace {

// Settings that allow re-encoding; every other field keeps the default ExportSettings gives it,
// which the re-encoding rows below rely on (for example, 2000x1000 comes back as 1000x500).
ExportSettings Optimise() {
    ExportSettings settings;
    settings.keepOriginal = false;
    return settings;
}

// The fixed record the package writer uses for avatars.
ExportSettings Avatar() {
    ExportSettings settings{.keepOriginal = false,
                            .fitIntoDimensions = true,
                            .maxWidth = 192,
                            .maxHeight = 192,
                            .jpegQuality = 75};
    return settings;
}

// Like Avatar, but with any box, so a test can force shrinking: Box(64, 64) turns a 128x256
// upright picture into 32x64, and Box(30, 20) halves a 60x40 animation.
ExportSettings Box(int width, int height) {
    ExportSettings settings{.keepOriginal = false,
                            .fitIntoDimensions = true,
                            .maxWidth = width,
                            .maxHeight = height,
                            .jpegQuality = 75};
    return settings;
}

// A 32-bit picture of one colour whose left half is fully transparent and right half fully opaque;
// for width 30, columns 0 to 14 get alpha 0 and 15 to 29 get 255. Its uniform colour keeps its PNG
// small, which several tests use to keep a picture from being re-encoded.
CFreeImageBitmap MakeHalves(unsigned width, unsigned height) {
    return MakePicture(width, height, 32, [width](unsigned x, unsigned) {
        return Rgba{.r = 200, .g = 60, .b = 20, .a = std::uint8_t(x < width / 2 ? 0 : 255)};
    });
}

// Keeps only the mask part of SplitAlpha's result, so tests can write a .mask file beside a
// picture from any 32-bit source; the colour part is dropped.
CFreeImageBitmap MaskOf(const CFreeImageBitmap& picture) {
    return characters::SplitAlpha(picture).mask;
}

// Pictures are written to `pictures`, the package to `package`, and unpacked into `unpacked`.
class PictureExport : public testing::Test {
protected:
    // Creates the parent folders first so names with a subfolder, such as "masked/wave.jpg", can
    // be written. The full path returned is what Export later replaces with the entry name.
    std::wstring Write(const std::wstring& name, const CFreeImageBitmap& picture,
                       FREE_IMAGE_FORMAT format = FIF_PNG) {
        const std::wstring path = pictures / name;
        boost::filesystem::create_directories(characters::ToPath(path).parent_path());
        Save(picture, format, path);
        return path;
    }

    // Exports the pictures in order into one package; the paths become the entry names.
    void Export(std::vector<std::wstring>& paths, const ExportSettings& settings) {
        // The writer opens the same archive on every call, while usedNames belongs to the fixture,
        // so names handed out by an earlier Export in the same test stay taken.
        characters::CZipWriter writer;
        writer.Open(archive);
        for (std::wstring& path : paths)
            characters::ExportPicture(usedNames, path, writer, settings);
        // The archive must be closed before Entries opens it for reading; when ExportPicture
        // throws, Close is not reached and the exception leaves this method.
        writer.Close();
    }

    // Wraps the single path in a vector because Export rewrites its paths in place, and returns
    // the entry name that replaced it.
    std::wstring ExportOne(const std::wstring& path, const ExportSettings& settings) {
        std::vector<std::wstring> paths{path};
        Export(paths, settings);
        return paths.front();
    }

    // The entry names in archive order; the entries are unpacked on the way.
    std::vector<std::wstring> Entries() {
        characters::CZipReader reader;
        reader.Open(archive);
        std::vector<std::wstring> names;
        // The do-while reads the current entry before asking for the next, so the first entry is
        // listed without a separate call.
        reader.GoToFirstFile();
        do {
            // The directory flag is required by GetCurrentFilePath but not used; packages here
            // hold only files.
            bool isDirectory = false;
            names.push_back(reader.GetCurrentFilePath(isDirectory));
        } while (reader.GoToNextFile());
        // Unpacking happens after listing so that Bytes and Picture, which read from the unpacked
        // folder, work only after Entries has been called.
        characters::ExtractAll(reader, unpacked.WidePath());
        reader.Close();
        return names;
    }

    // Reads an entry from the unpacked folder, not from the archive, so it depends on an earlier
    // Entries call.
    std::string Bytes(const std::wstring& entry) const {
        return ReadFileBytes(characters::ToPath(unpacked / entry));
    }

    CFreeImageBitmap Picture(const std::wstring& entry) const {
        return CFreeImageBitmap(unpacked / entry);
    }

    static std::string FileBytes(const std::wstring& path) {
        return ReadFileBytes(characters::ToPath(path));
    }

    ScratchFolder pictures;
    ScratchFolder package;
    ScratchFolder unpacked;
    const std::wstring archive = package / L"character.vmcharacter";
    // Seeded with the key "description", so a picture whose stem folds to that word gets a number,
    // as with "Description.png" becoming "Description (2).png".
    characters::CUsedEntryNames usedNames{characters::UsedNameKey(L"description.txt")};
};

// ---------------------------------------------------------------------------------------------
// Names and sizes

TEST(PictureExportNames, CollidingStemsGetNumbers) {
    characters::CUsedEntryNames used{characters::UsedNameKey(L"description.txt")};
    // Keys hold the lower-cased stem only; the ".txt" extension is dropped.
    EXPECT_THAT(used.Keys(), ElementsAre(L"description"));
    const auto unique = [&used](std::wstring name) {
        characters::MakeUniqueEntryName(name, used);
        return name;
    };
    EXPECT_EQ(unique(L"wave.png"), L"wave.png");
    // Keys fold case, so "Wave" collides with "wave"; the returned name keeps its own case and its
    // own extension, with the number between stem and extension.
    EXPECT_EQ(unique(L"Wave.gif"), L"Wave (2).gif");
    EXPECT_EQ(unique(L"WAVE.jpg"), L"WAVE (3).jpg");
    // Its stem is now taken by the second picture.
    EXPECT_EQ(unique(L"wave (2).png"), L"wave (2) (2).png");
    // A name without an extension is numbered too: 2 and 3 are already taken, so it gets 4.
    EXPECT_EQ(unique(L"wave"), L"wave (4)");
    EXPECT_EQ(unique(L"Description.png"), L"Description (2).png");
    // The key is everything before the last dot, "a.b", which is free; "A.B.jpg" then folds to the
    // same key and becomes "A.B (2).jpg".
    EXPECT_EQ(unique(L"a.b.png"), L"a.b.png");
    EXPECT_EQ(unique(L"A.B.jpg"), L"A.B (2).jpg");
    // Only A to Z are folded.
    EXPECT_EQ(unique(L"été.png"), L"été.png");
    // É is not folded to é, so this key differs from the previous one; é with another extension
    // then collides with "été.png".
    EXPECT_EQ(unique(L"Été.png"), L"Été.png");
    EXPECT_EQ(unique(L"été.gif"), L"été (2).gif");

    // UsedNameKey lower-cases A to Z and cuts at the last dot; a name with no dot keeps its whole
    // text.
    EXPECT_EQ(characters::UsedNameKey(L"Photo.Final.JPG"), L"photo.final");
    EXPECT_EQ(characters::UsedNameKey(L"NOEXT"), L"noext");
}

// Names handed out one after another, and what each must come back as.
struct CollisionCase {
    const char* label;
    std::vector<std::wstring> names;
    std::vector<std::wstring> expected;
};

// Gives gtest the row's label instead of a byte dump when a row fails.
void PrintTo(const CollisionCase& c, std::ostream* out) {
    *out << c.label;
}

class PictureExportCollisions : public testing::TestWithParam<CollisionCase> {};

// All names of one row share a single set, in the row's order, so each result depends on every
// name before it.
TEST_P(PictureExportCollisions, TakeTheLowestFreeNumber) {
    characters::CUsedEntryNames used{characters::UsedNameKey(L"description.txt")};
    std::vector<std::wstring> names = GetParam().names;
    for (std::wstring& name : names)
        characters::MakeUniqueEntryName(name, used);
    EXPECT_EQ(names, GetParam().expected);
}

// Traces: in the first row "a (3).png" takes key "a (3)" outright, so later copies of "a.png" get
// 2, then skip 3 for 4, then 5. In the third, "a (2).png" repeated has stem "a (2)" taken and
// becomes "a (2) (2)". In the last, mask entries compete like pictures, so "description.mask"
// already meets the seeded key.
INSTANTIATE_TEST_SUITE_P(
    PictureExportTable, PictureExportCollisions,
    testing::Values(
        CollisionCase{
            .label = "GapLeftByATakenNumberIsFilledFirst",
            .names = {L"a.png", L"a (3).png", L"a.png", L"a.png", L"a.png"},
            .expected = {L"a.png", L"a (3).png", L"a (2).png", L"a (4).png", L"a (5).png"}},
        CollisionCase{
            .label = "NumberTakenAfterCountingStartedIsSkipped",
            .names = {L"a.png", L"a.png", L"A (4).gif", L"a.png", L"a.png"},
            .expected = {L"a.png", L"a (2).png", L"A (4).gif", L"a (3).png", L"a (5).png"}},
        CollisionCase{
            .label = "NumberedNamesCountOnTheirOwn",
            .names = {L"a (2).png", L"a.png", L"a.png", L"a (2).png", L"a (2).jpg"},
            .expected = {L"a (2).png", L"a.png", L"a (3).png", L"a (2) (2).png", L"a (2) (3).jpg"}},
        CollisionCase{.label = "MaskEntryStemAndDescriptionCollide",
                      .names = {L"description.mask", L"x.png", L"X.mask", L"description.png"},
                      .expected = {L"description (2).mask", L"x.png", L"X (2).mask",
                                   L"description (3).png"}}),
    [](const testing::TestParamInfo<CollisionCase>& row) { return row.param.label; });

// The rule as first written: try " (2)", " (3)", ... against every key taken so far.
std::wstring ReferenceUniqueName(const std::wstring& name, std::set<std::wstring>& used) {
    // insert reports whether the key was new; if so the name is used unchanged.
    const std::wstring key = characters::UsedNameKey(name);
    if (used.insert(key).second)
        return name;
    // The key is the name's stem folded letter by letter, so it has the stem's length, and the
    // substr below takes the stem in its original case.
    const std::size_t stemLength = key.size();
    // The loop ends because only finitely many keys can have been taken before.
    for (unsigned long long n = 2;; ++n) {
        const std::wstring candidate =
            name.substr(0, stemLength) + L" (" + std::to_wstring(n) + L")";
        // Appending ".x" makes UsedNameKey cut there, so the candidate's whole text, dots and
        // number included, becomes the key; without it "a.b (2)" would be cut at its own dot and
        // give the key "a".
        if (used.insert(characters::UsedNameKey(candidate + L".x")).second)
            return candidate + name.substr(stemLength);
    }
}

TEST(PictureExportNames, ManyCollisionsGiveTheSameNamesAsTryingEveryNumber) {
    const std::vector<std::wstring> pool{L"a.png", L"A.jpg",     L"a (2).png",      L"a (7).gif",
                                         L"b",     L"a (2) (2)", L"description.png"};
    characters::CUsedEntryNames used{characters::UsedNameKey(L"description.txt")};
    std::set<std::wstring> reference{characters::UsedNameKey(L"description.txt")};
    // A fixed seed gives the same 5000 draws on every run, so a failure names a repeatable draw.
    unsigned state = 12345;
    for (int i = 0; i < 5000; ++i) {
        // Unsigned arithmetic wraps modulo 2 to the 32nd; the shift below uses the higher bits,
        // which repeat less than the low bits of this kind of generator.
        state = state * 1103515245u + 12345u;
        std::wstring name = pool[(state >> 16) % pool.size()];
        const std::wstring expected = ReferenceUniqueName(name, reference);
        characters::MakeUniqueEntryName(name, used);
        // ASSERT stops at the first mismatch, since every later name would differ too once the two
        // sets part.
        ASSERT_EQ(name, expected) << "draw " << i;
    }
    // Besides every name agreeing, both sides must end holding exactly the same keys.
    EXPECT_EQ(used.Keys(), reference);
}

struct FitCase {
    unsigned width;
    unsigned height;
    int maxWidth;
    int maxHeight;
    FittedSize expected;
};

std::ostream& operator<<(std::ostream& out, const FitCase& c) {
    return out << c.width << 'x' << c.height << " into " << c.maxWidth << 'x' << c.maxHeight;
}

class PictureExportFit : public testing::TestWithParam<FitCase> {};

// An 8-bit picture is allocated only for its dimensions; FitSize reads nothing else from it, and
// Attach gives the raw bitmap to the wrapper.
TEST_P(PictureExportFit, KeepsTheAspectRatioAndAtLeastOnePixel) {
    const FitCase& c = GetParam();
    CFreeImageBitmap picture;
    FIBITMAP* raw = FreeImage_Allocate(int(c.width), int(c.height), 8);
    picture.Attach(raw);
    EXPECT_EQ(characters::FitSize(picture, c.maxWidth, c.maxHeight), c.expected);
}

// Each row takes the smaller of the two ratios. 2000x1000 into 1000x1600: 0.5 against 1.6, so
// 1000x500. 300x400 into 192: 0.64 against 0.48, so 144x192. 3000x4000 into 1000x1600: one third
// against 0.4, so 1000x1333. 1x5000 into 192 scales the width to 0.04, which is held at one pixel.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureExportFit,
    testing::Values(
        FitCase{.width = 2000,
                .height = 1000,
                .maxWidth = 1000,
                .maxHeight = 1600,
                .expected = {1000, 500}},
        FitCase{
            .width = 300, .height = 400, .maxWidth = 192, .maxHeight = 192, .expected = {144, 192}},
        FitCase{
            .width = 1, .height = 5000, .maxWidth = 192, .maxHeight = 192, .expected = {1, 192}},
        FitCase{
            .width = 5000, .height = 1, .maxWidth = 192, .maxHeight = 192, .expected = {192, 1}},
        FitCase{.width = 4000,
                .height = 3000,
                .maxWidth = 1000,
                .maxHeight = 1600,
                .expected = {1000, 750}},
        FitCase{.width = 3000,
                .height = 4000,
                .maxWidth = 1000,
                .maxHeight = 1600,
                .expected = {1000, 1333}},
        FitCase{
            .width = 500, .height = 500, .maxWidth = 192, .maxHeight = 192, .expected = {192, 192}},
        // Rounded to the nearest pixel: 999 * 0.5 = 499.5.
        FitCase{.width = 999,
                .height = 2000,
                .maxWidth = 1000,
                .maxHeight = 1000,
                .expected = {500, 1000}}));

// ---------------------------------------------------------------------------------------------
// Files kept as they are

TEST_F(PictureExport, KeepOriginalCopiesFilesAndMasksByteForByte) {
    const std::wstring plain = Write(L"wave.png", MakeNoise(30, 20, 24));
    const std::wstring masked = Write(L"masked/wave.jpg", MakeNoise(30, 20, 24), FIF_JPEG);
    const std::wstring mask = Write(L"masked/wave.mask", MaskOf(MakeHalves(30, 20)));
    // Exif orientation 6 is written into a copy of the JPEG's bytes; kept originals must carry it
    // unchanged, unlike re-encoded pictures.
    const std::wstring exifJpeg =
        pictures.WriteFile(L"turned.jpg", WithExifOrientation(FileBytes(masked), 6));

    // The mask is not listed; it comes along with the picture beside it and takes that picture's
    // entry stem, "wave (2).mask".
    std::vector<std::wstring> paths{plain, masked, exifJpeg};
    // Default settings keep originals, so no picture here is decoded or re-encoded.
    Export(paths, ExportSettings{});

    // Folders are dropped from entry names, so "masked/wave.jpg" meets "wave.png" and is numbered.
    EXPECT_THAT(paths, ElementsAre(L"wave.png", L"wave (2).jpg", L"turned.jpg"));
    EXPECT_THAT(Entries(),
                ElementsAre(L"wave.png", L"wave (2).jpg", L"wave (2).mask", L"turned.jpg"));
    EXPECT_EQ(Bytes(L"wave.png"), FileBytes(plain));
    EXPECT_EQ(Bytes(L"wave (2).jpg"), FileBytes(masked));
    EXPECT_EQ(Bytes(L"wave (2).mask"), FileBytes(mask));
    EXPECT_EQ(Bytes(L"turned.jpg"), FileBytes(exifJpeg)) << "Exif data and all";
}

// ---------------------------------------------------------------------------------------------
// Re-encoding: the 98% rule and shrinking

struct ReencodeCase {
    const char* name;
    const wchar_t* file;
    std::function<CFreeImageBitmap()> make;
    ExportSettings settings;
    const wchar_t* entry;
    // Zero on rows whose entry stays PNG, where the file's bytes are compared instead of a decoded
    // size.
    unsigned width; // of the entry as decoded
    unsigned height;
};

std::ostream& operator<<(std::ostream& out, const ReencodeCase& c) {
    return out << c.name;
}

class PictureExportReencode : public PictureExport,
                              public testing::WithParamInterface<ReencodeCase> {};

TEST_P(PictureExportReencode, StoresTheSmallerOrTheShrunkPicture) {
    const ReencodeCase& c = GetParam();
    const CFreeImageBitmap source = c.make();
    const std::wstring path = Write(c.file, source);

    EXPECT_EQ(ExportOne(path, c.settings), c.entry);
    ASSERT_THAT(Entries(), ElementsAre(c.entry));
    const std::string bytes = Bytes(c.entry);
    const std::string fileBytes = FileBytes(path);
    // A PNG entry means the original was kept, so it must match the file byte for byte.
    if (std::wstring(c.entry).ends_with(L".png")) {
        EXPECT_EQ(bytes, fileBytes);
        return;
    }
    const CFreeImageBitmap stored = Decode(bytes);
    ASSERT_FALSE(stored.IsEmpty());
    EXPECT_EQ(stored.GetWidth(), c.width);
    EXPECT_EQ(stored.GetHeight(), c.height);
    // A picture that was not shrunk must have been chosen only for its size.
    if (stored.GetWidth() == source.GetWidth() && stored.GetHeight() == source.GetHeight()) {
        // Not shrunk: used only because it saves more than 2%.
        EXPECT_LT(bytes.size() * 50, fileBytes.size() * 49);
        std::stringstream expected;
        // The stored bytes must equal a fresh SaveJpeg of the source at the settings' quality, so
        // the exporter uses that encoder and no other quality.
        characters::SaveJpeg(source, expected, c.settings.jpegQuality);
        EXPECT_EQ(bytes, expected.str());
    }
}

// Flat rows keep their PNG because a one-colour PNG is smaller than its JPEG, unless a shrink
// forces re-encoding: 2000x1000 flat becomes 1000x500, and the 300x400 avatar 144x192. With
// fitting off, a 300x100 noise picture keeps its size despite a 100x100 box.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureExportReencode,
    testing::Values(ReencodeCase{.name = "PhotoBecomesJpeg",
                                 .file = L"wave.png",
                                 .make = [] { return MakeNoise(400, 300, 24); },
                                 .settings = Optimise(),
                                 .entry = L"wave.jpg",
                                 .width = 400,
                                 .height = 300},
                    ReencodeCase{.name = "FlatPictureStaysPng",
                                 .file = L"wave.png",
                                 .make = [] { return MakeFlat(400, 300, 24); },
                                 .settings = Optimise(),
                                 .entry = L"wave.png",
                                 .width = 0,
                                 .height = 0},
                    ReencodeCase{.name = "QualityIsTheSettings",
                                 .file = L"été.png",
                                 .make = [] { return MakeNoise(100, 80, 24); },
                                 .settings = ExportSettings{.keepOriginal = false,
                                                            .fitIntoDimensions = true,
                                                            .maxWidth = 1000,
                                                            .maxHeight = 1600,
                                                            .jpegQuality = 30},
                                 .entry = L"été.jpg",
                                 .width = 100,
                                 .height = 80},
                    ReencodeCase{.name = "FittingOffNeverShrinks",
                                 .file = L"wide.png",
                                 .make = [] { return MakeNoise(300, 100, 24); },
                                 .settings = ExportSettings{.keepOriginal = false,
                                                            .fitIntoDimensions = false,
                                                            .maxWidth = 100,
                                                            .maxHeight = 100,
                                                            .jpegQuality = 75},
                                 .entry = L"wide.jpg",
                                 .width = 300,
                                 .height = 100},
                    // Shrunk pictures are used whatever their size.
                    ReencodeCase{.name = "WideFlatPicture",
                                 .file = L"wide.png",
                                 .make = [] { return MakeFlat(2000, 1000, 24); },
                                 .settings = Optimise(),
                                 .entry = L"wide.jpg",
                                 .width = 1000,
                                 .height = 500},
                    ReencodeCase{.name = "Avatar",
                                 .file = L"avatar.png",
                                 .make = [] { return MakeFlat(300, 400, 24); },
                                 .settings = Avatar(),
                                 .entry = L"avatar.jpg",
                                 .width = 144,
                                 .height = 192},
                    ReencodeCase{.name = "ThinAvatar",
                                 .file = L"thin.png",
                                 .make = [] { return MakeFlat(1, 5000, 24); },
                                 .settings = Avatar(),
                                 .entry = L"thin.jpg",
                                 .width = 1,
                                 .height = 192},
                    ReencodeCase{.name = "SmallFlatAvatarStaysPng",
                                 .file = L"avatar.png",
                                 .make = [] { return MakeFlat(100, 100, 24); },
                                 .settings = Avatar(),
                                 .entry = L"avatar.png",
                                 .width = 0,
                                 .height = 0},
                    ReencodeCase{.name = "SmallPhotoAvatar",
                                 .file = L"avatar.png",
                                 .make = [] { return MakeNoise(100, 100, 24); },
                                 .settings = Avatar(),
                                 .entry = L"avatar.jpg",
                                 .width = 100,
                                 .height = 100}),
    [](const testing::TestParamInfo<ReencodeCase>& test) { return std::string(test.param.name); });

struct LimitCase {
    const char* name;
    bool transparent;
    bool maskFile;
    std::uint64_t limitAboveEncoded; // how far 98% of the file lies above the encoded bytes
    std::vector<std::wstring> entries;
};

std::ostream& operator<<(std::ostream& out, const LimitCase& c) {
    return out << c.name;
}

class PictureExportLimit : public PictureExport, public testing::WithParamInterface<LimitCase> {};

// The PNG file is padded after its end marker, which decoders ignore, until 98% of its size
// (rounded down) lies exactly at, or one byte above, the size of what re-encoding produces.
TEST_P(PictureExportLimit, ReencodedPictureMustSaveMoreThanTwoPercent) {
    const LimitCase& c = GetParam();
    const CFreeImageBitmap picture = c.transparent ? MakeHalves(100, 100) : MakeFlat(100, 100, 24);
    std::stringstream jpeg;
    std::stringstream mask;
    if (c.transparent)
        characters::SaveJpegWithMask(picture, jpeg, mask, 75);
    else
        characters::SaveJpeg(picture, jpeg, 75);
    // For transparent pictures the mask's bytes are counted with the JPEG's; otherwise the mask
    // stream stays empty and only the JPEG counts, even where a mask file lies beside the picture.
    const std::uint64_t encoded = jpeg.str().size() + mask.str().size() + c.limitAboveEncoded;
    // The file size is encoded * 50 / 49 rounded up, so that 98% rounded down is encoded again;
    // for encoded 491 this gives 24598 / 49 = 502, and 502 * 49 / 50 = 491.
    const std::uint64_t fileSize = (encoded * 50 + 48) / 49;
    // Guards the arithmetic: if rounding missed, the row would test a different margin than its
    // name says.
    ASSERT_EQ(fileSize * 49 / 50, encoded);
    const std::string png = Encode(picture, FIF_PNG, 0);
    // The real PNG must be smaller than the target size so that padding is possible.
    ASSERT_LT(png.size(), fileSize);
    // Zero bytes after the PNG's end grow the file without changing what it decodes to.
    const std::wstring path =
        pictures.WriteFile(L"wave.png", png + std::string(fileSize - png.size(), '\0'));
    if (c.maskFile)
        Write(L"wave.mask", MaskOf(MakeHalves(100, 100)));

    EXPECT_EQ(ExportOne(path, Optimise()), c.entries.front());
    EXPECT_EQ(Entries(), c.entries);
    // Only the first entry is compared; where the JPEG won, its bytes must be exactly the ones
    // encoded above at quality 75.
    EXPECT_EQ(Bytes(c.entries.front()),
              c.entries.front() == L"wave.png" ? FileBytes(path) : jpeg.str());
}

// A limitAboveEncoded of 0 places the re-encoded size exactly at 98%, which is not enough; a
// saving must be strictly greater than 2%. A mask file beside the picture travels in both
// outcomes.
INSTANTIATE_TEST_SUITE_P(Limits, PictureExportLimit,
                         testing::Values(LimitCase{.name = "OpaqueAtLimit",
                                                   .transparent = false,
                                                   .maskFile = false,
                                                   .limitAboveEncoded = 0,
                                                   .entries = {L"wave.png"}},
                                         LimitCase{.name = "OpaqueBelowLimit",
                                                   .transparent = false,
                                                   .maskFile = false,
                                                   .limitAboveEncoded = 1,
                                                   .entries = {L"wave.jpg"}},
                                         LimitCase{.name = "TransparentAtLimit",
                                                   .transparent = true,
                                                   .maskFile = false,
                                                   .limitAboveEncoded = 0,
                                                   .entries = {L"wave.png"}},
                                         LimitCase{.name = "TransparentBelowLimit",
                                                   .transparent = true,
                                                   .maskFile = false,
                                                   .limitAboveEncoded = 1,
                                                   .entries = {L"wave.jpg", L"wave.mask"}},
                                         LimitCase{.name = "MaskFileAtLimit",
                                                   .transparent = false,
                                                   .maskFile = true,
                                                   .limitAboveEncoded = 0,
                                                   .entries = {L"wave.png", L"wave.mask"}},
                                         LimitCase{.name = "MaskFileBelowLimit",
                                                   .transparent = false,
                                                   .maskFile = true,
                                                   .limitAboveEncoded = 1,
                                                   .entries = {L"wave.jpg", L"wave.mask"}}),
                         [](const testing::TestParamInfo<LimitCase>& test) {
                             return std::string(test.param.name);
                         });

// What is known before a save starts is held against the package's limits, small ones here.
TEST_F(PictureExport, KnownEntriesAndBytesAreCheckedBeforeTheSave) {
    // Contents need not be pictures: originals are kept, so only the files' sizes matter.
    std::wstring plain = pictures.WriteFile(L"art/a.png", std::string(10, 'x'));
    std::wstring masked = pictures.WriteFile(L"art/b.png", std::string(10, 'x'));
    pictures.WriteFile(L"art/b.mask", std::string(5, 'x'));
    // Kept pictures have sizes known in advance, so only they are added up.
    const ExportSettings kept{.keepOriginal = true};
    const ExportSettings optimised = Optimise();
    const std::vector<characters::PictureToExport> keptPictures{
        {.path = &plain, .settings = &kept}, {.path = &masked, .settings = &kept}};
    const auto refusal = [&](const std::vector<characters::PictureToExport>& toSave,
                             characters::ArchiveLimits limits) -> std::string {
        try {
            characters::CheckPackageRoom(toSave, 1, limits);
        } catch (const characters::CPackageTooLarge& error) {
            return error.what();
        }
        return "(no failure)";
    };
    // Four entries (a, b, b's mask, the description) and 25 bytes.
    EXPECT_EQ(refusal(keptPictures, {.totalBytes = 25, .entries = 4}), "(no failure)");
    EXPECT_EQ(refusal(keptPictures, {.totalBytes = 25, .entries = 3}),
              "zip too many files: more than 3");
    EXPECT_EQ(refusal(keptPictures, {.totalBytes = 24, .entries = 4}),
              "zip too large: more than 24 bytes");
    // A picture to re-encode has no known size yet.
    const std::vector<characters::PictureToExport> optimisedPictures{
        {.path = &plain, .settings = &optimised}, {.path = &masked, .settings = &optimised}};
    // Re-encoded pictures add no known bytes, so even a byte limit of zero is not reached.
    EXPECT_EQ(refusal(optimisedPictures, {.totalBytes = 0, .entries = 4}), "(no failure)");
}

TEST_F(PictureExport, JpegTakenRotatedIsStoredUpright) {
    const Rgba left{.r = 220, .g = 30, .b = 30, .a = 255};
    const Rgba right{.r = 30, .g = 40, .b = 210, .a = 255};
    // Left half red, right half blue, 256x128 as stored.
    const CFreeImageBitmap stored =
        MakePicture(256, 128, 24, [&](unsigned x, unsigned) { return x < 128 ? left : right; });
    // 6: turned 90 degrees clockwise to be seen upright, so the left half becomes the top.
    const std::wstring path = pictures.WriteFile(
        L"turned.jpg", WithExifOrientation(Encode(stored, FIF_JPEG, JPEG_QUALITYSUPERB), 6));

    // Turned upright the picture is 128x256, so the 64x64 box fits it to 32x64 and forces
    // re-encoding, which bakes the turn into the pixels.
    EXPECT_EQ(ExportOne(path, Box(64, 64)), L"turned.jpg");
    const CFreeImageBitmap upright = Picture(Entries().front());
    ASSERT_EQ(upright.GetWidth(), 32u);
    ASSERT_EQ(upright.GetHeight(), 64u);
    // Red near the top and blue near the bottom show the turn; the tolerance of 12 covers JPEG
    // error.
    EXPECT_NEAR(PixelAt(upright, 16, 10).r, left.r, 12);
    EXPECT_NEAR(PixelAt(upright, 16, 54).b, right.b, 12);
    // The re-encoded file carries no Exif, so readers cannot apply the turn a second time.
    EXPECT_EQ(Bytes(L"turned.jpg").find("Exif"), std::string::npos) << "no metadata left";
}

// ---------------------------------------------------------------------------------------------
// Transparency

// ---------------------------------------------------------------------------------------------
// Animations, and formats a package cannot keep

struct AnimationCase {
    const char* name;
    unsigned frames;
    ExportSettings settings;
    PictureStorage expected;
};

std::ostream& operator<<(std::ostream& out, const AnimationCase& c) {
    return out << c.name;
}

class PictureExportAnimation : public PictureExport,
                               public testing::WithParamInterface<AnimationCase> {};

// PreparePicture only decides storage and name; nothing is written.
TEST_P(PictureExportAnimation, IsCutToItsFirstFrameOnlyWhenReencoded) {
    const AnimationCase& c = GetParam();
    const std::wstring path = pictures / L"dance.gif";
    SaveAnimatedGif(c.frames, 60, 40, path);
    const characters::PreparedPicture prepared = characters::PreparePicture(path, c.settings);
    EXPECT_EQ(prepared.storage, c.expected);
    // The name's extension follows the decision: only a re-encoded picture becomes a .jpg.
    EXPECT_EQ(prepared.name, c.expected.reencoded == Reencoded::no ? L"dance.gif" : L"dance.jpg");
}

// Box(30, 20) halves the 60x40 animation, so it must be re-encoded; only a picture with more than
// one frame is marked as cut to its first. Default settings keep the animation as it is, with
// default storage.
INSTANTIATE_TEST_SUITE_P(
    Frames, PictureExportAnimation,
    testing::Values(
        AnimationCase{
            .name = "KeptAnimated", .frames = 3, .settings = ExportSettings{}, .expected = {}},
        AnimationCase{.name = "ReencodedAnimated",
                      .frames = 3,
                      .settings = Box(30, 20),
                      .expected = {.reencoded = Reencoded::chosen, .firstFrameOnly = true}},
        AnimationCase{.name = "ReencodedStill",
                      .frames = 1,
                      .settings = Box(30, 20),
                      .expected = {.reencoded = Reencoded::chosen}}),
    [](const testing::TestParamInfo<AnimationCase>& row) { return std::string(row.param.name); });

// Told by its first bytes, a TIFF cannot be kept, so it goes to the decoders even though the
// settings keep originals: re-encoded where a decoder reads it, refused where none does.
TEST_F(PictureExport, PictureOfAFormatNoPackageKeepsIsNeverStoredAsItIs) {
    const std::wstring path = Write(L"scan.tif", MakeNoise(30, 20, 24), FIF_TIFF);
    // Either outcome passes, depending on whether a TIFF decoder is present; what must not happen
    // is keeping the file.
    try {
        const characters::PreparedPicture prepared =
            characters::PreparePicture(path, ExportSettings{});
        EXPECT_EQ(prepared.storage.reencoded, Reencoded::format);
        EXPECT_EQ(prepared.name, L"scan.jpg");
    } catch (const characters::CPictureRefusal& refusal) {
        EXPECT_EQ(refusal.GetKind(), characters::CPictureRefusal::Kind::unreadFormat);
    }
}

// The bytes of a sample of tests/data/formats.
std::string SampleBytes(const char* name) {
    return ReadFileBytes(boost::filesystem::path(build_paths::FormatSamples()) / name);
}

class PictureExportFormat : public PictureExport,
                            public testing::WithParamInterface<characters::PictureFormat> {
protected:
    // A picture of the format, as the user picks it: named "pose" and an extension of its
    // format. Adding a format to the gate without a sample here fails to compile.
    std::wstring Pose(characters::PictureFormat format) {
        using characters::PictureFormat;
        switch (format) {
        case PictureFormat::jpeg:
            return Write(L"pose.jpg", MakeNoise(30, 20, 24), FIF_JPEG);
        case PictureFormat::png:
            return Write(L"pose.png", MakeNoise(30, 20, 24), FIF_PNG);
        case PictureFormat::bmp:
            return Write(L"pose.bmp", MakeNoise(30, 20, 24), FIF_BMP);
        case PictureFormat::gif:
            // A one-frame GIF is still written through the animation helper.
            SaveAnimatedGif(1, 30, 20, pictures / L"pose.gif");
            return pictures / L"pose.gif";
        case PictureFormat::heif:
            return pictures.WriteFile(L"pose.heic", SampleBytes("rgb.heic"));
        case PictureFormat::avif:
            return pictures.WriteFile(L"pose.avif", SampleBytes("rgb.avif"));
        case PictureFormat::webp:
            return pictures.WriteFile(L"pose.webp", SampleBytes("lossy.webp"));
        case PictureFormat::tiff:
            return pictures.WriteFile(L"pose.tif", SampleBytes("pages.tif"));
        }
        // Reached only for a value outside the listed enumerators; it yields an empty path.
        return {};
    }
};

// Every format the gate lets through either goes into a package as it is, when every reader of
// packages knows it, or is re-encoded even though the settings keep originals: no package ever
// holds a picture its readers cannot show.
TEST_P(PictureExportFormat, IsKeptOnlyWhereAPackageCanHoldIt) {
    const std::wstring path = Pose(GetParam());
    // Makes sure each sample really is the format of its row, so the check below tests that
    // format.
    ASSERT_EQ(characters::CheckPicture(path).format, GetParam());
    const characters::PreparedPicture prepared = characters::PreparePicture(path, ExportSettings{});
    if (characters::IsPackageFormat(GetParam())) {
        // Default storage with the file's own name means the file goes into the package unchanged.
        EXPECT_EQ(prepared.storage, PictureStorage{});
        EXPECT_EQ(prepared.name, characters::ToPath(path).filename().wstring());
    } else {
        EXPECT_EQ(prepared.storage.reencoded, Reencoded::format);
        EXPECT_EQ(prepared.name, L"pose.jpg");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gate, PictureExportFormat,
    testing::Values(characters::PictureFormat::jpeg, characters::PictureFormat::png,
                    characters::PictureFormat::bmp, characters::PictureFormat::gif,
                    characters::PictureFormat::heif, characters::PictureFormat::avif,
                    characters::PictureFormat::webp, characters::PictureFormat::tiff),
    [](const testing::TestParamInfo<characters::PictureFormat>& row) {
        // FormatName gives each row a readable test name.
        return std::string(characters::FormatName(row.param));
    });

struct BrandCase {
    const char* name;
    const char* sample;
    const char* major;
    std::vector<std::string> compatible; // as many as the sample has, so that it still decodes
};

std::ostream& operator<<(std::ostream& out, const BrandCase& c) {
    return out << c.name;
}

class PictureExportBrands : public PictureExport, public testing::WithParamInterface<BrandCase> {};

// However its writer named it in its major brand, a HEIF or AVIF picture goes into the package as
// a JPEG under settings that keep originals, never as a file no reader of packages shows.
TEST_P(PictureExportBrands, HeifAndAvifAreReencodedWhenOriginalsAreKept) {
    const BrandCase& c = GetParam();
    // Every sample is written as "pose.avif", so the HEIF rows show that neither the extension nor
    // the major brand decides whether the file is kept.
    const std::wstring path = pictures.WriteFile(
        L"pose.avif", WithFileTypeBrands(SampleBytes(c.sample), c.major, c.compatible));

    const characters::PreparedPicture prepared = characters::PreparePicture(path, ExportSettings{});
    EXPECT_EQ(prepared.storage.reencoded, Reencoded::format);

    EXPECT_EQ(ExportOne(path, ExportSettings{}), L"pose.jpg");
    EXPECT_THAT(Entries(), ElementsAre(L"pose.jpg"));
    // A JPEG starts with the bytes FF D8, so this shows the entry was really re-encoded and not
    // just renamed.
    EXPECT_EQ(Bytes(L"pose.jpg").substr(0, 2), "\xFF\xD8");
    // The width is the one expected from the samples as decoded; default settings do not shrink
    // them.
    EXPECT_EQ(Picture(L"pose.jpg").GetWidth(), 32u);
}

// Each row moves a different brand into the major slot while keeping the sample's full compatible
// list, so the picture still decodes.
INSTANTIATE_TEST_SUITE_P(MajorBrands, PictureExportBrands,
                         testing::Values(BrandCase{.name = "AvifOfMiaf",
                                                   .sample = "rgb.avif",
                                                   .major = "miaf",
                                                   .compatible = {"avif", "mif1", "miaf", "MA1A"}},
                                         BrandCase{.name = "AvifOfMif1",
                                                   .sample = "rgb.avif",
                                                   .major = "mif1",
                                                   .compatible = {"mif1", "miaf", "MA1A", "avif"}},
                                         BrandCase{.name = "AvifOfAProfile",
                                                   .sample = "rgb.avif",
                                                   .major = "MA1A",
                                                   .compatible = {"MA1A", "miaf", "mif1", "avif"}},
                                         BrandCase{.name = "HeicOfMif1",
                                                   .sample = "rgb.heic",
                                                   .major = "mif1",
                                                   .compatible = {"mif1", "heic", "miaf"}},
                                         BrandCase{.name = "HeicOfMiaf",
                                                   .sample = "rgb.heic",
                                                   .major = "miaf",
                                                   .compatible = {"miaf", "mif1", "heic"}}),
                         [](const testing::TestParamInfo<BrandCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(PictureExport, TransparentPictureGetsAMask) {
    const CFreeImageBitmap source = MakePicture(120, 90, 32, [](unsigned x, unsigned y) {
        // The uint8_t casts wrap, so colours look like noise, which keeps the JPEG smaller than
        // the PNG, and alpha runs through many levels from 0.
        return Rgba{.r = std::uint8_t(x * 37 ^ y * 11),
                    .g = std::uint8_t(x * y),
                    .b = std::uint8_t(y * 53),
                    .a = std::uint8_t((x + y) * 2)};
    });
    const std::wstring path = Write(L"wave.png", source);

    EXPECT_EQ(ExportOne(path, Optimise()), L"wave.jpg");
    ASSERT_THAT(Entries(), ElementsAre(L"wave.jpg", L"wave.mask"));
    // The mask is stored as a PNG, whose signature begins with 0x89 and "PNG".
    EXPECT_EQ(Bytes(L"wave.mask").substr(0, 4), "\x89PNG");
    const CFreeImageBitmap mask = Picture(L"wave.mask");
    ASSERT_EQ(mask.GetBPP(), 8u);
    EXPECT_EQ(mask.GetColorType(), FIC_MINISBLACK);
    // Every 7th row and 11th column is sampled; the mask's grey value must equal the source alpha
    // exactly, since the PNG mask is lossless.
    for (unsigned y = 0; y < 90; y += 7)
        for (unsigned x = 0; x < 120; x += 11)
            ASSERT_EQ(PixelAt(mask, x, y).r, PixelAt(source, x, y).a) << x << ',' << y;
    // The JPEG carries colour only; transparency lives only in the mask.
    EXPECT_EQ(Picture(L"wave.jpg").GetBPP(), 24u);
}

TEST_F(PictureExport, TransparentPictureThatDoesNotShrinkStaysWithoutMask) {
    // A one-colour picture with two alpha levels stays small as a PNG, so JPEG plus mask does not
    // save more than 2% and the file is kept with no mask entry.
    const std::wstring path = Write(L"wave.png", MakeHalves(200, 100));
    EXPECT_EQ(ExportOne(path, Optimise()), L"wave.png");
    ASSERT_THAT(Entries(), ElementsAre(L"wave.png"));
    EXPECT_EQ(Bytes(L"wave.png"), FileBytes(path));
}

TEST_F(PictureExport, ShrunkTransparentPicturesKeepTheirNamesApart) {
    // Avatar shrinks both 300x300 pictures to 192x192, so both are re-encoded whatever their size.
    const std::wstring png = Write(L"wave.png", MakeHalves(300, 300));
    const std::wstring gif =
        Write(L"Wave.gif",
              MakePalettized(
                  300, 300, [](unsigned x, unsigned) { return std::uint8_t(x < 150 ? 0 : 1); }, 1),
              FIF_GIF);

    std::vector<std::wstring> paths{png, gif};
    Export(paths, Avatar());
    // "Wave.gif" folds to the key taken by "wave.png"; the mask takes the same numbered stem as
    // its picture.
    EXPECT_THAT(paths, ElementsAre(L"wave.jpg", L"Wave (2).jpg"));
    ASSERT_THAT(Entries(),
                ElementsAre(L"wave.jpg", L"wave.mask", L"Wave (2).jpg", L"Wave (2).mask"));
    const CFreeImageBitmap mask = Picture(L"Wave (2).mask");
    ASSERT_EQ(mask.GetWidth(), 192u);
    // The test expects the GIF's left half opaque and right half transparent; at 192 pixels wide
    // the edge lies near column 96.
    EXPECT_EQ(PixelAt(mask, 10, 100).r, 255);
    EXPECT_EQ(PixelAt(mask, 180, 100).r, 0);
}

TEST_F(PictureExport, NameCollisionsOfKeptPictures) {
    const std::wstring png = Write(L"wave.png", MakeFlat(4, 4, 24));
    const std::wstring gif = Write(L"wave.gif",
                                   MakePalettized(
                                       4, 4, [](unsigned, unsigned) { return 0; }, -1),
                                   FIF_GIF);
    const std::wstring description = Write(L"Description.png", MakeFlat(4, 4, 24));

    // The same file exported twice gets two entries, the second numbered 3 because "wave (2)" went
    // to the GIF.
    std::vector<std::wstring> paths{png, gif, description, png};
    Export(paths, ExportSettings{});
    EXPECT_THAT(paths,
                ElementsAre(L"wave.png", L"wave (2).gif", L"Description (2).png", L"wave (3).png"));
    EXPECT_THAT(Entries(), ElementsAreArray(paths));
    EXPECT_EQ(Bytes(L"wave (3).png"), FileBytes(png));
}

TEST_F(PictureExport, PictureNamedLikeAMaskIsNotItsOwnMask) {
    // A picture ending in .mask is exported as a picture in its own right; no mask is looked for
    // beside it.
    const std::wstring path = Write(L"odd.mask", MakeFlat(4, 4, 24));
    EXPECT_EQ(ExportOne(path, ExportSettings{}), L"odd.mask");
    EXPECT_THAT(Entries(), ElementsAre(L"odd.mask"));
}

// ---------------------------------------------------------------------------------------------
// Pictures with a mask file beside them

TEST_F(PictureExport, MaskFileIsAppliedWhenThePictureShrinks) {
    // The picture is opaque; all transparency comes from the mask file beside it.
    const std::wstring path =
        Write(L"wave.png", MakeFlat(400, 200, 24, {.r = 200, .g = 60, .b = 20, .a = 255}));
    Write(L"wave.mask", MaskOf(MakeHalves(400, 200)));

    // Avatar shrinks 400x200 to 192x96, so the mask must be shrunk with it.
    EXPECT_EQ(ExportOne(path, Avatar()), L"wave.jpg");
    ASSERT_THAT(Entries(), ElementsAre(L"wave.jpg", L"wave.mask"));
    // Joins the stored JPEG and mask again, the way a package reader would.
    const CFreeImageBitmap restored =
        characters::LoadImageWithMask(unpacked / L"wave.jpg", unpacked / L"wave.mask");
    ASSERT_EQ(restored.GetWidth(), 192u);
    ASSERT_EQ(restored.GetHeight(), 96u);
    // Column 20 lies in the transparent half and 170 in the opaque one; the red of 200 survives
    // within JPEG error.
    EXPECT_EQ(PixelAt(restored, 20, 50).a, 0);
    EXPECT_EQ(PixelAt(restored, 170, 50).a, 255);
    EXPECT_NEAR(PixelAt(restored, 170, 50).r, 200, 8);
}

TEST_F(PictureExport, MaskFileTravelsUnchangedWhenThePictureFits) {
    const std::wstring photo = Write(L"photo.png", MakeNoise(200, 100, 24));
    const std::wstring photoMask = Write(L"photo.mask", MaskOf(MakeHalves(200, 100)));
    const std::wstring flat = Write(L"flat.png", MakeFlat(200, 100, 24));
    const std::wstring flatMask = Write(L"flat.mask", MaskOf(MakeHalves(200, 100)));

    std::vector<std::wstring> paths{photo, flat};
    Export(paths, Optimise());
    // The photo's JPEG is much smaller than its PNG; the flat picture's is not.
    EXPECT_THAT(paths, ElementsAre(L"photo.jpg", L"flat.png"));
    ASSERT_THAT(Entries(), ElementsAre(L"photo.jpg", L"photo.mask", L"flat.png", L"flat.mask"));
    std::stringstream jpeg;
    // The expected JPEG is the decoded PNG at quality 75, with no mask applied to it.
    characters::SaveJpeg(CFreeImageBitmap(photo), jpeg, 75);
    EXPECT_EQ(Bytes(L"photo.jpg"), jpeg.str());
    EXPECT_EQ(Bytes(L"photo.mask"), FileBytes(photoMask));
    EXPECT_EQ(Bytes(L"flat.png"), FileBytes(flat));
    EXPECT_EQ(Bytes(L"flat.mask"), FileBytes(flatMask));
}

TEST_F(PictureExport, BrokenMaskFilesFailTheExport) {
    const std::wstring picture = Write(L"wave.png", MakeNoise(300, 300, 24));
    // A mask one row shorter than its picture cannot be applied when Avatar shrinks the picture.
    Write(L"wave.mask", MaskOf(MakeHalves(300, 299)));
    EXPECT_EQ(FailureText([&] { ExportOne(picture, Avatar()); }), "images size must be equal");

    // The mask must decode even where only its bytes would be stored.
    pictures.WriteFile(L"wave.mask", "not a picture");
    // With Optimise the 300x300 noise picture is not shrunk, yet the mask file is still decoded,
    // and its failure stops the export.
    EXPECT_EQ(FailureText([&] { ExportOne(picture, Optimise()); }), "get file type");
}

// ---------------------------------------------------------------------------------------------
// Pictures that vanished since they were chosen

TEST_F(PictureExport, VanishedPictureFailsTheExport) {
    const std::wstring missing = pictures / L"gone.png";
    // With re-encoding allowed, the missing file is first opened for decoding, which fails at type
    // detection.
    EXPECT_EQ(FailureText([&] { ExportOne(missing, Optimise()); }), "get file type");
    // When originals are kept, the file's bytes are read directly and the read fails with an I/O
    // exception instead.
    EXPECT_THROW(ExportOne(missing, ExportSettings{}), std::ios_base::failure);

    // Its mask is still there.
    Write(L"gone.mask", MaskOf(MakeHalves(4, 4)));
    EXPECT_THROW(ExportOne(missing, ExportSettings{}), std::ios_base::failure);
    EXPECT_EQ(FailureText([&] { ExportOne(missing, Optimise()); }), "get file type");
}

} // namespace

namespace {

// A large JPEG that shrinks to half or less is decoded at a reduced scale and then box-filtered
// the rest of the way: the stored picture must have the very size, and look like, the picture
// decoded whole and filtered, whether or not the decoder turns it upright.
struct ScaledDecodeCase {
    const char* label;
    unsigned width;
    unsigned height;
    std::uint16_t orientation; // Exif; 1 is upright
    int box;
};

class PictureExportScaledDecode : public PictureExport,
                                  public testing::WithParamInterface<ScaledDecodeCase> {};

TEST_P(PictureExportScaledDecode, LooksLikeThePictureDecodedWhole) {
    const ScaledDecodeCase& c = GetParam();
    // Smooth, like a photo: a decoder's scaling is meant for those.
    const CFreeImageBitmap made = MakePicture(c.width, c.height, 24, [&](unsigned x, unsigned y) {
        return Rgba{.r = std::uint8_t(x * 255 / c.width),
                    .g = std::uint8_t(y * 255 / c.height),
                    .b = std::uint8_t((x + y) * 255 / (c.width + c.height)),
                    .a = 255};
    });
    const std::wstring path = pictures.WriteFile(
        L"photo.jpg",
        WithExifOrientation(Encode(made, FIF_JPEG, JPEG_QUALITYSUPERB), c.orientation));
    ExportSettings settings = Optimise();
    // One square side for both limits.
    settings.maxWidth = settings.maxHeight = c.box;

    // The reference decode is done whole, turned upright as the decoder does, then fitted and
    // box-filtered like the export.
    const CFreeImageBitmap whole(path);
    const FittedSize size = characters::FitSize(whole, c.box, c.box);
    const CFreeImageBitmap expected = characters::RescaleBox(whole, size.width, size.height);
    EXPECT_EQ(ExportOne(path, settings), L"photo.jpg");
    const CFreeImageBitmap stored = Picture(Entries().front());
    ASSERT_EQ(stored.GetWidth(), static_cast<unsigned>(size.width));
    ASSERT_EQ(stored.GetHeight(), static_cast<unsigned>(size.height));
    double difference = 0;
    for (unsigned y = 0; y < stored.GetHeight(); ++y)
        for (unsigned x = 0; x < stored.GetWidth(); ++x) {
            const Rgba a = PixelAt(stored, x, y);
            const Rgba b = PixelAt(expected, x, y);
            difference += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        }
    // A mean of 3 levels per channel separates a close match from a wrong size, turn or crop.
    EXPECT_LT(difference / (3.0 * stored.GetWidth() * stored.GetHeight()), 3.0)
        << "mean difference per channel";
}

// 1600x1200 into 400 gives 400x300, exactly a quarter. 1000x700 into 480 gives 480x336, a scale of
// 0.48, just under half. Orientation 6 makes 1600x1200 upright 1200x1600, which fits 300 as
// 225x300; orientation 8 turns 1200x500 into 500x1200, fitted to 104x250.
INSTANTIATE_TEST_SUITE_P(Pictures, PictureExportScaledDecode,
                         testing::Values(ScaledDecodeCase{"QuarterExactly", 1600, 1200, 1, 400},
                                         ScaledDecodeCase{"OddSidesToAnEighth", 1603, 1001, 1, 200},
                                         ScaledDecodeCase{"JustOverHalf", 1000, 700, 1, 480},
                                         ScaledDecodeCase{"TurnedUpright", 1600, 1200, 6, 300},
                                         ScaledDecodeCase{"TurnedIntoAWideBox", 1200, 500, 8, 250}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

} // namespace

namespace {

// A photo is decoded at the smallest scale that still covers the box for the picture as it
// will be turned upright: its Exif orientation is known before it is decoded. A landscape photo
// stored as it is seen shrinks to a quarter here, a portrait one taken sideways too; the other
// two only to half. The package holds that decode box-filtered to the fitted size, to the byte,
// and its room in the decode budget is that decode's.
struct TurnedShape {
    const char* label;
    unsigned width; // as stored
    unsigned height;
    unsigned scaleAsStored; // the decoder's scale for orientations 1 to 4
    unsigned scaleTurned;   // and for 5 to 8, which swap the sides
};

class PictureExportTurnedScale
    : public PictureExport,
      public testing::WithParamInterface<std::tuple<TurnedShape, std::uint16_t>> {};

TEST_P(PictureExportTurnedScale, DecodesAtTheScaleOfTheUprightPicture) {
    const TurnedShape& shape = std::get<0>(GetParam());
    const std::uint16_t orientation = std::get<1>(GetParam());
    const CFreeImageBitmap made =
        MakePicture(shape.width, shape.height, 24, [&](unsigned x, unsigned y) {
            return Rgba{.r = std::uint8_t(x * 255 / shape.width),
                        .g = std::uint8_t(y * 255 / shape.height),
                        .b = std::uint8_t(x < shape.width / 4 && y < shape.height / 4 ? 255 : 0),
                        .a = 255};
        });
    const std::wstring path = pictures.WriteFile(
        L"photo.jpg", WithExifOrientation(Encode(made, FIF_JPEG, JPEG_QUALITYSUPERB), orientation));
    // Orientations 5 to 8 swap width and height once the picture is upright.
    const bool turned = orientation >= 5;
    const unsigned scale = turned ? shape.scaleTurned : shape.scaleAsStored;
    // For the landscape shape, upright 1600x1200 fits as 400x300, a quarter. Turned, it is
    // 1200x1600, fitted to 400x533; a quarter gives only 300x400, too narrow, so the decoder takes
    // half. The portrait shape mirrors this.
    const ExportSettings box = Box(400, 640);

    // The budget records its highest use, which is checked against the cost of one decode.
    characters::CMemoryBudget budget(characters::CMemoryBudget::processCapacity);
    std::wstring entry = path;
    characters::CZipWriter writer;
    writer.Open(archive);
    // One worker and no cancel or progress hook keep the budget's peak to this single picture.
    characters::ExportPictures(
        usedNames, {{.path = &entry, .settings = &box}}, writer,
        {.cancel = nullptr, .progress = nullptr, .workers = 1, .budget = &budget});
    writer.Close();
    ASSERT_EQ(entry, L"photo.jpg");
    ASSERT_THAT(Entries(), ElementsAre(L"photo.jpg"));

    const characters::PictureHeader header = characters::CheckPicture(path);
    // The peak must be the decode at the chosen scale plus the whole file's bytes; a decode at
    // full size or at the wrong scale would change this sum.
    EXPECT_EQ(budget.Highest(), characters::DecodeCost(header, scale) + FileBytes(path).size());

    // The whole picture, turned upright by the decoder, fitted into the box as before.
    const CFreeImageBitmap whole(path);
    const FittedSize size = characters::FitSize(whole, box.maxWidth, box.maxHeight);
    // Decodes at one scale-th of the full size, as the exporter is expected to.
    const CFreeImageBitmap scaled(path, nullptr, scale);
    std::stringstream expected;
    characters::SaveJpeg(characters::RescaleBox(scaled, size.width, size.height), expected,
                         box.jpegQuality);
    // Byte equality pins down the exact scale, filter and quality the exporter used.
    EXPECT_EQ(Bytes(entry), expected.str()) << "the decode at a " << scale << "th, fitted";

    const CFreeImageBitmap stored = Picture(entry);
    ASSERT_EQ(stored.GetWidth(), static_cast<unsigned>(size.width));
    ASSERT_EQ(stored.GetHeight(), static_cast<unsigned>(size.height));
    // Besides matching the scaled decode exactly, the result must still look like the whole
    // picture decoded and filtered.
    const CFreeImageBitmap upright = characters::RescaleBox(whole, size.width, size.height);
    double difference = 0;
    for (unsigned y = 0; y < stored.GetHeight(); ++y)
        for (unsigned x = 0; x < stored.GetWidth(); ++x) {
            const Rgba a = PixelAt(stored, x, y);
            const Rgba b = PixelAt(upright, x, y);
            difference += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        }
    EXPECT_LT(difference / (3.0 * stored.GetWidth() * stored.GetHeight()), 3.0)
        << "mean difference per channel from the picture decoded whole";
}

// Every shape runs with all eight Exif orientations, sixteen cases in all.
INSTANTIATE_TEST_SUITE_P(
    Orientations, PictureExportTurnedScale,
    testing::Combine(testing::Values(TurnedShape{"Landscape", 1600, 1200, 4, 2},
                                     TurnedShape{"Portrait", 1200, 1600, 2, 4}),
                     testing::Values<std::uint16_t>(1, 2, 3, 4, 5, 6, 7, 8)),
    [](const auto& test) {
        // Names such as "LandscapeExif6" give the shape and the orientation.
        return std::string(std::get<0>(test.param).label) + "Exif" +
               std::to_string(std::get<1>(test.param));
    });

} // namespace
