/*
 * Checks the path text helpers by running four operations over a table of paths: the last element,
 * a join with "x", and resolution that either refuses a climb above the start or clamps it at the
 * root. Each path is tried under local or portable separators, and a few joins of names that begin
 * with a separator are checked apart from the table. Resolved elements are flattened into one
 * string, so each row's whole result compares in one assertion. The rows show that local
 * separators keep a backslash as an ordinary character, portable ones split on it, and doubled
 * separators count as one.
 */
#include "characters/files/PathText.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

using characters::Climbing;
using characters::JoinPath;
using characters::LastElement;
using characters::ResolveElements;
using characters::Separators;

namespace {

constexpr Separators local = Separators::Local;
constexpr Separators portable = Separators::Portable;

// Every operation on one path under one separator choice. Resolved elements are written joined
// with '|'; null stands for a refusal.
struct PathCase {
    const char* label;
    const wchar_t* path;
    Separators separators;
    // Text after the last separator, empty when the path is empty or ends in a separator of its
    // kind.
    const wchar_t* lastElement;
    const wchar_t* joinedWithX; // JoinPath(path, "x")
    const wchar_t* refusing;    // ResolveElements with Climbing::Refuse
    const wchar_t* clamping;    // ResolveElements with Climbing::ClampAtRoot
};

// Googletest finds this by argument-dependent lookup, so a failing row is printed by its label
// instead of the raw bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.label;
}

// When ResolveElements gives no elements it becomes "(refused)"; otherwise the elements are joined
// with '|', so {"a", "c"} becomes "a|c". An empty list becomes "", which is why "", "/" and "a/.."
// all expect "".
std::wstring Resolved(const std::wstring& path, Separators separators, Climbing climbing) {
    const auto elements = ResolveElements(path, separators, climbing);
    if (!elements)
        return L"(refused)";
    std::wstring joined;
    for (const std::wstring& element : *elements)
        joined += (joined.empty() ? L"" : L"|") + element;
    return joined;
}

class PathText : public testing::TestWithParam<PathCase> {};

TEST_P(PathText, LastElementJoinAndResolve) {
    const PathCase& c = GetParam();
    EXPECT_EQ(LastElement(c.path, c.separators), c.lastElement);
    EXPECT_EQ(JoinPath(c.path, L"x", c.separators), c.joinedWithX);
    // A null refusing field is compared as the "(refused)" text that Resolved writes, so the
    // comparison stays between two strings.
    EXPECT_EQ(Resolved(c.path, c.separators, Climbing::Refuse),
              c.refusing ? c.refusing : L"(refused)");
    // Every row gives a clamping string, so clamping refuses none of these paths; a climb past the
    // start only drops the extra "..".
    EXPECT_EQ(Resolved(c.path, c.separators, Climbing::ClampAtRoot), c.clamping);
}

// Trace "a\\..\\..\\b" under portable separators: "a" is pushed, the first ".." pops it, and the
// second ".." climbs above the start. Refusing then fails, while clamping ignores that ".." and
// keeps "b". JoinPath never normalises the text it joins ("//a//b" becomes "//a//b/x"). It adds
// '/' unless the path is empty or already ends in a separator of its kind, so "a\\" joins to
// "a\\x" as portable but to "a\\/x" as local.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathText,
    testing::Values(PathCase{.label = "empty is the current folder",
                             .path = L"",
                             .separators = local,
                             .lastElement = L"",
                             .joinedWithX = L"x",
                             .refusing = L"",
                             .clamping = L""},
                    PathCase{.label = "root",
                             .path = L"/",
                             .separators = local,
                             .lastElement = L"",
                             .joinedWithX = L"/x",
                             .refusing = L"",
                             .clamping = L""},
                    PathCase{.label = "trailing separator gets no second one",
                             .path = L"a/b/",
                             .separators = local,
                             .lastElement = L"",
                             .joinedWithX = L"a/b/x",
                             .refusing = L"a|b",
                             .clamping = L"a|b"},
                    PathCase{.label = "doubled separators are one",
                             .path = L"//a//b",
                             .separators = portable,
                             .lastElement = L"b",
                             .joinedWithX = L"//a//b/x",
                             .refusing = L"a|b",
                             .clamping = L"a|b"},
                    PathCase{.label = "backslash is a character of a local name",
                             .path = L"poses\\wave.png",
                             .separators = local,
                             .lastElement = L"poses\\wave.png",
                             .joinedWithX = L"poses\\wave.png/x",
                             .refusing = L"poses\\wave.png",
                             .clamping = L"poses\\wave.png"},
                    PathCase{.label = "backslash separates a portable name",
                             .path = L"poses\\wave.png",
                             .separators = portable,
                             .lastElement = L"wave.png",
                             .joinedWithX = L"poses\\wave.png/x",
                             .refusing = L"poses|wave.png",
                             .clamping = L"poses|wave.png"},
                    PathCase{.label = "trailing backslash of a local name",
                             .path = L"a\\",
                             .separators = local,
                             .lastElement = L"a\\",
                             .joinedWithX = L"a\\/x",
                             .refusing = L"a\\",
                             .clamping = L"a\\"},
                    PathCase{.label = "trailing backslash of a portable name",
                             .path = L"a\\",
                             .separators = portable,
                             .lastElement = L"",
                             .joinedWithX = L"a\\x",
                             .refusing = L"a",
                             .clamping = L"a"},
                    PathCase{.label = "dots resolve",
                             .path = L"/a/./b/../c",
                             .separators = local,
                             .lastElement = L"c",
                             .joinedWithX = L"/a/./b/../c/x",
                             .refusing = L"a|c",
                             .clamping = L"a|c"},
                    PathCase{.label = "back to the start is still inside",
                             .path = L"a/..",
                             .separators = local,
                             .lastElement = L"..",
                             .joinedWithX = L"a/../x",
                             .refusing = L"",
                             .clamping = L""},
                    PathCase{.label = "climbing out",
                             .path = L"../a",
                             .separators = local,
                             .lastElement = L"a",
                             .joinedWithX = L"../a/x",
                             .refusing = nullptr,
                             .clamping = L"a"},
                    PathCase{.label = "climbing above the root",
                             .path = L"/..",
                             .separators = local,
                             .lastElement = L"..",
                             .joinedWithX = L"/../x",
                             .refusing = nullptr,
                             .clamping = L""},
                    PathCase{.label = "climbing out with backslashes",
                             .path = L"a\\..\\..\\b",
                             .separators = portable,
                             .lastElement = L"b",
                             .joinedWithX = L"a\\..\\..\\b/x",
                             .refusing = nullptr,
                             .clamping = L"b"},
                    PathCase{.label = "backslash dots of a local name are no climb",
                             .path = L"..\\a",
                             .separators = local,
                             .lastElement = L"..\\a",
                             .joinedWithX = L"..\\a/x",
                             .refusing = L"..\\a",
                             .clamping = L"..\\a"}));

// The name is appended unchanged after the added '/', so a leading separator doubles ("a//b").
// Against an empty path no '/' is added, so the name comes back as given. WithSlashes turns the
// backslashes into '/' and leaves existing slashes alone.
TEST(PathTextJoin, KeepsTheNamesOwnLeadingSeparator) {
    EXPECT_EQ(JoinPath(L"a", L"/b", local), L"a//b");
    EXPECT_EQ(JoinPath(L"", L"/b", local), L"/b");
    EXPECT_EQ(characters::WithSlashes(L"\\a\\b/c"), L"/a/b/c");
}

} // namespace
