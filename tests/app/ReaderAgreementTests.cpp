/*
 * Builds small character packages byte by byte from entry descriptions, optionally damages the
 * finished bytes, and writes each one to a scratch folder. Each package is then judged four ways:
 * by unzip's test mode, by the Python reader, by CheckPackage and by opening it as a document. The
 * parameter table states the verdicts expected from the first three and the errors --check should
 * report, and the test also checks that the table itself is consistent. The byte helpers read and
 * patch little-endian header fields at fixed zip offsets, so they depend on the layout RawArchive
 * writes: local headers first, then the directory, then an end record with no comment.
 */
#include "app/CharacterDocument.h"
#include "app/DocumentOperation.h"
#include "app/PackageCheck.h"
#include "characters/files/Utf8.h"
#include "support/Command.h"
#include "support/PictureMaking.h"
#include "support/PythonZip.h"
#include "support/RawArchive.h"
#include "support/RecordingDialogs.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// Damaged packages on which --check, Info-ZIP's unzip -t and Python's zipfile (its test plus
// reading every entry) are held to one verdict: a package fails, or it does not. unzip unpacks
// by the local headers, Python by the directory, this program by the directory too but only
// once each local header agrees with it; so where the two others part, --check fails the
// package with the stricter, and where it alone fails one, the table says why.

using testing_support::ScratchFolder;
using zip_testing::Crc;
using zip_testing::Descriptor;
using zip_testing::RawArchive;
using zip_testing::RawDeflate;
using zip_testing::RawEntry;
using zip_testing::Zip64Extra;

