/*
 * Checks that GenerateId gives distinct braced, upper-case GUID strings, and that CCharacter
 * copies its poses deeply and swaps every field.
 */
#include "characters/character/Character.h"
#include "characters/character/GenerateId.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

using characters::CCharacter;

TEST(GenerateId, GivesDistinctRegistryFormGuids) {
    const std::wregex registryForm(
        LR"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})");
    std::set<std::wstring> seen;
    for (int i = 0; i < 100; ++i) {
        const std::wstring id = characters::GenerateId();
        // The length is 38: 32 hex digits, 4 dashes and 2 braces.
        ASSERT_EQ(id.size(), 38u);
        EXPECT_TRUE(std::regex_match(id, registryForm)) << id.size();
        // insert returns false in second for an id already in the set, so any repeat among the 100
        // fails here.
        EXPECT_TRUE(seen.insert(id).second);
    }
}

TEST(Character, CopiesAreDeepAndSwapExchangesEveryField) {
    CCharacter first(L"Ann", L"/a.png", L"brave, tall", L"{1}");
    first.poses.push_back({L"/p1.png", L"smiling"});
    CCharacter copy = first;
    // Changing the copy's pose must leave the original's pose as it was.
    copy.poses[0].description = L"changed";
    EXPECT_EQ(first.poses[0].description, L"smiling");

    CCharacter second(L"Bob", L"", L"", L"{2}");
    const CCharacter firstBefore = first;
    const CCharacter secondBefore = second;
    // The unqualified call is resolved by argument-dependent lookup on CCharacter. The snapshots
    // taken before the swap show that every compared field moved.
    swap(first, second);
    EXPECT_EQ(first, secondBefore);
    EXPECT_EQ(second, firstBefore);
}
