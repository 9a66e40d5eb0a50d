#include "characters/files/ShownName.h"
#include "characters/files/Utf8.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using characters::ShownName;

namespace {

// The name back from its shown text, read from left to right as a person or a script would:
// nothing when the text holds something ShownName never writes.
std::optional<std::wstring> ReadBack(const std::wstring& shown) {
    std::wstring name;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != L'\\' || i + 1 == shown.size()) {
            name += shown[i];
            continue;
        }
        const wchar_t next = shown[i + 1];
        const auto hex = [&](std::size_t digits) -> std::optional<wchar_t> {
            if (i + 2 + digits > shown.size())
                return std::nullopt;
            const std::wstring text = shown.substr(i + 2, digits);
            if (text.find_first_not_of(L"0123456789abcdef") != std::wstring::npos)
                return std::nullopt;
            i += 1 + digits;
            return static_cast<wchar_t>(std::stoul(text, nullptr, 16));
        };
        std::optional<wchar_t> escaped;
        if (next == L'\\' || next == L'n' || next == L'r' || next == L't') {
            escaped = next == L'n' ? L'\n' : next == L'r' ? L'\r' : next == L't' ? L'\t' : L'\\';
            ++i;
        } else if (next == L'x') {
            escaped = hex(2);
        } else if (next == L'u') {
            escaped = hex(4);
        } else {
            name += L'\\';
            continue;
        }
        if (!escaped)
            return std::nullopt;
        name += *escaped;
    }
    return name;
}

// Whether the text holds a character that a terminal takes for a command or that moves text
// about: any control, the line separators, the bidirectional controls.
bool HoldsControls(const std::wstring& text) {
    for (const wchar_t c : text) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x061C || c == 0x200E || c == 0x200F ||
            (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
            return true;
    }
    return false;
}

struct ShownCase {
    const char* label;
    std::wstring name;
    std::wstring shown;
};

void PrintTo(const ShownCase& c, std::ostream* out) {
    *out << c.label;
}

class ShownNames : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownNames, EscapeWhatCouldBreakTheLineAndReadBackAsTheName) {
    const std::wstring shown = ShownName(GetParam().name);
    EXPECT_EQ(shown, GetParam().shown);
    EXPECT_FALSE(HoldsControls(shown));
    EXPECT_EQ(ReadBack(shown), GetParam().name);
    // The same in UTF-8, where the commands keep their lines.
    EXPECT_EQ(ShownName(characters::ToUtf8(GetParam().name)), characters::ToUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShownNames,
    testing::Values(
        ShownCase{.label = "Plain", .name = L"walk.png", .shown = L"walk.png"},
        ShownCase{.label = "NonAscii",
                  .name = L"Zo\u00EB \u65E5\u672C \U0001F600.png",
                  .shown = L"Zo\u00EB \u65E5\u672C \U0001F600.png"},
        ShownCase{.label = "Newline", .name = L"two\nlines", .shown = L"two\\nlines"},
        ShownCase{.label = "CarriageReturn", .name = L"over\rwrite", .shown = L"over\\rwrite"},
        ShownCase{.label = "Tab", .name = L"a\tb", .shown = L"a\\tb"},
        ShownCase{.label = "EscapeSequence",
                  .name = L"\x1b[31mred\x1b[0m",
                  .shown = L"\\x1b[31mred\\x1b[0m"},
        ShownCase{.label = "Nul", .name = std::wstring(L"a\0b", 3), .shown = L"a\\x00b"},
        ShownCase{.label = "Delete", .name = L"a\x7f", .shown = L"a\\x7f"},
        ShownCase{.label = "ControlIntroducerOfEightBits",
                  .name = L"\x9b"
                          L"2J",
                  .shown = L"\\x9b2J"},
        ShownCase{.label = "NextLine",
                  .name = L"a\x85"
                          L"b",
                  .shown = L"a\\x85b"},
        ShownCase{.label = "LineSeparator", .name = L"a\u2028b", .shown = L"a\\u2028b"},
        ShownCase{.label = "ParagraphSeparator", .name = L"a\u2029b", .shown = L"a\\u2029b"},
        ShownCase{.label = "RightToLeftOverride",
                  .name = L"invoice\u202Egnp.exe",
                  .shown = L"invoice\\u202egnp.exe"},
        ShownCase{.label = "Isolates", .name = L"\u2066a\u2069", .shown = L"\\u2066a\\u2069"},
        ShownCase{
            .label = "Marks", .name = L"\u200E\u200F\u061C", .shown = L"\\u200e\\u200f\\u061c"},
        // A backslash stays single where it cannot be mistaken for the start of an escape, as in
        // the separator a description written on Windows uses.
        ShownCase{.label = "Backslash", .name = L"poses\\sit.png", .shown = L"poses\\sit.png"},
        ShownCase{.label = "BackslashAtTheEnd", .name = L"a\\", .shown = L"a\\"},
        ShownCase{.label = "BackslashBeforeAnEscapeLetter",
                  .name = L"two\\nlines \\t \\r \\x1b \\u202e",
                  .shown = L"two\\\\nlines \\\\t \\\\r \\\\x1b \\\\u202e"},
        ShownCase{.label = "Backslashes", .name = L"a\\\\b", .shown = L"a\\\\\\b"},
        ShownCase{.label = "BackslashBeforeAControl", .name = L"a\\\n", .shown = L"a\\\\\\n"}),
    [](const testing::TestParamInfo<ShownCase>& test) { return std::string(test.param.label); });

// No two names show alike: every string of up to four characters from those that escapes are
// made of reads back as itself.
TEST(ShownName, NoTwoNamesShowAlike) {
    const std::wstring alphabet = L"\\nxu0\n\x1b\u202E";
    std::vector<std::wstring> names{L""};
    for (std::size_t length = 0; length < 4; ++length) {
        std::vector<std::wstring> longer;
        for (const std::wstring& name : names) {
            for (const wchar_t c : alphabet)
                longer.push_back(name + c);
        }
        for (const std::wstring& name : longer) {
            const std::wstring shown = ShownName(name);
            ASSERT_EQ(ReadBack(shown), name) << characters::ToUtf8(shown);
            ASSERT_FALSE(HoldsControls(shown)) << characters::ToUtf8(shown);
        }
        names = std::move(longer);
    }
}

// In UTF-8, what is not UTF-8 shows as U+FFFD, as the commands' JSON has it; a byte-order mark
// is a character of the name like any other.
TEST(ShownName, Utf8KeepsAByteOrderMarkAndReplacesWhatIsNotUtf8) {
    EXPECT_EQ(ShownName(std::string("\xEF\xBB\xBF"
                                    "a\n")),
              "\xEF\xBB\xBF"
              "a\\n");
    EXPECT_EQ(ShownName(std::string("Zo\xEB\x1b")), "Zo\xEF\xBF\xBD\\x1b");
    EXPECT_EQ(ShownName(std::string("\xC2\x9B")), "\\x9b") << "the C1 control in UTF-8";
}

} // namespace
