#include "platform/web/WebHttpClient.h"

#include <emscripten/fetch.h>

#include <cstring>
#include <utility>
#include <vector>

namespace gira {

namespace {
// The fetch callbacks find their client and exchange through the fetch's user data: one live
// client (the app has one), and the exchange's id.
WebHttpClient* liveClient = nullptr;
}  // namespace

WebHttpClient::WebHttpClient(HttpLimits limits) : limits_(limits) {
    liveClient = this;
}

WebHttpClient::~WebHttpClient() {
    if (liveClient == this) liveClient = nullptr;
    for (auto& [id, exchange] : exchanges_) {
        if (exchange.fetch != nullptr) emscripten_fetch_close(exchange.fetch);
    }
}

void WebHttpClient::post(const std::string& url, const std::string& body, Completion done) {
    const std::uintptr_t id = nextId_++;
    Exchange& exchange = exchanges_[id];
    exchange.body = body;
    exchange.done = std::move(done);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "POST");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(limits_.timeoutMs);
    static const char* const kHeaders[] = {
        "Content-Type", "application/x-www-form-urlencoded; charset=utf-8", nullptr};
    attr.requestHeaders = kHeaders;
    attr.requestData = exchange.body.data();
    attr.requestDataSize = exchange.body.size();
    attr.userData = reinterpret_cast<void*>(id);
    attr.onsuccess = &WebHttpClient::onSuccess;
    attr.onerror = &WebHttpClient::onError;
    attr.onprogress = &WebHttpClient::onProgress;
    exchange.fetch = emscripten_fetch(&attr, url.c_str());
    if (exchange.fetch == nullptr) {
        HttpResult failed;
        failed.error = "could not start the exchange";
        finish(id, failed);
    }
}

void WebHttpClient::finish(std::uintptr_t id, HttpResult result) {
    auto it = exchanges_.find(id);
    if (it == exchanges_.end()) return;
    Completion done = std::move(it->second.done);
    if (it->second.fetch != nullptr) emscripten_fetch_close(it->second.fetch);
    exchanges_.erase(it);
    done_.emplace_back(std::move(done), std::move(result));
}

void WebHttpClient::onSuccess(emscripten_fetch_t* fetch) {
    complete(fetch, true);
}

void WebHttpClient::onError(emscripten_fetch_t* fetch) {
    complete(fetch, false);
}

void WebHttpClient::complete(emscripten_fetch_t* fetch, bool succeeded) {
    const auto id = reinterpret_cast<std::uintptr_t>(fetch->userData);
    if (liveClient == nullptr || liveClient->exchanges_.count(id) == 0) {
        emscripten_fetch_close(fetch);
        return;
    }
    HttpResult result;
    result.status = fetch->status;
    const std::size_t cap = liveClient->limits_.maxReplyBytes;
    if (!succeeded && fetch->status == 0) {
        result.error = std::string("no reply (") + fetch->statusText + ")";
    } else if (!succeeded || fetch->status < 200 || fetch->status > 299) {
        result.error = "HTTP status " + std::to_string(fetch->status);
    } else if (static_cast<std::size_t>(fetch->numBytes) > cap) {
        result.error = "reply larger than " + std::to_string(cap) + " bytes";
    } else {
        result.ok = true;
        result.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    }
    liveClient->finish(id, std::move(result));
}

void WebHttpClient::onProgress(emscripten_fetch_t* fetch) {
    const auto id = reinterpret_cast<std::uintptr_t>(fetch->userData);
    if (liveClient == nullptr || liveClient->exchanges_.count(id) == 0) return;
    const std::size_t cap = liveClient->limits_.maxReplyBytes;
    const auto announced = static_cast<std::size_t>(fetch->totalBytes);
    const auto received = static_cast<std::size_t>(fetch->dataOffset + fetch->numBytes);
    if (announced > cap || received > cap) {
        HttpResult result;
        result.status = fetch->status;
        result.error = "reply larger than " + std::to_string(cap) + " bytes";
        liveClient->finish(id, std::move(result));  // closing the fetch aborts it
    }
}

void WebHttpClient::poll() {
    // Completions may start new exchanges: run only those queued before this call.
    std::deque<std::pair<Completion, HttpResult>> ready;
    ready.swap(done_);
    for (auto& [done, result] : ready) {
        if (done) done(result);
    }
}

}  // namespace gira
