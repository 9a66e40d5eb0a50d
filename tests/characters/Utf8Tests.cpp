/*
 * Checks the conversions between wide strings and UTF-8 bytes: a round trip through characters
 * beyond the basic plane, empty input, dropping of a leading byte-order mark only, and replacement
 * of malformed, overlong, surrogate and cut-short byte sequences by U+FFFD without throwing.
 */
#include "characters/Utf8.h"

#include <gtest/gtest.h>

using characters::FromUtf8;
using characters::ToUtf8;

TEST(Utf8, RoundTripsTextOutsideTheBasicPlane) {
    const std::wstring text = L"Zo\u00E9 \u65E5\u672C \U0001F600";
    const std::string bytes = ToUtf8(text);
    // The expected bytes are the UTF-8 form of the text above, one sequence per character.
    EXPECT_EQ(bytes, "Zo\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(FromUtf8(bytes), text);
}

TEST(Utf8, EmptyInEmptyOut) {
    EXPECT_EQ(ToUtf8(L""), "");
    EXPECT_EQ(FromUtf8(""), L"");
}

TEST(Utf8, DropsOnlyALeadingByteOrderMark) {
    EXPECT_EQ(FromUtf8("\xEF\xBB\xBF"
                       "Name"),
              L"Name");
    // A mark anywhere after the first byte is kept as the character U+FEFF.
    EXPECT_EQ(FromUtf8("A\xEF\xBB\xBF"), L"A\uFEFF");
}

TEST(Utf8, MalformedInputDecodesWithoutThrowing) {
    const std::wstring decoded = FromUtf8("A\xE9Z");
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(decoded.front(), L'A');
    EXPECT_EQ(decoded.back(), L'Z');
    // The first replacement sits at index 1, exactly where the bad byte was; the A before it and
    // the Z after it survive.
    EXPECT_EQ(decoded.find(L'\uFFFD'), 1u);
}

TEST(Utf8, OverlongAndSurrogateFormsAreReplaced) {
    // As the expectations show, the first case gives one U+FFFD per byte, the second gives one for
    // its three bytes followed by '!', and the cut-short sequence at the end gives a single one.
    EXPECT_EQ(FromUtf8("\xC0\xAF"), L"\uFFFD\uFFFD");
    EXPECT_EQ(FromUtf8("\xED\xA0\x80!"), L"\uFFFD!");
    EXPECT_EQ(FromUtf8("\xF0\x9F\x98"), L"\uFFFD");
}
