// HttpClient over the browser's fetch machinery (emscripten_fetch): the page's own requests,
// under the same limits as on the desktop. An exchange fails on no connection, a time-out
// (HttpLimits::timeoutMs for the whole exchange), a reply body over HttpLimits::maxReplyBytes
// (aborted as soon as its announced or received size passes the cap) or any status outside
// 200..299; nothing is sent twice. The browser reports completions between frames; they are
// queued and run from poll(), like every other client's.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/HttpClient.h"

struct emscripten_fetch_t;

namespace gira {

class WebHttpClient final : public HttpClient {
  public:
    explicit WebHttpClient(HttpLimits limits = {});
    ~WebHttpClient() override;  // drops the exchanges in flight without running completions
    WebHttpClient(const WebHttpClient&) = delete;
    WebHttpClient& operator=(const WebHttpClient&) = delete;

    void post(const std::string& url, const std::string& body, Completion done) override;
    void poll() override;
    std::size_t inFlight() const override { return exchanges_.size(); }

  private:
    struct Exchange {
        std::string body;  // kept alive until the fetch ends
        Completion done;
        emscripten_fetch_t* fetch = nullptr;
    };
    static void onSuccess(emscripten_fetch_t* fetch);
    static void onError(emscripten_fetch_t* fetch);
    static void onProgress(emscripten_fetch_t* fetch);
    // Both ends of a fetch: `succeeded` as the browser reported it. A fetch whose exchange
    // already ended (or whose client is gone) is only closed.
    static void complete(emscripten_fetch_t* fetch, bool succeeded);
    // Ends exchange `id` with `result`: its completion waits in the queue for poll().
    void finish(std::uintptr_t id, HttpResult result);

    HttpLimits limits_;
    std::uintptr_t nextId_ = 1;
    std::map<std::uintptr_t, Exchange> exchanges_;
    std::deque<std::pair<Completion, HttpResult>> done_;
};

}  // namespace gira
