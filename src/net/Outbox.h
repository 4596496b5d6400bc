// The account writes that the server has not answered yet, kept in the local record so that a
// write made offline (or lost to a time-out, a 5xx, a kill) is sent again later, in the order it
// was made, with the same `rid`, so the server applies it once.
//
// An entry is a request as sent: its path and its fields, `rid` included, minus `session` (a
// secret, never stored: it joins the fields at each send from the current login), plus the user
// name it belongs to and the wall-clock second it was made. Every change is written to the record
// under the key "outbox" before the call returns (inside a record batch: with the batch), so the
// list survives a kill at any moment. This class only keeps the list; GameServerClient sends it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/DebugLog.h"
#include "platform/KeyValueRecord.h"
#include "protocol/FormCodec.h"

namespace gira {

// Seconds of the wall clock (the device's time, which may be changed by its user).
using WallClock = std::function<std::int64_t()>;
std::int64_t systemWallSeconds();

struct OutboxEntry {
    std::uint64_t id = 0;  // this run's handle for the entry
    std::string user;
    std::string path;
    form::Fields fields;      // as sent, without `session`
    std::int64_t madeAt = 0;  // wall-clock seconds when the write was made
    // This run's sending state (not stored).
    bool inFlight = false;
    bool tried = false;      // sent before: by this run, or by an earlier one
    bool replaying = false;  // in flight as a write that waited (the ones behind it wait)
};

class Outbox {
  public:
    static constexpr const char* kRecordKey = "outbox";

    // Loads what the record holds (entries of an earlier run count as tried); a record value
    // that is not an outbox is logged and left for the next write to replace. Without a record
    // the entries live for this run only.
    Outbox(KeyValueRecord* record, DebugLog* log, WallClock clock = systemWallSeconds);

    // Appends a write and stores the list; returns its handle.
    std::uint64_t add(std::string user, std::string path, form::Fields fields);
    // Drops an entry (answered, or refused for good) and stores the list.
    void remove(std::uint64_t id);

    OutboxEntry* find(std::uint64_t id);
    std::deque<OutboxEntry>& entries() { return entries_; }
    const std::deque<OutboxEntry>& entries() const { return entries_; }
    bool holdsFor(const std::string& user) const;
    std::int64_t now() const { return clock_(); }
    // Whether the last change is not durable yet (it waits for the record's open batch).
    bool storing() const { return record_ != nullptr && record_->batchOpen(); }
    // Whether the last change is on its way to lasting storage behind the record's put (the
    // browser's record); afterStored() runs `then` once it has landed (at once when it has).
    bool writingBehind() const { return record_ != nullptr && record_->writingBehind(); }
    void afterStored(std::function<void()> then);

  private:
    void store();
    void load();

    KeyValueRecord* record_;
    DebugLog* log_;
    WallClock clock_;
    std::deque<OutboxEntry> entries_;
    std::uint64_t nextId_ = 1;
};

}  // namespace gira
