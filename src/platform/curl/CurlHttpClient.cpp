#include "platform/curl/CurlHttpClient.h"

#include <curl/curl.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace gira {

namespace {

struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string request;  // must outlive the transfer: libcurl reads it in place
    std::string reply;
    std::size_t maxReply = 0;
    bool oversize = false;
    HttpClient::Completion done;

    ~Transfer() {
        if (easy != nullptr) curl_easy_cleanup(easy);
        if (headers != nullptr) curl_slist_free_all(headers);
    }
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->reply.size() + n > t->maxReply) {
        t->oversize = true;
        return 0;  // aborts the transfer with CURLE_WRITE_ERROR
    }
    t->reply.append(data, n);
    return n;
}

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct CurlHttpClient::State {
    HttpLimits limits;
    std::string caFile;
    CURLM* multi = nullptr;
    std::map<CURL*, std::unique_ptr<Transfer>> transfers;
    // Exchanges libcurl would not take; reported from the next poll, never from inside post().
    std::vector<std::pair<HttpClient::Completion, HttpResult>> refused;
};

CurlHttpClient::CurlHttpClient(HttpLimits limits, std::string caFile)
    : state_(std::make_unique<State>()) {
    globalInit();
    state_->limits = limits;
    state_->caFile = std::move(caFile);
    state_->multi = curl_multi_init();
}

CurlHttpClient::~CurlHttpClient() {
    for (auto& [easy, transfer] : state_->transfers) curl_multi_remove_handle(state_->multi, easy);
    state_->transfers.clear();
    curl_multi_cleanup(state_->multi);
}

std::size_t CurlHttpClient::inFlight() const {
    return state_->transfers.size();
}

void CurlHttpClient::post(const std::string& url, const std::string& body, Completion done) {
    auto t = std::make_unique<Transfer>();
    t->easy = curl_easy_init();
    t->request = body;
    t->maxReply = state_->limits.maxReplyBytes;
    t->done = std::move(done);
    // An empty Expect keeps libcurl from waiting for "100 Continue" on larger bodies.
    t->headers = curl_slist_append(t->headers, "Content-Type: application/x-www-form-urlencoded");
    t->headers = curl_slist_append(t->headers, "Expect:");

    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->request.size()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Each request goes out at most once. libcurl sends a request again, unasked, when it went
    // out on a kept connection and the connection ended before any reply byte: it takes that
    // for a connection the server had already closed, yet the server may have read the request
    // and acted on it. It does so only for kept connections (and for HTTP/2 streams the server
    // refuses), so every exchange opens a connection of its own, closes it when done, and
    // speaks HTTP/1.1. The cost is a TCP (and TLS) handshake per request; the game sends a few
    // requests a minute at most.
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!state_->caFile.empty()) {
        // The given CAs only: a private deployment's certificate verifies, and nothing the
        // system would trust stands in for it.
        curl_easy_setopt(e, CURLOPT_CAINFO, state_->caFile.c_str());
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, state_->limits.timeoutMs);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // A declared length over the cap fails before the body is read.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(state_->limits.maxReplyBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());

    if (curl_multi_add_handle(state_->multi, e) != CURLM_OK) {
        HttpResult failed;
        failed.error = "could not start the exchange";
        state_->refused.emplace_back(std::move(t->done), std::move(failed));
        return;
    }
    state_->transfers.emplace(e, std::move(t));
}

void CurlHttpClient::poll() {
    int running = 0;
    curl_multi_perform(state_->multi, &running);

    // Every ended exchange is taken out of the multi handle before any completion runs, so a
    // completion may start new exchanges freely.
    std::vector<std::pair<HttpClient::Completion, HttpResult>> ended;
    ended.swap(state_->refused);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(state_->multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        const CURLcode code = msg->data.result;
        auto it = state_->transfers.find(easy);
        if (it == state_->transfers.end()) continue;
        std::unique_ptr<Transfer> t = std::move(it->second);
        state_->transfers.erase(it);
        curl_multi_remove_handle(state_->multi, easy);

        HttpResult result;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
        if (code == CURLE_OK && result.status >= 200 && result.status <= 299) {
            result.ok = true;
            result.body = std::move(t->reply);
        } else if (t->oversize || code == CURLE_FILESIZE_EXCEEDED) {
            result.error = "reply larger than " + std::to_string(t->maxReply) + " bytes";
        } else if (code != CURLE_OK) {
            result.error = curl_easy_strerror(code);
        } else {
            result.error = "HTTP status " + std::to_string(result.status);
        }
        ended.emplace_back(std::move(t->done), std::move(result));
    }
    for (auto& [done, result] : ended) {
        if (done) done(result);
    }
}

void CurlHttpClient::wait(int ms) {
    if (!state_->transfers.empty()) curl_multi_poll(state_->multi, nullptr, 0, ms, nullptr);
    poll();
}

}  // namespace gira
