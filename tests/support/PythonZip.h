#pragma once

#include <map>
#include <string>
#include <vector>

namespace testing_support {

// An archive as Python's zipfile reads it, independently of our own reader. Both fail the
// current test (and return nothing) when the archive does not read.
std::vector<std::string> ListEntries(const std::wstring& archive);
std::string ReadEntry(const std::wstring& archive, const std::string& entryName);
// Each entry's method by its name: 0 stored, 8 deflated.
std::map<std::string, int> EntryMethods(const std::wstring& archive);
// Why Python's zipfile cannot test the archive and read every entry of it, or nothing when it
// can; the test goes on either way.
std::string ReadAllFailure(const std::wstring& archive);

} // namespace testing_support
