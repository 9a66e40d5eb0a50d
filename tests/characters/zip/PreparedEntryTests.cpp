#include "characters/files/FileFailure.h"
#include "characters/files/Filesystem.h"
#include "characters/zip/PackageLimits.h"
#include "characters/zip/PreparedEntry.h"
#include "characters/zip/ZipReader.h"
#include "characters/zip/ZipWriter.h"
#include "support/ScratchFolder.h"

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <ios>
#include <ostream>
#include <string>
#include <system_error>
#include <variant>

using characters::EntryMethod;
using characters::PreparedEntry;
using testing_support::IncompressibleBytes;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;

namespace {

EntryMethod MethodOf(const PreparedEntry& entry) {
    if (std::holds_alternative<characters::StoredBytes>(entry))
        return EntryMethod::stored;
    if (std::holds_alternative<characters::DeflatedBytes>(entry))
        return EntryMethod::deflated;
    return std::get<characters::KeptFile>(entry).method;
}

std::string Repeated(std::size_t size) {
    std::string text;
    while (text.size() < size)
        text += "[Poses]\r\nwalk.png=Walking to the left\r\n";
    return text.substr(0, size);
}

// Bytes that deflate shrinks and takes for no text, as it does a BMP's rows.
std::string Rows(std::size_t size) {
    std::string row;
    for (unsigned i = 0; i < 3000; ++i)
        row += static_cast<char>(i * 7 / 5);
    std::string rows;
    while (rows.size() < size)
        rows += row;
    return rows.substr(0, size);
}

constexpr std::size_t mebibyte = std::size_t{1} << 20;

struct RuleCase {
    const char* label;
    std::string bytes;
    EntryMethod expected;

