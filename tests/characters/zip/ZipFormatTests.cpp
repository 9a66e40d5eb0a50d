#include "characters/files/Utf8.h"
#include "characters/zip/ZipOperations.h"
#include "characters/zip/ZipReader.h"
#include "characters/zip/ZipWriter.h"
#include "support/BuildPaths.h"
#include "support/Command.h"
#include "support/ScratchFolder.h"
#include "support/ZipTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <cstdio>
#include <gtest/gtest.h>
#include <iomanip>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <zlib.h>

// Archives checked by other programs: what we write must satisfy Info-ZIP and Python's zipfile,
// and what Info-ZIP writes must extract with ours.

namespace fs = boost::filesystem;
using characters::AddEntryFromStream;
using characters::CZipReader;
using characters::CZipWriter;
using characters::ExtractAll;
using characters::ToUtf8;
using testing_support::CommandResult;
using testing_support::IncompressibleBytes;
using testing_support::Quoted;
using testing_support::RunCommand;
using testing_support::ScratchFolder;
using zip_testing::Snapshot;

namespace {

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char byte : bytes) {
        hex += digits[(static_cast<unsigned char>(byte) >> 4) & 0xF];
        hex += digits[static_cast<unsigned char>(byte) & 0xF];
    }
    return hex;
}

std::string CrcHex(const std::string& data) {
    std::ostringstream text;
    text << std::hex << std::setw(8) << std::setfill('0')
         << crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    return text.str();
}

const std::string inspectScript = build_paths::ZipInspectScript();

} // namespace

