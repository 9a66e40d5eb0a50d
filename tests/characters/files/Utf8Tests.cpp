/*
 * Checks the UTF-8 helpers against exact byte strings. ToUtf8 and FromUtf8 must round-trip text
 * that includes a character beyond the Basic Multilingual Plane, map empty to empty, drop a
 * byte-order mark only at the very start, and replace malformed input with U+FFFD instead of
 * throwing. IsUtf8 decides whether a description is read as UTF-8 or as Windows-1252, and
 * Windows1252ToUtf8 converts the second kind.
 */
#include "characters/files/Utf8.h"

#include <gtest/gtest.h>

using characters::FromUtf8;
using characters::ToUtf8;

// The emoji needs four UTF-8 bytes, so this case shows that characters above U+FFFF survive both
// directions intact.
TEST(Utf8, RoundTripsTextOutsideTheBasicPlane) {
    const std::wstring text = L"Zo\u00E9 \u65E5\u672C \U0001F600";
    const std::string bytes = ToUtf8(text);
    EXPECT_EQ(bytes, "Zo\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(FromUtf8(bytes), text);
}

TEST(Utf8, EmptyInEmptyOut) {
    EXPECT_EQ(ToUtf8(L""), "");
    EXPECT_EQ(FromUtf8(""), L"");
}

// Only a mark at offset 0 is dropped; the same three bytes after "A" decode to U+FEFF and stay
// part of the text.
TEST(Utf8, DropsOnlyALeadingByteOrderMark) {
    EXPECT_EQ(FromUtf8("\xEF\xBB\xBF"
                       "Name"),
              L"Name");
    EXPECT_EQ(FromUtf8("A\xEF\xBB\xBF"), L"A\uFEFF");
}

// The lone byte between A and Z becomes a single U+FFFD at index 1, and the neighbours on both
// sides are kept.
TEST(Utf8, MalformedInputDecodesWithoutThrowing) {
    const std::wstring decoded = FromUtf8("A\xE9Z");
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(decoded.front(), L'A');
    EXPECT_EQ(decoded.back(), L'Z');
    EXPECT_EQ(decoded.find(L'\uFFFD'), 1u);
}

// Each case has a different replacement count: the two-byte overlong form gives one U+FFFD per
// byte, the encoded surrogate gives one for all three bytes, and a four-byte sequence cut short
// after three bytes gives one.
TEST(Utf8, OverlongAndSurrogateFormsAreReplaced) {
    EXPECT_EQ(FromUtf8("\xC0\xAF"), L"\uFFFD\uFFFD");
    EXPECT_EQ(FromUtf8("\xED\xA0\x80!"), L"\uFFFD!");
    EXPECT_EQ(FromUtf8("\xF0\x9F\x98"), L"\uFFFD");
}

struct Utf8Validity {
    const char* label;
    std::string bytes;
    bool valid;
};

class Utf8Valid : public ::testing::TestWithParam<Utf8Validity> {};

// The line between a description read as it is and one read as Windows-1252.
TEST_P(Utf8Valid, OnlyWellFormedSequencesThroughout) {
    EXPECT_EQ(characters::IsUtf8(GetParam().bytes), GetParam().valid);
}

// Ill-formed cases include a stray continuation byte, a sequence cut short at the end, an overlong
// form, a surrogate and a code point above U+10FFFF. Empty input and a lone byte-order mark count
// as valid.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Valid,
    ::testing::Values(Utf8Validity{"Empty", "", true}, Utf8Validity{"Ascii", "Name=Ann\r\n", true},
                      Utf8Validity{"AllLengths", "Zo\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80", true},
                      Utf8Validity{"ByteOrderMark", "\xEF\xBB\xBF", true},
                      Utf8Validity{"Latin1", "d\xE9j\xE0 vu", false},
                      Utf8Validity{"StrayContinuation", "a\x80", false},
                      Utf8Validity{"CutShortAtTheEnd", "\xE6\x97", false},
                      Utf8Validity{"Overlong", "\xC0\xAF", false},
                      Utf8Validity{"Surrogate", "\xED\xA0\x80", false},
                      Utf8Validity{"BeyondUnicode", "\xF4\x90\x80\x80", false}),
    [](const auto& test) { return std::string(test.param.label); });

// The second expectation goes through FromUtf8 so it can be written as code points. Assigned bytes
// in 0x80–0x9F become their code page characters, while the unassigned 0x81 and 0x9D come out as
// U+0081 and U+009D.
TEST(Windows1252, ReadsEveryByteAsTheCodePageMeansIt) {
    EXPECT_EQ(characters::Windows1252ToUtf8("d\xE9j\xE0 vu"), "d\xC3\xA9j\xC3\xA0 vu");
    // The upper controls are the code page's own: the euro sign, curly quotes, the Y with
    // diaeresis; the unassigned bytes stay the control characters of their number.
    EXPECT_EQ(FromUtf8(characters::Windows1252ToUtf8("\x80\x93\x94\x9F\x81\x9D\xFF")),
              L"\u20AC\u201C\u201D\u0178\u0081\u009D\u00FF");
    EXPECT_EQ(characters::Windows1252ToUtf8("plain"), "plain");
}
