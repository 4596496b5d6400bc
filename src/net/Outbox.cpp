/*
 * Keeps an ordered list of pending writes and mirrors all of it into one value of a key-value
 * record. The constructor reads that value back once; afterwards add() and remove() change the
 * list in memory and then rewrite the whole value through store(). toValue() and fromValue()
 * convert the entries and must agree on the layout. With a null record the same calls work on
 * memory alone.
 */
#include "net/Outbox.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace gira {

std::int64_t systemWallSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {

// One entry in the record: [user, path, madeAt, [name, value, name, value, ...]].
Value toValue(const OutboxEntry& e) {
    // Names and values alternate in one flat list, so two fields become four texts and keep their
    // order.
    Value::List fields;
    fields.reserve(e.fields.size() * 2);
    for (const auto& [name, value] : e.fields) {
        fields.emplace_back(name);
        fields.emplace_back(value);
    }
    return Value::List{Value(e.user), Value(e.path), Value(static_cast<double>(e.madeAt)),
                       Value(std::move(fields))};
}

// A false return can leave `e` partly filled, so the caller must discard it, as load() does by
// using a fresh entry each round.
bool fromValue(const Value& v, OutboxEntry& e) {
    if (!v.isList() || v.list().size() != 4) return false;
    const Value::List& l = v.list();
    if (!l[0].isText() || !l[1].isText() || !l[2].isNumber() || !l[3].isList()) return false;
    const double madeAt = l[2].number();
    if (!std::isfinite(madeAt)) return false;
    const Value::List& fields = l[3].list();
    // The loop below reads pairs, and an odd count would make `fields[i + 1]` run past the end.
    if (fields.size() % 2 != 0) return false;
    e.user = l[0].text();
    e.path = l[1].text();
    e.madeAt = static_cast<std::int64_t>(madeAt);
    e.fields.clear();
    for (std::size_t i = 0; i < fields.size(); i += 2) {
        if (!fields[i].isText() || !fields[i + 1].isText()) return false;
        e.fields.emplace_back(fields[i].text(), fields[i + 1].text());
    }
    return true;
}

}  // namespace

Outbox::Outbox(KeyValueRecord* record, DebugLog* log, WallClock clock)
    : record_(record), log_(log), clock_(std::move(clock)) {
    // Calling an empty std::function throws, and both add() and now() call the clock unchecked.
    if (!clock_) clock_ = systemWallSeconds;
    load();
}

void Outbox::load() {
    if (record_ == nullptr) return;
    const auto stored = record_->get(kRecordKey);
    if (!stored) return;
    if (!stored->isList()) {
        if (log_ != nullptr) log_->line("outbox: the record's outbox is not a list; ignored");
        return;
    }
    int skipped = 0;
    for (const Value& v : stored->list()) {
        OutboxEntry e;
        if (!fromValue(v, e)) {
            ++skipped;
            continue;
        }
        // Handles are not stored but given anew in list order: if the second of three entries is
        // damaged, the others get 1 and 2.
        e.id = nextId_++;
        e.tried = true;
        entries_.push_back(std::move(e));
    }
    if (skipped > 0 && log_ != nullptr) {
        log_->line("outbox: " + std::to_string(skipped) + " damaged entries ignored");
    }
    if (!entries_.empty() && log_ != nullptr) {
        log_->line("outbox: " + std::to_string(entries_.size()) + " writes wait to be sent");
    }
}

void Outbox::store() {
    if (record_ == nullptr) return;
    Value::List list;
    list.reserve(entries_.size());
    for (const OutboxEntry& e : entries_) list.push_back(toValue(e));
    if (!record_->put(kRecordKey, Value(std::move(list))) && log_ != nullptr) {
        log_->line("outbox: the record could not be written; the waiting writes live in memory");
    }
}

std::uint64_t Outbox::add(std::string user, std::string path, form::Fields fields) {
    OutboxEntry e;
    e.id = nextId_++;
    e.user = std::move(user);
    e.path = std::move(path);
    e.fields = std::move(fields);
    e.madeAt = clock_();
    entries_.push_back(std::move(e));
    store();
    return entries_.back().id;
}

void Outbox::remove(std::uint64_t id) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [id](const OutboxEntry& e) { return e.id == id; });
    // An unknown id, such as one already removed, returns before store() and costs no write.
    if (it == entries_.end()) return;
    entries_.erase(it);
    store();
}

void Outbox::afterStored(std::function<void()> then) {
    // Here `then` runs before this call returns, so callers must be ready for that.
    if (record_ == nullptr) {
        then();
        return;
    }
    record_->afterWriteBehind(std::move(then));
}

// The pointer survives a later add(), but a remove() may invalidate it; keep the id and look the
// entry up again.
OutboxEntry* Outbox::find(std::uint64_t id) {
    for (OutboxEntry& e : entries_) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

bool Outbox::holdsFor(const std::string& user) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const OutboxEntry& e) { return e.user == user; });
}

}  // namespace gira
