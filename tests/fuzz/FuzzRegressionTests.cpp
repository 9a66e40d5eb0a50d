// Every input kept in tests/data/fuzz/TARGET/ goes once more through the entry its fuzz target
// feeds: what broke the program once must keep passing quietly, in the plain build and under
// the sanitizers alike.
#include "fuzz/FuzzEntries.h"
#include "support/BuildPaths.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <cctype>
#include <exception>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using Entry = void (*)(std::string_view);

// Maps each folder name under the fuzz data root to the entry that replays one input from it.
// AreAllReplayed requires every subfolder to have a key here, so a new target needs both a folder
// and an entry.
const std::map<std::string, Entry> entries{
    {"description", velmora_fuzz::ReadDescriptionInput},
    {"zip", velmora_fuzz::ExtractZipInput},
    {"package", velmora_fuzz::OpenPackageInput},
    {"picture", velmora_fuzz::ExportPictureInput},
    {"scans", velmora_fuzz::CountScansInput},
    {"heif", velmora_fuzz::DecodeHeifInput},
    {"webp", velmora_fuzz::DecodeWebpInput},
    {"tiff", velmora_fuzz::DecodeTiffInput},
};

// One kept input: target names both its folder and its entry, and file is the full path the test
// reads.
struct Finding {
    std::string target;
    fs::path file;
};

// Prints as TARGET/FILENAME, so a failing parameter is named without the folder prefix.
std::ostream& operator<<(std::ostream& out, const Finding& finding) {
    return out << finding.target << "/" << finding.file.filename().string();
}

// A target with no folder adds nothing rather than failing. Sorting by full path fixes the
// parameter order, and so the test names, because directory_iterator gives entries in no set
// order.
std::vector<Finding> KeptFindings() {
    std::vector<Finding> findings;
    for (const auto& [target, entry] : entries) {
        const fs::path folder = fs::path(build_paths::FuzzData()) / target;
        if (!fs::is_directory(folder))
            continue;
        for (const fs::directory_entry& file : fs::directory_iterator(folder))
            findings.push_back({target, file.path()});
    }
    std::sort(findings.begin(), findings.end(),
              [](const Finding& a, const Finding& b) { return a.file < b.file; });
    return findings;
}

class FuzzFinding : public testing::TestWithParam<Finding> {};

// Only a thrown std::exception is caught and reported with its message. Anything else the entry
// does is left to the process itself.
TEST_P(FuzzFinding, PassesItsEntryQuietly) {
    const std::string input = testing_support::ReadFileBytes(GetParam().file);
    try {
        // at() finds its key, because every Finding's target was taken from a key of entries.
        entries.at(GetParam().target)(input);
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
}

TEST(FuzzFindings, AreAllReplayed) {
    // A misnamed or emptied data folder would let the replay pass on nothing.
    EXPECT_GE(KeptFindings().size(), 14u);
    // This is the reverse check: a subfolder with no entry of that name would be skipped by
    // KeptFindings, so each one must match exactly one key. Plain files in the root are ignored.
    for (const fs::directory_entry& folder : fs::directory_iterator(build_paths::FuzzData())) {
        if (fs::is_directory(folder.path())) {
            EXPECT_EQ(entries.count(folder.path().filename().string()), 1u) << folder.path();
        }
    }
}

// gtest accepts only alphanumerics and '_' in names, so every other byte becomes '_'. For example,
// target zip with file crash-1.bin gives zip_crash_1_bin.
INSTANTIATE_TEST_SUITE_P(Kept, FuzzFinding, testing::ValuesIn(KeptFindings()),
                         [](const testing::TestParamInfo<Finding>& test) {
                             std::string name =
                                 test.param.target + "_" + test.param.file.filename().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
