// The game server's storage: accounts, sessions, profiles, per-level bests and rankings.
// One interface, two back ends (SQLite and PostgreSQL); every method is safe to call from
// several threads at once.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "auth/LoginThrottle.h"
#include "levels/LevelInfo.h"
#include "levels/Rewards.h"
#include "store/NearTaps.h"

namespace gira::server {

// The game's own counts: the store keeps a flag per guitar, level and achievement.
constexpr int kGuitars = kGuitarCount;
constexpr int kLevels = kLevelCount;
constexpr int kLogros = kAchievementCount;

struct Profile {
    int64_t score = 0;
    int64_t fans = 0;
    int64_t cash = 0;
    std::array<bool, kGuitars> guitars{true, false, false, false, false};
    std::array<bool, kLevels> levels{};
    std::array<bool, kLogros> logros{};
};

struct RankRow {
    std::string name;
    int64_t score = 0;
};

// How a store operation ended. `Unauthorized`: the session does not belong to the named player
// (or has expired); nothing was changed. A play is refused, changing nothing, as a `Copy` (its
// taps are, or nearly are, those of a play stored before), as `Locked` (its level is not open for
// the account: the levels completed and the fans do not open its gate) or as `Held` (it claims an
// achievement whose fans the account was paid before) or as `TooSoon` (it breaks its pace rule:
// `Play`); `Refused` is any other refusal. The
// values are kept with request ids: never renumber.
enum class Outcome {
    Ok = 0,
    Refused = 1,
    Taken = 2,
    Unauthorized = 3,
    Copy = 4,
    Locked = 5,
    Held = 6,
    TooSoon = 7
};

struct NewAccount {
    std::string name;     // as typed
    std::string nameKey;  // case-folded, unique
    std::string email;
    std::string emailKey;  // case-folded, unique
    std::string passHash;  // argon2id string
};

struct Credentials {
    int64_t playerId = 0;
    std::string passHash;
};

// Who an account request claims to be: the player's folded name and the hash of the session
// token sent with it. No token hash means the request is accepted without a session (legacy
// clients, when the server allows them).
//
// `requestId`: the id an account write carries. The store keeps it with the write's outcome, in
// the write's own transaction, for the player the request resolved to; a write whose id that
// player already used gets the first outcome again and changes nothing. Ids are kept at least
// kRequestIdKeepSeconds.
struct Caller {
    std::string nameKey;
    std::optional<std::string> tokenHash;
    int64_t now = 0;  // seconds since the epoch, for session expiry and request ids
    std::optional<std::string> requestId;
};

constexpr int64_t kRequestIdKeepSeconds = 24 * 3600;

// The outcome kept with a request id, read back; a value no outcome has is a damaged store.
inline Outcome storedOutcome(int64_t value) {
    if (value < 0 || value > static_cast<int64_t>(Outcome::TooSoon)) {
        throw std::runtime_error("request id kept without an outcome");
    }
    return static_cast<Outcome>(value);
}

// One play as a level's results report it. `level` is the index in level order (0..6).
// `replay`: the play's replay text, checked by the caller; `tapsKey`: what identifies its taps
// (the same taps under another name or profile have the same key); `near`: its taps for the
// near-copy check. All empty for a play taken unverified.
//
// `bounded`: an account's proved play, which the account's state bounds: refused as Locked when
// its level is not open for the account, as Held when `granted` (its achievements, bit n - 1 for
// achievement n) names one whose fans the account was paid before. Accepted, it marks `granted`
// held and paid.
//
// `pace`: the pace rule for an account's play. The play's claimed end (`endUs`, microseconds
// since the epoch) must be at least its level's length (`lengthUs`) after the account's last
// accepted claimed end, else the play is refused as TooSoon and nothing changes; an accepted
// play's claimed end becomes the account's, in the play's own transaction. The account's row
// holds that one figure, so the rule costs no memory beyond the accounts and holds across
// restarts and for every server on one database. Without `pace` the rule is off (plays taken
// unverified).
struct PaceClaim {
    int64_t endUs = 0;
    int64_t lengthUs = 0;
};

struct Play {
    int level = 0;
    int64_t score = 0;
    int64_t fans = 0;
    int64_t cash = 0;
    std::string replay;
    std::string tapsKey;
    std::optional<NearTaps> near;
    bool bounded = false;
    uint32_t granted = 0;
    std::optional<PaceClaim> pace;
};

// A player written straight into the store, for benchmarks.
struct SeedPlayer {
    std::string name;
    std::string passHash;
    int64_t score = 0;
    std::array<int64_t, kLevels> best{};  // < 0: never played
};

class Store {
  public:
    virtual ~Store() = default;

