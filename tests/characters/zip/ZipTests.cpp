/*
 * Exercises the zip reader, writer and extraction against archives they make and archives built
 * byte by byte. StoredArchive lays out local headers, data, directory records and the end record
 * by hand, and Damaged overwrites chosen bytes, so names, flags, attributes, declared sizes and
 * damage can be set freely. RaisedBy and Snapshot compare the failure raised and the folder left
 * behind. Tests cover the extraction limits and the writer's own limits. They also cover writes to
 * a full device and CZipHandle's ownership, using close calls that record their order.
 */
#include "characters/files/Utf8.h"
#include "characters/zip/PackageLimits.h"
#include "characters/zip/ZipFailure.h"
#include "characters/zip/ZipHandle.h"
#include "characters/zip/ZipOperations.h"
#include "characters/zip/ZipReader.h"
#include "characters/zip/ZipWriter.h"
#include "support/ScratchFolder.h"
#include "support/ZipTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <cstdint>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>
#include <zlib.h>

namespace fs = boost::filesystem;
using characters::AddEntryFromFile;
using characters::AddEntryFromStream;
using characters::CZipHandle;
using characters::CZipReader;
using characters::CZipWriter;
using characters::ExtractAll;
using characters::ToUtf8;
using testing_support::IncompressibleBytes;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using zip_testing::FailureText;
using zip_testing::Raised;
using zip_testing::RaisedBy;
using zip_testing::Snapshot;
using Kind = characters::CZipFailure::Kind;

namespace {

using Files = std::map<std::string, std::string>;

// Streams each entry through AddEntryFromStream in vector order; Close then writes the central
// directory.
void WriteArchive(const std::wstring& path,
                  const std::vector<std::pair<std::wstring, std::string>>& entries) {
    // The writer keeps its default limits here.
    CZipWriter writer;
    writer.Open(path);
    for (const auto& [name, data] : entries) {
        std::istringstream input(data);
        AddEntryFromStream(writer, input, name);
    }
    writer.Close();
}

// One entry as ReadArchive saw it: its decoded name, whether the reader called it a folder, and
// its unpacked bytes.
struct ReadEntry {
    std::wstring name;
    bool isDirectory = false;
    std::string data;
};

// Reads every entry in directory order, names and bytes. The do-while reads the first entry before
// asking for the next, so the archive must hold at least one entry.
std::vector<ReadEntry> ReadArchive(const std::wstring& path) {
    CZipReader reader;
    reader.Open(path);
    std::vector<ReadEntry> entries;
    reader.GoToFirstFile();
    do {
        ReadEntry entry;
        // GetCurrentFilePath reports a folder through its reference argument while it returns the
        // name.
        entry.name = reader.GetCurrentFilePath(entry.isDirectory);
        reader.OpenCurrentFile();
        char buffer[4096];
        // ReadCurrentFile returns 0 at the end of the entry, which ends the loop.
        while (const int count = reader.ReadCurrentFile(buffer, sizeof buffer))
            entry.data.append(buffer, static_cast<std::size_t>(count));
        // Each entry is closed before moving on, and the close is the step that reports a checksum
        // mismatch.
        reader.CloseCurrentFile();
        entries.push_back(entry);
    } while (reader.GoToNextFile());
    reader.Close();
    return entries;
}

// Opens, extracts everything under folder, and closes; any failure leaves the reader to its
// destructor.
void Extract(const std::wstring& archive, const std::wstring& folder) {
    CZipReader reader;
    reader.Open(archive);
    ExtractAll(reader, folder);
    reader.Close();
}

// Archives our writer cannot make: entries with names, flags and attributes chosen byte for
// byte, as other zip programs write them, and sizes that lie as hostile packages do.
struct RawEntry {
    // Name bytes exactly as both headers hold them, with no encoding applied.
    std::string name;
    std::string data;
    // General purpose flags copied into both headers; the tables use 0x800 for UTF-8 names and
    // 0x0001 for encryption.
    std::uint16_t flags = 0;
    // Written only in the directory record: the low byte holds the MS-DOS attributes, and the
    // upper half can hold a Unix mode.
    std::uint32_t externalAttributes = 0;
    bool deflated = false; // stored otherwise
    // The unpacked size both headers claim, when it is not the data's true size.
    std::optional<std::uint32_t> declaredSize = std::nullopt;
};

// Appends the lowest bytes bytes of value, least significant first: Put(out, 0x04034B50, 4)
// appends 0x50, 0x4B, 0x03 and 0x04.
void Put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// CRC-32 of the unpacked bytes, started from zlib's initial value 0.
std::uint32_t Crc(const std::string& data) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Deflates data at the highest level as a raw stream (negative window bits: no zlib header or
// trailer), the form method 8 entries store.
std::string RawDeflate(const std::string& data) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::logic_error("deflateInit2");
    // deflateBound gives a size the whole output fits in, so one Z_FINISH call ends the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // Cut to what deflate wrote before the result is checked, so the buffer's spare room never
    // reaches the archive.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::logic_error("deflate");
    return out;
}

// `entryCount` overrides the counts of the end record, which has room for 65535 at most.
std::string StoredArchive(const std::vector<RawEntry>& entries,
                          std::optional<std::uint16_t> entryCount = std::nullopt) {
    // Local headers and data go to archive as each entry is met; directory records collect apart
    // and are appended after the last entry, then the end record.
    std::string archive;
    std::string directory;
    for (const RawEntry& entry : entries) {
        // Where this entry's local header starts, which its directory record points back to.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        // packedSize is always the real stored length, even when declaredSize lies about the
        // unpacked one.
        const std::string packed = entry.deflated ? RawDeflate(entry.data) : entry.data;
        const auto packedSize = static_cast<std::uint32_t>(packed.size());
        // The same unpacked size goes into both headers, so the local and central headers agree
        // with each other even when both lie.
        const auto size =
            entry.declaredSize.value_or(static_cast<std::uint32_t>(entry.data.size()));
        const std::uint32_t method = entry.deflated ? 8 : 0;
        const auto nameSize = static_cast<std::uint32_t>(entry.name.size());
        // Local header: signature, version needed 2.0, flags, method, a zeroed time and date, CRC,
        // sizes, name length and no extra field.
        Put(archive, 0x04034B50, 4);
        Put(archive, 20, 2); // version needed
        Put(archive, entry.flags, 2);
        Put(archive, method, 2);
        Put(archive, 0, 4); // time, date
        // The CRC always covers the true data, so an entry inflating past a false declared size
        // still fails its checksum at close.
        Put(archive, Crc(entry.data), 4);
        Put(archive, packedSize, 4);
        Put(archive, size, 4);
        Put(archive, nameSize, 2);
        Put(archive, 0, 2); // extra field
        archive += entry.name;
        archive += packed;

        // The directory record repeats the local header's fields and adds attributes and the local
        // offset.
        Put(directory, 0x02014B50, 4);
        Put(directory, 20, 2); // version made by
        // Version needed to extract, equal to the local header's.
        Put(directory, 20, 2);
        Put(directory, entry.flags, 2);
        Put(directory, method, 2);
        Put(directory, 0, 4);
        Put(directory, Crc(entry.data), 4);
        Put(directory, packedSize, 4);
        Put(directory, size, 4);
        Put(directory, nameSize, 2);
        Put(directory, 0, 2); // extra field
        Put(directory, 0, 2); // comment
        Put(directory, 0, 2); // disk
        Put(directory, 0, 2); // internal attributes
        Put(directory, entry.externalAttributes, 4);
        // Offset of this entry's local header from the start of the archive.
        Put(directory, offset, 4);
        directory += entry.name;
    }
    // The cast keeps only the low 16 bits: 65537 entries would be written as a count of 1, which
    // is why callers pass 0xFFFF.
    const auto count = entryCount.value_or(static_cast<std::uint16_t>(entries.size()));
    // The directory starts right after the last entry's data, because every local entry was
    // appended first.
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    // End record: signature, disk numbers zero, the count for this disk and in total, directory
    // size and offset, no comment; 4+4+2+2+4+4+2 makes 22 bytes.
    Put(archive, 0x06054B50, 4);
    Put(archive, 0, 4); // disks
    Put(archive, count, 2);
    Put(archive, count, 2);
    Put(archive, static_cast<std::uint32_t>(directory.size()), 4);
    Put(archive, directoryOffset, 4);
    Put(archive, 0, 2); // comment
    return archive;
}

// Damage in place: the `occurrence`-th copy of `what` is overwritten by `with`.
std::string Damaged(std::string bytes, const std::string& what, const std::string& with,
                    int occurrence = 1) {
    // Each search starts one byte past the previous hit, so overlapping copies count separately;
    // with fewer copies than occurrence it throws.
    std::size_t at = std::string::npos;
    for (int i = 0; i < occurrence; ++i)
        at = bytes.find(what, at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos)
        throw std::logic_error("nothing to damage");
    // replace over with.size() bytes keeps the length, so every offset in the archive stays valid.
    return bytes.replace(at, with.size(), with);
}

// The MS-DOS directory bit of the external attributes.
constexpr std::uint32_t folderAttribute = 0x10;

// Names the cases of a parameter table after their labels.
struct ByLabel {
    // gtest needs a valid test name, so each label must be unique and may hold only letters,
    // digits and underscores.
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& tested) const {
        return tested.param.label;
    }
};

} // namespace

