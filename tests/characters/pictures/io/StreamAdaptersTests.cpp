/*
 * Checks the adapter that lets FreeImage write into a std::ostream, the helper that measures a
 * stream's unread bytes, and the bridge that exposes the adapter as FreeImageIO callbacks. The
 * adapter tests call Write, Seek, Tell and Read directly on three kinds of buffer: a stringstream,
 * a FailingStreamBuf that stops taking bytes at a capacity, and SkewedPositionBuf, whose reported
 * position jumps. The bridge tests call the C callbacks and expect each failure to come back as a
 * plain return value, with its exception kept until RaisePendingError throws it. The parameterised
 * encode tests run real PNG and JPEG saves through the bridge, first into a stringstream that is
 * decoded again, then into full media watched through WriteSpy.
 */
#include "characters/pictures/io/FreeImageIOBridge.h"
#include "characters/pictures/io/FreeImageIOOstream.h"
#include "characters/pictures/io/StreamSize.h"
#include "support/FailingStreamBuf.h"

#include <FreeImage.h>
#include <algorithm>
#include <boost/numeric/conversion/converter_policies.hpp>
#include <cstdint>
#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace characters;
using testing_support::FailingStreamBuf;

// Everything here is local to this file: other suites share the test binary.
namespace {

// Runs action and checks both the exception type and its exact what() text. An exception derived
// from std::exception but of another type is reported as a failure rather than passed on.
template <typename Exception, typename Action>
void ExpectRaises(Action&& action, const std::string& text) {
    try {
        action();
        // Reached only when action returns normally.
        ADD_FAILURE() << "nothing raised, expected \"" << text << '"';
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), text);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong exception type, text \"" << e.what() << '"';
    }
}

// A buffer whose put position moves by `step` for every write, whatever was written: the
// position arithmetic of Write has to refuse results that do not fit its unsigned count.
class SkewedPositionBuf : public std::streambuf {
public:
    // step may be negative, so the position can fall below where a write began.
    explicit SkewedPositionBuf(std::int64_t step) : step_(step) {}

protected:
    // Accepts every byte and reports all of count as written, so the stream never fails; only the
    // position moves, by step.
    std::streamsize xsputn(const char*, std::streamsize count) override {
        position_ += step_;
        return count;
    }
    // Reports success for single characters without moving the position, so xsputn alone shifts
    // it.
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
    // Ignores the offset and direction and answers the current position, which is what tellp asks
    // for.
    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override {
        return pos_type(off_type(position_));
    }

private:
    std::int64_t step_;
    // Starts at 1000. With a step of -10, the position is 1000 before a write and 990 after, so
    // after minus before is -10, which the test expects Write to refuse as a negative overflow.
    std::int64_t position_ = 1000;
};

// ---------------------------------------------------------------------------------------------
// CFreeImageIOOstream

TEST(StreamAdapter, WriteCountsWholeItemsAndAdvances) {
    std::stringstream stream;
    CFreeImageIOOstream adapter(stream);
    const char bytes[] = "0123456789AB";
    // FreeImage's order is size, then count: three items of four bytes put 12 bytes at positions 0
    // to 11, and Write answers the item count, 3.
    EXPECT_EQ(adapter.Write(bytes, 4, 3), 3u);
    EXPECT_EQ(stream.tellp(), 12);
    EXPECT_EQ(adapter.Tell(), 12);
    EXPECT_EQ(stream.str(), "0123456789AB");

    // A zero size or a zero count writes nothing and answers 0, so the position stays at 12.
    EXPECT_EQ(adapter.Write(bytes, 0, 7), 0u) << "item size 0";
    EXPECT_EQ(adapter.Write(bytes, 5, 0), 0u);
    EXPECT_EQ(adapter.Tell(), 12);
}

