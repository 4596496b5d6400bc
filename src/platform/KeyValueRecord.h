// A persistent local key-value record. Each put outside a batch is durable before it returns;
// the puts inside a batch become durable together, when the batch commits, or not at all. A
// record that writes behind (the browser's: its lasting copy is written after the put returns)
// says so while a write is on its way, and runs what waits for it once it has landed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/Value.h"

namespace gira {

class KeyValueRecord {
  public:
    virtual ~KeyValueRecord() = default;
    // Nothing when the record holds no value under the key. Inside a batch, the batch's own
    // puts read back at once.
    virtual std::optional<Value> get(const std::string& key) const = 0;
    // Stores and, where the record keeps a file, persists (inside a batch: at its commit); false
    // when the value could not be stored at all.
    virtual bool put(const std::string& key, const Value& value) = 0;

    // A batch gathers the puts of one player action. begin() opens one, or joins the batch
    // already open; the outermost commit() stores every put since its begin() as one durable
    // transaction and says whether they were stored; rollback() drops them all, and the commits
    // of the batches it was nested in then store nothing. A record without batches keeps each
    // put on its own.
    virtual void begin() {}
    virtual bool commit() { return true; }
    virtual void rollback() {}
    // Whether a batch is open (its puts are not durable yet).
    virtual bool batchOpen() const { return false; }

    // Whether a put made outside a batch (or a batch committed) has not reached lasting storage
    // yet, because the record writes it behind.
    virtual bool writingBehind() const { return false; }
    // Runs `then` once every put made so far has reached lasting storage, or its write-behind
    // has failed (the record then goes on as one that cannot be written); at once when nothing
    // is on its way.
    virtual void afterWriteBehind(std::function<void()> then) {
        const std::function<void()> run = std::move(then);
        run();
    }
};

// One batch as a scope: commit() ends it; a scope left without commit() (an exception on the
// way out) rolls it back.
class RecordBatch {
  public:
    explicit RecordBatch(KeyValueRecord& record) : record_(record) { record_.begin(); }
    ~RecordBatch() {
        if (open_) record_.rollback();
    }
    RecordBatch(const RecordBatch&) = delete;
    RecordBatch& operator=(const RecordBatch&) = delete;

    bool commit() {
        open_ = false;
        return record_.commit();
    }

  private:
    KeyValueRecord& record_;
    bool open_ = true;
};

}  // namespace gira
