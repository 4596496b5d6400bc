#include "net/GameServerClient.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/Scheduler.h"

namespace gira {

struct GameServerClient::Shared {
    GameServerClient* self = nullptr;  // valid as long as this lives (the client owns it alone)
    Scheduler* scheduler = nullptr;
    DebugLog* log = nullptr;
    std::map<std::string, std::string, std::less<>> sessions;  // user name -> token
    std::unique_ptr<Outbox> outbox;
    std::map<std::uint64_t, ReplyHandler> handlers;  // this run's writes, by outbox entry
    StoredReplyHandler storedReply;
    // The account of the last accepted login: the only one whose kept writes are sent.
    std::string activeUser;
    bool loggedIn = false;
    // The last write's exchange got no answer; kept writes wait for the retry.
    bool stalled = false;
    bool pumpPosted = false;
    // Sending waits for the record's write-behind to land the outbox's last change.
    bool awaitingStore = false;
    std::optional<Scheduler::EventId> retry;
    TimeUs backoff = 0;
    // Profile loads waiting for the account's writes, by user name.
    std::map<std::string, std::vector<std::function<void()>>> afterWrites;
};

namespace {
constexpr int kGuestMode = 1;
constexpr TimeUs kFirstBackoff = 5 * kMicrosPerSecond;
constexpr TimeUs kLongestBackoff = 300 * kMicrosPerSecond;

// A failed exchange that leaves the write to be sent again: no answer at all, a time-out (ours
// or the server's 408), a server error (5xx), the server asking to come back later (429), or a
// session the server no longer knows (401). Any other status is the server's answer.
bool keepsTheWrite(const HttpResult& r) {
    return r.status == 0 || r.status == 401 || r.status == 408 || r.status == 429 ||
           r.status >= 500;
}
}  // namespace

std::string decimalText(double value) {
    if (!std::isfinite(value)) return "NaN";
    const double whole = std::nearbyint(value);
    if (whole == 0) return "0";  // never "-0"
    char buffer[400];            // wide enough for every finite double printed whole
    std::snprintf(buffer, sizeof buffer, "%.0f", whole);
    return buffer;
}

GameServerClient::GameServerClient(HttpClient& http, std::string baseAddress, ModeSource modo,
                                   Scheduler* scheduler, DebugLog* log, RequestIdSource requestIds)
    : http_(http),
      base_(std::move(baseAddress)),
      modo_(std::move(modo)),
      requestIds_(std::move(requestIds)),
      shared_(std::make_shared<Shared>()) {
    shared_->self = this;
    shared_->scheduler = scheduler;
    shared_->log = log;
    shared_->outbox = std::make_unique<Outbox>(nullptr, log);
}

void GameServerClient::keepWritesIn(KeyValueRecord& record, WallClock clock) {
    shared_->outbox = std::make_unique<Outbox>(&record, shared_->log, std::move(clock));
    shared_->handlers.clear();
}

void GameServerClient::setStoredReplyHandler(StoredReplyHandler handler) {
    shared_->storedReply = std::move(handler);
}

bool GameServerClient::keepsWritesOf(const std::string& username) const {
    return shared_->stalled && shared_->outbox->holdsFor(username);
}

std::size_t GameServerClient::writesAboutToLeave() const {
    return shared_->pumpPosted || shared_->awaitingStore ? 1 : 0;
}

const std::deque<OutboxEntry>& GameServerClient::outbox() const {
    return shared_->outbox->entries();
}

GameServerClient::~GameServerClient() {
    if (shared_->retry && shared_->scheduler != nullptr)
        shared_->scheduler->cancel(*shared_->retry);
}

std::string GameServerClient::address(std::string_view path) const {
    std::string url = base_;
    if (!url.empty() && url.back() != '/') url += '/';
    url += path;
    return url;
}

bool GameServerClient::hasSession(const std::string& username) const {
    return shared_->sessions.count(username) != 0;
}

bool GameServerClient::guest() const {
    return modo_ && modo_() == kGuestMode;
}

void GameServerClient::addSession(form::Fields& fields, const std::string& username) const {
    auto it = shared_->sessions.find(username);
    if (it != shared_->sessions.end()) fields.emplace_back("session", it->second);
}

void GameServerClient::send(std::string_view path, const form::Fields& fields, ReplyHandler handler,
                            FailureHandler failed) {
    std::weak_ptr<Shared> weak = shared_;
    std::string name(path);
    http_.post(address(path), form::encode(fields),
               [weak, name, handler = std::move(handler),
                failed = std::move(failed)](const HttpResult& result) {
                   auto shared = weak.lock();
                   if (!shared) return;
                   // A failure reaches only a caller that asked to know, as an event of its own.
                   auto tellFailure = [&] {
                       if (!failed) return;
                       auto event = [weak, failed] {
                           if (!weak.expired()) failed();
                       };
                       if (shared->scheduler != nullptr) {
                           shared->scheduler->postNow(std::move(event));
                       } else {
                           event();
                       }
                   };
                   if (!result.ok) {
                       // No handler and no effect; a developer line without any field value.
                       if (shared->log != nullptr) {
                           shared->log->line("server: " + name + " failed: " + result.error);
                       }
                       tellFailure();
                       return;
                   }
                   form::Values values = form::decode(result.body);
                   if (values.empty() && !result.body.empty()) {
                       // Not form variables at all: no reply to hand on.
                       if (shared->log != nullptr) {
                           shared->log->line("server: " + name + " reply is not form variables");
                       }
                       tellFailure();
                       return;
                   }
                   auto event = [weak, handler, values = std::move(values)]() {
                       if (weak.expired()) return;
                       if (handler) handler(values);
                   };
                   if (shared->scheduler != nullptr) {
                       shared->scheduler->postNow(std::move(event));
                   } else {
                       event();
                   }
               });
}

void GameServerClient::validateUser(const std::string& username, const std::string& pass,
                                    ReplyHandler handler) {
    // The token of an accepted login replaces whatever was held for that name; an accepted login
    // without one leaves the account with none.
    std::weak_ptr<Shared> weak = shared_;
    auto keepSession = [weak, username](const form::Values& reply) {
        auto shared = weak.lock();
        if (!shared) return;
        auto status = reply.find("resultado");
        if (status == reply.end() || status->second != "OK") return;
        auto token = reply.find("session");
        if (token != reply.end() && !token->second.empty()) {
            shared->sessions[username] = token->second;
        } else {
            shared->sessions.erase(username);
        }
        // The account's kept writes go out now, before its profile load.
        shared->activeUser = username;
        shared->loggedIn = true;
        shared->stalled = false;
        shared->backoff = 0;
        if (shared->retry && shared->scheduler != nullptr) {
            shared->scheduler->cancel(*shared->retry);
        }
        shared->retry.reset();
        shared->self->pump();
    };
    send(serverpath::kValidateUser, {{"username", username}, {"pass", pass}},
         [keep = std::move(keepSession), handler = std::move(handler)](const form::Values& reply) {
             keep(reply);
             if (handler) handler(reply);
         });
}

void GameServerClient::sendForAccount(std::string_view path, const std::string& username,
                                      form::Fields fields, ReplyHandler handler) {
    if (guest()) return;
    addSession(fields, username);
    send(path, fields, std::move(handler));
}

void GameServerClient::sendWrite(std::string_view path, const std::string& username,
                                 form::Fields fields, ReplyHandler handler) {
    if (guest()) return;
    fields.emplace_back("rid", requestIds_());
    // Kept before it goes out: a write made inside a player action's record batch waits for the
    // end of this event, when the batch has been stored.
    const std::uint64_t id = shared_->outbox->add(username, std::string(path), std::move(fields));
    if (handler) shared_->handlers[id] = std::move(handler);
    if (shared_->pumpPosted) return;  // it goes out behind the writes that wait for the batch
    if (shared_->scheduler == nullptr || !shared_->outbox->storing()) {
        pump();
        return;
    }
    shared_->pumpPosted = true;
    std::weak_ptr<Shared> weak = shared_;
    shared_->scheduler->postNow([weak] {
        auto shared = weak.lock();
        if (!shared) return;
        shared->pumpPosted = false;
        shared->self->pump();
    });
}

// The order of sending: a write made this run goes out at once while nothing before it waits
// (several may be in flight, as any requests). A write that waited (kept by an earlier run or
// after a failed exchange, or made behind one) goes out only once everything before it has been
// answered, one at a time, so the server applies them in the order they were made.
void GameServerClient::pump() {
    if (shared_->stalled) return;
    if (shared_->outbox->writingBehind()) {
        // Nothing leaves before the record holds it for good: a reload or a kill after the
        // send finds the write kept, and sends it again under its `rid`.
        awaitStore();
        return;
    }
    bool replayInFlight = false;
    for (OutboxEntry& e : shared_->outbox->entries()) {
        const bool fresh = !e.tried;
        if (!fresh && !(shared_->loggedIn && e.user == shared_->activeUser)) continue;
        if (e.inFlight) {
            replayInFlight = replayInFlight || e.replaying;
            continue;
        }
        if (fresh && !replayInFlight) {
            sendEntry(e, true);
            continue;
        }
        // A write that waited, or one made behind it: next in line.
        if (!replayInFlight) sendEntry(e, false);
        return;
    }
}

void GameServerClient::awaitStore() {
    if (shared_->awaitingStore) return;
    shared_->awaitingStore = true;
    std::weak_ptr<Shared> weak = shared_;
    shared_->outbox->afterStored([weak] {
        auto shared = weak.lock();
        if (!shared) return;
        auto send = [weak] {
            auto shared = weak.lock();
            if (!shared) return;
            shared->awaitingStore = false;
            shared->self->pump();
        };
        // (the record's storage answers from outside the app's loop: the send joins it)
        if (shared->scheduler != nullptr) {
            shared->scheduler->postNow(send);
        } else {
            send();
        }
    });
}

void GameServerClient::sendEntry(OutboxEntry& entry, bool live) {
    const bool again = entry.tried;
    entry.inFlight = true;
    entry.tried = true;
    entry.replaying = !live;
    form::Fields fields = entry.fields;
    if (entry.path == serverpath::kSaveScore && !live) {
        const std::int64_t ago =
            std::clamp<std::int64_t>(shared_->outbox->now() - entry.madeAt, 0, kMaxAgoSeconds);
        fields.emplace_back(serverfield::kAgo, std::to_string(ago));
    }
    addSession(fields, entry.user);
    if (again && shared_->log != nullptr) {
        shared_->log->line("server: " + entry.path + " sent again from the outbox");
    }
    std::weak_ptr<Shared> weak = shared_;
    const std::uint64_t id = entry.id;
    http_.post(address(entry.path), form::encode(fields), [weak, id](const HttpResult& result) {
        auto shared = weak.lock();
        if (!shared) return;
        shared->self->writeDone(id, result);
    });
}

void GameServerClient::writeDone(std::uint64_t id, const HttpResult& result) {
    OutboxEntry* entry = shared_->outbox->find(id);
    if (entry == nullptr) return;
    const std::string path = entry->path;
    const std::string user = entry->user;
    DebugLog* log = shared_->log;
    if (!result.ok && keepsTheWrite(result)) {
        entry->inFlight = false;
        if (log != nullptr) {
            log->line("server: " + path + " failed: " + result.error +
                      "; kept in the outbox to send again");
        }
        if (result.status == 401 && user == shared_->activeUser) {
            // The login is gone on the server: only the next one can send it.
            shared_->loggedIn = false;
        } else {
            stall();
        }
        releaseWaiting(user);
        return;
    }
    // An answer: the write has reached the server (or the server refused it for good).
    ReplyHandler handler;
    if (auto h = shared_->handlers.find(id); h != shared_->handlers.end()) {
        handler = std::move(h->second);
        shared_->handlers.erase(h);
    }
    shared_->outbox->remove(id);
    shared_->stalled = false;
    shared_->backoff = 0;
    std::optional<form::Values> values;
    if (!result.ok) {
        if (log != nullptr) {
            log->line("server: " + path + " failed: " + result.error + "; not sent again");
        }
    } else {
        values = form::decode(result.body);
        if (values->empty() && !result.body.empty()) {
            if (log != nullptr) log->line("server: " + path + " reply is not form variables");
            values.reset();
        }
    }
    pump();
    if (!shared_->outbox->holdsFor(user)) releaseWaiting(user);
    if (!values) return;
    std::weak_ptr<Shared> weak = shared_;
    auto event = [weak, handler = std::move(handler), path, values = std::move(*values)]() {
        auto shared = weak.lock();
        if (!shared) return;
        if (handler) {
            handler(values);
        } else if (shared->storedReply) {
            shared->storedReply(path, values);
        }
    };
    if (shared_->scheduler != nullptr) {
        shared_->scheduler->postNow(std::move(event));
    } else {
        event();
    }
}

void GameServerClient::stall() {
    shared_->stalled = true;
    scheduleRetry();
}

void GameServerClient::scheduleRetry() {
    if (shared_->scheduler == nullptr || shared_->retry) return;
    shared_->backoff =
        shared_->backoff == 0 ? kFirstBackoff : std::min(shared_->backoff * 2, kLongestBackoff);
    std::weak_ptr<Shared> weak = shared_;
    shared_->retry = shared_->scheduler->post(shared_->scheduler->now() + shared_->backoff, [weak] {
        auto shared = weak.lock();
        if (!shared) return;
        shared->retry.reset();
        const bool waiting =
            std::any_of(shared->outbox->entries().begin(), shared->outbox->entries().end(),
                        [&](const OutboxEntry& e) {
                            return !e.inFlight &&
                                   (!e.tried || (shared->loggedIn && e.user == shared->activeUser));
                        });
        if (!waiting) {
            shared->stalled = false;
            return;
        }
        if (shared->log != nullptr) shared->log->line("server: retrying the outbox");
        // One write goes out as the probe; the stall holds the rest until it is answered.
        shared->stalled = false;
        shared->self->pump();
        if (!shared->awaitingStore &&
            !std::any_of(shared->outbox->entries().begin(), shared->outbox->entries().end(),
                         [](const OutboxEntry& e) { return e.inFlight; })) {
            shared->stalled = true;
            shared->self->scheduleRetry();
        }
    });
}

void GameServerClient::releaseWaiting(const std::string& username) {
    auto it = shared_->afterWrites.find(username);
    if (it == shared_->afterWrites.end()) return;
    auto waiting = std::move(it->second);
    shared_->afterWrites.erase(it);
    for (auto& run : waiting) run();
}

void GameServerClient::loadUserData(const std::string& username, ReplyHandler handler) {
    if (guest()) return;
    // After the account's writes: the profile the server sends back then holds them.
    const bool waits = shared_->loggedIn && username == shared_->activeUser && !shared_->stalled &&
                       shared_->outbox->holdsFor(username);
    if (waits) {
        std::weak_ptr<Shared> weak = shared_;
        shared_->afterWrites[username].push_back([weak, username, handler = std::move(handler)] {
            auto shared = weak.lock();
            if (!shared) return;
            shared->self->sendForAccount(serverpath::kUserData, username, {{"username", username}},
                                         handler);
        });
        return;
    }
    sendForAccount(serverpath::kUserData, username, {{"username", username}}, std::move(handler));
}

void GameServerClient::reg(const std::string& username, const std::string& pass,
                           const std::string& email, ReplyHandler handler) {
    send(serverpath::kRegister, {{"username", username}, {"pass", pass}, {"email", email}},
         std::move(handler));
}

void GameServerClient::uploadItem(const std::string& username, const std::string& itemName,
                                  double valuePrice, ReplyHandler handler) {
    sendWrite(
        serverpath::kSaveItems, username,
        {{"username", username}, {"itemName", itemName}, {"valuePrice", decimalText(valuePrice)}},
        std::move(handler));
}

void GameServerClient::uploadLogros(const std::string& username, int logro, ReplyHandler handler) {
    sendWrite(serverpath::kSaveLogros, username,
              {{"username", username}, {"logro", std::to_string(logro)}}, std::move(handler));
}

void GameServerClient::uploadLevel(const std::string& username, const std::string& lvl,
                                   ReplyHandler handler) {
    sendWrite(serverpath::kSaveLevels, username, {{"username", username}, {"lvl", lvl}},
              std::move(handler));
}

void GameServerClient::uploadScore(const std::string& username, double score, double fans,
                                   double cash, int modo, const std::string& lvl,
                                   ReplyHandler handler, const std::string& replay) {
    form::Fields fields{{"username", username},         {"score", decimalText(score)},
                        {"fans", decimalText(fans)},    {"cash", decimalText(cash)},
                        {"modo", std::to_string(modo)}, {"lvl", lvl}};
    if (!replay.empty()) fields.emplace_back("replay", replay);
    if (modo != kGuestMode && !guest()) {
        sendWrite(serverpath::kSaveScore, username, std::move(fields), std::move(handler));
        return;
    }
    if (modo != kGuestMode) {
        // An account's report while the profile plays as a guest: sent as it stands, once.
        addSession(fields, username);
        fields.emplace_back("rid", requestIds_());
    }
    send(serverpath::kSaveScore, fields, std::move(handler));
}

void GameServerClient::uploadQuiz(const std::string& username, double fans, ReplyHandler handler) {
    sendWrite(serverpath::kSaveQuiz, username,
              {{"username", username}, {"fans", decimalText(fans)}}, std::move(handler));
}

void GameServerClient::loadRanking(const std::string& lvl, ReplyHandler handler,
                                   FailureHandler failed) {
    send(serverpath::kRanking, {{"lvl", lvl}}, std::move(handler), std::move(failed));
}

void GameServerClient::loadReplay(const std::string& lvl, int rank, ReplyHandler handler,
                                  FailureHandler failed) {
    send(serverpath::kGetReplay, {{"lvl", lvl}, {"rank", std::to_string(rank)}}, std::move(handler),
         std::move(failed));
}

}  // namespace gira
