// Helpers for bench/server-bench.sh: seed players straight into a store (no argon2 per player),
// time ranking reads in-process, measure the disk's single-fsync write rate, and time password
// checks (the hashing pool alone, with its user and kernel CPU time), and make plays that prove
// themselves for score reports (a session and a replay of its own for each player).
//   bench_server_tool seed DB COUNT SESSIONS_FILE SESSIONS
//   bench_server_tool plays DB LEVEL|all COUNT PLAYS_FILE [ROUNDS]
//   bench_server_tool rank DB READS
//   bench_server_tool fsync DIR SECONDS
//   bench_server_tool hash THREADS CHECKS
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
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
#include "store/FoldCase.h"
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

// One player's play of a level, as a person plays it: the autoplay's taps, each missed now and
// then, the others early or late by the player's own lean and spread, and a few taps where no
// note was. Players differ in all four, so their scores, misses and tap counts differ as well.
gira::Replay personsPlay(const gira::Replay& autoplay, const gira::LevelInfo& level,
                         std::mt19937_64& rng, gira::TimeUs first, gira::TimeUs last) {
    const double spreadMs = std::uniform_real_distribution<double>(4, 40)(rng);
    const double leanMs = std::uniform_real_distribution<double>(-15, 15)(rng);
    const double missing = std::uniform_real_distribution<double>(0, 0.3)(rng);
    const int strays = std::uniform_int_distribution<int>(0, 24)(rng);
    std::normal_distribution<double> off(leanMs * 1000, spreadMs * 1000);
    std::bernoulli_distribution missed(missing);
    gira::Replay play = autoplay;
    play.taps.clear();
    for (const auto& tap : autoplay.taps) {
        if (missed(rng)) continue;
        const auto at = tap.at + static_cast<gira::TimeUs>(off(rng));
        play.taps.push_back({std::clamp(at, first, last), tap.lane});
    }
    std::vector<gira::Lane> lanes;
    for (int lane = 0; lane < gira::kLaneCount; ++lane) {
        if (level.launchesPerLane[static_cast<size_t>(lane)] > 0) {
            lanes.push_back(static_cast<gira::Lane>(lane));
        }
    }
    std::uniform_int_distribution<size_t> anyLane(0, lanes.size() - 1);
    std::uniform_int_distribution<gira::TimeUs> anyMoment(first, last);
    for (int k = 0; k < strays; ++k) play.taps.push_back({anyMoment(rng), lanes[anyLane(rng)]});
    std::sort(play.taps.begin(), play.taps.end(), [](const auto& a, const auto& b) {
        return a.at != b.at ? a.at < b.at : a.lane < b.lane;
    });
    // Two taps of one lane at one moment are one touch: the later one moves on a microsecond.
    for (size_t i = 1; i < play.taps.size(); ++i) {
        for (size_t j = i; j-- > 0 && play.taps[j].at == play.taps[i].at;) {
            if (play.taps[j].lane == play.taps[i].lane) {
                ++play.taps[i].at;
                break;
            }
        }
    }
    std::stable_sort(play.taps.begin(), play.taps.end(),
                     [](const auto& a, const auto& b) { return a.at < b.at; });
    return play;
}

// Opens `level` (0..6) for a seeded player as the tour would: the fans its gate needs (one play
// taken on trust, no replay) and every level before it completed.
bool openLevel(Store& store, const std::string& name, const std::string& token, int64_t now,
               int level) {
    if (level == 0) return true;
    const Caller caller{foldCase(name), tokenHash(token), now, std::nullopt};
    Play fans;
    for (const auto& info : gira::levelTable()) {
        fans.fans = std::max<int64_t>(fans.fans, static_cast<int64_t>(info.tour.fans));
    }
    if (store.saveScore(caller, fans) != Outcome::Ok) return false;
    for (int before = 0; before < level; ++before) {
        if (store.setLevel(caller, before) != Outcome::Ok) return false;
    }
    return true;
}