    // Ok or Taken (name or e-mail in use, letter case ignored).
    virtual Outcome createAccount(const NewAccount& account) = 0;
    virtual std::optional<Credentials> credentials(const std::string& nameKey) = 0;
    // Also forgets sessions that expired before `now`, and every player's request ids older
    // than kRequestIdKeepSeconds.
    virtual void addSession(int64_t playerId, const std::string& tokenHash, int64_t expiresAt,
                            int64_t now) = 0;

    virtual Outcome loadProfile(const Caller& caller, Profile& out) = 0;
    // Adds the gains to the totals and updates the level's best (and the best's replay) and play
    // count. Copy, changing nothing, when a play with the same taps key, or whose taps nearly
    // are these, was stored before (by anyone, as an account or a guest); Locked or Held as
    // `Play` says; TooSoon when it breaks its pace rule.
    virtual Outcome saveScore(const Caller& caller, const Play& play) = 0;
    // saveScore without waiting: `done` gets the outcome (or, with no outcome, the failure that
    // stopped the write) once the write is durable, on a thread of the store's, and must not
    // throw. This default runs saveScore here, so it blocks as long as saveScore does; a store
    // that overrides it returns at once and says so in asyncWrites().
    using WriteDone = std::function<void(Outcome, const std::exception_ptr&)>;
    // NOLINTNEXTLINE(performance-unnecessary-value-param): an override keeps `done` for later
    virtual void saveScoreAsync(const Caller& caller, const Play& play, WriteDone done) {
        Outcome o = Outcome::Refused;
        try {
            o = saveScore(caller, play);
        } catch (...) {
            done(o, std::current_exception());
            return;
        }
        done(o, nullptr);
    }
    virtual bool asyncWrites() const { return false; }
    // A guest's play: recorded, never touches an account; Copy as saveScore is.
    virtual Outcome saveGuestPlay(const std::string& name, const Play& play, int64_t now) = 0;
    // Locked, changing nothing, when the level is not open for the account (a completed level
    // is open).
    virtual Outcome setLevel(const Caller& caller, int level) = 0;
    virtual Outcome setLogro(const Caller& caller, int logro) = 0;  // 1..9
    // Refused when the guitar is owned or the stored cash is short of the price.
    virtual Outcome buyGuitar(const Caller& caller, int guitar, int64_t price) = 0;  // 1..5
    // Stores max(stored, min(fans, stored + 40)).
    virtual Outcome saveQuizFans(const Caller& caller, int64_t fans) = 0;

    // Best first; ties go to whoever reached the score first.
    virtual std::vector<RankRow> topOfLevel(int level, int count) = 0;
    virtual std::vector<RankRow> topTotal(int count) = 0;
    // The replay of the level ranking's row `rank` (0 first, as topOfLevel orders them); empty
    // when there is no such row or its best play was stored without one.
    virtual std::string levelReplay(int level, int rank) = 0;

    virtual void seed(const std::vector<SeedPlayer>& players) = 0;

    // True when a read (a ranking, a profile, a stored replay) never waits on a commit, a lock
    // or the network (it walks an index in this process, some microseconds): the caller may then
    // run it where it is instead of handing it to a thread of its own.
    virtual bool quickReads() const { return false; }

    // A count that grows with each commit of this store, raised once the commit is visible to
    // readers: a reply built from reads made since the count was last seen may be reused while it
    // stands. Nothing where other processes write to the same data (then no read may be reused).
    virtual std::optional<uint64_t> commitCount() const { return std::nullopt; }

    // Login throttle counts kept in the database, shared by every server that uses it; nothing
    // when the store serves one process only (each server then counts for itself).
    virtual std::unique_ptr<Throttle> sharedThrottle(const ThrottleLimits& /*limits*/) {
        return nullptr;
    }
};

constexpr int kQuizFansStep = 40;

// Opens the store named by --db: a postgresql:// (or postgres://) URL, else a SQLite file path.
// Applies the schema versions the store lacks. Throws std::runtime_error on failure.
std::unique_ptr<Store> openStore(const std::string& db);

}  // namespace gira::server
