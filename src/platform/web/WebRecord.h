// The local record in a browser: SQLite on a folder that the page mounts on the browser's
// IndexedDB storage and loads before the game starts. Each write (a put on its own, or a batch
// at its commit) is a SQLite transaction in memory and then a sync of the folder to IndexedDB,
// which lands later: until then writingBehind() says so, and what waits for the write (an
// account write's request, which must not leave before the write that keeps it) runs when the
// sync ends. A sync that fails is logged and play goes on, as with a record that cannot be
// written (the figures move, this run may not be kept), and what waited runs then too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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
    void begin() override { inner_.begin(); }
    bool commit() override;
    void rollback() override;
    bool batchOpen() const override { return inner_.batchOpen(); }
    bool writingBehind() const override { return landed_ < written_; }
    void afterWriteBehind(std::function<void()> then) override;

    // Writes the folder back to the browser's storage soon (another file of it changed: the
    // player's settings).
    void persist();

    // The browser's answer to a sync (called from the page's script).
    void syncEnded(bool ok, const std::string& error);

  private:
    void startSync();

    SqliteRecord inner_;
    DebugLog& log_;
    // Writes counted in order: those made, those the running sync carries, those landed (or
    // whose sync failed).
    std::uint64_t written_ = 0;
    std::uint64_t syncing_ = 0;
    std::uint64_t landed_ = 0;
    bool inSync_ = false;
    bool again_ = false;  // a write came while a sync ran: sync once more after it
    bool failing_ = false;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> waiting_;
};

}  // namespace gira