    friend void PrintTo(const RuleCase& tested, std::ostream* out) { *out << tested.label; }
};

class DeflateOrStore : public testing::TestWithParam<RuleCase> {};

// The same bytes in memory (an encoded picture, the description) and in a file (a picture kept
// as it is) go in alike: deflated when that saves at least 1%, stored otherwise.
TEST_P(DeflateOrStore, FollowsTheRuleInMemoryAndFromAFile) {
    const ScratchFolder folder;
    EXPECT_EQ(MethodOf(characters::PrepareEntry(GetParam().bytes)), GetParam().expected);
    const std::wstring file = folder.WriteFile(L"entry.bin", GetParam().bytes);
    EXPECT_EQ(MethodOf(characters::PrepareFileEntry(file)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DeflateOrStore,
    testing::Values(
        RuleCase{"Empty", "", EntryMethod::stored}, RuleCase{"OneByte", "x", EntryMethod::stored},
        RuleCase{"Description", Repeated(2000), EntryMethod::deflated},
        // Small entries are tried whole: random bytes with a run of zeros that saves a little
        // less or a little more than 1%.
        RuleCase{"SavesJustUnderOnePercent", IncompressibleBytes(100000) + std::string(600, '\0'),
                 EntryMethod::stored},
        RuleCase{"SavesJustOverOnePercent", IncompressibleBytes(100000) + std::string(1500, '\0'),
                 EntryMethod::deflated},
        RuleCase{"LargeIncompressible", IncompressibleBytes(3 * mebibyte), EntryMethod::stored},
        RuleCase{"LargeCompressible", Rows(3 * mebibyte), EntryMethod::deflated},
        // Larger entries are told by samples from all over them, so that neither a header nor
        // the bytes right after it decide for the whole.
        RuleCase{"CompressibleHeaderOnly",
                 std::string(32 << 10, '\0') + IncompressibleBytes(4 * mebibyte),
                 EntryMethod::stored},
        RuleCase{"IncompressibleHeaderOnly", IncompressibleBytes(192 << 10) + Rows(3 * mebibyte),
                 EntryMethod::deflated},
        // A JPEG is stored untried, however flat the picture, small or large: whether the save
        // encoded it or keeps it, it goes in the same way.
        RuleCase{"Jpeg", std::string("\xFF\xD8\xFF", 3) + Repeated(2000), EntryMethod::stored},
        RuleCase{"LargeJpeg", std::string("\xFF\xD8\xFF", 3) + Rows(3 * mebibyte),
                 EntryMethod::stored}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// A file kept as it is goes in as the same bytes however many threads deflate its pieces, and
// as the same bytes as when it was held in memory.
TEST(KeptFile, IsTheSameArchiveWhateverTheThreads) {
    const ScratchFolder folder;
    const std::string bytes = Rows(3 * mebibyte + mebibyte / 2);
    const std::wstring file = folder.WriteFile(L"wide.bmp", bytes);
    const auto archive = [&](const PreparedEntry& entry, unsigned workers) {
        const std::wstring path = folder / L"out.zip";
        characters::CZipWriter writer;
        writer.Open(path);
        characters::WritePreparedEntry(writer, L"wide.bmp", entry, nullptr, workers);
        writer.Close();
        return ReadFileBytes(characters::ToPath(path));
    };
    const PreparedEntry kept = characters::PrepareFileEntry(file);
    ASSERT_TRUE(std::holds_alternative<characters::KeptFile>(kept));
    const std::string alone = archive(kept, 1);
    EXPECT_TRUE(archive(kept, 2) == alone);
    EXPECT_TRUE(archive(kept, 5) == alone);
    EXPECT_TRUE(archive(characters::PrepareEntry(bytes), 1) == alone) << "as from memory";
}

// The bytes of the archive's first entry, as our reader inflates and checks them.
std::string FirstEntry(const std::wstring& archive) {
    characters::CZipReader reader;
    reader.Open(archive);
    reader.GoToFirstFile();
    reader.OpenCurrentFile();
    std::string bytes;
    char buffer[65536];
    while (const int count = reader.ReadCurrentFile(buffer, sizeof buffer))
        bytes.append(buffer, static_cast<std::size_t>(count));
    reader.CloseCurrentFile();
    return bytes;
}

struct ChangeCase {
    const char* label;
    std::string bytes;
    void (*change)(const boost::filesystem::path& file);

    friend void PrintTo(const ChangeCase& tested, std::ostream* out) { *out << tested.label; }
};

class KeptFileChanged : public testing::TestWithParam<ChangeCase> {};

// A kept file is read only when its entry is written, and goes in as it is then, whatever its
// size was when it was sampled.
TEST_P(KeptFileChanged, GoesInAsItIsWhenWritten) {
    const ScratchFolder folder;
    const std::wstring file = folder.WriteFile(L"kept.bin", GetParam().bytes);
    const PreparedEntry entry = characters::PrepareFileEntry(file);
    ASSERT_TRUE(std::holds_alternative<characters::KeptFile>(entry));
    GetParam().change(characters::ToPath(file));

    const std::wstring archive = folder / L"out.zip";
    characters::CZipWriter writer;
    writer.Open(archive);
    characters::WritePreparedEntry(writer, L"kept.bin", entry, nullptr, 3);
    writer.Close();
    EXPECT_TRUE(FirstEntry(archive) == ReadFileBytes(characters::ToPath(file)));
}

void Halve(const boost::filesystem::path& file) {
    boost::filesystem::resize_file(file, boost::filesystem::file_size(file) / 2);
}

void Append(const boost::filesystem::path& file) {
    std::ofstream(file.string(), std::ios::binary | std::ios::app) << "more";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeptFileChanged,
    testing::Values(ChangeCase{"StoredShrunk", IncompressibleBytes(mebibyte), &Halve},
                    ChangeCase{"StoredGrown", IncompressibleBytes(mebibyte), &Append},
                    ChangeCase{"DeflatedShrunk", Rows(3 * mebibyte), &Halve},
                    ChangeCase{"DeflatedGrown", Rows(3 * mebibyte), &Append}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// One gone by then fails naming itself, around the stream failure that tells the user why.
TEST(KeptFile, GoneWhenWrittenFailsNamingItself) {
    const ScratchFolder folder;
    for (const std::string& bytes : {IncompressibleBytes(mebibyte), Rows(3 * mebibyte)}) {
        const std::wstring file = folder.WriteFile(L"kept.bin", bytes);
        const PreparedEntry entry = characters::PrepareFileEntry(file);
        boost::filesystem::remove(characters::ToPath(file));
        characters::CZipWriter writer;
        writer.Open(folder / L"out.zip");
        try {
            characters::WritePreparedEntry(writer, L"kept.bin", entry, nullptr, 3);
            ADD_FAILURE() << "no failure";
        } catch (const characters::CFileFailure& failure) {
            EXPECT_EQ(failure.Path(), file);
            EXPECT_THROW(std::rethrow_exception(failure.Cause()), std::ios_base::failure);
        }
    }
}

// What fails in the archive while a kept file goes in, a full disk or its limits, fails as the
// archive's failure: it names no picture.
TEST(KeptFile, FailuresOfTheArchiveAreNotTheFiles) {
    const ScratchFolder folder;
    for (const std::string& bytes : {IncompressibleBytes(2 * mebibyte), Rows(3 * mebibyte)}) {
        const PreparedEntry entry =
            characters::PrepareFileEntry(folder.WriteFile(L"kept.bin", bytes));
        {
            characters::CZipWriter writer;
            writer.Open(L"/dev/full");
            try {
                characters::WritePreparedEntry(writer, L"kept.bin", entry, nullptr, 2);
                writer.Close();
                ADD_FAILURE() << "no failure";
            } catch (const std::system_error& error) {
                EXPECT_EQ(error.code(), std::errc::no_space_on_device) << error.what();
            }
        }
        characters::CZipWriter writer({.totalBytes = mebibyte, .entries = 10});
        writer.Open(folder / L"out.zip");
        EXPECT_THROW(characters::WritePreparedEntry(writer, L"kept.bin", entry, nullptr, 2),
                     characters::CPackageTooLarge);
    }
}

} // namespace
