/*
 * Works out how many processors the process may keep busy by combining its affinity mask with the
 * CPU quotas of every cgroup folder above it. The text of /proc/self/cgroup is parsed into
 * candidate folders. Each folder's quota files are read and turned into whole processors. The
 * smallest quota and the affinity count set the result. A file that cannot be read or parsed just
 * adds nothing, so the count falls back to the affinity mask and finally to 1.
 */
#include "characters/work/ProcessorCount.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sched.h>
#include <sstream>

namespace characters {

namespace {

std::optional<std::string> ReadSmallFile(const std::string& path) {
    std::ifstream file(path);
    if (!file)
        return std::nullopt;
    std::string text;
    // Only the first line is read, since the quota files hold a single line.
    std::getline(file, text);
    if (file.bad())
        return std::nullopt;
    return text;
}

// A whole number of at least 1, the text holding nothing else but blanks.
std::optional<std::uint64_t> Positive(std::istringstream& words) {
    std::string word;
    // Allowing at most 18 digits keeps stoull within its range, so it never throws; a signed value
    // such as v1's -1 fails the digit test.
    if (!(words >> word) || word.empty() || word.size() > 18 ||
        !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::uint64_t value = std::stoull(word);
    return value > 0 ? std::optional(value) : std::nullopt;
}

std::optional<unsigned> Processors(std::uint64_t quota, std::uint64_t period) {
    // Rounds up: a quota of 150000 per period of 100000 gives (150000 + 99999) / 100000 = 2. Both
    // inputs are below 10^18, so the sum cannot overflow. The clamp to 2^20 keeps the cast to
    // unsigned exact.
    const std::uint64_t whole = (quota + period - 1) / period;
    return static_cast<unsigned>(std::min<std::uint64_t>(whole, 1u << 20));
}

unsigned AffinityProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // 0 stands for an unknown mask; UsableProcessors then takes the quota alone.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    return static_cast<unsigned>(CPU_COUNT(&set));
}

} // namespace

std::optional<unsigned> CpuQuota(const std::string& folder) {
    // cpu.max exists only under cgroup v2; without it the v1 files are tried.
    if (const std::optional<std::string> max = ReadSmallFile(folder + "/cpu.max")) {
        std::istringstream words(*max);
        std::string quota;
        if (!(words >> quota) || quota == "max")
            return std::nullopt;
        std::istringstream quotaWords(quota);
        const std::optional<std::uint64_t> microseconds = Positive(quotaWords);
        // The period follows the quota on the same line of cpu.max.
        const std::optional<std::uint64_t> period = Positive(words);
        if (!microseconds || !period)
            return std::nullopt;
        return Processors(*microseconds, *period);
    }
    const std::optional<std::string> quota = ReadSmallFile(folder + "/cpu.cfs_quota_us");
    const std::optional<std::string> period = ReadSmallFile(folder + "/cpu.cfs_period_us");
    if (!quota || !period)
        return std::nullopt;
    std::istringstream quotaWords(*quota);
    std::istringstream periodWords(*period);
    const std::optional<std::uint64_t> microseconds = Positive(quotaWords); // -1: none
    const std::optional<std::uint64_t> length = Positive(periodWords);
    if (!microseconds || !length)
        return std::nullopt;
    return Processors(*microseconds, *length);
}

std::vector<std::string> CpuQuotaFolders(const std::string& procSelfCgroup,
                                         const std::string& root) {
    std::vector<std::string> folders;
    std::istringstream lines(procSelfCgroup);
    for (std::string line; std::getline(lines, line);) {
        // hierarchy ID:controllers:path
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        // The path must be absolute and must never climb with "/..", so every folder stays under
        // root.
        if (path.empty() || path.front() != '/' || path.find("/..") != std::string::npos)
            continue;
        std::string base;
        // The v2 line has hierarchy 0 and an empty controller list; a v1 hierarchy is used only
        // when its list names cpu.
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            base = root;
        } else {
            std::istringstream names(controllers);
            bool cpu = false;
            for (std::string name; std::getline(names, name, ',');)
                cpu = cpu || name == "cpu";
            if (!cpu)
                continue;
            // v1 folders are named after the whole controller list, e.g. root/cpu,cpuacct.
            base = root + "/" + controllers;
        }
        // Walks upwards, because a parent's quota also limits its children: path /a/b yields
        // base/a/b, then base/a, then base itself.
        for (;;) {
            folders.push_back(path == "/" ? base : base + path);
            if (path == "/")
                break;
            const std::size_t slash = path.rfind('/');
            path = slash == 0 ? "/" : path.substr(0, slash);
        }
    }
    return folders;
}

unsigned UsableProcessors() {
    unsigned processors = AffinityProcessors();
    std::ifstream file("/proc/self/cgroup");
    std::ostringstream text;
    text << file.rdbuf();
    for (const std::string& folder : CpuQuotaFolders(text.str(), "/sys/fs/cgroup")) {
        if (const std::optional<unsigned> quota = CpuQuota(folder))
            processors = processors == 0 ? *quota : std::min(processors, *quota);
    }
    // When neither the affinity nor any quota is known, one thread still runs.
    return std::max(1u, processors);
}

} // namespace characters
