#include "http/RequestLog.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace gira::server {
namespace {

// The UTC time to the second, formatted again only when the second changes: most lines of a
// busy server fall in the same second as the one before on their thread.
const char* timestamp() {
    thread_local std::time_t shown = -1;
    thread_local char text[32];
    std::time_t now = std::time(nullptr);
    if (now != shown) {
        std::tm tm{};
        gmtime_r(&now, &tm);
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
        shown = now;
    }
    return text;
}

}  // namespace

void logRequest(std::string_view address, std::string_view path, int status,
                std::string_view outcome, double milliseconds) {
    char line[512];
    int n = std::snprintf(line, sizeof line, "%s %.*s %.*s %d %.*s %.3fms\n", timestamp(),
                          static_cast<int>(address.size()), address.data(),
                          static_cast<int>(path.size()), path.data(), status,
                          static_cast<int>(outcome.size()), outcome.data(), milliseconds);
    if (n <= 0) return;
    size_t size = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
    if (size == sizeof line - 1) line[size - 1] = '\n';  // cut short, still one line
    // A log that cannot be written (a closed or full stderr) must not stop the server.
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line, size);
}

}  // namespace gira::server
