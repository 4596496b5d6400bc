// The requests of the game: fields in, reply variables out. Knows nothing of HTTP; the
// HTTP layer picks the route from the path and passes the decoded form body.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "api/PlayCheck.h"
#include "auth/LoginThrottle.h"
#include "auth/Passwords.h"
#include "protocol/FormCodec.h"
#include "store/Store.h"

namespace gira::server {

enum class Route { Login, UserData, Register, Items, Logros, Levels, Score, Quiz, Ranking, Replay };
constexpr int kRouteCount = 10;

// "validateUserDBmd5.php" -> Route::Login, ...; nothing for other names.
std::optional<Route> routeByFile(std::string_view file);
std::string_view routeFile(Route route);
// Login and registration hash passwords; the HTTP layer runs them on the hashing threads.
bool hashesPasswords(Route route);
// The name of a route's status variable: "resultado" for the validation, "writing" for the rest.
std::string_view statusWord(Route route);

// What became of a request, for the log and the metrics.
enum class Result { Ok, Error, Taken, Unauthorized, Throttled, Failed };

struct ApiReply {
    // NOLINTNEXTLINE(google-explicit-constructor): replies are written as {status, body, result}
    ApiReply(int status = 200, std::string body = {}, Result result = Result::Ok,
             std::string_view reason = {})
        : status(status), body(std::move(body)), result(result), reason(reason) {}
    int status = 200;
    std::string body;  // form-encoded
    Result result = Result::Ok;
    // For a refusal, why (a fixed word such as "copy" or "level-locked", never a field's value):
    // the request's log line names it.
    std::string_view reason;
};

struct ApiConfig {
    bool allowLegacyClients = false;
    // Score reports without a replay are taken as they come, and the pace rule is off (a
    // replay that is sent is still checked).
    bool allowUnverifiedScores = false;
    int64_t sessionTtlSeconds = 30 * 24 * 3600;
    ThrottleLimits throttle;
};

class GameApi {
  public:
    GameApi(Store& store, PasswordHasher& hasher, ApiConfig config);

    // The reply when it needs no password hashing and no store (a throttled login, a
    // registration whose fields fail); nothing otherwise.
    std::optional<ApiReply> quickReply(Route route, const form::Values& fields,
                                       const std::string& address);
    // Never throws: a failure inside becomes the route's "Error" reply (HTTP 500 with no body
    // for the two requests that have no status word).
    ApiReply handle(Route route, const form::Values& fields, const std::string& address);
    // handle() that need not wait for a save to be durable: `reply` gets the reply exactly once,
    // on this thread or, for a score report on a store with asyncWrites(), on one of the store's
    // once the save is durable. `reply` must not throw.
    using Reply = std::function<void(ApiReply)>;
    void start(Route route, const form::Values& fields, const std::string& address,
               const Reply& reply);
    // True when start() returns in microseconds without waiting for a commit (an account's
    // score report on a store with asyncWrites(): without a replay, or with one when the store's
    // reads are quick; a re-play costs microseconds): the server then starts it on its I/O
    // thread.
    bool startsAtOnce(Route route, const form::Values& fields) const;

    // True when handle() answers `route` in microseconds without blocking (a read on a store
    // whose reads are quick: a ranking, a profile, a stored replay): the server then answers it
    // on its I/O thread.
    bool answersAtOnce(Route route) const {
        return (route == Route::Ranking || route == Route::UserData || route == Route::Replay) &&
               store_.quickReads();
    }

    uint64_t throttledLogins() const { return throttled_.load(); }

  private:
    ApiReply dispatch(Route route, const form::Values& fields, const std::string& address);
    ApiReply login(const form::Values& fields, const std::string& address);
    ApiReply registration(const form::Values& fields);
    ApiReply userData(const Caller& caller);
    void score(const form::Values& fields, const Reply& reply);
    // A request's failure (an exception) as the route's reply; the reason goes to the log.
    static ApiReply failure(Route route, const std::exception_ptr& failed);
    ApiReply ranking(const form::Values& fields);
    ApiReply replay(const form::Values& fields);
    ApiReply account(Route route, const form::Values& fields);
    // The reply to an account request whose fields fail: 401 when its session does, else Error.
    ApiReply badFields(const Caller& who, std::string_view why);
    // The caller named by `username` with its session; nothing when a session is required and
    // none was sent.
    std::optional<Caller> caller(const form::Values& fields) const;

    Store& store_;
    PasswordHasher& hasher_;
    ApiConfig config_;
    std::unique_ptr<Throttle> throttle_;
    PlayCheck playCheck_;
    std::atomic<uint64_t> throttled_{0};

    // Each ranking's last reply (the levels', then the total's), kept while the store has made
    // no commit since it was read: rankings are read far more often than scores change.
    struct KeptRanking {
        std::mutex mutex;
        std::optional<uint64_t> readAt;  // the store's commit count before the read
        std::string body;
    };
    std::array<KeptRanking, kLevels + 1> rankings_;
};

}  // namespace gira::server
