#include "http/CpuBudget.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <optional>
#include <string>
#include <thread>

namespace gira::server {
namespace {

struct QuotaCase {
    const char* line;
    std::optional<unsigned> cpus;
};

class CpuQuota : public ::testing::TestWithParam<QuotaCase> {};

TEST_P(CpuQuota, RoundsUpToWholeCpus) {
    EXPECT_EQ(cpusOfQuota(GetParam().line), GetParam().cpus) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CpuQuota,
    ::testing::Values(QuotaCase{"max 100000\n", std::nullopt}, QuotaCase{"400000 100000\n", 4u},
                      QuotaCase{"150000 100000", 2u},  // 1.5 cores
                      QuotaCase{"5000 100000", 1u},    // a sliver
                      QuotaCase{"100000 0", std::nullopt}, QuotaCase{"", std::nullopt},
                      QuotaCase{"4 cpus", std::nullopt}, QuotaCase{"-1 100000", std::nullopt}));

struct HashThreadsCase {
    unsigned cpus;
    int threads;
};

class HashThreads : public ::testing::TestWithParam<HashThreadsCase> {};

TEST_P(HashThreads, OnePerCpuButOneAtLeastOneAtMostEight) {
    EXPECT_EQ(hashThreadsFor(GetParam().cpus), GetParam().threads) << GetParam().cpus;
}

INSTANTIATE_TEST_SUITE_P(Cpus, HashThreads,
                         ::testing::Values(HashThreadsCase{1, 1}, HashThreadsCase{2, 1},
                                           HashThreadsCase{3, 2}, HashThreadsCase{4, 3},
                                           HashThreadsCase{9, 8}, HashThreadsCase{64, 8}));

// Pinned to one core, the process may use one core, whatever the machine has.
TEST(CpuBudget, FollowsTheAffinityMask) {
    unsigned seen = 0;
    bool pinned = false;
    std::thread probe([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0) return;
        int first = 0;
        while (!CPU_ISSET(first, &set)) ++first;
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        pinned = sched_setaffinity(0, sizeof set, &set) == 0;
        seen = usableCpus();
    });
    probe.join();
    ASSERT_TRUE(pinned);
    EXPECT_EQ(seen, 1u);
    EXPECT_GE(usableCpus(), 1u);
    EXPECT_LE(usableCpus(), std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace gira::server
