// An HTTP client that posts a form-encoded body and reports each completed exchange once.
// Nothing blocks: the app's loop calls poll(), and completions run from there on the one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace gira {

struct HttpResult {
    bool ok = false;    // a whole 2xx reply within the limits arrived
    long status = 0;    // HTTP status, 0 when there was none
    std::string body;   // the reply body (only when ok)
    std::string error;  // why the exchange failed (for the debug log; never shown)
};

struct HttpLimits {
    long timeoutMs = 15000;
    std::size_t maxReplyBytes = 64 * 1024;
};

class HttpClient {
  public:
    using Completion = std::function<void(const HttpResult&)>;
    virtual ~HttpClient() = default;
    // Starts a POST of `body` (application/x-www-form-urlencoded) to `url`; returns at once.
    virtual void post(const std::string& url, const std::string& body, Completion done) = 0;
    // Drives the exchanges in flight; runs the completions of those that ended.
    virtual void poll() = 0;
    virtual std::size_t inFlight() const = 0;
};

}  // namespace gira
