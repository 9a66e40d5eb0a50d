#include "characters/CancelFlag.h"
#include "characters/Cancelled.h"
#include "characters/Deflate.h"
#include "characters/ZipOperations.h"
#include "characters/ZipWriter.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sstream>
#include <streambuf>
#include <string>

using testing_support::IncompressibleBytes;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;

namespace {

struct DeflateCase {
    const char* label;
    std::string bytes;
};

class DeflatedEntry : public testing::TestWithParam<DeflateCase> {};

// Entries deflated ahead of time must give the very archive the writer makes itself: that is
// what lets pictures be prepared on other threads without changing a package's bytes.
TEST_P(DeflatedEntry, MakesTheSameArchiveAsWritingThroughTheWriter) {
    const ScratchFolder folder;
    const auto archive = [&](const std::wstring& name, bool ahead) {
        characters::CZipWriter writer;
        writer.Open(folder / name);
        for (const wchar_t* entry : {L"first.bin", L"second.bin"}) {
            std::istringstream input(GetParam().bytes);
            if (ahead) {
                writer.AddDeflatedEntry(entry, characters::Deflate(input));
            } else {
                characters::AddEntryFromStream(writer, input, entry);
            }
        }
        writer.Close();
        return ReadFileBytes(folder.Path() / name);
    };
    EXPECT_EQ(archive(L"ahead.zip", true), archive(L"through.zip", false));
}

std::string Repeated(std::size_t size) {
    std::string text;
    while (text.size() < size)
        text += "the same few words again and again, ";
    return text.substr(0, size);
}

INSTANTIATE_TEST_SUITE_P(Inputs, DeflatedEntry,
                         testing::Values(DeflateCase{"Empty", ""}, DeflateCase{"OneByte", "x"},
                                         DeflateCase{"TextAcrossChunks", Repeated(300000)},
                                         DeflateCase{"IncompressibleAcrossChunks",
                                                     IncompressibleBytes(200001)}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

// Reads like a file, and sets the flag once its first chunk has been taken: a cancel that
// arrives while a large entry is being deflated.
class CancellingBuf : public std::stringbuf {
public:
    CancellingBuf(const std::string& bytes, characters::CCancelFlag& flag)
        : std::stringbuf(bytes), flag_(flag) {}

protected:
    std::streamsize xsgetn(char* s, std::streamsize count) override {
        flag_.Cancel();
        return std::stringbuf::xsgetn(s, count);
    }

private:
    characters::CCancelFlag& flag_;
};

TEST(Deflate, StopsBetweenChunksOnceCancelled) {
    characters::CCancelFlag flag;
    CancellingBuf buffer(IncompressibleBytes(1 << 20), flag);
    std::istream input(&buffer);
    EXPECT_THROW(characters::Deflate(input, &flag), characters::CCancelled);
}

} // namespace