// Entries of every size around the 64 KiB copy chunk come back whole, through both the file and
// the stream route in and the extraction route out.
TEST(ZipRoundTrip, EntriesAroundTheChunkSizeComeBackWhole) {
    // Both routes write into one archive, so the sizes are also checked side by side in one
    // directory.
    ScratchFolder scratch;
    Files expected;
    CZipWriter writer;
    writer.Open(scratch / L"sizes.zip");
    // Empty, one byte, and one below, at and above 65536, then several chunks, so every way a
    // chunk can end is covered.
    for (const std::size_t size : {0u, 1u, 65535u, 65536u, 65537u, 200000u}) {
        const std::string name = "entry-" + std::to_string(size) + ".bin";
        // Seeding with the size makes each entry's bytes differ, so a mix-up between entries
        // shows.
        const std::string bytes = IncompressibleBytes(size, static_cast<unsigned>(size));
        expected[name] = bytes;
        // The same source.bin is rewritten for each size; AddEntryFromFile has to read it before
        // the next loop overwrites it.
        AddEntryFromFile(writer, scratch.WriteFile(L"source.bin", bytes),
                         characters::FromUtf8(name));
    }
    // A compressible text through the stream route, beside the file route used for the sizes.
    std::istringstream text("A text that deflate shrinks, shrinks, shrinks.");
    AddEntryFromStream(writer, text, L"text.txt");
    expected["text.txt"] = "A text that deflate shrinks, shrinks, shrinks.";
    writer.Close();

    // The extraction route must give back exactly what went in, nothing more.
    Extract(scratch / L"sizes.zip", scratch / L"out");
    EXPECT_EQ(Snapshot(scratch.Path() / "out"), expected);
}

TEST(ZipRoundTrip, WideNamesComeBackUnchangedWithForwardSlashes) {
    ScratchFolder scratch;
    // Mixes a backslash, accented Latin, CJK with a character outside the 16-bit range, and the
    // characters on either side of 0x80.
    WriteArchive(scratch / L"names.zip", {{L"description.txt", "d"},
                                          {L"poses\\a.jpg", "a"},
                                          {L"Zo\u00E9.png", "z"},
                                          {L"\u65E5\u672C/\U0001F600.jpg", "e"},
                                          {L"\u007F\u0080\u00FF", "b"}});

    const std::vector<ReadEntry> entries = ReadArchive(scratch / L"names.zip");
    std::vector<std::wstring> names;
    for (const ReadEntry& entry : entries) {
        EXPECT_FALSE(entry.isDirectory);
        names.push_back(entry.name);
    }
    // ASSERT stops the test if the names differ, before entries[2] is read.
    ASSERT_EQ(names,
              (std::vector<std::wstring>{L"description.txt", L"poses/a.jpg", L"Zo\u00E9.png",
                                         L"\u65E5\u672C/\U0001F600.jpg", L"\u007F\u0080\u00FF"}));
    // The third entry's bytes confirm that data stays with the decoded name.
    EXPECT_EQ(entries[2].data, "z");
}

// One hand-built entry, the name GetCurrentFilePath must return, and whether it must call the
// entry a folder.
struct StoredNameCase {
    const char* label;
    RawEntry entry;
    std::wstring expectedName;
    bool expectedDirectory;

    friend void PrintTo(const StoredNameCase& tested, std::ostream* out) { *out << tested.label; }
};

// Parameterised over StoredNameCase; each case builds its own one-entry archive.
class ZipStoredNames : public testing::TestWithParam<StoredNameCase> {};

// Names from other zip programs: without the UTF-8 flag every byte is one character, with it
// the bytes are UTF-8; folders are told by the MS-DOS directory attribute alone, also beside a
// Unix file mode in the upper half, as our own writer gives every entry.
TEST_P(ZipStoredNames, DecodeAsTheirFlagsSay) {
    ScratchFolder scratch;
    // A one-entry archive built with StoredArchive, so flags and attributes are exactly those of
    // the case.
    const std::wstring path = scratch.WriteFile(L"raw.zip", StoredArchive({GetParam().entry}));
    // Starts opposite to the expected value, so the test proves GetCurrentFilePath writes the flag
    // instead of leaving it.
    bool isDirectory = !GetParam().expectedDirectory;
    CZipReader reader;
    reader.Open(path);
    reader.GoToFirstFile();
    EXPECT_EQ(reader.GetCurrentFilePath(isDirectory), GetParam().expectedName);
    EXPECT_EQ(isDirectory, GetParam().expectedDirectory);
    reader.Close();
}

