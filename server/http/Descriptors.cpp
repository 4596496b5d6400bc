#include "http/Descriptors.h"

#include <sys/resource.h>

#include <limits>

namespace gira::server {
namespace {

// Database connections (16 pooled for PostgreSQL, the SQLite readers and writer with their
// journal files), the listening socket, the log, and a few connections being refused.
constexpr size_t kReserve = 128;

size_t asSize(rlim_t v) {
    if (v == RLIM_INFINITY || v > std::numeric_limits<size_t>::max() / 2) {
        return std::numeric_limits<size_t>::max() / 2;
    }
    return static_cast<size_t>(v);
}

}  // namespace

size_t raiseDescriptorLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) return 1024;
    if (r.rlim_cur != r.rlim_max) {
        rlimit raised = r;
        raised.rlim_cur = r.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) r = raised;
    }
    return asSize(r.rlim_cur);
}

size_t descriptorLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) return 1024;
    return asSize(r.rlim_cur);
}

size_t connectionsWithin(size_t limit) {
    return limit > 2 * kReserve ? limit - kReserve : limit / 2;
}

}  // namespace gira::server
