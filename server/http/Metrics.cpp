#include "http/Metrics.h"

#include <cstdio>

#include "api/GameApi.h"

namespace gira::server {

std::string_view pathLabel(int path) {
    if (path >= 0 && path < kRouteCount) return routeFile(static_cast<Route>(path));
    if (path == kPathHealth) return "healthz";
    if (path == kPathMetrics) return "metrics";
    return "other";
}

std::string_view outcomeLabel(HttpOutcome outcome) {
    static constexpr std::array<std::string_view, kOutcomes> labels = {
        "ok",        "error",      "taken",     "unauthorized", "throttled", "failed",
        "not_found", "bad_method", "too_large", "bad_request",  "busy",      "redirect"};
    return labels[static_cast<size_t>(outcome)];
}

void Metrics::record(int path, HttpOutcome outcome, std::chrono::nanoseconds latency) {
    if (path < 0 || path >= kPathLabels) path = kPathOther;
    requests_[static_cast<size_t>(path)][static_cast<size_t>(outcome)].fetch_add(
        1, std::memory_order_relaxed);
    double seconds = std::chrono::duration<double>(latency).count();
    size_t b = 0;
    while (b < kBuckets.size() && seconds > kBuckets[b]) ++b;
    buckets_[b].fetch_add(1, std::memory_order_relaxed);
    latencySumNanos_.fetch_add(static_cast<uint64_t>(latency.count()), std::memory_order_relaxed);
    count_.fetch_add(1, std::memory_order_relaxed);
}

std::string Metrics::render(uint64_t throttledLogins) const {
    std::string out;
    char line[256];
    out += "# HELP gira_requests_total Requests by path and outcome.\n";
    out += "# TYPE gira_requests_total counter\n";
    for (int p = 0; p < kPathLabels; ++p) {
        for (int o = 0; o < kOutcomes; ++o) {
            uint64_t n = requests_[static_cast<size_t>(p)][static_cast<size_t>(o)].load();
            if (n == 0) continue;
            std::snprintf(line, sizeof line,
                          "gira_requests_total{path=\"%s\",outcome=\"%s\"} %llu\n",
                          std::string(pathLabel(p)).c_str(),
                          std::string(outcomeLabel(static_cast<HttpOutcome>(o))).c_str(),
                          static_cast<unsigned long long>(n));
            out += line;
        }
    }
    out += "# HELP gira_request_duration_seconds Time from a whole request to its reply.\n";
    out += "# TYPE gira_request_duration_seconds histogram\n";
    uint64_t cumulative = 0;
    for (size_t b = 0; b <= kBuckets.size(); ++b) {
        cumulative += buckets_[b].load();
        if (b < kBuckets.size()) {
            std::snprintf(line, sizeof line,
                          "gira_request_duration_seconds_bucket{le=\"%g\"} %llu\n", kBuckets[b],
                          static_cast<unsigned long long>(cumulative));
        } else {
            std::snprintf(line, sizeof line,
                          "gira_request_duration_seconds_bucket{le=\"+Inf\"} %llu\n",
                          static_cast<unsigned long long>(cumulative));
        }
        out += line;
    }
    std::snprintf(line, sizeof line, "gira_request_duration_seconds_sum %.9f\n",
                  static_cast<double>(latencySumNanos_.load()) / 1e9);
    out += line;
    std::snprintf(line, sizeof line, "gira_request_duration_seconds_count %llu\n",
                  static_cast<unsigned long long>(count_.load()));
    out += line;
    out += "# HELP gira_logins_throttled_total Logins refused at once after repeated failures.\n";
    out += "# TYPE gira_logins_throttled_total counter\n";
    std::snprintf(line, sizeof line, "gira_logins_throttled_total %llu\n",
                  static_cast<unsigned long long>(throttledLogins));
    out += line;
    return out;
}

}  // namespace gira::server