// Byte 0xE9 without the flag becomes U+00E9, and the two bytes 0xC3 0xA9 become two characters;
// with 0x800 they become one. A leading byte order mark is dropped. Attribute 0x20 with a trailing
// slash is still a file, while 0x10 makes a folder. A Unix mode in the upper half does not make a
// file a folder.
INSTANTIATE_TEST_SUITE_P(
    ZipNames, ZipStoredNames,
    testing::Values(
        StoredNameCase{.label = "BytesWithoutFlag",
                       .entry = {.name = "A\xE9", .data = "", .flags = 0, .externalAttributes = 0},
                       .expectedName = L"A\u00E9",
                       .expectedDirectory = false},
        StoredNameCase{
            .label = "Utf8BytesWithoutFlag",
            .entry = {.name = "\xC3\xA9", .data = "", .flags = 0, .externalAttributes = 0},
            .expectedName = L"\u00C3\u00A9",
            .expectedDirectory = false},
        StoredNameCase{
            .label = "Utf8WithFlag",
            .entry = {.name = "A\xC3\xA9", .data = "", .flags = 0x800, .externalAttributes = 0},
            .expectedName = L"A\u00E9",
            .expectedDirectory = false},
        StoredNameCase{
            .label = "ByteOrderMarkDropped",
            .entry = {.name = "\xEF\xBB\xBFx", .data = "", .flags = 0x800, .externalAttributes = 0},
            .expectedName = L"x",
            .expectedDirectory = false},
        StoredNameCase{.label = "FolderAttribute",
                       .entry = {.name = "poses/",
                                 .data = "",
                                 .flags = 0,
                                 .externalAttributes = folderAttribute},
                       .expectedName = L"poses/",
                       .expectedDirectory = true},
        StoredNameCase{.label = "UnixRegularFile",
                       .entry = {.name = "A\xC3\xA9",
                                 .data = "",
                                 .flags = 0x800,
                                 .externalAttributes = 0100644u << 16},
                       .expectedName = L"A\u00E9",
                       .expectedDirectory = false},
        StoredNameCase{
            .label = "SlashAloneIsNoFolder",
            .entry = {.name = "poses/", .data = "", .flags = 0, .externalAttributes = 0x20},
            .expectedName = L"poses/",
            .expectedDirectory = false}),
    ByLabel());

// Parameterised over the name length in characters, all ASCII, so characters and bytes match.
class ZipLongNames : public testing::TestWithParam<std::size_t> {};

// The reader's name buffer holds 1039 bytes and the terminating zero; a longer name is refused
// rather than cut.
TEST_P(ZipLongNames, ReadUpTo1039Bytes) {
    ScratchFolder scratch;
    // An ASCII name, so GetParam() characters are that many bytes in the archive.
    const std::wstring name(GetParam(), L'n');
    WriteArchive(scratch / L"long.zip", {{name, "data"}});
    CZipReader reader;
    reader.Open(scratch / L"long.zip");
    reader.GoToFirstFile();
    bool isDirectory = true;
    // 1039 is the longest name accepted; 1040 and 4000 must be refused.
    if (GetParam() < 1040) {
        EXPECT_EQ(reader.GetCurrentFilePath(isDirectory), name);
    } else {
        // Refusing the name counts as damage, with a fixed text that names the step.
        EXPECT_EQ(RaisedBy([&] { reader.GetCurrentFilePath(isDirectory); }),
                  (Raised{.text = "unzip long file path", .kind = Kind::damaged}));
    }
}

// The bounds on each side of the buffer, and one far past it.
INSTANTIATE_TEST_SUITE_P(ZipLengths, ZipLongNames, testing::Values(1039u, 1040u, 4000u));

// Every path is handed over as wide text; the checks look at the bytes the system was given.
TEST(ZipPaths, NonAsciiArchiveFolderAndSourcePathsWorkUnderTheCLocale) {
    ScratchFolder scratch;
    // Accented Latin, CJK and a character outside the 16-bit range, in the archive name, the
    // folder name and the entry name.
    const std::wstring special = L"Zo\u00E9 \u65E5\u672C \U0001F600";
    const std::wstring source = scratch.WriteFile(special + L".png", "picture");
    const std::wstring archive = scratch / (special + L".vmcharacter");

    CZipWriter writer;
    writer.Open(archive);
    AddEntryFromFile(writer, source, special + L".png");
    writer.Close();

    struct stat info {};
    // stat on the UTF-8 bytes finds the archive, so the writer passed the path as UTF-8, not
    // through the locale.
    EXPECT_EQ(::stat(ToUtf8(archive).c_str(), &info), 0) << "archive not at its UTF-8 path";
    Extract(archive, scratch / special);
    // Extraction into a folder named special puts the entry at special/special.png.
    EXPECT_EQ(ReadFileBytes(fs::path(ToUtf8(scratch / (special + L"/" + special + L".png")))),
              "picture");
}

// A way to damage or leave out the archive, the text and kind the failure must carry, and what
// extraction must leave in out.
struct DamagedArchiveCase {
    const char* label;
    // Writes the archive at the path, or leaves the path empty.
    void (*make)(const std::wstring& path);
    // The whole text of the failure, the system's reason included when there is one.
    const char* failure;
    // Nothing for a file the system could not open: std::system_error then.
    std::optional<Kind> kind;
    // Snapshot of out after the failure: file names with contents, folders as "dir".
    Files extracted;

    friend void PrintTo(const DamagedArchiveCase& tested, std::ostream* out) {
        *out << tested.label;
    }
};

class ZipDamagedArchives : public testing::TestWithParam<DamagedArchiveCase> {};

// Every reading step reports its own fixed text and the kind of fault it found, and extraction
// leaves exactly what had been written before the fault was found. The reader goes out of scope
// with the failure, open entry and all, which must neither raise nor release anything twice.
TEST_P(ZipDamagedArchives, FailWithTheKindAndTheTextOfTheFailingStep) {
    // Each case's make gets the same path, and some cases leave nothing there.
    ScratchFolder scratch;
    const std::wstring archive = scratch / L"damaged.zip";
    GetParam().make(archive);
    // out exists before extraction, so Snapshot has a folder to read even when nothing was
    // extracted.
    fs::create_directory(scratch.Path() / "out");

    // The reader lives inside the lambda, so its destructor runs while the failure is unwinding.
    EXPECT_EQ(RaisedBy([&] {
                  CZipReader reader;
                  reader.Open(archive);
                  ExtractAll(reader, scratch / L"out");
              }),
              (Raised{.text = GetParam().failure, .kind = GetParam().kind}));
    EXPECT_EQ(Snapshot(scratch.Path() / "out"), GetParam().extracted);
}

namespace {

// Closing before the check makes a failed flush count as a failed write.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream file(ToUtf8(path), std::ios::binary);
    file << bytes;
    file.close();
    if (!file)
        throw std::runtime_error("cannot write test archive");
}

// good.txt comes first and bad.txt second, so damage aimed at the second copy of a record spares
// the first entry.
const std::vector<RawEntry> twoEntries = {{.name = "good.txt", .data = "good"},
                                          {.name = "bad.txt", .data = "stored data"}};

} // namespace

