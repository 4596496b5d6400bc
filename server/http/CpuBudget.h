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

// The password-hashing threads for this many usable CPUs: one per CPU but one, so that a flood
// of logins leaves a CPU to the I/O and store threads; at least 1, at most 8 (64 MiB each).
inline int hashThreadsFor(unsigned cpus) {
    if (cpus <= 2) return 1;
    return cpus - 1 > 8 ? 8 : static_cast<int>(cpus - 1);
}

}  // namespace gira::server
