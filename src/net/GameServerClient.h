// The one component that talks to the game server: nine requests, each a form-encoded POST to
// one path under the server base address, each reply decoded as form variables and handed to
// the caller's reply handler as one event on the app's thread.
//
// Requests stand alone: nothing is queued, resent or cancelled, several may be in flight, and
// replies come in any order. An exchange that fails (no connection, time-out, non-2xx status,
// oversize reply) runs no handler and changes nothing; so does a non-empty body in which not one
// form variable decodes. An empty body is a reply without variables.
//
// Sessions: a validation reply "OK" may carry `session`; the token is kept in memory for the
// user name that was validated and sent as the extra field `session` with every later request of
// that account. It is never logged, stored or sent with a ranking, registration, validation or a
// guest's score report.
//
// Request ids: each account write (`saveItems.php`, `saveLogros.php`, `saveLevelsV2.php`,
// `saveScoreV2.php` with modo 0, `saveQuiz.php`) carries the extra field `rid`, new for each
// write, so that a server that receives one write twice applies it once. The transport itself
// sends every request at most once.
//
// The outbox: every account write is first kept in the Outbox (in the local record once
// keepWritesIn() has named it), then sent. An answer from the server (any reply, a refusal
// included) ends it; a write that gets no answer (no connection, a time-out, a 5xx, 408 or 429
// status) stays and is sent again, in the order the writes were made, each with its own `rid`:
// after a back-off (5 s, doubling up to 5 min), or at the next accepted login of its account.
// A 401 (the server no longer knows the session) keeps the write for the next login. Kept writes
// are only sent for the account of this run's last accepted login, so nothing of one account is
// sent while another plays. While writes of an account wait, its profile load waits behind them,
// so that the profile the server sends back already holds them. Nothing is sent while the record
// still writes the outbox's last change behind (the browser's record): a write is in lasting
// storage before its request leaves. A score report sent from the outbox carries `ago`: the
// whole seconds since its play ended.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/Outbox.h"
#include "net/RequestId.h"
#include "platform/DebugLog.h"
#include "platform/HttpClient.h"
#include "platform/KeyValueRecord.h"
#include "protocol/FormCodec.h"
#include "protocol/ServerPaths.h"

namespace gira {

class Scheduler;

class GameServerClient {
  public:
    using ReplyHandler = std::function<void(const form::Values&)>;
    // Runs when an exchange fails (no connection, a time-out, a status other than 2xx, a reply
    // that is no form variables): the requests whose screens say so take one.
    using FailureHandler = std::function<void()>;
    // The profile's mode: 0 account, 1 guest.
    using ModeSource = std::function<int()>;
    // A new request id for each account write.
    using RequestIdSource = std::function<std::string()>;

    // `baseAddress` is the server setting (scheme, host, any leading path; a trailing "/" is
    // optional). With a scheduler, each reply handler is posted to it as one event at the current
    // time; without one, it runs straight from the HTTP client's poll(). `log` gets one developer
    // line per failed exchange (the path and the reason, never a field value). `requestIds`
    // gives each account write its `rid`.
    GameServerClient(HttpClient& http, std::string baseAddress, ModeSource modo,
                     Scheduler* scheduler = nullptr, DebugLog* log = nullptr,
                     RequestIdSource requestIds = newRequestId);
    ~GameServerClient();
    GameServerClient(const GameServerClient&) = delete;
    GameServerClient& operator=(const GameServerClient&) = delete;

    void validateUser(const std::string& username, const std::string& pass, ReplyHandler handler);
    void loadUserData(const std::string& username, ReplyHandler handler);  // account only
    void reg(const std::string& username, const std::string& pass, const std::string& email,
             ReplyHandler handler);
    void uploadItem(const std::string& username, const std::string& itemName, double valuePrice,
                    ReplyHandler handler);  // account only
    void uploadLogros(const std::string& username, int logro,
                      ReplyHandler handler);  // account only
    void uploadLevel(const std::string& username, const std::string& lvl,
                     ReplyHandler handler);  // account only
    // `replay`: the play's replay text, sent as the field `replay` when not empty.
    void uploadScore(const std::string& username, double score, double fans, double cash, int modo,
                     const std::string& lvl, ReplyHandler handler, const std::string& replay = {});
    void uploadQuiz(const std::string& username, double fans,
                    ReplyHandler handler);  // account only
    void loadRanking(const std::string& lvl, ReplyHandler handler, FailureHandler failed = {});
    // The replay of a ranking's row (`getReplay.php`, `rank` 0..4): the reply's `replay`.
    void loadReplay(const std::string& lvl, int rank, ReplyHandler handler,
                    FailureHandler failed = {});

    // Keeps the outbox in `record` from now on (loading what an earlier run left there), its
    // entries stamped by `clock`. Without it the outbox lives for this run only.
    void keepWritesIn(KeyValueRecord& record, WallClock clock = systemWallSeconds);
    // What runs with the reply of a write whose own handler is gone (one made by an earlier run).
    using StoredReplyHandler = std::function<void(std::string_view path, const form::Values&)>;
    void setStoredReplyHandler(StoredReplyHandler handler);
    // Whether writes of `username` wait in the outbox because the server did not answer.
    bool keepsWritesOf(const std::string& username) const;
    // 1 while a write waits to go out at once (behind its player action's batch, or for the
    // record to hold it), else 0: what a script's `net` counts beside the requests in flight.
    std::size_t writesAboutToLeave() const;
    // The writes in the outbox, answered or not yet sent (for tests and the headless dump).
    const std::deque<OutboxEntry>& outbox() const;

    // The address a request with `path` goes to.
    std::string address(std::string_view path) const;
    // Whether a session token is held for the account (the token itself is never handed out).
    bool hasSession(const std::string& username) const;

  private:
    struct Shared;
    bool guest() const;
    void send(std::string_view path, const form::Fields& fields, ReplyHandler handler,
              FailureHandler failed = {});
    // An account-only request: nothing for a guest; the account's session joins the fields.
    void sendForAccount(std::string_view path, const std::string& username, form::Fields fields,
                        ReplyHandler handler);
    // An account write: as sendForAccount, with a new `rid`.
    void sendWrite(std::string_view path, const std::string& username, form::Fields fields,
                   ReplyHandler handler);
    void addSession(form::Fields& fields, const std::string& username) const;
    // Sends what the outbox may send now, in its order.
    void pump();
    // Pumps again once the record has landed the outbox's last change.
    void awaitStore();
    void sendEntry(OutboxEntry& entry, bool live);
    void writeDone(std::uint64_t id, const HttpResult& result);
    // The server did not answer: kept writes are tried again after the back-off.
    void stall();
    void scheduleRetry();
    // Runs the profile loads that waited for `username`'s writes (all answered, or stalled).
    void releaseWaiting(const std::string& username);

    HttpClient& http_;
    std::string base_;
    ModeSource modo_;
    RequestIdSource requestIds_;
    // What completions still in flight may touch after this client is gone: nothing, they see
    // the weak reference expire.
    std::shared_ptr<Shared> shared_;
};

// A number as the server reads it and the screens show it: a plain decimal integer ("500",
// "-3", "0", never "-0"), every digit of it however large; a fraction is rounded to the nearest
// integer; a value that is not a number is "NaN".
std::string decimalText(double value);

}  // namespace gira
