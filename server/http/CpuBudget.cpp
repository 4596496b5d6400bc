#include "http/CpuBudget.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <thread>

namespace gira::server {
namespace {

std::optional<unsigned long long> number(std::string_view text) {
    unsigned long long value = 0;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (err != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

unsigned affinityCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// The process's cgroup v2 path ("0::/a/b" in /proc/self/cgroup), or nothing on cgroup v1.
std::optional<std::string> cgroupPath() {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("0::", 0) == 0) return line.substr(3);
    }
    return std::nullopt;
}

std::optional<unsigned> quotaCpus() {
    auto path = cgroupPath();
    if (!path) return std::nullopt;
    std::optional<unsigned> tightest;
    // A parent's quota binds its children too: look at every level up to the root.
    std::string dir = *path;
    while (true) {
        std::ifstream in("/sys/fs/cgroup" + (dir == "/" ? std::string() : dir) + "/cpu.max");
        std::string line;
        if (in && std::getline(in, line)) {
            if (auto cpus = cpusOfQuota(line)) tightest = std::min(tightest.value_or(*cpus), *cpus);
        }
        if (dir.empty() || dir == "/") break;
        auto slash = dir.find_last_of('/');
        dir = slash == 0 || slash == std::string::npos ? "/" : dir.substr(0, slash);
    }
    return tightest;
}

}  // namespace

std::optional<unsigned> cpusOfQuota(std::string_view cpuMax) {
    while (!cpuMax.empty() && (cpuMax.back() == '\n' || cpuMax.back() == ' '))
        cpuMax.remove_suffix(1);
    auto space = cpuMax.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    auto quota = number(cpuMax.substr(0, space));
    auto period = number(cpuMax.substr(space + 1));
    if (!quota || !period || *period == 0 || *quota == 0) return std::nullopt;
    return static_cast<unsigned>(std::max(1ull, (*quota + *period - 1) / *period));
}

unsigned usableCpus() {
    unsigned cpus = affinityCpus();
    if (auto quota = quotaCpus()) cpus = std::min(cpus, *quota);
    return std::max(1u, cpus);
}

}  // namespace gira::server
