/*
 * Checks that Deflate, DeflatePiece and the writer agree byte for byte. One test builds the same
 * two-entry archive twice: once from entries deflated ahead through AddDeflatedEntry, once through
 * AddEntryFromStream. It then compares the two files. The other test splits inputs at pieceSize
 * and deflates the pieces with only the last marked final. The joined result is checked against
 * Deflate of the whole, its size and CRC, and a raw inflate back to the input.
 */
#include "characters/zip/Deflate.h"
#include "characters/zip/ZipOperations.h"
#include "characters/zip/ZipWriter.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <string_view>
#include <zlib.h>

using testing_support::IncompressibleBytes;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;

namespace {

// label names the case in test output; bytes is the content both entries get.
struct DeflateCase {
    const char* label;
    std::string bytes;
};

class DeflatedEntry : public testing::TestWithParam<DeflateCase> {};

// An entry of one piece (text of any size) deflated ahead of time gives the very archive the
// writer makes when it deflates the entry itself, text mark and all.
TEST_P(DeflatedEntry, MakesTheSameArchiveAsWritingThroughTheWriter) {
    const ScratchFolder folder;
    // Builds one archive in the scratch folder and returns its bytes; ahead chooses the route for
    // both entries.
    const auto archive = [&](const std::wstring& name, bool ahead) {
        characters::CZipWriter writer;
        writer.Open(folder / name);
        // Two entries, so the second entry's offset and the central directory are compared as well
        // as the first entry.
        for (const wchar_t* entry : {L"first.bin", L"second.bin"}) {
            if (ahead) {
                writer.AddDeflatedEntry(entry, characters::Deflate(GetParam().bytes));
            } else {
                std::istringstream input(GetParam().bytes);
                characters::AddEntryFromStream(writer, input, entry);
            }
        }
        writer.Close();
        return ReadFileBytes(folder.Path() / name);
    };
    EXPECT_EQ(archive(L"ahead.zip", true), archive(L"through.zip", false));
}

// A short sentence repeated and cut to exactly size bytes, so deflate shrinks it well.
std::string Repeated(std::size_t size) {
    std::string text;
    while (text.size() < size)
        text += "the same few words again and again, ";
    return text.substr(0, size);
}

// Sizes from nothing to several pieces, in shrinking text and in bytes deflate cannot shrink.
INSTANTIATE_TEST_SUITE_P(Inputs, DeflatedEntry,
                         testing::Values(DeflateCase{"Empty", ""}, DeflateCase{"OneByte", "x"},
                                         DeflateCase{"TextAcrossChunks", Repeated(300000)},
                                         DeflateCase{"IncompressibleAcrossChunks",
                                                     IncompressibleBytes(131072)}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

// Pieces deflated apart (as the threads writing a large file do) and joined are the entry
// deflated in one go, and inflate back to it: a stream that any reader takes whole.
TEST(Deflate, PiecesJoinedAreTheWholeEntryAndInflateBack) {
    constexpr std::size_t piece = characters::entry_deflate::pieceSize;
    // One exact piece, one piece and a single byte, and two and a half pieces, so the last piece
    // is full, tiny or partial.
    for (const std::size_t size : {piece, piece + 1, 2 * piece + piece / 2}) {
        // The first half is text and the second incompressible, so the pieces differ in how well
        // they deflate.
        const std::string bytes = Repeated(size / 2) + IncompressibleBytes(size - size / 2);
        const characters::DeflatedBytes whole = characters::Deflate(bytes);
        std::string joined;
        // Steps by pieceSize; substr stops at the end, so the last part may be shorter.
        for (std::size_t done = 0; done < size; done += piece) {
            const std::string_view part = std::string_view(bytes).substr(done, piece);
            // Only the part ending exactly at size is marked last, so the joined stream carries a
            // single final block.
            joined += characters::DeflatePiece(part, done + part.size() == size).data;
        }
        EXPECT_EQ(joined, whole.data) << size;
        EXPECT_EQ(whole.size, size);
        EXPECT_EQ(whole.crc,
                  crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(size)));

        z_stream stream{};
        // Negative window bits make inflate read a raw stream with no zlib header or trailer, as
        // zip entries hold it.
        ASSERT_EQ(inflateInit2(&stream, -MAX_WBITS), Z_OK);
        // One byte more than expected, so output past the input shows up in the comparison instead
        // of being cut off.
        std::string inflated(size + 1, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(joined.data()));
        stream.avail_in = static_cast<uInt>(joined.size());
        stream.next_out = reinterpret_cast<Bytef*>(inflated.data());
        stream.avail_out = static_cast<uInt>(inflated.size());
        EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END) << "one stream, ended once";
        EXPECT_EQ(stream.avail_in, 0u) << "nothing after its end";
        // Trims to what inflate wrote before comparing.
        inflated.resize(stream.total_out);
        inflateEnd(&stream);
        EXPECT_TRUE(inflated == bytes) << size;
    }
}

} // namespace
