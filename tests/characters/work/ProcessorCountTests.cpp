/*
 * Checks three ways of counting the processors a process may use. CpuQuota reads scratch folders
 * holding cgroup quota files, either the v2 single file or the v1 pair, and must give whole
 * processors or nothing. CpuQuotaFolders turns cgroup membership text and a root into the folders
 * to search, deepest first. UsableProcessors is checked on a thread pinned to one processor.
 */
#include "characters/files/Utf8.h"
#include "characters/work/ProcessorCount.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>

using testing_support::ScratchFolder;

namespace {

// One quota folder to build: file names with their contents, and the count CpuQuota must return,
// empty when the files set no limit or cannot be read as one.
struct QuotaCase {
    const char* name;
    std::map<std::wstring, std::string> files;
    std::optional<unsigned> processors;
};

// Lets the parameterised suite print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const QuotaCase& c) {
    return out << c.name;
}

class CpuQuotaRead : public testing::TestWithParam<QuotaCase> {};

TEST_P(CpuQuotaRead, GivesTheWholeProcessorsPaidFor) {
    ScratchFolder folder;
    for (const auto& [name, text] : GetParam().files)
        folder.WriteFile(name, text);
    // The table expects the quota divided by the period, rounded up and never below one: 150000
    // over 100000 gives 2, and 5000 over 100000 gives 1.
    EXPECT_EQ(characters::CpuQuota(characters::ToUtf8(folder.WidePath())), GetParam().processors);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CpuQuotaRead,
    testing::Values(
        QuotaCase{"v2_two", {{L"cpu.max", "200000 100000\n"}}, 2},
        QuotaCase{"v2_part_rounds_up", {{L"cpu.max", "150000 100000\n"}}, 2},
        QuotaCase{"v2_below_one", {{L"cpu.max", "5000 100000\n"}}, 1},
        QuotaCase{"v2_none", {{L"cpu.max", "max 100000\n"}}, std::nullopt},
        QuotaCase{"v2_zero_period", {{L"cpu.max", "200000 0\n"}}, std::nullopt},
        QuotaCase{"v2_garbage", {{L"cpu.max", "lots\n"}}, std::nullopt},
        QuotaCase{"v2_empty", {{L"cpu.max", ""}}, std::nullopt},
        QuotaCase{
            "v1_three", {{L"cpu.cfs_quota_us", "300000\n"}, {L"cpu.cfs_period_us", "100000\n"}}, 3},
        QuotaCase{"v1_none",
                  {{L"cpu.cfs_quota_us", "-1\n"}, {L"cpu.cfs_period_us", "100000\n"}},
                  std::nullopt},
        QuotaCase{"v1_without_period", {{L"cpu.cfs_quota_us", "300000\n"}}, std::nullopt},
        QuotaCase{"no_files", {}, std::nullopt}),
    [](const testing::TestParamInfo<QuotaCase>& test) { return std::string(test.param.name); });

TEST(CpuQuotaFolders, WalksFromTheProcesssCgroupUpToTheRoot) {
    using Folders = std::vector<std::string>;
    // The v2 line's path is joined to the root, and each parent follows it down to the root
    // itself.
    EXPECT_EQ(characters::CpuQuotaFolders("0::/user.slice/app.scope\n", "/r"),
              (Folders{"/r/user.slice/app.scope", "/r/user.slice", "/r"}));
    EXPECT_EQ(characters::CpuQuotaFolders("0::/\n", "/r"), (Folders{"/r"}));
    // cgroup v1: only the hierarchy that holds the cpu controller.
    EXPECT_EQ(characters::CpuQuotaFolders("5:memory:/docker/ab\n4:cpu,cpuacct:/docker/ab\n", "/r"),
              (Folders{"/r/cpu,cpuacct/docker/ab", "/r/cpu,cpuacct/docker", "/r/cpu,cpuacct"}));
    // A v1 line without the cpu controller, a path climbing with "..", and a line without fields
    // give no folder at all.
    EXPECT_EQ(characters::CpuQuotaFolders("4:cpuset:/a\n0::/../x\nnonsense\n", "/r"), Folders{});
}

// The affinity mask counts, whatever the machine has: as under `taskset -c 0`.
TEST(UsableProcessors, FollowTheAffinityMask) {
    unsigned seen = 0;
    // Affinity is set on a fresh thread, so the test process keeps its own mask; if pinning fails,
    // seen stays 0 and the check below fails.
    std::thread pinned([&seen] {
        cpu_set_t one;
        CPU_ZERO(&one);
        // Pins to whichever processor runs the thread now, so the mask holds exactly one.
        CPU_SET(static_cast<int>(sched_getcpu()), &one);
        if (pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0)
            seen = characters::UsableProcessors();
    });
    pinned.join();
    EXPECT_EQ(seen, 1u);
    // The main thread, never pinned, must still see at least one.
    EXPECT_GE(characters::UsableProcessors(), 1u);
}

} // namespace