// Cases run from failing to open at all, through damage found on moving, opening or reading an
// entry, to a bad checksum found only at close.
INSTANTIATE_TEST_SUITE_P(
    ZipFaults, ZipDamagedArchives,
    testing::Values(
        // A file that cannot be opened at all says why in the system's words.
        DamagedArchiveCase{.label = "Missing",
                           .make = [](const std::wstring&) {},
                           .failure = "unzip open: No such file or directory",
                           .kind = std::nullopt,
                           .extracted = {}},
        DamagedArchiveCase{
            .label = "AFolder",
            .make = [](const std::wstring& path) { fs::create_directory(fs::path(ToUtf8(path))); },
            .failure = "unzip open: Is a directory",
            .kind = std::nullopt,
            .extracted = {}},
        DamagedArchiveCase{
            .label = "NotAZipFile",
            .make = [](const std::wstring& path) { WriteBytes(path, "just text\n"); },
            .failure = "unzip open",
            .kind = Kind::notAnArchive,
            .extracted = {}},
        DamagedArchiveCase{.label = "CentralDirectoryCutOff",
                           .make =
                               [](const std::wstring& path) {
                                   // Built with no damage; only the tail is cut below.
                                   const std::string bytes = StoredArchive(twoEntries);
                                   // Dropping the last 22 bytes removes exactly the end record
                                   // that StoredArchive appends, so nothing marks where the
                                   // directory is.
                                   WriteBytes(path, bytes.substr(0, bytes.size() - 22));
                               },
                           .failure = "unzip open",
                           .kind = Kind::notAnArchive,
                           .extracted = {}},
        // The library only finds an end record that something precedes, so a bare empty
        // archive already fails to open; behind a self-extractor stub it opens and is empty.
        DamagedArchiveCase{.label = "NoEntries",
                           .make =
                               [](const std::wstring& path) {
                                   // A writer opened and closed with no entries writes a bare end
                                   // record.
                                   CZipWriter writer;
                                   writer.Open(path);
                                   writer.Close();
                               },
                           .failure = "unzip open",
                           .kind = Kind::notAnArchive,
                           .extracted = {}},
        DamagedArchiveCase{.label = "NoEntriesAfterAStub",
                           .make =
                               [](const std::wstring& path) {
                                   // StoredArchive({}) is just the 22-byte end record, so the stub
                                   // is all that precedes it.
                                   WriteBytes(path, "#!/bin/sh stub\n" + StoredArchive({}));
                               },
                           .failure = "unzip goto first file",
                           .kind = Kind::damaged,
                           .extracted = {}},
        DamagedArchiveCase{.label = "SecondDirectoryRecord",
                           .make =
                               [](const std::wstring& path) {
                                   // The second copy of the directory signature is bad.txt's
                                   // record; overwriting its first two bytes stops the walk after
                                   // good.txt.
                                   WriteBytes(path, Damaged(StoredArchive(twoEntries), "PK\x01\x02",
                                                            "XX", 2));
                               },
                           .failure = "unzip goto next file",
                           .kind = Kind::damaged,
                           .extracted = {{"good.txt", "good"}}},
        DamagedArchiveCase{.label = "SecondLocalHeader",
                           .make =
                               [](const std::wstring& path) {
                                   // The directory is whole, so the walk reaches bad.txt and fails
                                   // only when its local header is opened.
                                   WriteBytes(path, Damaged(StoredArchive(twoEntries), "PK\x03\x04",
                                                            "XX", 2));
                               },
                           .failure = "unzip open file",
                           .kind = Kind::damaged,
                           .extracted = {{"good.txt", "good"}}},
        // An entry another reader would read otherwise is refused before anything of it is
        // written, a folder's too.
        DamagedArchiveCase{.label = "LocalHeaderNamesAnotherFile",
                           .make =
                               [](const std::wstring& path) {
                                   // The local entries come before the directory, so the first
                                   // copy of bad.txt is in the local header; the directory still
                                   // says bad.txt.
                                   WriteBytes(path, Damaged(StoredArchive(twoEntries), "bad.txt",
                                                            "bat.txt"));
                               },
                           .failure = "unzip local name",
                           .kind = Kind::headersDisagree,
                           .extracted = {{"good.txt", "good"}}},
        DamagedArchiveCase{
            .label = "LocalHeaderNamesAnotherFolder",
            .make =
                [](const std::wstring& path) {
                    // As above for a folder entry: the local header's dir/ becomes dix/ while the
                    // directory keeps dir/.
                    WriteBytes(path,
                               Damaged(StoredArchive({{.name = "good.txt", .data = "good"},
                                                      {.name = "dir/",
                                                       .data = "",
                                                       .flags = 0,
                                                       .externalAttributes = folderAttribute}}),
                                       "dir/", "dix/"));
                },
            .failure = "unzip local name",
            .kind = Kind::headersDisagree,
            .extracted = {{"good.txt", "good"}}},
        DamagedArchiveCase{
            .label = "Encrypted",
            .make =
                [](const std::wstring& path) {
                    // Only the second entry carries the encryption flag, so good.txt is extracted
                    // before the refusal.
                    WriteBytes(path,
                               StoredArchive(
                                   {{.name = "good.txt", .data = "good"},
                                    {.name = "bad.txt", .data = "stored data", .flags = 0x0001}}));
                },
            .failure = "unzip encrypted file",
            .kind = Kind::encrypted,
            .extracted = {{"good.txt", "good"}}},
        // The damaged bytes are on disk by the time the CRC tells.
        DamagedArchiveCase{.label = "StoredDataChecksum",
                           .make =
                               [](const std::wstring& path) {
                                   // The first copy of "stored" is bad.txt's data; one byte
                                   // becomes "S", giving "Stored data" of the same length under
                                   // the old CRC.
                                   WriteBytes(path,
                                              Damaged(StoredArchive(twoEntries), "stored", "S"));
                               },
                           .failure = "unzip close file",
                           .kind = Kind::checksumMismatch,
                           .extracted = {{"good.txt", "good"}, {"bad.txt", "Stored data"}}},
        DamagedArchiveCase{.label = "DeflateBlockType",
                           .make =
                               [](const std::wstring& path) {
                                   // Written by our own writer, which deflates these 1000 bytes;
                                   // the damage below lands in its deflate stream.
                                   WriteArchive(path, {{L"bad.bin", std::string(1000, 'x')}});
                                   // Read back so a single byte can be changed in place.
                                   std::string bytes = ReadFileBytes(fs::path(ToUtf8(path)));
                                   // The first byte after the 30-byte local header and the name:
                                   // a final block of the reserved type 3.
                                   bytes[30 + 7] = 0x07;
                                   // bad.bin is created before reading fails, so out keeps it
                                   // empty.
                                   WriteBytes(path, bytes);
                               },
                           .failure = "unzip read file",
                           .kind = Kind::damaged,
                           .extracted = {{"bad.bin", ""}}}),
    ByLabel());

// Files listed before their folders, folder entries, Windows separators and "." / ".." inside
// the folder all land where the names say; existing files are replaced.
TEST(ZipExtract, LaysOutEntriesWhateverTheirOrderAndSeparators) {
    // Unlike the damaged cases, the reader here is closed through Extract.
    ScratchFolder scratch;
    // An older, longer file where top.txt lands, to prove it is replaced and cut to the new
    // length.
    scratch.WriteFile(L"out/top.txt", "an older and longer content");
    // The file comes before its folder entry, and deep/er/ has no entry for deep, so missing
    // parents have to be made.
    const std::wstring archive = scratch.WriteFile(
        L"layout.zip",
        StoredArchive(
            {{.name = "poses/a.png", .data = "A"},
             {.name = "poses/", .data = "", .flags = 0, .externalAttributes = folderAttribute},
             {.name = "empty/", .data = "", .flags = 0, .externalAttributes = folderAttribute},
             {.name = "deep/er/", .data = "", .flags = 0, .externalAttributes = folderAttribute},
             {.name = "sub\\b.txt", .data = "B"},
             {.name = "./c.txt", .data = "C"},
             {.name = "x/../d.txt", .data = "D"},
             {.name = "top.txt", .data = "T"}}));

    // A trailing slash on the destination must change nothing.
    Extract(archive, scratch / L"out/");

    // The names "./c.txt" and "x/../d.txt" land at the top, with no x folder left behind.
    EXPECT_EQ(Snapshot(scratch.Path() / "out"), (Files{{"c.txt", "C"},
                                                       {"d.txt", "D"},
                                                       {"deep", "dir"},
                                                       {"deep/er", "dir"},
                                                       {"empty", "dir"},
                                                       {"poses", "dir"},
                                                       {"poses/a.png", "A"},
                                                       {"sub", "dir"},
                                                       {"sub/b.txt", "B"},
                                                       {"top.txt", "T"}}));
}