// Distinct plays of `level` ("all": the levels in turn, player by player), ROUNDS per player,
// as many people would play them (personsPlay, seeded by the player's number and the round),
// each re-played by the rhythm core to the figures the server will compute. Lines "name token
// score fans cash ago replay" for players 1..COUNT of a seeded store, each with a fresh session,
// round after round: a round's play says it ended a level's length (and a second) after the
// round before, counted back from its player's last (ago 0), so that sent in file order a
// player's plays keep the pace however fast they come.
int plays(const std::string& db, const std::string& levelKey, long count,
          const std::string& playsFile, long rounds) {
    std::vector<const gira::LevelInfo*> levels;
    if (levelKey == "all") {
        for (const auto& level : gira::levelTable()) levels.push_back(&level);
    } else if (const gira::LevelInfo* level = gira::levelByKey(levelKey)) {
        levels.push_back(level);
    } else {
        return 2;
    }
    const auto all = gira::builtInCharts();
    if (!all.ok()) throw std::runtime_error(all.error);
    struct Made {
        const gira::LevelInfo* level;
        const gira::NoteChart* chart;
        gira::Replay autoplay;
        gira::TimeUs first, last;
    };
    std::vector<Made> made;
    for (const auto* level : levels) {
        const gira::NoteChart& chart = all.charts[static_cast<size_t>(level->number - 1)];
        gira::QuietLevelHost host;  // every achievement earned, guitar 1: results grant nothing
        gira::LevelStage stage(*level, chart, host);
        stage.setAutoplay(true);
        while (!stage.results()) stage.tickTree();
        made.push_back({level, &chart, gira::replayOf(stage, chart, host.getItems()),
                        gira::tickTime(gira::judgementStartTick()),
                        gira::tickTime(gira::resultsTick(*level)) - 1});
    }

    auto store = openStore(db);
    const auto now = static_cast<int64_t>(time(nullptr));
    const long total = count * rounds;
    std::vector<std::string> lines(static_cast<size_t>(total));
    std::atomic<long> next{0};
    std::atomic<long> failed{0};
    std::atomic<int64_t> lowest{INT64_MAX};
    std::atomic<int64_t> highest{0};
    auto start = Clock::now();
    // Many threads: each session is a durable write, and waiting writes share one commit.
    std::vector<std::thread> pool;
    for (int t = 0; t < 64; ++t) {
        pool.emplace_back([&] {
            for (long k; (k = next.fetch_add(1)) < total;) {
                const long i = k % count;  // the player
                const long round = k / count;
                const Made& m = made[static_cast<size_t>(i) % made.size()];
                std::mt19937_64 rng(static_cast<uint64_t>(k) * 0x9E3779B97F4A7C15ULL + 1);
                const gira::Replay play = personsPlay(m.autoplay, *m.level, rng, m.first, m.last);
                const std::string text = gira::encodeReplay(play);
                const auto figures = gira::replayFigures(play, *m.chart);
                if (!figures || !gira::decodeReplay(text, all.charts)) {
                    ++failed;
                    continue;
                }
                int64_t low = lowest.load();
                while (figures->score < low && !lowest.compare_exchange_weak(low, figures->score)) {
                }
                int64_t high = highest.load();
                while (figures->score > high &&
                       !highest.compare_exchange_weak(high, figures->score)) {
                }
                lines[static_cast<size_t>(k)] =
                    std::to_string(figures->score) + " " + std::to_string(figures->fans) + " " +
                    std::to_string(figures->cash) + " " +
                    std::to_string((rounds - 1 - round) * (m.last / 1'000'000 + 2)) + " " + text;
            }
        });
    }
    for (auto& t : pool) t.join();
    // Each player's session, and the level opened for it.
    std::vector<std::string> tokens(static_cast<size_t>(count));
    next = 0;
    pool.clear();
    for (int t = 0; t < 64; ++t) {
        pool.emplace_back([&] {
            for (long i; (i = next.fetch_add(1)) < count;) {
                const Made& m = made[static_cast<size_t>(i) % made.size()];
                const std::string name = "player" + std::to_string(i + 1);  // seeded from 1
                auto creds = store->credentials(name);
                if (!creds) throw std::runtime_error(name + " is not seeded");
                const std::string token = newSessionToken();
                store->addSession(creds->playerId, tokenHash(token), now + 86400, now);
                if (!openLevel(*store, name, token, now, m.level->number - 1)) {
                    throw std::runtime_error(name + " cannot open " + std::string(m.level->key));
                }
                tokens[static_cast<size_t>(i)] = name + " " + token + " ";
            }
        });
    }
    for (auto& t : pool) t.join();
    std::FILE* out = std::fopen(playsFile.c_str(), "w");
    if (!out) return 1;
    for (long k = 0; k < total; ++k) {
        const auto& line = lines[static_cast<size_t>(k)];
        if (!line.empty()) {
            std::fprintf(out, "%s%s\n", tokens[static_cast<size_t>(k % count)].c_str(),
                         line.c_str());
        }
    }
    std::fclose(out);
    std::printf("%ld plays of %s by %ld players (%ld left out; scores %lld..%lld) in %.1f s\n",
                total - failed.load(), levelKey.c_str(), count, failed.load(),
                static_cast<long long>(lowest.load()), static_cast<long long>(highest.load()),
                seconds(Clock::now() - start));
    return failed.load() == total ? 1 : 0;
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
        if (cmd == "plays" && (argc == 6 || argc == 7))
            return plays(argv[2], argv[3], std::atol(argv[4]), argv[5],
                         argc == 7 ? std::max(1L, std::atol(argv[6])) : 1);
        if (cmd == "rank" && argc == 4) return rank(argv[2], std::atol(argv[3]));
        if (cmd == "fsync" && argc == 4) return fsyncRate(argv[2], std::atof(argv[3]));
        if (cmd == "hash" && argc == 4) return hashRate(std::atoi(argv[2]), std::atol(argv[3]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_server_tool: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: bench_server_tool seed DB COUNT SESSIONS_FILE SESSIONS | "
                 "plays DB LEVEL|all COUNT PLAYS_FILE [ROUNDS] | "
                 "rank DB READS | fsync DIR SECONDS | hash THREADS CHECKS\n");
    return 2;
}
