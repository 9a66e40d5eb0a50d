#pragma once

#include <optional>
#include <string>
#include <vector>

namespace characters {

// The processors this process may keep busy: the fewest of those its affinity mask allows
// (taskset, a container's cpuset) and those its cgroup's CPU quota pays for (a container limited
// to two CPUs on a large host), at least 1. Work spread over threads starts this many.
unsigned UsableProcessors();

// The whole processors the CPU quota in one cgroup folder pays for, rounded up: cgroup v2's
// `cpu.max` ("QUOTA PERIOD", or "max PERIOD" for none), else v1's `cpu.cfs_quota_us` and
// `cpu.cfs_period_us` (a quota of -1 for none). Empty when the folder sets no quota or its files
// cannot be read or make no sense.
std::optional<unsigned> CpuQuota(const std::string& folder);

// The cgroup folders whose CPU quota applies to the process, from the text of /proc/self/cgroup
// with the cgroup file systems mounted under `root` (/sys/fs/cgroup): the process's own folder
// and each one above it, up to the root, for the v2 hierarchy and the v1 one holding "cpu".
std::vector<std::string> CpuQuotaFolders(const std::string& procSelfCgroup,
                                         const std::string& root);

} // namespace characters