// An entry name and attributes, with an optional symbolic link planted before extraction.
struct UnsafeEntryCase {
    const char* label;
    std::string name; // "@" stands for the scratch folder's absolute path
    // External attributes for the entry; folderAttribute makes it a folder entry.
    std::uint32_t attributes;
    const char* linkAt; // a symbolic link planted in the extraction folder, or null
    // The link's target, relative to the folder holding the link; used only when linkAt is set.
    const char* linkTo;

    friend void PrintTo(const UnsafeEntryCase& tested, std::ostream* out) { *out << tested.label; }
};

class ZipUnsafeEntries : public testing::TestWithParam<UnsafeEntryCase> {};

// An entry that would land outside the extraction folder is refused before anything is written
// for it; nothing anywhere in the scratch folder changes.
TEST_P(ZipUnsafeEntries, AreRefusedWithoutWritingAnything) {
    // The outside file and the elsewhere folder are targets an entry might reach.
    ScratchFolder scratch;
    scratch.WriteFile(L"outside.txt", "original");
    fs::create_directories(scratch.Path() / "elsewhere");
    // Extraction goes into out/inner, two levels down, so "../../" reaches the scratch folder
    // itself.
    fs::create_directories(scratch.Path() / "out/inner");
    const UnsafeEntryCase& param = GetParam();
    // The link is planted inside the extraction folder before the archive is even built.
    if (param.linkAt != nullptr)
        fs::create_symlink(param.linkTo, scratch.Path() / "out/inner" / param.linkAt);
    std::string name = param.name;
    // Only the first "@" is replaced, with the scratch folder's absolute path.
    if (const auto at = name.find('@'); at != std::string::npos)
        name.replace(at, 1, scratch.Path().string());
    const std::wstring archive =
        scratch.WriteFile(L"unsafe.zip", StoredArchive({{.name = name,
                                                         .data = "payload",
                                                         .flags = 0,
                                                         .externalAttributes = param.attributes}}));
    // A snapshot of the whole scratch folder, links included, before extraction.
    const auto before = Snapshot(scratch.Path());

    CZipReader reader;
    // Opening stays outside RaisedBy, so only the extraction's failure is compared.
    reader.Open(archive);
    EXPECT_EQ(RaisedBy([&] { ExtractAll(reader, scratch / L"out/inner"); }),
              (Raised{.text = "unzip unsafe file path", .kind = Kind::entryOutside}));
    EXPECT_EQ(Snapshot(scratch.Path()), before);
}

// ClimbsThroughDot resolves step by step: a, then . stays, .. returns to inner, .. reaches out, .
// stays, and .. reaches the scratch folder, so the name hits scratch/outside.txt.
// FileAsTheFolderItself resolves to the extraction folder itself. The link cases reach outside
// only through a planted link, whether the link is the target, dangling, a parent, or reached
// through "..".
INSTANTIATE_TEST_SUITE_P(ZipNames, ZipUnsafeEntries,
                         testing::Values(UnsafeEntryCase{.label = "Parent",
                                                         .name = "../x.txt",
                                                         .attributes = 0,
                                                         .linkAt = nullptr,
                                                         .linkTo = nullptr},
                                         UnsafeEntryCase{.label = "ParentBackslash",
                                                         .name = "..\\x.txt",
                                                         .attributes = 0,
                                                         .linkAt = nullptr,
                                                         .linkTo = nullptr},
                                         UnsafeEntryCase{.label = "ClimbsPastTheFolder",
                                                         .name = "a/../../x.txt",
                                                         .attributes = 0,
                                                         .linkAt = nullptr,
                                                         .linkTo = nullptr},
                                         UnsafeEntryCase{.label = "ClimbsThroughDot",
                                                         .name = "a/./../.././../outside.txt",
                                                         .attributes = 0,
                                                         .linkAt = nullptr,
                                                         .linkTo = nullptr},
                                         UnsafeEntryCase{.label = "ParentFolderEntry",
                                                         .name = "../../made/",
                                                         .attributes = folderAttribute,
                                                         .linkAt = nullptr,
                                                         .linkTo = nullptr},
                                         UnsafeEntryCase{.label = "Absolute",
                                                         .name = "@/outside.txt",
                                                         .attributes = 0,
                                                         .linkAt = nullptr,
                                                         .linkTo = nullptr},
                                         UnsafeEntryCase{.label = "AbsoluteBackslash",
                                                         .name = "\\x.txt",
                                                         .attributes = 0,
                                                         .linkAt = nullptr,
                                                         .linkTo = nullptr},
                                         UnsafeEntryCase{.label = "FileAsTheFolderItself",
                                                         .name = "a/..",
                                                         .attributes = 0,
                                                         .linkAt = nullptr,
                                                         .linkTo = nullptr},
                                         UnsafeEntryCase{.label = "LinkAsTarget",
                                                         .name = "link.txt",
                                                         .attributes = 0,
                                                         .linkAt = "link.txt",
                                                         .linkTo = "../../outside.txt"},
                                         UnsafeEntryCase{.label = "DanglingLinkAsTarget",
                                                         .name = "link.txt",
                                                         .attributes = 0,
                                                         .linkAt = "link.txt",
                                                         .linkTo = "../../new.txt"},
                                         UnsafeEntryCase{.label = "LinkAsParent",
                                                         .name = "sub/x.txt",
                                                         .attributes = 0,
                                                         .linkAt = "sub",
                                                         .linkTo = "../../elsewhere"},
                                         UnsafeEntryCase{.label = "LinkAsParentOfAFolder",
                                                         .name = "sub/made/",
                                                         .attributes = folderAttribute,
                                                         .linkAt = "sub",
                                                         .linkTo = "../../elsewhere"},
                                         UnsafeEntryCase{.label = "LinkReachedThroughDots",
                                                         .name = "a/../sub/x.txt",
                                                         .attributes = 0,
                                                         .linkAt = "sub",
                                                         .linkTo = "../../elsewhere"}),
                         ByLabel());

// A package built from raw entries, the limits passed to ExtractAll, the refusal expected and what
// must be left in out.
struct BombCase {
    const char* label;
    std::vector<RawEntry> entries;
    characters::ExtractionLimits limits;
    // A default Raised means extraction must finish without raising.
    Raised failure; // none for a package within the limits
    Files extracted;
    int damagedRecord = 0; // the directory record broken, counted from 1; 0 for none

    friend void PrintTo(const BombCase& tested, std::ostream* out) { *out << tested.label; }
};

class ZipBombs : public testing::TestWithParam<BombCase> {};

// Limits on the count and the declared sizes refuse the package before anything is written; an
// entry inflating past its declared size never writes more than it declares.
TEST_P(ZipBombs, AreRefusedBeforeFillingTheDisk) {
    // Each case builds its own package from its entries, with no damage unless damagedRecord is
    // set.
    ScratchFolder scratch;
    std::string bytes = StoredArchive(GetParam().entries);
    // Counted through the directory signatures, so record 2 is the second entry's directory
    // record.
    if (GetParam().damagedRecord > 0)
        bytes = Damaged(bytes, "PK\x01\x02", "XX", GetParam().damagedRecord);
    const std::wstring archive = scratch.WriteFile(L"bomb.zip", bytes);
    fs::create_directory(scratch.Path() / "out");

    CZipReader reader;
    // Opening stays outside RaisedBy, so the refusal compared comes from ExtractAll.
    reader.Open(archive);
    EXPECT_EQ(RaisedBy([&] { ExtractAll(reader, scratch / L"out", GetParam().limits); }),
              GetParam().failure);
    EXPECT_EQ(Snapshot(scratch.Path() / "out"), GetParam().extracted);
}

