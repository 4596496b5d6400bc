// Helpers for bench/server-bench.sh: seed players straight into a store (no argon2 per player),
// time ranking reads in-process, measure the disk's single-fsync write rate, and time password
// checks (the hashing pool alone, with its user and kernel CPU time), and make plays that prove
// themselves for score reports (a session and a replay of its own for each player).
//   bench_server_tool seed DB COUNT SESSIONS_FILE SESSIONS
//   bench_server_tool plays DB LEVEL COUNT PLAYS_FILE
//   bench_server_tool rank DB READS
//   bench_server_tool fsync DIR SECONDS
//   bench_server_tool hash THREADS CHECKS
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "http/CpuBudget.h"

#include "levels/BuiltInCharts.h"
#include "rhythm/LevelStage.h"
#include "rhythm/Replay.h"
#include "rhythm/ReplayCheck.h"

#include "auth/Passwords.h"
#include "auth/Tokens.h"
#include "store/Store.h"

using namespace gira::server;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The players of the PHP peer's seed, so both stacks serve the same accounts: player1..playerN,
// password "secret-" + (i % 64) (64 real hashes, shared round the players), about 60 % of the
// (player, level) pairs with a best score and the total their sum.
int seed(const std::string& db, long count, const std::string& sessionsFile, long sessions) {
    auto store = openStore(db);
    auto start = Clock::now();
    constexpr int kPasswords = 64;
    std::vector<std::string> hashes(kPasswords);
    {
        int threads = static_cast<int>(std::max(1u, usableCpus()));
        PasswordHasher hasher(threads);
        std::atomic<int> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                for (int k = next++; k < kPasswords; k = next++) {
                    hashes[static_cast<size_t>(k)] = hasher.hash("secret-" + std::to_string(k));
                }
            });
        }
        for (auto& t : pool) t.join();
    }
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<int64_t> best(0, 99'999);
    std::bernoulli_distribution played(0.6);
    constexpr long kChunk = 20000;
    for (long from = 1; from <= count; from += kChunk) {
        std::vector<SeedPlayer> players;
        for (long i = from; i <= std::min(count, from + kChunk - 1); ++i) {
            SeedPlayer p;
            p.name = "player" + std::to_string(i);
            p.passHash = hashes[static_cast<size_t>(i % kPasswords)];
            for (auto& b : p.best) {
                b = played(rng) ? best(rng) : -1;
                if (b > 0) p.score += b;
            }
            players.push_back(std::move(p));
        }
        store->seed(players);
    }
    std::FILE* out = std::fopen(sessionsFile.c_str(), "w");
    if (!out) return 1;
    auto now = static_cast<int64_t>(time(nullptr));
    for (long i = 1; i <= std::min(sessions, count); ++i) {
        std::string name = "player" + std::to_string(i);
        auto creds = store->credentials(name);
        if (!creds) return 1;
        std::string token = newSessionToken();
        store->addSession(creds->playerId, tokenHash(token), now + 86400, now);
        std::fprintf(out, "%s %s\n", name.c_str(), token.c_str());
    }
    std::fclose(out);
    std::printf("seeded %ld players (%ld sessions) in %.1f s\n", count, sessions,
                seconds(Clock::now() - start));
    return 0;
}

int rank(const std::string& db, long reads) {
    auto store = openStore(db);
    std::vector<double> level, total;
    for (long i = 0; i < reads; ++i) {
        auto t0 = Clock::now();
        auto rows = store->topOfLevel(static_cast<int>(i % kLevels), 5);
        auto t1 = Clock::now();
        auto rows2 = store->topTotal(5);
        auto t2 = Clock::now();
        if (rows.size() != 5 || rows2.size() != 5) return 1;
        level.push_back(seconds(t1 - t0) * 1e6);
        total.push_back(seconds(t2 - t1) * 1e6);
    }
    auto report = [](const char* what, std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        std::printf("%s: p50 %.1f us, p99 %.1f us\n", what, v[v.size() / 2],
                    v[v.size() * 99 / 100]);
    };
    report("top of level", level);
    report("top total", total);
    return 0;
}

int fsyncRate(const std::string& dir, double limit) {
    std::string path = dir + "/fsync-probe";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 1;
    char block[4096] = {};
    long n = 0;
    auto start = Clock::now();
    while (seconds(Clock::now() - start) < limit) {
        if (pwrite(fd, block, sizeof block, (n % 256) * 4096) < 0 || fdatasync(fd) != 0) return 1;
        ++n;
    }
    double s = seconds(Clock::now() - start);
    close(fd);
    unlink(path.c_str());
    std::printf("single-fsync writes: %.0f per second\n", n / s);
    return 0;
}