namespace {

// Only two outcomes are compared; Name turns them into words so a failed expectation prints
// "passes" or "fails" rather than a number.
enum class Verdict { passes, fails };

// The text repeats itself, which gives deflate something to shorten, so a deflated entry's packed
// size and its size are separate numbers.
const std::string text = "the same words, the same words, the same words, again and again\n"
                         "the same words, the same words, the same words, again and again\n";
// Kept at 32 bits because that is the width of the size fields in both zip headers.
const auto textSize = static_cast<std::uint32_t>(text.size());
// A 32-bit size field holding all ones tells a zip reader that the real value sits in the zip64
// extra field.
constexpr std::uint32_t inZip64 = 0xFFFFFFFF;

// Deflates the text afresh on every call; the length is what a deflated copy of the text occupies,
// and the descriptors and zip64 fields below use it as the true packed size.
std::uint32_t PackedSize() {
    return static_cast<std::uint32_t>(RawDeflate(text).size());
}

// The entry a case damages: nothing names it, which is worth a warning, never an error.
RawEntry Extra(std::uint16_t method = 0) {
    // Method 0 is stored and 8 is deflated; the cases below also pass 12 (bzip2) and 14 (LZMA) for
    // bytes that were never compressed that way.
    return {.name = "x1.png", .data = text, .method = method};
}

// A deflated entry whose checksum and sizes follow its data, as a writer that cannot seek back
// leaves them.
RawEntry Streamed(const std::string& descriptor) {
    // Streaming is only shown here for a deflated entry, whose data marks its own end.
    RawEntry entry = Extra(8);
    // Flag bit 3 announces a data descriptor, and a streaming writer leaves the local checksum and
    // sizes zero because it does not know them yet.
    entry.flags = 0x0008;
    entry.localCrc = 0;
    entry.localPackedSize = 0;
    entry.localSize = 0;
    // The descriptor's bytes follow the entry's data; an empty string writes none at all, which
    // DescriptorMissing relies on.
    entry.after = descriptor;
    return entry;
}

// A good package holding `extra` last.
std::vector<RawEntry> Package(RawEntry extra) {
    // The description names avatar.png as the avatar, so only the third entry is unnamed; the
    // avatar is a small flat picture encoded as PNG.
    return {{.name = "description.txt", .data = "[Character]\r\nName=Ann\r\nAvatar=avatar.png\r\n"},
            {.name = "avatar.png",
             .data = picture_making::Encode(picture_making::MakeFlat(6, 4, 24), FIF_PNG, 0)},
            std::move(extra)};
}

// Reads count bytes at offset at as a little-endian number, highest byte first. For bytes 0x34
// 0x12 and count 2, i = 1 gives 0x12, then i = 0 gives 0x1234. The bytes must lie within the
// string.
std::size_t At(const std::string& bytes, std::size_t at, int count) {
    std::size_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Overwrites count bytes at offset at with the little-endian form of value, which is the form At
// reads back.
void Put(std::string& bytes, std::size_t at, std::uint64_t value, int count) {
    bytes.replace(at, static_cast<std::size_t>(count), zip_testing::Little(value, count));
}

// The directory record of the last entry: the record its name ends.
std::size_t LastRecord(const std::string& archive) {
    // rfind finds the last "x1.png" in the archive, which is the name in the directory record
    // because the directory follows every local header. The fixed part of a directory record is 46
    // bytes and the name comes right after it.
    return archive.rfind("x1.png") - 46;
}

// One row of the table: how to build the package, what unzip and Python should say, and what
// --check should report.
struct AgreementCase {
    // Also used as the instance's test name, so it must be unique and contain only letters, digits
    // or underscores.
    const char* label;
    // Handed to RawArchive in order; Package puts the damaged entry last, which LastRecord and the
    // size cases rely on.
    std::vector<RawEntry> entries;
    // Damage to the archive's bytes that no field of an entry expresses, or null.
    std::string (*damage)(std::string archive);
    // The exit status of unzip -t on the package.
    Verdict unzip;
    // Whether the Python reader tests and reads every entry without failing.
    Verdict python;
    // --check's errors, "RULE WHERE"; none is a pass.
    std::vector<std::string> errors;
    // Where the three verdicts are not one, why; empty where they are.
    const char* why;

    // gtest prints the label for the parameter instead of dumping the whole struct, entry bytes
    // included.
    friend void PrintTo(const AgreementCase& tested, std::ostream* out) { *out << tested.label; }
};

// Keeps only error findings, in the "RULE WHERE" form the table spells, so warnings such as the
// one for the unnamed entry never affect the comparison.
std::vector<std::string> Errors(const std::vector<CheckFinding>& findings) {
    std::vector<std::string> errors;
    for (const CheckFinding& finding : findings) {
        if (finding.severity == CheckFinding::Severity::error)
            errors.push_back(finding.rule + " " + finding.where);
    }
    return errors;
}

// -t tests every entry without writing anything and -q keeps the output short; the exit status
// alone gives the verdict.
Verdict UnzipVerdict(const std::wstring& archive, std::string& output) {
    // An encrypted entry asks for a password, which must not wait on anybody.
    const testing_support::CommandResult result = testing_support::RunCommand(
        "unzip -tq " + testing_support::Quoted(characters::ToUtf8(archive)) + " </dev/null");
    // Kept so that a failed expectation can print what unzip said.
    output = result.output;
    return result.exitCode == 0 ? Verdict::passes : Verdict::fails;
}

const char* Name(Verdict verdict) {
    return verdict == Verdict::passes ? "passes" : "fails";
}

class ReadersAgree : public ::testing::TestWithParam<AgreementCase> {};

} // namespace

// Every expectation is checked even after an earlier one fails, so a single run shows how each
// reader stands on the case.
TEST_P(ReadersAgree, OnWhetherAPackageFails) {
    const AgreementCase& tested = GetParam();
    const ScratchFolder scratch;
    // Damage is applied to the finished bytes because it changes offsets and counts that
    // RawArchive computes itself.
    std::string bytes = RawArchive(tested.entries);
    if (tested.damage != nullptr)
        bytes = tested.damage(bytes);
    // The package goes to disk because unzip, Python and the program's own reader all read it by
    // path.
    const std::wstring path = scratch.WriteFile(L"case.vmcharacter", bytes);

    std::string unzipOutput;
    // Names are compared rather than enum values so the failure message reads as words, followed
    // by unzip's output.
    EXPECT_EQ(Name(UnzipVerdict(path, unzipOutput)), Name(tested.unzip)) << unzipOutput;
    // An empty failure message means Python read every entry.
    const std::string pythonFailure = testing_support::ReadAllFailure(path);
    EXPECT_EQ(Name(pythonFailure.empty() ? Verdict::passes : Verdict::fails), Name(tested.python))
        << pythonFailure;
    // The errors found are compared in full, in order, with the table's list.
    const std::vector<std::string> errors = Errors(CheckPackage(path));
    EXPECT_EQ(errors, tested.errors);

    // Opening refuses what the check refuses: no other reader sees another package.
    testing_support::RecordingDialogs dialogs;
    // Opening must succeed exactly when the check reported no error.
    CCharacterDocument document;
    EXPECT_EQ(CDocumentOperation::Open(path, document).Perform(nullptr), errors.empty());

    // The table itself: the check is never kinder than another reader, and says why it is
    // harder than both.
    const Verdict check = tested.errors.empty() ? Verdict::passes : Verdict::fails;
    // If either other reader fails the package, the table must have --check fail it too.
    if (tested.unzip == Verdict::fails || tested.python == Verdict::fails) {
        EXPECT_EQ(Name(check), Name(Verdict::fails)) << "follows the stricter reader";
    }
    // For PatchedData, unzip passes and Python and the check fail, so agreed is false and the row
    // needs a reason. For DescriptorLies, both readers pass while the check fails, so it needs one
    // as well.
    const bool agreed = tested.unzip == tested.python && tested.python == check;
    // A reason is required exactly when the three verdicts differ. Every row supplies why, since a
    // null pointer here could not be turned into a string.
    EXPECT_EQ(std::string(tested.why).empty(), agreed) << "a disagreement says why, and only one";
}

// The final lambda names each instance after its label.
INSTANTIATE_TEST_SUITE_P(
    Corpus, ReadersAgree,
    ::testing::Values(
        AgreementCase{.label = "Good",
                      .entries = Package(Extra()),
                      .damage = nullptr,
                      .unzip = Verdict::passes,
                      .python = Verdict::passes,
                      .errors = {},
                      .why = ""},
        AgreementCase{.label = "GoodDeflated",
                      .entries = Package(Extra(8)),
                      .damage = nullptr,
                      .unzip = Verdict::passes,
                      .python = Verdict::passes,
                      .errors = {},
                      .why = ""},
        AgreementCase{.label = "DescriptorAfterTheData",
                      .entries = Package(Streamed(Descriptor(Crc(text), PackedSize(), textSize))),
                      .damage = nullptr,
                      .unzip = Verdict::passes,
                      .python = Verdict::passes,
                      .errors = {},
                      .why = ""},
        AgreementCase{
            .label = "DescriptorWithoutSignature",
            .entries = Package(Streamed(Descriptor(Crc(text), PackedSize(), textSize, false))),
            .damage = nullptr,
            .unzip = Verdict::passes,
            .python = Verdict::passes,
            .errors = {},
            .why = ""},
        AgreementCase{.label = "Zip64SizesInTheLocalHeader",
                      .entries = Package([] {
                          // Both local sizes are the zip64 marker, so the real ones come from the
                          // local extra field.
                          RawEntry entry = Extra(8);
                          entry.localPackedSize = inZip64;
                          entry.localSize = inZip64;
                          // The zip64 field lists the size before the packed size, the order the
                          // format gives those fields.
                          entry.localExtra = Zip64Extra({textSize, PackedSize()});
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::passes,
                      .python = Verdict::passes,
                      .errors = {},
                      .why = ""},
        AgreementCase{.label = "DeflateLevelInOneHeaderOnly",
                      .entries = Package([] {
                          RawEntry entry = Extra(8);
                          // Bit 1 of a deflated entry's flags only records a compression option.
                          // Because the headers differ in that bit alone and no error is expected,
                          // the check is expected to tolerate a difference in it.
                          entry.flags = 0x0002;
                          entry.localFlags = 0;
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::passes,
                      .python = Verdict::passes,
                      .errors = {},
                      .why = ""},
        AgreementCase{.label = "LocalNameClimbsOut",
                      .entries = Package([] {
                          RawEntry entry = Extra();
                          // Only the local header's name changes; the directory still names the
                          // entry x1.png.
                          entry.localName = "../x1.png";
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::fails,
                      .python = Verdict::fails,
                      .errors = {"entry-header-mismatch x1.png"},
                      .why = ""},
        AgreementCase{.label = "LocalNameOfTheSameLength",
                      .entries = Package([] {
                          RawEntry entry = Extra();
                          // The same length keeps every offset where it was, so the name's bytes
                          // are the only difference between the headers.
                          entry.localName = "x2.png";
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::fails,
                      .python = Verdict::fails,
                      .errors = {"entry-header-mismatch x1.png"},
                      .why = ""},
        AgreementCase{.label = "LocalNameLongerThanTheFile",
                      .entries = Package(Extra()),
                      .damage =
                          [](std::string archive) {
                              // The first "x1.png" is the local header's name. The 2 bytes four
                              // before it hold that header's name length, which is set here to
                              // 60000, past the end of the file.
                              Put(archive, archive.find("x1.png") - 4, 60000, 2);
                              return archive;
                          },
                      .unzip = Verdict::fails,
                      .python = Verdict::fails,
                      .errors = {"entry-header-mismatch x1.png"},
                      .why = ""},
        AgreementCase{.label = "LocalHeaderCutShortByTheDirectory",
                      .entries = Package(Extra()),
                      .damage =
                          [](std::string archive) {
                              // The end record is the last 22 bytes, and the directory's offset is
                              // held in its last 6, 4 bytes wide.
                              const std::size_t directory = At(archive, archive.size() - 6, 4);
                              // Offset 42 in a directory record holds the entry's local header
                              // offset. Pointing it 10 bytes before the directory makes the
                              // 30-byte fixed local header run into the directory.
                              Put(archive, LastRecord(archive) + 42, directory - 10, 4);
                              return archive;
                          },
                      .unzip = Verdict::fails,
                      .python = Verdict::fails,
                      .errors = {"zip-damaged x1.png"},
                      .why = ""},
        AgreementCase{.label = "Bzip2HoldingPlainBytes",
                      .entries = Package(Extra(12)),
                      .damage = nullptr,
                      .unzip = Verdict::fails,
                      .python = Verdict::fails,
                      .errors = {"entry-method x1.png"},
                      .why = ""},
        AgreementCase{.label = "LzmaHoldingPlainBytes",
                      .entries = Package(Extra(14)),
                      .damage = nullptr,
                      .unzip = Verdict::fails,
                      .python = Verdict::fails,
                      .errors = {"entry-method x1.png"},
                      .why = ""},
        AgreementCase{.label = "PatchedData",
                      .entries = Package([] {
                          RawEntry entry = Extra();
                          // Flag bit 5 marks the data as a patch, while the bytes stored are the
                          // plain text.
                          entry.flags = 0x0020;
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::passes,
                      .python = Verdict::fails,
                      .errors = {"entry-method x1.png"},
                      .why = "unzip ignores the flag for patched data and unpacks the bytes as "
                             "they are, Python refuses it: the bytes are a patch of another file"},
        AgreementCase{.label = "Encrypted",
                      .entries = Package([] {
                          RawEntry entry = Extra();
                          // Bit 0 marks the entry as encrypted, though its bytes are the plain
                          // text.
                          entry.flags = 0x0001;
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::fails,
                      .python = Verdict::fails,
                      .errors = {"entry-encrypted x1.png"},
                      .why = ""},
        AgreementCase{.label = "StrongEncryptionFlagAlone",
                      .entries = Package([] {
                          RawEntry entry = Extra();
                          // Bit 6, strong encryption, is set without bit 0.
                          entry.flags = 0x0040;
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::passes,
                      .python = Verdict::fails,
                      .errors = {"entry-encrypted x1.png"},
                      .why = "unzip heeds the strong-encryption flag only beside the encryption "
                             "flag, Python on its own too"},
        AgreementCase{.label = "LocalSizeDisagrees",
                      .entries = Package([] {
                          RawEntry entry = Extra();
                          // Only the local header's size is one larger; the directory keeps the
                          // true size.
                          entry.localSize = textSize + 1;
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::fails,
                      .python = Verdict::passes,
                      .errors = {"entry-header-mismatch x1.png"},
                      .why = "unzip takes the sizes from the local header, Python from the "
                             "directory, which holds the true ones"},
        AgreementCase{.label = "LocalChecksumDisagrees",
                      .entries = Package([] {
                          RawEntry entry = Extra();
                          // Flipping the lowest bit gives a checksum that cannot match, set in the
                          // local header only.
                          entry.localCrc = Crc(text) ^ 1;
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::fails,
                      .python = Verdict::passes,
                      .errors = {"entry-header-mismatch x1.png"},
                      .why = "unzip checks the bytes against the local header's checksum, Python "
                             "against the directory's"},
        AgreementCase{.label = "DirectoryChecksumDisagrees",
                      .entries = Package([] {
                          RawEntry entry = Extra();
                          // The same wrong checksum, this time in the directory only.
                          entry.crc = Crc(text) ^ 1;
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::passes,
                      .python = Verdict::fails,
                      .errors = {"entry-header-mismatch x1.png"},
                      .why = "Python checks the bytes against the directory's checksum, unzip "
                             "against the local header's"},
        AgreementCase{.label = "LocalMethodDisagrees",
                      .entries = Package([] {
                          RawEntry entry = Extra();
                          // The local header calls the stored bytes deflated, while the directory
                          // still calls them stored.
                          entry.localMethod = 8;
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::fails,
                      .python = Verdict::passes,
                      .errors = {"entry-header-mismatch x1.png"},
                      .why = "unzip inflates what the local header calls deflated, Python "
                             "copies what the directory calls stored"},
        AgreementCase{.label = "Utf8FlagInTheLocalHeaderOnly",
                      .entries = Package([] {
                          RawEntry entry = Extra();
                          // Bit 11 declares the name to be UTF-8. The name is ASCII, so its bytes
                          // read the same either way and only the flag differs.
                          entry.localFlags = 0x0800;
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::fails,
                      .python = Verdict::passes,
                      .errors = {"entry-header-mismatch x1.png"},
                      .why = "unzip warns that the two headers spell the name differently, Python "
                             "compares the names only once decoded"},
        AgreementCase{.label = "DescriptorFlagInTheLocalHeaderOnly",
                      .entries = Package([] {
                          RawEntry entry = Extra();
                          // The local header announces a descriptor that is never written and that
                          // the directory does not announce.
                          entry.localFlags = 0x0008;
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::fails,
                      .python = Verdict::passes,
                      .errors = {"entry-header-mismatch x1.png"},
                      .why = "unzip looks for a data descriptor the local header announces, "
                             "Python never reads one"},
        AgreementCase{.label = "StoredSizesDiffer",
                      .entries = Package([] {
                          RawEntry entry = Extra();
                          // Both headers agree with each other, but for a stored entry the size
                          // runs 5 bytes past the packed size.
                          entry.size = textSize + 5;
                          entry.localSize = textSize + 5;
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::fails,
                      .python = Verdict::passes,
                      .errors = {"entry-header-mismatch x1.png"},
                      .why = "unzip refuses a stored entry whose two sizes differ, Python reads "
                             "the packed size and never counts what it unpacked"},
        AgreementCase{
            .label = "DescriptorLies",
            .entries = Package(Streamed(Descriptor(Crc(text) ^ 1, PackedSize(), textSize))),
            .damage = nullptr,
            .unzip = Verdict::passes,
            .python = Verdict::passes,
            .errors = {"entry-header-mismatch x1.png"},
            .why = "neither reads a descriptor whose entry the directory describes; "
                   "the check holds it to the directory like any header, so that no "
                   "reader that streams the archive finds another entry"},
        AgreementCase{.label = "DescriptorMissing",
                      .entries = Package(Streamed("")),
                      .damage = nullptr,
                      .unzip = Verdict::fails,
                      .python = Verdict::passes,
                      .errors = {"entry-header-mismatch x1.png"},
                      .why = "unzip takes the directory's bytes for the descriptor, Python "
                             "never reads one"},
        AgreementCase{.label = "Zip64FieldDisagrees",
                      .entries = Package([] {
                          // Like Zip64SizesInTheLocalHeader, except the zip64 size is 7 more than
                          // the text holds.
                          RawEntry entry = Extra(8);
                          entry.localPackedSize = inZip64;
                          entry.localSize = inZip64;
                          entry.localExtra = Zip64Extra({textSize + 7, PackedSize()});
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::passes,
                      .python = Verdict::passes,
                      .errors = {"entry-header-mismatch x1.png"},
                      .why = "both stop where the deflated bytes end, whatever size the local "
                             "zip64 field gives; the check holds it to the directory like any "
                             "header"},
        AgreementCase{.label = "Zip64SizesInTheDirectory",
                      .entries = Package([] {
                          // Only the directory's packed size is the marker, so its zip64 field
                          // holds that one value alone.
                          RawEntry entry = Extra(8);
                          entry.packedSize = inZip64;
                          entry.extra = Zip64Extra({PackedSize()});
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::passes,
                      .python = Verdict::passes,
                      .errors = {"entry-header-mismatch x1.png"},
                      .why = "the zip library this program reads with takes the directory's "
                             "32-bit size as it is, and would read past the entry's bytes"},
        AgreementCase{.label = "DeflatedDataRunsIntoTheDirectory",
                      .entries = Package([] {
                          RawEntry entry = Extra(8);
                          // The entry is last, so both headers claim 20 bytes of the directory as
                          // part of the deflated data.
                          entry.packedSize = PackedSize() + 20;
                          entry.localPackedSize = PackedSize() + 20;
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::passes,
                      .python = Verdict::passes,
                      .errors = {"zip-damaged x1.png"},
                      .why = "both stop where the deflated bytes end and never read the bytes of "
                             "the directory that the sizes claim"},
        AgreementCase{.label = "StoredDataRunsIntoTheDirectory",
                      .entries = Package([] {
                          // A stored entry has no end marker of its own, so a reader that trusts
                          // these sizes copies 20 directory bytes as data.
                          RawEntry entry = Extra();
                          entry.packedSize = textSize + 20;
                          entry.size = textSize + 20;
                          entry.localPackedSize = textSize + 20;
                          entry.localSize = textSize + 20;
                          return entry;
                      }()),
                      .damage = nullptr,
                      .unzip = Verdict::fails,
                      .python = Verdict::fails,
                      .errors = {"zip-damaged x1.png"},
                      .why = ""},
        AgreementCase{.label = "TwoRecordsForOneEntry",
                      .entries = Package(Extra()),
                      .damage =
                          [](std::string archive) {
                              // The end record starts 22 bytes from the end, and the copy runs
                              // from the last record up to it, which is x1.png's whole record.
                              const std::size_t end = archive.size() - 22;
                              const std::size_t record = LastRecord(archive);
                              // The copy goes just before the end record, so the directory now
                              // lists x1.png twice, with both records pointing at one local
                              // header.
                              archive.insert(end, archive.substr(record, end - record));
                              // In the end record, the 2 bytes 12 from the end hold the total
                              // count and the 2 bytes 14 from the end hold this disk's count. Both
                              // become one more: 3 entries become 4.
                              const std::size_t count = At(archive, archive.size() - 12, 2) + 1;
                              Put(archive, archive.size() - 14, count, 2);
                              Put(archive, archive.size() - 12, count, 2);
                              // The directory's size, 10 bytes from the end, grows by the length
                              // copied. Its offset stays the same because the copy sits after its
                              // start.
                              Put(archive, archive.size() - 10,
                                  At(archive, archive.size() - 10, 4) + end - record, 4);
                              return archive;
                          },
                      .unzip = Verdict::fails,
                      .python = Verdict::passes,
                      .errors = {"zip-damaged x1.png"},
                      .why = "unzip refuses entries that share their bytes, Python unpacks them "
                             "twice"},
        AgreementCase{
            .label = "DirectoryHoldsMoreThanItCounts",
            .entries = Package(Extra()),
            .damage =
                [](std::string archive) {
                    // The directory still holds three records, but both counts now say two.
                    Put(archive, archive.size() - 14, 2, 2);
                    Put(archive, archive.size() - 12, 2, 2);
                    return archive;
                },
            .unzip = Verdict::fails,
            .python = Verdict::passes,
            // The entry refused is the avatar's.
            .errors = {"entry-header-mismatch avatar.png", "picture-missing [Character]Avatar"},
            .why = "Python unpacks every record the directory holds, a third entry "
                   "the count hides; unzip refuses the count"}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });
