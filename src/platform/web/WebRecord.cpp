#include "platform/web/WebRecord.h"

#include <emscripten.h>

#include <algorithm>

namespace gira {

namespace {
WebRecord* liveRecord = nullptr;
}  // namespace

}  // namespace gira

extern "C" EMSCRIPTEN_KEEPALIVE void gira_record_synced(int ok, const char* error) {
    if (gira::liveRecord != nullptr) gira::liveRecord->syncEnded(ok != 0, error ? error : "");
}

namespace gira {

WebRecord::WebRecord(std::string path, DebugLog& log) : inner_(std::move(path), log), log_(log) {
    liveRecord = this;
}

WebRecord::~WebRecord() {
    if (liveRecord == this) liveRecord = nullptr;
}

bool WebRecord::put(const std::string& key, const Value& value) {
    if (!inner_.put(key, value)) return false;
    if (!inner_.keepsProgress()) return true;
    ++written_;
    if (!inner_.batchOpen()) startSync();
    return true;
}

bool WebRecord::commit() {
    const bool ok = inner_.commit();
    if (!inner_.batchOpen() && writingBehind()) startSync();
    return ok;
}

void WebRecord::rollback() {
    inner_.rollback();
    // The batch's puts are gone; a sync lets what waits for them go on.
    if (!inner_.batchOpen() && writingBehind()) startSync();
}

void WebRecord::persist() {
    ++written_;
    startSync();
}

void WebRecord::afterWriteBehind(std::function<void()> then) {
    if (!writingBehind()) {
        then();
        return;
    }
    waiting_.emplace_back(written_, std::move(then));
}

void WebRecord::startSync() {
    if (inSync_) {
        again_ = true;
        return;
    }
    inSync_ = true;
    syncing_ = written_;
    // clang-format off
    EM_ASM({
        FS.syncfs(false, function(err) {
            var text = err ? String(err.message || err) : "";
            var size = lengthBytesUTF8(text) + 1;
            var ptr = _malloc(size);
            stringToUTF8(text, ptr, size);
            _gira_record_synced(err ? 0 : 1, ptr);
            _free(ptr);
        });
    });
    // clang-format on
}

void WebRecord::syncEnded(bool ok, const std::string& error) {
    inSync_ = false;
    landed_ = std::max(landed_, syncing_);
    if (!ok && !failing_) {
        log_.notice("record: the browser's storage did not take the record (" + error +
                    "); play goes on, but this run's progress may not be kept");
    }
    if (ok && failing_) log_.notice("record: the browser's storage takes the record again");
    failing_ = !ok;
    if (again_) {
        again_ = false;
        startSync();
    }
    // What waited for the writes now landed (the callbacks may write and wait again).
    std::vector<std::function<void()>> ready;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->first <= landed_) {
            ready.push_back(std::move(it->second));
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& then : ready) then();
}

}  // namespace gira