TEST(StreamAdapter, SeekFromEachOrigin) {
    std::stringstream stream;
    CFreeImageIOOstream adapter(stream);
    const std::string hundred(100, 'x');
    adapter.Write(hundred.data(), 1, 100);

    // Origins 0, 1 and 2 mean start, current and end, and 0 is the success answer. From the end,
    // -5 on 100 bytes gives 95.
    EXPECT_EQ(adapter.Seek(10, 0), 0);
    EXPECT_EQ(adapter.Tell(), 10);
    EXPECT_EQ(adapter.Seek(5, 1), 0);
    EXPECT_EQ(adapter.Tell(), 15);
    EXPECT_EQ(adapter.Seek(-5, 2), 0);
    EXPECT_EQ(adapter.Tell(), 95);
    EXPECT_EQ(adapter.Seek(0, 2), 0);
    EXPECT_EQ(adapter.Tell(), 100);

    // Origin 3 is refused before the stream is touched, so the stream stays usable. A seek to -1
    // then fails the stream itself.
    ExpectRaises<std::runtime_error>([&] { adapter.Seek(0, 3); }, "invalid seek origin");
    EXPECT_EQ(adapter.Tell(), 100) << "a refused origin does not move";
    ExpectRaises<std::runtime_error>([&] { adapter.Seek(-1, 0); }, "stream seek");
    // Once failed, the stream stays failed.
    ExpectRaises<std::runtime_error>([&] { adapter.Seek(0, 0); }, "stream seek");
}

TEST(StreamAdapter, SeekBackOverwritesInPlace) {
    std::stringstream stream;
    CFreeImageIOOstream adapter(stream);
    adapter.Write("abcdefgh", 1, 8);
    adapter.Seek(2, 0);
    // A write after a seek back replaces bytes instead of inserting them: positions 2 and 3 become
    // X and Y, and the length stays 8.
    EXPECT_EQ(adapter.Write("XY", 1, 2), 2u);
    EXPECT_EQ(adapter.Tell(), 4);
    EXPECT_EQ(stream.str(), "abXYefgh");
    // Seeking to the end and writing there appends.
    adapter.Seek(0, 2);
    adapter.Write("!", 1, 1);
    EXPECT_EQ(stream.str(), "abXYefgh!");
}

TEST(StreamAdapter, FailuresRaiseTheirOwnTexts) {
    char buffer[16] = {};
    {
        std::stringstream stream;
        CFreeImageIOOstream adapter(stream);
        // The adapter has no read side: Read raises logic_error even on a healthy stream.
        ExpectRaises<std::logic_error>([&] { adapter.Read(buffer, 1, 4); }, "can't read ostream");
    }
    {
        std::stringstream stream;
        stream.setstate(std::ios_base::failbit);
        CFreeImageIOOstream adapter(stream);
        // With failbit already set, Write fails at its first step, taking the position before
        // writing, and Tell fails in the same way.
        ExpectRaises<std::runtime_error>([&] { adapter.Write(buffer, 1, 4); },
                                         "get before write position");
        ExpectRaises<std::runtime_error>([&] { adapter.Tell(); }, "get stream position");
    }
    {
        // The medium fills up in the middle of a write.
        FailingStreamBuf full(6);
        std::ostream stream(&full);
        CFreeImageIOOstream adapter(stream);
        // With capacity 6, the first write of two 2-byte items fits in 4 bytes. The second would
        // need 8 in all, so the position after it cannot be taken and the stream is left bad.
        EXPECT_EQ(adapter.Write(buffer, 2, 2), 2u);
        ExpectRaises<std::runtime_error>([&] { adapter.Write(buffer, 2, 2); },
                                         "get after write position");
        EXPECT_TRUE(stream.bad());
        ExpectRaises<std::runtime_error>([&] { adapter.Tell(); }, "get stream position");
    }
    {
        // The position goes from 1000 to 990 across the write, so the written count comes out as
        // -10.
        SkewedPositionBuf backwards(-10);
        std::ostream stream(&backwards);
        CFreeImageIOOstream adapter(stream);
        ExpectRaises<boost::numeric::negative_overflow>(
            [&] { adapter.Write(buffer, 1, 4); }, "bad numeric conversion: negative overflow");
    }
    {
        // The position jumps by 2^33 = 8589934592 bytes, more than a 32-bit unsigned count holds,
        // so the conversion overflows on the positive side.
        SkewedPositionBuf farAhead(std::int64_t{1} << 33);
        std::ostream stream(&farAhead);
        CFreeImageIOOstream adapter(stream);
        ExpectRaises<boost::numeric::positive_overflow>(
            [&] { adapter.Write(buffer, 1, 4); }, "bad numeric conversion: positive overflow");
    }
}

// ---------------------------------------------------------------------------------------------
// GetStreamSize

TEST(StreamSize, CountsWrittenBytesNotYetRead) {
    std::stringstream stream;
    // The size is the bytes between the get and put positions: 0 when empty, 1000 after writing,
    // 800 after reading 200, and 804 after appending 4.
    EXPECT_EQ(GetStreamSize(stream), 0u);
    const std::string bytes(1000, 'b');
    stream.write(bytes.data(), 1000);
    EXPECT_EQ(GetStreamSize(stream), 1000u);
    char read[200];
    stream.read(read, 200);
    EXPECT_EQ(GetStreamSize(stream), 800u);
    stream.write("tail", 4);
    EXPECT_EQ(GetStreamSize(stream), 804u) << "measuring moved neither position";
}

TEST(StreamSize, UnusableStreamsRaise) {
    std::stringstream failed;
    failed.write("abc", 3);
    // badbit alone makes the measurement fail, even though three bytes are there.
    failed.setstate(std::ios_base::badbit);
    ExpectRaises<std::runtime_error>([&] { GetStreamSize(failed); }, "get stream size");

    // A stream that starts with content puts at 0 while reading ahead of it.
    std::stringstream readAhead("abc");
    char two[2];
    readAhead.read(two, 2);
    // The get position is 2 and the put position 0, so put minus get would be negative; the test
    // expects a raise rather than a wrapped value.
    ExpectRaises<std::runtime_error>([&] { GetStreamSize(readAhead); }, "get stream size");
}

// ---------------------------------------------------------------------------------------------
// CFreeImageIOBridge

TEST(FreeImageBridge, CallbacksForwardAndKeepTheLastFailure) {
    std::stringstream stream;
    CFreeImageIOOstream adapter(stream);
    CFreeImageIOBridge bridge(adapter);
    FreeImageIO* io = bridge.Io();
    char bytes[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};

    // Callbacks take buffer, size, count and handle: four items of two bytes write 8 bytes and
    // answer 4.
    EXPECT_EQ(io->write_proc(bytes, 2, 4, bridge.Handle()), 4u);
    EXPECT_EQ(io->seek_proc(bridge.Handle(), 1, 0), 0);
    EXPECT_EQ(io->tell_proc(bridge.Handle()), 1);
    // After calls that all succeeded, nothing is pending and RaisePendingError returns quietly.
    EXPECT_FALSE(bridge.pendingError);
    EXPECT_NO_THROW(bridge.RaisePendingError());

    // Failing callbacks answer 0 items for read and write and -1 for seek and tell. Each raise
    // that follows shows the text of the call just made.
    EXPECT_EQ(io->read_proc(bytes, 1, 8, bridge.Handle()), 0u);
    ExpectRaises<std::logic_error>([&] { bridge.RaisePendingError(); }, "can't read ostream");

    EXPECT_EQ(io->seek_proc(bridge.Handle(), 0, 7), -1);
    ExpectRaises<std::runtime_error>([&] { bridge.RaisePendingError(); }, "invalid seek origin");

    // From here every call fails, because the stream is bad before each position is taken.
    stream.setstate(std::ios_base::badbit);
    EXPECT_EQ(io->tell_proc(bridge.Handle()), -1);
    ExpectRaises<std::runtime_error>([&] { bridge.RaisePendingError(); }, "get stream position");
    EXPECT_EQ(io->write_proc(bytes, 1, 8, bridge.Handle()), 0u);
    ExpectRaises<std::runtime_error>([&] { bridge.RaisePendingError(); },
                                     "get before write position");
}

// These deleters let unique_ptr free FreeImage bitmaps and memory handles on every return path,
// including a failed ASSERT.
struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

struct MemoryDeleter {
    void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};

// A 32-bit picture with a gradient and varying alpha, converted to the depth the format takes.
Bitmap MakePicture(unsigned bitsPerPixel) {
    // 24x16 at 32 bits. Each row is reached through FreeImage_GetScanLine, and the FI_RGBA_
    // offsets give the platform's channel order.
    Bitmap picture(FreeImage_Allocate(24, 16, 32));
    for (unsigned y = 0; y < 16; ++y) {
        BYTE* row = FreeImage_GetScanLine(picture.get(), static_cast<int>(y));
        for (unsigned x = 0; x < 24; ++x) {
            // Across x, blue runs 0 to 230 and alpha runs 255 down to 71 (255 - 23 * 8); down y,
            // green runs 0 to 225. No two pixels are the same.
            row[x * 4 + FI_RGBA_BLUE] = static_cast<BYTE>(x * 10);
            row[x * 4 + FI_RGBA_GREEN] = static_cast<BYTE>(y * 15);
            row[x * 4 + FI_RGBA_RED] = 200;
            row[x * 4 + FI_RGBA_ALPHA] = static_cast<BYTE>(255 - x * 8);
        }
    }
    // Only 24 bits is converted, for JPEG. The 32-bit original is still freed when picture goes
    // out of scope.
    if (bitsPerPixel == 24)
        return Bitmap(FreeImage_ConvertTo24Bits(picture.get()));
    return picture;
}

// Sits between the codec and the bridge to see what each write callback answers.
struct WriteSpy : FreeImageIO {
    // The FreeImageIO base takes the read, write, seek and tell callbacks in that order. The spy's
    // own address is used as the handle, and Of casts it back.
    explicit WriteSpy(CFreeImageIOBridge& wrapped)
        : FreeImageIO{&Read, &Write, &Seek, &Tell}, bridge(wrapped) {}

    CFreeImageIOBridge& bridge;
    std::vector<unsigned> writeAnswers;

    // Valid only when the handle is a WriteSpy, as in the SaveToHandle call that passes &spy
    // twice.
    static WriteSpy& Of(fi_handle handle) { return *static_cast<WriteSpy*>(handle); }
    static unsigned DLL_CALLCONV Read(void* buffer, unsigned size, unsigned count, fi_handle h) {
        return Of(h).bridge.read_proc(buffer, size, count, Of(h).bridge.Handle());
    }
    static unsigned DLL_CALLCONV Write(void* buffer, unsigned size, unsigned count, fi_handle h) {
        // Forwards to the bridge's callback with the bridge's handle and records each answer in
        // call order, so the test can find the first refused write and check the writes after it.
        const unsigned answer = Of(h).bridge.write_proc(buffer, size, count, Of(h).bridge.Handle());
        Of(h).writeAnswers.push_back(answer);
        return answer;
    }
    static int DLL_CALLCONV Seek(fi_handle h, long offset, int origin) {
        return Of(h).bridge.seek_proc(Of(h).bridge.Handle(), offset, origin);
    }
    static long DLL_CALLCONV Tell(fi_handle h) {
        return Of(h).bridge.tell_proc(Of(h).bridge.Handle());
    }
};

struct EncodeCase {
    const char* label;
    FREE_IMAGE_FORMAT format;
    unsigned bitsPerPixel;
    int flags;
};

// Lets gtest print a case by its label instead of its raw bytes.
void PrintTo(const EncodeCase& c, std::ostream* out) {
    *out << c.label;
}

class FreeImageEncode : public testing::TestWithParam<EncodeCase> {};

