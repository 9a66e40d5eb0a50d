#include "commands/Findings.h"
#include "commands/StandardOutput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

const CheckFinding unnamed{.rule = "entry-unnamed",
                           .severity = CheckFinding::Severity::warning,
                           .where = "notes.txt",
                           .message = "nothing in the description names it"};

TEST(Findings, AreOneLineEach) {
    EXPECT_EQ(FindingLine("a.vmcharacter", unnamed),
              "a.vmcharacter: entry-unnamed: notes.txt: warning: nothing in the description names "
              "it");
    EXPECT_EQ(FindingLine("b.vmcharacter", {.rule = "crc-mismatch",
                                            .severity = CheckFinding::Severity::error,
                                            .where = "walk.png",
                                            .message = "checksum"}),
              "b.vmcharacter: crc-mismatch: walk.png: error: checksum");
}

// Scripts read the keys in this order, each a string; the file is named as the user gave it.
TEST(Findings, AsJsonKeepTheirKeysInOrder) {
    const nlohmann::ordered_json written =
        nlohmann::ordered_json::parse(JsonLine(FindingJson("dir/\"a\".vmcharacter", unnamed)));
    EXPECT_EQ(written, nlohmann::ordered_json::parse(R"({"file": "dir/\"a\".vmcharacter",
        "rule": "entry-unnamed", "severity": "warning", "where": "notes.txt",
        "message": "nothing in the description names it"})"));
}

} // namespace
