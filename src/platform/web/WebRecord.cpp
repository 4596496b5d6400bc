#include "platform/web/WebRecord.h"

#include <emscripten.h>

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
    if (inner_.keepsProgress()) startSync();
    return true;
}

void WebRecord::startSync() {
    if (syncing_) {
        again_ = true;
        return;
    }
    syncing_ = true;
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
    syncing_ = false;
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
}

}  // namespace gira
