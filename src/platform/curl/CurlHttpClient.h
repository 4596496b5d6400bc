// HttpClient over libcurl's multi interface: every exchange runs inside libcurl while the app's
// loop calls poll(); nothing blocks the thread. One completion per exchange, run from poll().
//
// An exchange fails (HttpResult::ok false) on no connection, a time-out (HttpLimits::timeoutMs
// for the whole exchange), a reply body over HttpLimits::maxReplyBytes (the transfer is aborted
// as soon as it grows past the cap), a TLS certificate or host name that does not verify, or any
// status outside 200..299. Redirects are not followed: a 3xx is a failed exchange. Certificates
// are checked against the system's CA store, or against `caFile` alone when one is given.
//
// Every request is sent at most once: each exchange has a connection of its own (HTTP/1.1,
// closed after the reply), so a connection that drops after the request went out ends the
// exchange as failed instead of letting libcurl send the request again on a new one.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/HttpClient.h"

namespace gira {

class CurlHttpClient final : public HttpClient {
  public:
    explicit CurlHttpClient(HttpLimits limits = {}, std::string caFile = {});
    ~CurlHttpClient() override;  // drops the exchanges in flight without running completions
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void post(const std::string& url, const std::string& body, Completion done) override;
    void poll() override;
    std::size_t inFlight() const override;

    // Waits at most `ms` for network activity, then polls. For headless tools and tests that
    // have nothing else to do; the game's loop calls poll() instead.
    void wait(int ms);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace gira