TEST(ZipFormat, WrittenArchivesSatisfyInfoZipAndPython) {
    ScratchFolder scratch;
    struct Entry {
        std::wstring name;
        std::string storedName;
        std::string data;
        const char* flag;
        const char* internal; // the text mark the library gives entries it deflates as text
    };
    const std::vector<Entry> entries = {
        {.name = L"description.txt",
         .storedName = "description.txt",
         .data = "[Character]\r\nName=Zo\xC3\xA9\r\n",
         .flag = "0x0002",
         .internal = "1"},
        {.name = L"poses\\happy.png",
         .storedName = "poses/happy.png",
         .data = IncompressibleBytes(70000),
         .flag = "0x0002",
         .internal = "0"},
        {.name = L"Zo\u00E9.png",
         .storedName = "Zo\xC3\xA9.png",
         .data = "z",
         .flag = "0x0802",
         .internal = "1"},
        {.name = L"\u65E5\u672C/\U0001F600.jpg",
         .storedName = "\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x98\x80.jpg",
         .data = "",
         .flag = "0x0802",
         .internal = "0"}};
    const std::string archive = ToUtf8(scratch / L"written.vmcharacter");
    CZipWriter writer;
    writer.Open(characters::FromUtf8(archive));
    for (const Entry& entry : entries) {
        std::istringstream input(entry.data);
        AddEntryFromStream(writer, input, entry.name);
    }
    writer.Close();

    const CommandResult test = RunCommand("unzip -tq " + Quoted(archive));
    EXPECT_EQ(test.exitCode, 0) << test.output;
    const CommandResult list = RunCommand("unzip -l " + Quoted(archive));
    EXPECT_EQ(list.exitCode, 0) << list.output;
    EXPECT_NE(list.output.find("poses/happy.png"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("4 files"), std::string::npos) << list.output;

    // Deflated, made by Unix (3.0) as regular files -rw-r--r-- (0100644 in the high half),
    // dated 1980-01-01 00:00 (DOS date 33, time 0), with no extra fields, comments or zip64
    // records, in the central directory and the local headers alike.
    std::string expected = "comment=0 zip64=0 test=ok\n";
    for (const Entry& entry : entries) {
        expected += "name=" + Hex(entry.storedName) + " flag=" + entry.flag +
                    " method=8 time=1980-01-01T00:00:00 extra=0 comment=0 attr=0x81a40000"
                    " internal=" +
                    entry.internal + " made_by=0x031e size=" + std::to_string(entry.data.size()) +
                    " crc=" + CrcHex(entry.data) + " local=flag:" + entry.flag +
                    ",method:8,date:33,time:0,extra:0,name:same\n";
    }
    const CommandResult inspected =
        RunCommand("python3 " + Quoted(inspectScript) + " " + Quoted(archive));
    EXPECT_EQ(inspected.exitCode, 0) << inspected.output;
    EXPECT_EQ(inspected.output, expected);
}

// Info-ZIP writes folder entries with the MS-DOS directory attribute, Unix extra fields and
// real time stamps; files named on its command line come before the folders holding them.
TEST(ZipFormat, ArchivesMadeByInfoZipExtractWhole) {
    ScratchFolder scratch;
    scratch.WriteFile(L"src/description.txt", "[Character]\n");
    scratch.WriteFile(L"src/poses/a.bin", IncompressibleBytes(100000));
    scratch.WriteFile(L"src/poses/nested/b.txt", std::string(5000, 'b'));
    scratch.WriteFile(L"src/poses/nested/empty.txt", "");
    fs::create_directories(scratch.Path() / "src/empty/inside");
    const CommandResult zip = RunCommand("cd " + Quoted((scratch.Path() / "src").string()) +
                                         " && zip -q -r ../made.zip poses/nested/b.txt .");
    ASSERT_EQ(zip.exitCode, 0) << zip.output;

    CZipReader reader;
    reader.Open(scratch / L"made.zip");
    ExtractAll(reader, scratch / L"out");
    reader.Close();

    EXPECT_EQ(Snapshot(scratch.Path() / "out"), Snapshot(scratch.Path() / "src"));
}

namespace {

struct OtherWriterCase {
    const char* label;
    // Run in a folder holding description.txt; writes made.zip there.
    std::string command;

    friend void PrintTo(const OtherWriterCase& tested, std::ostream* out) { *out << tested.label; }
};

class ZipOtherWriters : public testing::TestWithParam<OtherWriterCase> {};

// Python's zipfile writing `description.txt` into made.zip, through `stream` (a file object
// named f), with zip64 fields in the local header whatever the size.
std::string PythonWriting(const std::string& stream) {
    const std::string script =
        "import io, zipfile\n"
        "class Pipe(io.RawIOBase):\n"
        "    def __init__(self, f): self.f = f\n"
        "    def writable(self): return True\n"
        "    def write(self, b): return self.f.write(b)\n"
        "with open('made.zip', 'wb') as f, zipfile.ZipFile(" +
        stream +
        ", 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    with z.open('description.txt', 'w', force_zip64=True) as entry:\n"
        "        entry.write(open('description.txt', 'rb').read())\n";
    return "python3 -c " + Quoted(script);
}

} // namespace

// What other writers leave in their local headers, data descriptors and zip64 fields agrees
// with their directories, and such archives extract whole.
TEST_P(ZipOtherWriters, ExtractWholeThroughTheHeaderCheck) {
    ScratchFolder scratch;
    const std::string text = "[Character]\r\nName=Zoe\r\n";
    scratch.WriteFile(L"src/description.txt", text);
    const CommandResult made =
        RunCommand("cd " + Quoted((scratch.Path() / "src").string()) + " && " + GetParam().command);
    ASSERT_EQ(made.exitCode, 0) << made.output;

    CZipReader reader;
    reader.Open(scratch / L"src/made.zip");
    ExtractAll(reader, scratch / L"out");
    reader.Close();
    EXPECT_EQ(Snapshot(scratch.Path() / "out"),
              (std::map<std::string, std::string>{{"description.txt", text}}));
}

INSTANTIATE_TEST_SUITE_P(
    ZipFormat, ZipOtherWriters,
    testing::Values(
        // Unable to seek back, both put a data descriptor after the bytes.
        OtherWriterCase{.label = "InfoZipIntoAPipe",
                        .command = "zip -q - description.txt | cat > made.zip"},
        OtherWriterCase{.label = "PythonIntoAPipe", .command = PythonWriting("Pipe(f)")},
        OtherWriterCase{.label = "PythonIntoAFile", .command = PythonWriting("f")}),
    [](const testing::TestParamInfo<OtherWriterCase>& tested) { return tested.param.label; });
