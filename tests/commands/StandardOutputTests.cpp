#include "commands/StandardOutput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

struct Text {
    const char* label;
    std::string bytes;    // as the document holds it
    std::string readBack; // as a JSON reader gets it back
};

class JsonText : public ::testing::TestWithParam<Text> {};

// Whatever a name holds, the document is one line of valid JSON that gives the text back; bytes
// that are no UTF-8 come back as U+FFFD, one for each bad sequence.
TEST_P(JsonText, IsOneLineThatReadsBack) {
    const nlohmann::ordered_json document = {{"name", GetParam().bytes}, {"size", 1}};
    const std::string line = JsonLine(document);
    ASSERT_TRUE(line.ends_with("\n"));
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    const nlohmann::ordered_json read = nlohmann::ordered_json::parse(line);
    EXPECT_EQ(read.at("name").get<std::string>(), GetParam().readBack);
    EXPECT_EQ(read.at("size"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, JsonText,
    ::testing::Values(
        Text{.label = "Plain", .bytes = "zoe.png", .readBack = "zoe.png"},
        Text{.label = "Quote", .bytes = "say \"hi\"", .readBack = "say \"hi\""},
        Text{.label = "Backslash", .bytes = "a\\b", .readBack = "a\\b"},
        Text{.label = "Newline", .bytes = "two\nlines", .readBack = "two\nlines"},
        Text{.label = "Escape", .bytes = "\x1b[31mred", .readBack = "\x1b[31mred"},
        Text{.label = "ControlOne", .bytes = "\x01start", .readBack = "\x01start"},
        Text{.label = "NonAscii",
             .bytes = "Zo\xC3\xAB \xE6\x97\xA5",
             .readBack = "Zo\xC3\xAB \xE6\x97\xA5"},
        Text{.label = "Latin1Byte", .bytes = "caf\xE9", .readBack = "caf\xEF\xBF\xBD"},
        Text{.label = "CutShortAtTheEnd", .bytes = "ab\xE2\x82", .readBack = "ab\xEF\xBF\xBD"},
        Text{.label = "StrayContinuations",
             .bytes = "\x80\xBFok",
             .readBack = "\xEF\xBF\xBD\xEF\xBF\xBDok"}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

} // namespace