namespace {

// 300000 zero bytes deflate to very little, while the declared size stays 300000.
const std::string zeros(300000, '\0');

// A deflated entry of the zeros; declared replaces the size both headers claim.
RawEntry Zeros(const char* name, std::optional<std::uint32_t> declared = std::nullopt) {
    return RawEntry{.name = name,
                    .data = zeros,
                    .flags = 0,
                    .externalAttributes = 0,
                    .deflated = true,
                    .declaredSize = declared};
}

// room defaults to 1 << 40 bytes, so only cases that pass a room of their own are limited by it.
characters::ExtractionLimits Limits(std::uint64_t totalBytes, std::uint64_t entries,
                                    std::uint64_t room = std::uint64_t{1} << 40) {
    return {.package = {.totalBytes = totalBytes, .entries = entries}, .room = room};
}

// The same text covers both size refusals; only the kind tells the package limit from the disk's
// room.
const Raised tooManyRefused{.text = "unzip too many files", .kind = Kind::tooManyEntries};
const Raised tooLargeRefused{.text = "unzip too large", .kind = Kind::tooLarge};
const Raised noRoomRefused{.text = "unzip too large", .kind = Kind::noRoom};
// The failure expected when an entry's true bytes do not match its CRC.
const Raised checksumFails{.text = "unzip close file", .kind = Kind::checksumMismatch};

// Four entries counting the folder b/, so folders count against the entry limit; they declare
// 300002 bytes in all.
const std::vector<RawEntry> fourEntries = {
    Zeros("a"),
    {.name = "b/", .data = "", .flags = 0, .externalAttributes = folderAttribute},
    {.name = "b/c", .data = "C"},
    {.name = "d", .data = "D"}};

} // namespace

// Three entries with a limit of 3 pass, and four are refused. The declared totals 300000 + 1 =
// 300001 pass at a limit or room of 300001 and fail at 300000. Two declarations of 0xFFFFFFFF add
// up to 0x1FFFFFFFE, past 0x100000000. The bomb declared as 1000 bytes writes 1000 zeros before
// the checksum fails, and later is never reached. An entry declared empty writes nothing.
INSTANTIATE_TEST_SUITE_P(
    ZipLimits, ZipBombs,
    testing::Values(BombCase{.label = "EntriesAtTheCountLimit",
                             .entries = {{.name = "a", .data = "A"},
                                         {.name = "b/",
                                          .data = "",
                                          .flags = 0,
                                          .externalAttributes = folderAttribute},
                                         {.name = "b/c", .data = "C"}},
                             .limits = Limits(100, 3),
                             .failure = {},
                             .extracted = {{"a", "A"}, {"b", "dir"}, {"b/c", "C"}}},
                    BombCase{.label = "OneEntryTooMany",
                             .entries = fourEntries,
                             .limits = Limits(1 << 20, 3),
                             .failure = tooManyRefused,
                             .extracted = {}},
                    BombCase{.label = "DeclaredTotalAtTheLimit",
                             .entries = {Zeros("one"), {.name = "two", .data = "2"}},
                             .limits = Limits(300001, 10),
                             .failure = {},
                             .extracted = {{"one", zeros}, {"two", "2"}}},
                    BombCase{.label = "DeclaredTotalOneByteOver",
                             .entries = {Zeros("one"), {.name = "two", .data = "2"}},
                             .limits = Limits(300000, 10),
                             .failure = tooLargeRefused,
                             .extracted = {}},
                    BombCase{.label = "HugeDeclarationsAroundTinyData",
                             .entries = {{.name = "one",
                                          .data = "1",
                                          .flags = 0,
                                          .externalAttributes = 0,
                                          .deflated = false,
                                          .declaredSize = 0xFFFFFFFF},
                                         {.name = "two",
                                          .data = "2",
                                          .flags = 0,
                                          .externalAttributes = 0,
                                          .deflated = false,
                                          .declaredSize = 0xFFFFFFFF}},
                             .limits = Limits(0x100000000, 10),
                             .failure = tooLargeRefused,
                             .extracted = {}},
                    BombCase{.label = "DeclaredTotalFillsTheRoom",
                             .entries = {Zeros("one"), {.name = "two", .data = "2"}},
                             .limits = Limits(1 << 20, 10, 300001),
                             .failure = {},
                             .extracted = {{"one", zeros}, {"two", "2"}}},
                    BombCase{.label = "DeclaredTotalOneBytePastTheRoom",
                             .entries = {Zeros("one"), {.name = "two", .data = "2"}},
                             .limits = Limits(1 << 20, 10, 300000),
                             .failure = noRoomRefused,
                             .extracted = {}},
                    // The package's own faults are told first, however little room the disk has.
                    BombCase{.label = "PastThePackageLimitWithLittleRoom",
                             .entries = {Zeros("one"), {.name = "two", .data = "2"}},
                             .limits = Limits(300000, 10, 1000),
                             .failure = tooLargeRefused,
                             .extracted = {}},
                    BombCase{.label = "TooManyEntriesWithLittleRoom",
                             .entries = fourEntries,
                             .limits = Limits(1 << 20, 3, 1000),
                             .failure = tooManyRefused,
                             .extracted = {}},
                    // The room counts what the directory declares before its damage: damage further
                    // on must not let the package fill the disk first.
                    BombCase{.label = "DamagedPastTheRoom",
                             .entries = {Zeros("one"), {.name = "two", .data = "2"}},
                             .limits = Limits(1 << 20, 10, 1000),
                             .failure = noRoomRefused,
                             .extracted = {},
                             .damagedRecord = 2},
                    BombCase{.label = "DamagedWithinTheRoom",
                             .entries = {Zeros("one"), {.name = "two", .data = "2"}},
                             .limits = Limits(1 << 20, 10, 300000),
                             .failure = {.text = "unzip goto next file", .kind = Kind::damaged},
                             .extracted = {{"one", zeros}},
                             .damagedRecord = 2},
                    BombCase{.label = "EntryInflatesPastItsDeclaredSize",
                             .entries = {{.name = "first", .data = "kept"},
                                         Zeros("bomb", 1000),
                                         {.name = "later", .data = "never"}},
                             .limits = Limits(1 << 20, 10),
                             .failure = checksumFails,
                             .extracted = // the whole entry's checksum then fails
                             {{"first", "kept"}, {"bomb", std::string(1000, '\0')}}},
                    BombCase{.label = "EntryDeclaredEmpty",
                             .entries = {Zeros("bomb", 0)},
                             .limits = Limits(1 << 20, 10),
                             .failure = checksumFails,
                             .extracted = {{"bomb", ""}}}),
    ByLabel());

// The walk that opening and checking share says what the directory declares, and a refusal
// carries the numbers its message needs.
TEST(ZipDeclaredContents, CountTheDirectoryAndCarryTheLimitPassed) {
    // Declares 300000 + 0 + 1 = 300001 bytes over three entries, one of them a folder.
    ScratchFolder scratch;
    const std::string bytes = StoredArchive(
        {Zeros("one"),
         {.name = "b/", .data = "", .flags = 0, .externalAttributes = folderAttribute},
         {.name = "b/two", .data = "2"}});
    // Each call writes the archive under the same name and returns entries, bytes and whether the
    // walk reached the end of the directory.
    const auto walked = [&](const std::string& archive,
                            const characters::ExtractionLimits& limits) {
        CZipReader reader;
        reader.Open(scratch.WriteFile(L"walked.zip", archive));
        const characters::DeclaredContents declared =
            characters::CheckDeclaredContents(reader, limits);
        return std::tuple{declared.entries, declared.bytes, declared.whole};
    };
    // At a limit equal to the totals, nothing is refused and the whole directory is counted.
    EXPECT_EQ(walked(bytes, Limits(300001, 3)), std::tuple(3u, 300001u, true));
    // With the third record broken, the walk stops after two entries and 300000 bytes and reports
    // whole as false.
    EXPECT_EQ(walked(Damaged(bytes, "PK\x01\x02", "XX", 3), Limits(300001, 3)),
              std::tuple(2u, 300000u, false))
        << "the entries before the broken record";

    // Returns the refusal's kind, the limit it crossed and the amount it reports as declared;
    // notWritten with zeros marks that nothing was raised.
    const auto refused = [&](const characters::ExtractionLimits& limits) {
        CZipReader reader;
        reader.Open(scratch.WriteFile(L"refused.zip", bytes));
        try {
            characters::CheckDeclaredContents(reader, limits);
        } catch (const characters::CZipFailure& failure) {
            return std::tuple{failure.GetKind(), failure.Limit(), failure.Declared()};
        }
        return std::tuple{Kind::notWritten, std::uint64_t{0}, std::uint64_t{0}};
    };
    // Each refusal carries the limit it crossed; only the room refusal also carries the declared
    // total, 300001 against 300000.
    EXPECT_EQ(refused(Limits(1 << 20, 2)), std::tuple(Kind::tooManyEntries, 2u, 0u));
    EXPECT_EQ(refused(Limits(300000, 3)), std::tuple(Kind::tooLarge, 300000u, 0u));
    EXPECT_EQ(refused(Limits(1 << 20, 3, 300000)), std::tuple(Kind::noRoom, 300000u, 300001u));
}

// Without limits of its own the extraction takes the documented ones.
TEST(ZipBombs, DefaultLimitsRefuseWhatTheyDocument) {
    // The default limits come from ExtractAll's overload without limits; the checks also confirm
    // nothing is written.
    ScratchFolder scratch;
    // Each call rewrites bomb.zip, opens it and returns what the extraction raised.
    const auto refusal = [&scratch](const std::string& bytes) {
        const std::wstring archive = scratch.WriteFile(L"bomb.zip", bytes);
        CZipReader reader;
        reader.Open(archive);
        return RaisedBy([&] { ExtractAll(reader, scratch / L"out"); });
    };
    // Two entries of a few bytes that claim 2 GiB each, 4 GiB and 2 bytes in all: too large
    // for any package, whatever room the disk has.
    EXPECT_EQ(refusal(StoredArchive({{.name = "one",
                                      .data = "1",
                                      .flags = 0,
                                      .externalAttributes = 0,
                                      .deflated = false,
                                      .declaredSize = 0x80000001},
                                     {.name = "two",
                                      .data = "2",
                                      .flags = 0,
                                      .externalAttributes = 0,
                                      .deflated = false,
                                      .declaredSize = 0x80000001}})),
              tooLargeRefused);
    // One entry more than the limit; the end record's full count makes the reader walk the
    // whole directory.
    std::vector<RawEntry> many(characters::maxExtractedEntries + 1,
                               RawEntry{.name = "e", .data = ""});
    // many holds maxExtractedEntries + 1 entries; 0xFFFF stands in for a count that does not fit
    // in 16 bits, so the reader walks all of them.
    EXPECT_EQ(refusal(StoredArchive(many, 0xFFFF)), tooManyRefused);
    // The refusals come before out is created.
    EXPECT_FALSE(fs::exists(scratch.Path() / "out"));

    // A path that does not exist yet; the room still comes from the disk holding it.
    const characters::ExtractionLimits limits =
        characters::DefaultExtractionLimits(scratch / L"out/not/yet");
    EXPECT_EQ(limits.package.entries, 65536u);
    // 4 << 30 is 4 GiB, so two declarations of 0x80000001 make 0x100000002, two bytes past it.
    EXPECT_EQ(limits.package.totalBytes, std::uint64_t{4} << 30);
    EXPECT_GT(limits.room, 0u);
    EXPECT_LT(limits.room, std::numeric_limits<std::uint64_t>::max()) << "the disk's, not none";
}

// A folder already sits where taken.txt would be created.
TEST(ZipExtract, FileThatCannotBeCreatedRaisesTheStreamFailure) {
    ScratchFolder scratch;
    fs::create_directories(scratch.Path() / "out/taken.txt");
    const std::wstring archive =
        scratch.WriteFile(L"a.zip", StoredArchive({{.name = "taken.txt", .data = "data"}}));
    CZipReader reader;
    reader.Open(archive);
    // The stream's own failure reaches the caller as it is.
    EXPECT_THROW(ExtractAll(reader, scratch / L"out"), std::ios_base::failure);
}

// The source file is never created.
TEST(ZipAddEntry, MissingSourceFileRaisesTheStreamFailure) {
    ScratchFolder scratch;
    CZipWriter writer;
    writer.Open(scratch / L"a.zip");
    EXPECT_THROW(AddEntryFromFile(writer, scratch / L"missing.png", L"missing.png"),
                 std::ios_base::failure);
}

// The system refuses to open a path below a regular file, and its reason ends the text.
TEST(ZipWriter, PathUnderARegularFileCannotBeOpened) {
    ScratchFolder scratch;
    const std::wstring file = scratch.WriteFile(L"file", "not a folder");
    CZipWriter writer;
    // FailureText returns only the text of what the open raised.
    EXPECT_EQ(FailureText([&] { writer.Open(file + L"/a.zip"); }), "zip open: Not a directory");
}

// Writer steps to run on /dev/full, and the text the failure must have.
struct FullDiskCase {
    const char* label;
    void (*steps)(CZipWriter& writer);
    const char* failure;

    friend void PrintTo(const FullDiskCase& tested, std::ostream* out) { *out << tested.label; }
};

// Parameterised over FullDiskCase; each case opens its own writer.
class ZipFullDisk : public testing::TestWithParam<FullDiskCase> {};

// /dev/full takes bytes into the stdio buffer and fails when they are flushed, so the step that
// first flushes reports the failure, with the system's reason for it. The writer is destroyed
// right after, with its entry still open where the failure left it; a failed close must leave it
// closed, or the destructor would release the archive a second time.
TEST_P(ZipFullDisk, FailsAtTheStepThatFlushesWithTheSystemsReason) {
    // Opening /dev/full works; only the flushes fail.
    CZipWriter writer;
    writer.Open(L"/dev/full");
    // ADD_FAILURE marks a run of the steps that raises nothing.
    try {
        GetParam().steps(writer);
        ADD_FAILURE() << "no failure";
    } catch (const std::system_error& error) {
        // The error code must carry ENOSPC, not only name the failing step.
        EXPECT_EQ(error.code(), std::errc::no_space_on_device);
        EXPECT_STREQ(error.what(), GetParam().failure);
    }
}

// 200000 incompressible bytes outgrow the buffers, so Write flushes first; five bytes wait until
// CloseFile; with no entry, Close is the first flush.
INSTANTIATE_TEST_SUITE_P(
    ZipWriter, ZipFullDisk,
    testing::Values(FullDiskCase{.label = "DataBeyondTheBuffers",
                                 .steps =
                                     [](CZipWriter& writer) {
                                         writer.OpenNewFile(L"big.bin");
                                         const std::string bytes = IncompressibleBytes(200000);
                                         writer.Write(bytes.data(),
                                                      static_cast<unsigned int>(bytes.size()));
                                     },
                                 .failure = "zip write file: No space left on device"},
                    FullDiskCase{.label = "SmallEntry",
                                 .steps =
                                     [](CZipWriter& writer) {
                                         writer.OpenNewFile(L"small.txt");
                                         writer.Write("hello", 5);
                                         writer.CloseFile();
                                     },
                                 .failure = "zip close file: No space left on device"},
                    FullDiskCase{.label = "NoEntries",
                                 .steps = [](CZipWriter& writer) { writer.Close(); },
                                 .failure = "zip close: No space left on device"}),
    ByLabel());

// ---------------------------------------------------------------------------------------------
// The archive handle, with close calls that record what they close; `broken` fails to close.

namespace {

// Every close call appends what it closed, so tests can compare the order.
std::vector<std::string> closes;
// Only the addresses of these ints serve as handles.
int archiveA = 0;
int archiveB = 0;
int broken = 0;

// Any handle other than the two archives is named broken.
std::string NameOf(void* handle) {
    return handle == &archiveA ? "a" : handle == &archiveB ? "b" : "broken";
}

// Returns false only for broken, which is how a failed close is simulated.
bool CloseEntryCall(void* handle) {
    closes.push_back("entry " + NameOf(handle));
    return handle != &broken;
}

// Closes archives the same way: it records the call and returns false only for broken.
bool CloseArchiveCall(void* handle) {
    closes.push_back("archive " + NameOf(handle));
    return handle != &broken;
}

} // namespace

// closes is shared by every handle test, so it is cleared first.
TEST(ZipHandle, OwnershipMovesAndEveryArchiveClosesOnce) {
    closes.clear();
    {
        // Each handle gets the two close calls it will use.
        CZipHandle first(&CloseEntryCall, &CloseArchiveCall);
        first.Reset(&archiveA);
        first.SetEntryOpen();
        // The move takes the open entry along; first keeps nothing to close.
        CZipHandle second(std::move(first));
        EXPECT_EQ(first.Get(), nullptr);
        CZipHandle third(&CloseEntryCall, &CloseArchiveCall);
        third.Reset(&archiveB);
        // Move assignment first closes third's own archive b, which had no open entry.
        third = std::move(second);
        EXPECT_EQ(third.Get(), &archiveA);
        // Only archive b has been closed so far, while all three handles still exist.
        EXPECT_EQ(closes, std::vector<std::string>{"archive b"});
    }
    // At scope end only third holds anything; it closes entry a before archive a, and the
    // moved-from handles close nothing.
    EXPECT_EQ(closes, (std::vector<std::string>{"archive b", "entry a", "archive a"}));
}

// Uses the broken handle, whose close calls always report failure.
TEST(ZipHandle, FailedClosesStillLetGo) {
    closes.clear();
    {
        CZipHandle handle(&CloseEntryCall, &CloseArchiveCall);
        handle.Reset(&broken);
        handle.SetEntryOpen();
        // A failed entry close raises the kind and text it was given.
        EXPECT_EQ(RaisedBy([&] { handle.CloseEntry(Kind::checksumMismatch, "close entry"); }),
                  (Raised{.text = "close entry", .kind = Kind::checksumMismatch}));
        // A failed archive close raises too, and the handle still lets go of the archive.
        EXPECT_EQ(RaisedBy([&] { handle.Close(Kind::notWritten, "close archive"); }),
                  (Raised{.text = "close archive", .kind = Kind::notWritten}));
        // After the failed closes the handle holds nothing.
        EXPECT_EQ(handle.Get(), nullptr);
    }
    // Destruction closes nothing a second time.
    EXPECT_EQ(closes, (std::vector<std::string>{"entry broken", "archive broken"}));
}

namespace {

// The writer makes no package that opening would refuse: here with limits small enough to see.
TEST(ZipWriterLimits, StopAtTheEntryOrByteThatGoesPast) {
    // The writer's limits are far below the defaults, so the boundary shows with few bytes.
    ScratchFolder folder;
    // Returns the CPackageTooLarge text, or "(no failure)" when action finishes; other exceptions
    // pass through.
    const auto tooLarge = [](auto&& action) -> std::string {
        try {
            action();
        } catch (const characters::CPackageTooLarge& error) {
            return error.what();
        }
        return "(no failure)";
    };
    {
        // Two entries at most; the third entry is refused whichever route the first two took.
        CZipWriter writer({.totalBytes = 1000, .entries = 2});
        writer.Open(folder / L"entries.zip");
        std::istringstream a("a");
        AddEntryFromStream(writer, a, L"a.txt");
        // A prepared deflated entry counts as an entry like a streamed one.
        writer.AddDeflatedEntry(L"b.bin", characters::Deflate(IncompressibleBytes(10)));
        std::istringstream c("c");
        EXPECT_EQ(tooLarge([&] { AddEntryFromStream(writer, c, L"c.txt"); }),
                  "zip too many files: more than 2");
    }
    // Streamed and stored bytes count as written, prepared ones by the size they declare, each
    // piece of a piecewise entry before it goes in.
    const std::string over = IncompressibleBytes(41);
    // Each way writes the same 41 bytes in its own form, one name per way for the messages.
    const std::vector<std::pair<const char*, std::function<void(CZipWriter&)>>> ways = {
        {"streamed",
         [&](CZipWriter& writer) {
             std::istringstream input(over);
             AddEntryFromStream(writer, input, L"over.txt");
         }},
        {"stored", [&](CZipWriter& writer) { writer.AddStoredEntry(L"over.bin", over); }},
        {"deflated",
         [&](CZipWriter& writer) {
             writer.AddDeflatedEntry(L"over.bin", characters::Deflate(over));
         }},
        {"in pieces", [&](CZipWriter& writer) {
             // The first 20 bytes bring the total to 80, and the last 21 to 101, so the second
             // piece is refused.
             writer.OpenDeflatedFile(L"over.bin");
             writer.WriteDeflatedPiece(characters::DeflatePiece(over.substr(0, 20), false));
             writer.WriteDeflatedPiece(characters::DeflatePiece(over.substr(20), true));
         }}};
    for (const auto& way : ways) {
        // A fresh writer per way, so no way inherits another's total.
        CZipWriter writer({.totalBytes = 100, .entries = 10});
        writer.Open(folder / L"bytes.zip");
        // 60 stored bytes fit; adding the 41 makes 101, one past the limit of 100.
        writer.AddStoredEntry(L"fits.txt", std::string(60, 'x'));
        EXPECT_EQ(tooLarge([&] { way.second(writer); }), "zip too large: more than 100 bytes")
            << way.first;
    }
}

} // namespace
