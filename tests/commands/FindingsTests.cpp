/*
 * Tests that FindingLine renders a finding as one line of path, rule, where, severity and message
 * joined by ": ". Names from outside may hold control bytes, so a parameterised suite feeds
 * awkward paths, places and messages to it. Each case checks the exact escaped line and that no
 * control byte is left. It also checks that FindingJson keeps the unescaped text. A last test
 * parses JsonLine's output to check the key order scripts rely on.
 */
#include "commands/Findings.h"
#include "commands/StandardOutput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace {

const CheckFinding unnamed{.rule = "entry-unnamed",
                           .severity = CheckFinding::Severity::warning,
                           .where = "notes.txt",
                           .message = "nothing in the description names it"};

TEST(Findings, AreOneLineEach) {
    // The order is path, rule, where, then severity, then message, so "warning" comes after
    // "notes.txt" and not after the rule.
    EXPECT_EQ(FindingLine("a.vmcharacter", unnamed),
              "a.vmcharacter: entry-unnamed: notes.txt: warning: nothing in the description names "
              "it");
    EXPECT_EQ(FindingLine("b.vmcharacter", {.rule = "crc-mismatch",
                                            .severity = CheckFinding::Severity::error,
                                            .where = "walk.png",
                                            .message = "checksum"}),
              "b.vmcharacter: crc-mismatch: walk.png: error: checksum");
}

// Each case pairs its inputs (path and finding) with the exact line expected from them; label only
// names the case.
struct AwkwardFinding {
    const char* label;
    std::string path;
    CheckFinding finding;
    std::string line;
};

// gtest finds this overload by argument lookup and prints just the label for a failing case,
// instead of the raw bytes of the struct.
void PrintTo(const AwkwardFinding& c, std::ostream* out) {
    *out << c.label;
}

class FindingsWithAwkwardNames : public testing::TestWithParam<AwkwardFinding> {};

// Names come from the command line and from somebody else's package: whatever they hold, a
// finding stays one line of its own, and no control reaches the terminal.
TEST_P(FindingsWithAwkwardNames, StayOneLineWithTheirControlsEscaped) {
    const std::string line = FindingLine(GetParam().path, GetParam().finding);
    EXPECT_EQ(line, GetParam().line);
    // The byte is cast to unsigned char, so bytes of 0x80 and above pass this check. UTF-8 such as
    // the "Zo\xC3\xAB" path may therefore stay unescaped while C0 controls and DEL may not.
    for (const char c : line)
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) << static_cast<int>(c);
    // JSON escapes on its own, and gives scripts the real names.
    const nlohmann::ordered_json json = FindingJson(GetParam().path, GetParam().finding);
    // The JSON fields must equal the untouched inputs, so escaping happens only in FindingLine.
    EXPECT_EQ(json["file"], GetParam().path);
    EXPECT_EQ(json["where"], GetParam().finding.where);
    EXPECT_EQ(json["message"], GetParam().finding.message);
}

// Short alias for the three cases below that are errors.
const CheckFinding::Severity error = CheckFinding::Severity::error;

// The first case puts a newline and a whole fake finding into where. The expected line shows it as
// a literal \n inside one line, so it cannot pass for a second finding. In the last case the
// single backslash in where stays single, while the message's two backslashes appear as four.
INSTANTIATE_TEST_SUITE_P(
    Names, FindingsWithAwkwardNames,
    testing::Values(
        AwkwardFinding{
            .label = "ForgedFindingInAnEntryName",
            .path = "a.vmcharacter",
            .finding = {.rule = "entry-unnamed",
                        .severity = CheckFinding::Severity::warning,
                        .where = "x\nb.vmcharacter: crc-mismatch: a: error: forged\x1b[31m",
                        .message = "nothing in the description names it"},
            .line = "a.vmcharacter: entry-unnamed: x\\nb.vmcharacter: crc-mismatch: a: "
                    "error: forged\\x1b[31m: warning: nothing in the description "
                    "names it"},
        AwkwardFinding{.label = "PackagePath",
                       .path = "old/\r\x1b]0;title\x07\xe2\x80\xae.vmcharacter",
                       .finding = {.rule = "package-unreadable",
                                   .severity = error,
                                   .where = "-",
                                   .message = "No such file or directory"},
                       .line = "old/\\r\\x1b]0;title\\x07\\u202e.vmcharacter: package-unreadable: "
                               "-: error: No such file or directory"},
        AwkwardFinding{.label = "NameInTheMessage",
                       .path = "a.vmcharacter",
                       .finding = {.rule = "entry-duplicate",
                                   .severity = error,
                                   .where = "tab\there\xe2\x80\xa8.png",
                                   .message = "the same name as an earlier entry, "
                                              "\"tab\there\xe2\x80\xa8.png\""},
                       .line = "a.vmcharacter: entry-duplicate: tab\\there\\u2028.png: error: the "
                               "same name as an earlier entry, \"tab\\there\\u2028.png\""},
        AwkwardFinding{.label = "BackslashAndNonAscii",
                       .path = "Zo\xC3\xAB.vmcharacter",
                       .finding = {.rule = "picture-missing",
                                   .severity = error,
                                   .where = "[Poses]poses\\sit.png",
                                   .message = "the package has no entry \"poses\\\\new.png\""},
                       .line = "Zo\xC3\xAB.vmcharacter: picture-missing: [Poses]poses\\sit.png: "
                               "error: the package has no entry \"poses\\\\\\\\new.png\""}),
    [](const testing::TestParamInfo<AwkwardFinding>& test) {
        // The label becomes the test's name suffix, so each label must be a valid identifier.
        return std::string(test.param.label);
    });

// Scripts read the keys in this order, each a string; the file is named as the user gave it.
TEST(Findings, AsJsonKeepTheirKeysInOrder) {
    // Both sides are parsed into ordered_json, which keeps keys in the order read, so the
    // comparison checks order as well as values. The quotes in the path must survive JsonLine's
    // escaping for the parse to succeed.
    const nlohmann::ordered_json written =
        nlohmann::ordered_json::parse(JsonLine(FindingJson("dir/\"a\".vmcharacter", unnamed)));
    EXPECT_EQ(written, nlohmann::ordered_json::parse(R"({"file": "dir/\"a\".vmcharacter",
        "rule": "entry-unnamed", "severity": "warning", "where": "notes.txt",
        "message": "nothing in the description names it"})"));
}

} // namespace