// The autoplay's taps of `level`, each moved by up to 4 ms either way, differently for each
// player: a play of its own, re-played by the rhythm core to the figures the server will compute.
// Lines "name token score fans cash replay" for players 0..COUNT-1 of a seeded store, each with
// a fresh session.
int plays(const std::string& db, const std::string& levelKey, long count,
          const std::string& playsFile) {
    const gira::LevelInfo* level = gira::levelByKey(levelKey);
    if (!level) return 2;
    const auto all = gira::builtInCharts();
    if (!all.ok()) throw std::runtime_error(all.error);
    const gira::NoteChart& chart = all.charts[static_cast<size_t>(level->number - 1)];
    gira::QuietLevelHost host;  // every achievement earned, guitar 1: the results grant nothing
    gira::LevelStage stage(*level, chart, host);
    stage.setAutoplay(true);
    while (!stage.results()) stage.tickTree();
    const gira::Replay autoplay = gira::replayOf(stage, chart, host.getItems());
    const gira::TimeUs first = gira::tickTime(gira::judgementStartTick());
    const gira::TimeUs last = gira::tickTime(gira::resultsTick(*level)) - 1;

    auto store = openStore(db);
    const auto now = static_cast<int64_t>(time(nullptr));
    std::vector<std::string> lines(static_cast<size_t>(count));
    std::atomic<long> next{0};
    std::atomic<long> failed{0};
    auto start = Clock::now();
    // Many threads: each session is a durable write, and waiting writes share one commit.
    std::vector<std::thread> pool;
    for (int t = 0; t < 64; ++t) {
        pool.emplace_back([&] {
            for (long i; (i = next.fetch_add(1)) < count;) {
                std::mt19937 rng(static_cast<uint32_t>(i) * 2654435761u);
                std::uniform_int_distribution<gira::TimeUs> jitter(-4000, 4000);
                gira::Replay play = autoplay;
                for (auto& tap : play.taps) tap.at = std::clamp(tap.at + jitter(rng), first, last);
                std::stable_sort(play.taps.begin(), play.taps.end(),
                                 [](auto& a, auto& b) { return a.at < b.at; });
                const std::string text = gira::encodeReplay(play);
                const auto figures = gira::replayFigures(play, chart);
                if (!figures || !gira::decodeReplay(text, all.charts)) {
                    ++failed;  // two taps of a lane at one moment, say: left out
                    continue;
                }
                const std::string name = "player" + std::to_string(i + 1);  // seeded from 1
                auto creds = store->credentials(name);
                if (!creds) throw std::runtime_error(name + " is not seeded");
                const std::string token = newSessionToken();
                store->addSession(creds->playerId, tokenHash(token), now + 86400, now);
                lines[static_cast<size_t>(i)] = name + " " + token + " " +
                                                std::to_string(figures->score) + " " +
                                                std::to_string(figures->fans) + " " +
                                                std::to_string(figures->cash) + " " + text;
            }
        });
    }
    for (auto& t : pool) t.join();
    std::FILE* out = std::fopen(playsFile.c_str(), "w");
    if (!out) return 1;
    for (const auto& line : lines) {
        if (!line.empty()) std::fprintf(out, "%s\n", line.c_str());
    }
    std::fclose(out);
    std::printf("%ld plays of %s (%ld left out) in %.1f s\n", count - failed.load(),
                levelKey.c_str(), failed.load(), seconds(Clock::now() - start));
    return 0;
}

double cpuSeconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// CHECKS password checks from THREADS threads through one hasher sized as the server sizes it
// (0 threads: one per usable core): checks per second, and the CPU time of one check split into
// user and kernel time (kernel time: what faulting in a hash's memory still costs).
int hashRate(int threads, long checks) {
    if (threads <= 0) threads = static_cast<int>(usableCpus());
    PasswordHasher hasher(threads);
    std::string stored = hasher.hash("secret-1");
    // One check per thread at once first, so every hashing slot has mapped its area, as in a
    // server that has been taking logins: the figures are the steady state, not the first use.
    {
        std::vector<std::thread> warm;
        for (int t = 0; t < threads; ++t)
            warm.emplace_back([&] { (void)hasher.verify(stored, "x"); });
        for (auto& t : warm) t.join();
    }
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    std::atomic<long> next{0};
    std::atomic<long> wrong{0};
    auto start = Clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            while (next.fetch_add(1) < checks) {
                if (!hasher.verify(stored, "secret-1")) ++wrong;
            }
        });
    }
    for (auto& t : pool) t.join();
    double s = seconds(Clock::now() - start);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    double user = cpuSeconds(after.ru_utime) - cpuSeconds(before.ru_utime);
    double sys = cpuSeconds(after.ru_stime) - cpuSeconds(before.ru_stime);
    std::printf(
        "password checks, %d threads (%u usable cores): %.1f per second; per check %.1f ms "
        "user + %.1f ms kernel; %ld wrong\n",
        threads, usableCpus(), checks / s, user * 1000 / checks, sys * 1000 / checks, wrong.load());
    return wrong.load() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "";
    try {
        if (cmd == "seed" && argc == 6)
            return seed(argv[2], std::atol(argv[3]), argv[4], std::atol(argv[5]));
        if (cmd == "plays" && argc == 6)
            return plays(argv[2], argv[3], std::atol(argv[4]), argv[5]);
        if (cmd == "rank" && argc == 4) return rank(argv[2], std::atol(argv[3]));
        if (cmd == "fsync" && argc == 4) return fsyncRate(argv[2], std::atof(argv[3]));
        if (cmd == "hash" && argc == 4) return hashRate(std::atoi(argv[2]), std::atol(argv[3]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_server_tool: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: bench_server_tool seed DB COUNT SESSIONS_FILE SESSIONS | "
                 "plays DB LEVEL COUNT PLAYS_FILE | "
                 "rank DB READS | fsync DIR SECONDS | hash THREADS CHECKS\n");
    return 2;
}