TEST_P(FreeImageEncode, IntoAStringStreamGivesADecodablePicture) {
    const EncodeCase& c = GetParam();
    const Bitmap picture = MakePicture(c.bitsPerPixel);
    ASSERT_TRUE(picture);

    std::stringstream stream;
    CFreeImageIOOstream adapter(stream);
    CFreeImageIOBridge bridge(adapter);
    // A save can report success while a callback failed, so the pending error is checked as well.
    ASSERT_TRUE(
        FreeImage_SaveToHandle(c.format, picture.get(), bridge.Io(), bridge.Handle(), c.flags));
    EXPECT_NO_THROW(bridge.RaisePendingError());

    std::string bytes = stream.str();
    // Nothing was read from stream, so its unread size equals every byte written.
    EXPECT_EQ(GetStreamSize(stream), bytes.size());
    // The memory handle reads from bytes, which is declared first and so is destroyed after
    // memory.
    const std::unique_ptr<FIMEMORY, MemoryDeleter> memory(FreeImage_OpenMemory(
        reinterpret_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())));
    // The format is recognised from the content, not taken from the case.
    EXPECT_EQ(FreeImage_GetFileTypeFromMemory(memory.get(), 0), c.format);
    const Bitmap decoded(FreeImage_LoadFromMemory(c.format, memory.get(), 0));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(FreeImage_GetWidth(decoded.get()), 24u);
    EXPECT_EQ(FreeImage_GetHeight(decoded.get()), 16u);
    if (c.format == FIF_PNG) {
        // Lossless: every byte of the picture comes back, alpha included.
        ASSERT_EQ(FreeImage_GetBPP(decoded.get()), 32u);
        for (int y = 0; y < 16; ++y)
            EXPECT_EQ(std::memcmp(FreeImage_GetScanLine(decoded.get(), y),
                                  FreeImage_GetScanLine(picture.get(), y), 24 * 4),
                      0)
                << "row " << y;
    }
}

TEST_P(FreeImageEncode, AFullMediumReachesTheCallerNeverTheCodec) {
    const EncodeCase& c = GetParam();
    const Bitmap picture = MakePicture(c.bitsPerPixel);
    ASSERT_TRUE(picture);
    // An unlimited first save gives the full encoded size, and the capacities are chosen from it.
    std::stringstream unlimited;
    CFreeImageIOOstream unlimitedAdapter(unlimited);
    CFreeImageIOBridge unlimitedBridge(unlimitedAdapter);
    ASSERT_TRUE(FreeImage_SaveToHandle(c.format, picture.get(), unlimitedBridge.Io(),
                                       unlimitedBridge.Handle(), c.flags));
    const std::size_t size = unlimited.str().size();

    // Full from the start, half way through, and one byte short of the end.
    for (const std::size_t capacity : {std::size_t{0}, size / 2, size - 1}) {
        SCOPED_TRACE(testing::Message() << "capacity " << capacity << " of " << size);
        FailingStreamBuf full(capacity);
        std::ostream stream(&full);
        CFreeImageIOOstream adapter(stream);
        CFreeImageIOBridge bridge(adapter);
        WriteSpy spy(bridge);

        const BOOL saved = FreeImage_SaveToHandle(c.format, picture.get(), &spy, &spy, c.flags);
        const auto& answers = spy.writeAnswers;
        // The first 0 marks the write that hit the full medium. Every answer after it must also be
        // 0, so nothing more is written after a refusal.
        const auto firstRefused = std::find(answers.begin(), answers.end(), 0u);
        ASSERT_NE(firstRefused, answers.end()) << "a write callback must answer 0";
        EXPECT_TRUE(std::all_of(firstRefused, answers.end(), [](unsigned n) { return n == 0; }));
        // Exactly capacity bytes reached the medium.
        EXPECT_EQ(full.Data().size(), capacity);

        // Some codecs carry on, and even report success, after a refused write: the failure is
        // still kept for the caller. A write after the refused one finds the stream already bad,
        // and the last failure is the one kept.
        const bool refusedLast = firstRefused + 1 == answers.end();
        ExpectRaises<std::runtime_error>([&] { bridge.RaisePendingError(); },
                                         refusedLast ? "get after write position"
                                                     : "get before write position");
        // Whether the codec claimed success is recorded as a property rather than checked, since
        // codecs differ on it.
        RecordProperty("codec_reported_success_at_" + std::to_string(capacity), saved ? 1 : 0);
    }
}

// Each test is named by the label of its case, for example
// FreeImageEncode.IntoAStringStreamGivesADecodablePicture/Png32.
INSTANTIATE_TEST_SUITE_P(
    FreeImageFormats, FreeImageEncode,
    testing::Values(
        EncodeCase{.label = "Png32", .format = FIF_PNG, .bitsPerPixel = 32, .flags = PNG_DEFAULT},
        EncodeCase{
            .label = "Jpeg24", .format = FIF_JPEG, .bitsPerPixel = 24, .flags = JPEG_QUALITYGOOD}),
    [](const testing::TestParamInfo<EncodeCase>& row) { return row.param.label; });

} // namespace
