// The local record in a browser: SQLite on a folder that the page mounts on the browser's
// IndexedDB storage and loads before the game starts. Each write is a SQLite transaction in
// memory and then a sync of the folder to IndexedDB; a sync that fails is logged and play goes
// on, as with a record that cannot be written (the figures move, this run may not be kept).
#pragma once

#include <string>

#include "platform/DebugLog.h"
#include "platform/KeyValueRecord.h"
#include "platform/sqlite/SqliteRecord.h"

namespace gira {

class WebRecord final : public KeyValueRecord {
  public:
    WebRecord(std::string path, DebugLog& log);
    ~WebRecord() override;
    WebRecord(const WebRecord&) = delete;
    WebRecord& operator=(const WebRecord&) = delete;

    std::optional<Value> get(const std::string& key) const override { return inner_.get(key); }
    bool put(const std::string& key, const Value& value) override;

    // Writes the folder back to the browser's storage soon (another file of it changed: the
    // player's settings).
    void persist() { startSync(); }

    // The browser's answer to a sync (called from the page's script).
    void syncEnded(bool ok, const std::string& error);

  private:
    void startSync();

    SqliteRecord inner_;
    DebugLog& log_;
    bool syncing_ = false;
    bool again_ = false;  // a write came while a sync ran: sync once more after it
    bool failing_ = false;
};

}  // namespace gira
