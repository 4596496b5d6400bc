// Counters for GET /metrics in the Prometheus text format: requests by path and outcome, a
// latency histogram, and throttled logins. Lock-free; recorded from any thread.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace gira::server {

// Paths as labelled in the metrics and the log: the game's requests, then these.
constexpr int kPathHealth = 10;
constexpr int kPathMetrics = 11;
constexpr int kPathOther = 12;
constexpr int kPathLabels = 13;

// Outcomes: the GameApi results first (same order), then the HTTP layer's own.
enum class HttpOutcome {
    Ok,
    Error,
    Taken,
    Unauthorized,
    Throttled,
    Failed,
    NotFound,
    BadMethod,
    TooLarge,
    BadRequest,
    Busy,
    Redirect  // plain HTTP sent on to the HTTPS address
};
constexpr int kOutcomes = 12;

std::string_view pathLabel(int path);
std::string_view outcomeLabel(HttpOutcome outcome);

class Metrics {
  public:
    void record(int path, HttpOutcome outcome, std::chrono::nanoseconds latency);
    // The text served at /metrics; `throttledLogins` comes from the API.
    std::string render(uint64_t throttledLogins) const;

  private:
    static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1.0,  2.5};
    std::array<std::array<std::atomic<uint64_t>, kOutcomes>, kPathLabels> requests_{};
    std::array<std::atomic<uint64_t>, kBuckets.size() + 1> buckets_{};
    std::atomic<uint64_t> latencySumNanos_{0};
    std::atomic<uint64_t> count_{0};
};

}  // namespace gira::server
