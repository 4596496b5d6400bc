// How many CPUs the process may really use: the machine's core count overstates it when the
// process is pinned to a few cores (taskset, a container's cpuset) or capped by a cgroup quota,
// and pools sized from it then run more hashing threads than there are cores to run them.
#pragma once

#include <optional>
#include <string_view>

namespace gira::server {

// The CPUs in the process's affinity mask, lowered to the tightest cgroup v2 quota (cpu.max)
// on the way from its cgroup to the root, rounded up; at least 1.
unsigned usableCpus();

// The CPUs a cgroup v2 `cpu.max` line allows ("QUOTA PERIOD" in microseconds, rounded up), or
// nothing for "max" (no quota) and for a line that does not parse.
std::optional<unsigned> cpusOfQuota(std::string_view cpuMax);

}  // namespace gira::server
