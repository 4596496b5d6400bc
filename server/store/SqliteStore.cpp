#include "store/SqliteStore.h"

#include <pthread.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "store/Checkpointer.h"
#include "store/FoldCase.h"
#include "store/StoredRows.h"
#include "store/WalSync.h"

namespace gira::server {
namespace {

struct SqliteError : std::runtime_error {
    int code;
    SqliteError(int c, const std::string& what) : std::runtime_error(what), code(c) {}
};

// One connection with its prepared statements, used by one thread at a time.
class Conn {
  public:
    explicit Conn(const std::string& path) {
        int rc = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            throw SqliteError(rc, "cannot open " + path + ": " + msg);
        }
        sqlite3_busy_timeout(db, 10000);
        sqlite3_extended_result_codes(db, 1);
    }
    ~Conn() {
        for (auto& [sql, stmt] : cache) sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    sqlite3_stmt* prepare(const char* sql) {
        auto it = cache.find(sql);
        if (it != cache.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) fail(rc);
        cache.emplace(sql, stmt);
        return stmt;
    }
    [[noreturn]] void fail(int rc) { throw SqliteError(rc, sqlite3_errmsg(db)); }

    sqlite3* db = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> cache;
};

// A prepared statement in use: binds, steps, and resets itself when it goes out of scope.
class Query {
  public:
    Query(Conn& conn, const char* sql) : conn_(conn), stmt_(conn.prepare(sql)) {}
    ~Query() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Query& bind(int i, int64_t v) {
        check(sqlite3_bind_int64(stmt_, i, v));
        return *this;
    }
    Query& bind(int i, const std::string& v) {
        check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        conn_.fail(rc);
    }
    void run() {
        while (step()) {
        }
    }
    int64_t integer(int col) { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : "";
    }

  private:
    void check(int rc) {
        if (rc != SQLITE_OK) conn_.fail(rc);
    }
    Conn& conn_;
    sqlite3_stmt* stmt_;
};

// Schema versions, applied in order; each runs once, in its own transaction.
const char* const kSchema[] = {
    R"sql(
CREATE TABLE players (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  name_key TEXT NOT NULL UNIQUE,
  email TEXT NOT NULL,
  email_key TEXT NOT NULL UNIQUE,
  pass_hash TEXT NOT NULL,
  score INTEGER NOT NULL DEFAULT 0,
  fans INTEGER NOT NULL DEFAULT 0,
  cash INTEGER NOT NULL DEFAULT 0,
  guitars INTEGER NOT NULL DEFAULT 1,
  levels INTEGER NOT NULL DEFAULT 0,
  logros INTEGER NOT NULL DEFAULT 0,
  score_seq INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX players_total ON players (score DESC, score_seq ASC);
CREATE TABLE level_scores (
  player_id INTEGER NOT NULL REFERENCES players (id),
  level INTEGER NOT NULL,
  best INTEGER NOT NULL,
  best_seq INTEGER NOT NULL,
  plays INTEGER NOT NULL,
  PRIMARY KEY (player_id, level)
) WITHOUT ROWID;
CREATE INDEX level_rank ON level_scores (level, best DESC, best_seq ASC);
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  player_id INTEGER NOT NULL REFERENCES players (id),
  expires_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX sessions_expiry ON sessions (expires_at);
CREATE TABLE guest_plays (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  level INTEGER NOT NULL,
  score INTEGER NOT NULL,
  fans INTEGER NOT NULL,
  cash INTEGER NOT NULL,
  played_at INTEGER NOT NULL
);
)sql",
    R"sql(
CREATE TABLE request_ids (
  player_id INTEGER NOT NULL REFERENCES players (id),
  rid TEXT NOT NULL,
  outcome INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (player_id, rid)
) WITHOUT ROWID;
CREATE INDEX request_ids_age ON request_ids (created_at);
)sql",
    R"sql(
CREATE TABLE play_taps (taps_key TEXT PRIMARY KEY) WITHOUT ROWID;
ALTER TABLE level_scores ADD COLUMN best_replay TEXT NOT NULL DEFAULT '';
)sql",
    // The achievements whose fans a proved play paid (those held before count as paid), and
    // each accepted proved play's taps under its near-copy key.
    R"sql(
ALTER TABLE players ADD COLUMN logros_paid INTEGER NOT NULL DEFAULT 0;
UPDATE players SET logros_paid = logros;
CREATE TABLE play_near (near_key INTEGER NOT NULL, taps TEXT NOT NULL);
CREATE INDEX play_near_key ON play_near (near_key);
)sql",
    // The claimed end of the account's last accepted play, in microseconds (-1: none yet).
    R"sql(
ALTER TABLE players ADD COLUMN pace_end INTEGER NOT NULL DEFAULT -1;
)sql",
    // Near-copy keys of fewer picked taps: the plays kept under the keys of eight stay apart.
    R"sql(
ALTER TABLE play_near RENAME TO play_near_eight;
DROP INDEX play_near_key;
CREATE INDEX play_near_eight_key ON play_near_eight (near_key);
CREATE TABLE play_near (near_key INTEGER NOT NULL, taps TEXT NOT NULL);
CREATE INDEX play_near_key ON play_near (near_key);
)sql",
};

const char* const kVersionTable =
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)";
const char* const kReadVersion = "SELECT coalesce(max(version), 0) FROM schema_version";
const char* const kWriteVersion = "INSERT INTO schema_version (version) VALUES (?1)";

const char* const kBegin = "BEGIN IMMEDIATE";
const char* const kCommit = "COMMIT";
const char* const kRollback = "ROLLBACK";
const char* const kSavepoint = "SAVEPOINT job";
const char* const kRelease = "RELEASE job";
const char* const kRollbackTo = "ROLLBACK TO job";

const char* const kNameOrEmailTaken =
    "SELECT 1 FROM players WHERE name_key = ?1 OR email_key = ?2 LIMIT 1";
const char* const kInsertPlayer =
    "INSERT INTO players (name, name_key, email, email_key, pass_hash, score_seq, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
const char* const kCredentials = "SELECT id, pass_hash FROM players WHERE name_key = ?1";
const char* const kInsertSession =
    "INSERT INTO sessions (token_hash, player_id, expires_at) VALUES (?1, ?2, ?3)";
const char* const kDeleteExpired = "DELETE FROM sessions WHERE expires_at <= ?1";
const char* const kDeleteOldRequestIds = "DELETE FROM request_ids WHERE created_at < ?1";
const char* const kPruneRequestIds =
    "DELETE FROM request_ids WHERE player_id = ?1 AND created_at < ?2";
// A placeholder outcome until the write has run; nothing but the write's own job sees it.
const char* const kClaimRequestId =
    "INSERT INTO request_ids (player_id, rid, outcome, created_at) VALUES (?1, ?2, -1, ?3) "
    "ON CONFLICT DO NOTHING";
const char* const kRequestOutcome =
    "SELECT outcome FROM request_ids WHERE player_id = ?1 AND rid = ?2";
const char* const kSetRequestOutcome =
    "UPDATE request_ids SET outcome = ?3 WHERE player_id = ?1 AND rid = ?2";
const char* const kSessionPlayer =
    "SELECT p.id FROM players p JOIN sessions s ON s.player_id = p.id "
    "WHERE p.name_key = ?1 AND s.token_hash = ?2 AND s.expires_at > ?3";
const char* const kPlayerByName = "SELECT id FROM players WHERE name_key = ?1";
const char* const kProfile =
    "SELECT score, fans, cash, guitars, levels, logros FROM players WHERE id = ?1";
// ?6: the play's claimed end, or -1 to keep the account's.
const char* const kAddGains =
    "UPDATE players SET score = score + ?2, fans = fans + ?3, cash = cash + ?4, "
    "score_seq = CASE WHEN ?2 > 0 THEN ?5 ELSE score_seq END, "
    "pace_end = CASE WHEN ?6 >= 0 THEN ?6 ELSE pace_end END WHERE id = ?1";
const char* const kPaceEnd = "SELECT pace_end FROM players WHERE id = ?1";
const char* const kUpsertBest =
    "INSERT INTO level_scores (player_id, level, best, best_seq, plays, best_replay) "
    "VALUES (?1, ?2, ?3, ?4, 1, ?5) ON CONFLICT (player_id, level) DO UPDATE SET "
    "plays = plays + 1, "
    "best_seq = CASE WHEN excluded.best > best THEN excluded.best_seq ELSE best_seq END, "
    "best_replay = CASE WHEN excluded.best > best THEN excluded.best_replay ELSE best_replay END, "
    "best = max(best, excluded.best)";
const char* const kClaimTaps =
    "INSERT INTO play_taps (taps_key) VALUES (?1) ON CONFLICT (taps_key) DO NOTHING";
const char* const kAccountState = "SELECT levels, fans, logros_paid FROM players WHERE id = ?1";
// A bounded play's level completed and its achievements held and paid.
const char* const kMarkPlayed =
    "UPDATE players SET levels = levels | ?3, logros = logros | ?2, "
    "logros_paid = logros_paid | ?2 WHERE id = ?1";
// ?1: a JSON array of the keys to look under.
const char* const kNearCandidates =
    "SELECT taps FROM play_near WHERE near_key IN (SELECT value FROM json_each(?1))";
const char* const kNearCandidatesOfEight =
    "SELECT taps FROM play_near_eight WHERE near_key IN (SELECT value FROM json_each(?1))";
const char* const kAnyNearOfEight = "SELECT EXISTS (SELECT 1 FROM play_near_eight)";
const char* const kKeepNear = "INSERT INTO play_near (near_key, taps) VALUES (?1, ?2)";
const char* const kLevelReplay =
    "SELECT best_replay FROM level_scores WHERE level = ?1 "
    "ORDER BY best DESC, best_seq ASC LIMIT 1 OFFSET ?2";
const char* const kInsertGuest =
    "INSERT INTO guest_plays (name, level, score, fans, cash, played_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
const char* const kSetLevel = "UPDATE players SET levels = levels | ?2 WHERE id = ?1";
const char* const kSetLogro = "UPDATE players SET logros = logros | ?2 WHERE id = ?1";
const char* const kBuyGuitar =
    "UPDATE players SET cash = cash - ?2, guitars = guitars | ?3 "
    "WHERE id = ?1 AND cash >= ?2 AND (guitars & ?3) = 0";
const char* const kQuizFans =
    "UPDATE players SET fans = max(fans, min(?2, fans + ?3)) WHERE id = ?1";
const char* const kTopOfLevel =
    "SELECT p.name, s.best FROM level_scores s JOIN players p ON p.id = s.player_id "
    "WHERE s.level = ?1 ORDER BY s.best DESC, s.best_seq ASC LIMIT ?2";
const char* const kTopTotal =
    "SELECT name, score FROM players ORDER BY score DESC, score_seq ASC LIMIT ?1";
const char* const kMaxSeq =
    "SELECT max(coalesce((SELECT max(score_seq) FROM players), 0), "
    "coalesce((SELECT max(best_seq) FROM level_scores), 0))";
const char* const kSeedPlayer =
    "INSERT INTO players (name, name_key, email, email_key, pass_hash, score, score_seq, "
    "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0)";
const char* const kSeedBest =
    "INSERT INTO level_scores (player_id, level, best, best_seq, plays) VALUES (?1, ?2, ?3, ?4, 1)";

void exec(Conn& c, const char* sql) {
    Query(c, sql).run();
}

void execScript(Conn& c, const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(c.db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : "schema error";
        sqlite3_free(err);
        throw SqliteError(rc, msg);
    }
}

class SqliteStore final : public Store {
    using WriteFn = std::function<Outcome(Conn&)>;

  public:
    SqliteStore(const std::string& path, WalSync::SyncFn syncLog, int checkpointPages)
        : writer_(path) {
        execScript(writer_,
                   "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                   "PRAGMA foreign_keys=ON;");
        migrate();
        {
            Query q(writer_, kAnyNearOfEight);
            nearOfEight_ = q.step() && q.integer(0) != 0;
        }
        {
            Query q(writer_, kMaxSeq);
            nextSeq_ = (q.step() ? q.integer(0) : 0) + 1;
        }
        if (inWal(writer_)) {
            // Commits write their frames and go on; the sync thread makes them durable before
            // anyone hears of them, and checkpoints run on a connection of their own.
            walSync_ = std::make_unique<WalSync>(
                sqlite3_filename_wal(sqlite3_db_filename(writer_.db, "main")), std::move(syncLog));
            execScript(writer_, "PRAGMA synchronous=NORMAL;");
            checkpointer_ = std::make_unique<Checkpointer>(path, writer_.db, checkpointPages,
                                                           checkpointPages, 4 * checkpointPages);
        }
        unsigned readers = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
        for (unsigned i = 0; i < readers; ++i) {
            auto c = std::make_unique<Conn>(path);
            execScript(*c, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
            idle_.push_back(c.get());
            readerConns_.push_back(std::move(c));
        }
        writerThread_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "sqlite-writer");
            writeLoop();
        });
    }

    ~SqliteStore() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        writerThread_.join();
        walSync_.reset();  // answers the last commits once they are synced
        checkpointer_.reset();
    }

    Outcome createAccount(const NewAccount& a) override {
        return write([&](Conn& c) {
            {
                Query q(c, kNameOrEmailTaken);
                q.bind(1, a.nameKey).bind(2, a.emailKey);
                if (q.step()) return Outcome::Taken;
            }
            Query q(c, kInsertPlayer);
            q.bind(1, a.name).bind(2, a.nameKey).bind(3, a.email).bind(4, a.emailKey);
            q.bind(5, a.passHash).bind(6, nextSeq_++).bind(7, static_cast<int64_t>(time(nullptr)));
            q.run();
            return Outcome::Ok;
        });
    }

    std::optional<Credentials> credentials(const std::string& nameKey) override {
        return read([&](Conn& c) -> std::optional<Credentials> {
            Query q(c, kCredentials);
            q.bind(1, nameKey);
            if (!q.step()) return std::nullopt;
            return Credentials{q.integer(0), q.text(1)};
        });
    }

    void addSession(int64_t playerId, const std::string& tokenHash, int64_t expiresAt,
                    int64_t now) override {
        write([&](Conn& c) {
            Query(c, kDeleteExpired).bind(1, now).run();
            Query(c, kDeleteOldRequestIds).bind(1, now - kRequestIdKeepSeconds).run();
            Query(c, kInsertSession).bind(1, tokenHash).bind(2, playerId).bind(3, expiresAt).run();
            return Outcome::Ok;
        });
    }

    Outcome loadProfile(const Caller& caller, Profile& out) override {
        return read([&](Conn& c) {
            int64_t id = 0;
            Outcome who = resolve(c, caller, id);
            if (who != Outcome::Ok) return who;
            Query q(c, kProfile);
            q.bind(1, id);
            if (!q.step()) return Outcome::Refused;
            out = profileFromColumns({q.integer(0), q.integer(1), q.integer(2), q.integer(3),
                                      q.integer(4), q.integer(5)});
            return Outcome::Ok;
        });
    }

    Outcome saveScore(const Caller& caller, const Play& p) override {
        return write(saveJob(caller, p));
    }

    void saveScoreAsync(const Caller& caller, const Play& p, WriteDone done) override {
        auto job = std::make_unique<Job>();
        job->run = saveJob(caller, p);
        job->done = std::move(done);
        enqueue(std::move(job));
    }

    // A score report goes from the caller's thread straight into the writer's queue.
    bool asyncWrites() const override { return true; }

    // The write of a score report, holding its own copies of the caller and the play.
    WriteFn saveJob(const Caller& caller, const Play& p) {
        return [this, caller, p](Conn& c) {
            return writeAs(c, caller, [&](int64_t id) {
                if (!keepsPace(c, id, p)) return Outcome::TooSoon;
                if (p.bounded) {
                    Query q(c, kAccountState);
                    q.bind(1, id);
                    if (!q.step()) return Outcome::Refused;
                    const Outcome state = boundedPlay(p, q.integer(0), q.integer(1), q.integer(2));
                    if (state != Outcome::Ok) return state;
                }
                if (nearCopy(c, p) || !claimTaps(c, p)) return Outcome::Copy;
                keepNear(c, p);
                if (p.bounded) {
                    Query(c, kMarkPlayed)
                        .bind(1, id)
                        .bind(2, int64_t{p.granted})
                        .bind(3, int64_t{1} << p.level)
                        .run();
                }
                int64_t seq = nextSeq_++;
                Query(c, kAddGains)
                    .bind(1, id)
                    .bind(2, p.score)
                    .bind(3, p.fans)
                    .bind(4, p.cash)
                    .bind(5, seq)
                    .bind(6, p.pace ? p.pace->endUs : int64_t{-1})
                    .run();
                Query(c, kUpsertBest)
                    .bind(1, id)
                    .bind(2, p.level)
                    .bind(3, p.score)
                    .bind(4, seq)
                    .bind(5, p.replay)
                    .run();
                return Outcome::Ok;
            });
        };
    }

    // Whether the play keeps its pace rule (one indexed read on the writer's connection, in the
    // batch's transaction: the writer is the only one that changes the figure).
    static bool keepsPace(Conn& c, int64_t player, const Play& p) {
        if (!p.pace) return true;
        Query q(c, kPaceEnd);
        q.bind(1, player);
        return q.step() && gira::server::keepsPace(p, q.integer(0));
    }

    // Keeps the play's taps key; false when it was kept before (the play is a copy).
    static bool claimTaps(Conn& c, const Play& p) {
        if (p.tapsKey.empty()) return true;
        Query(c, kClaimTaps).bind(1, p.tapsKey).run();
        return sqlite3_changes(c.db) == 1;
    }

    // Whether a play kept before has taps that these nearly are. The writer runs one job at a
    // time, so no other play slips in between this look and keepNear.
    bool nearCopy(Conn& c, const Play& p) const {
        if (!p.near) return false;
        if (nearIn(c, kNearCandidates, p.near->probes, p.near->taps)) return true;
        return nearOfEight_ && nearIn(c, kNearCandidatesOfEight,
                                      nearProbesOfEight(p.level, p.near->taps), p.near->taps);
    }

    // Whether a play kept under one of `probes` by `candidates` has taps that `taps` nearly are.
    static bool nearIn(Conn& c, const char* candidates, const std::vector<int64_t>& probes,
                       const std::string& taps) {
        std::string keys = "[";
        for (int64_t k : probes) {
            if (keys.size() > 1) keys.push_back(',');
            keys += std::to_string(k);
        }
        keys.push_back(']');
        Query q(c, candidates);
        q.bind(1, keys);
        while (q.step()) {
            if (nearlySame(q.text(0), taps)) return true;
        }
        return false;
    }

    static void keepNear(Conn& c, const Play& p) {
        if (p.near) Query(c, kKeepNear).bind(1, p.near->key).bind(2, p.near->taps).run();
    }

    Outcome saveGuestPlay(const std::string& name, const Play& p, int64_t now) override {
        return write([&](Conn& c) {
            if (nearCopy(c, p) || !claimTaps(c, p)) return Outcome::Copy;
            keepNear(c, p);
            Query(c, kInsertGuest)
                .bind(1, name)
                .bind(2, p.level)
                .bind(3, p.score)
                .bind(4, p.fans)
                .bind(5, p.cash)
                .bind(6, now)
                .run();
            return Outcome::Ok;
        });
    }

    Outcome setLevel(const Caller& caller, int level) override {
        return writeAs(caller, [&](Conn& c, int64_t id) {
            {
                Query q(c, kAccountState);
                q.bind(1, id);
                if (!q.step()) return Outcome::Refused;
                if (!levelOpenFor(level, q.integer(0), q.integer(1))) return Outcome::Locked;
            }
            Query(c, kSetLevel).bind(1, id).bind(2, int64_t{1} << level).run();
            return Outcome::Ok;
        });
    }

    Outcome setLogro(const Caller& caller, int logro) override {
        return writeAs(caller, [&](Conn& c, int64_t id) {
            Query(c, kSetLogro).bind(1, id).bind(2, int64_t{1} << (logro - 1)).run();
            return Outcome::Ok;
        });
    }

    Outcome buyGuitar(const Caller& caller, int guitar, int64_t price) override {
        return writeAs(caller, [&](Conn& c, int64_t id) {
            Query(c, kBuyGuitar)
                .bind(1, id)
                .bind(2, price)
                .bind(3, int64_t{1} << (guitar - 1))
                .run();
            return sqlite3_changes(c.db) == 1 ? Outcome::Ok : Outcome::Refused;
        });
    }

    Outcome saveQuizFans(const Caller& caller, int64_t fans) override {
        return writeAs(caller, [&](Conn& c, int64_t id) {
            Query(c, kQuizFans).bind(1, id).bind(2, fans).bind(3, kQuizFansStep).run();
            return Outcome::Ok;
        });
    }

    std::vector<RankRow> topOfLevel(int level, int count) override {
        return read([&](Conn& c) {
            std::vector<RankRow> rows;
            Query q(c, kTopOfLevel);
            q.bind(1, level).bind(2, count);
            while (q.step()) rows.push_back({q.text(0), q.integer(1)});
            return rows;
        });
    }

    std::string levelReplay(int level, int rank) override {
        return read([&](Conn& c) {
            Query q(c, kLevelReplay);
            q.bind(1, level).bind(2, rank);
            return q.step() ? q.text(0) : std::string();
        });
    }

    // WAL readers see the last commit without waiting for the writer.
    bool quickReads() const override { return true; }

    // One server owns a SQLite database (its score order is counted in this process).
    std::optional<uint64_t> commitCount() const override {
        return commits_.load(std::memory_order_acquire);
    }

    std::vector<RankRow> topTotal(int count) override {
        return read([&](Conn& c) {
            std::vector<RankRow> rows;
            Query q(c, kTopTotal);
            q.bind(1, count);
            while (q.step()) rows.push_back({q.text(0), q.integer(1)});
            return rows;
        });
    }

    void seed(const std::vector<SeedPlayer>& players) override {
        write([&](Conn& c) {
            for (const auto& p : players) {
                std::string key = foldCase(p.name);  // as every login folds it
                Query(c, kSeedPlayer)
                    .bind(1, p.name)
                    .bind(2, key)
                    .bind(3, key + "@seed.test")
                    .bind(4, key + "@seed.test")
                    .bind(5, p.passHash)
                    .bind(6, p.score)
                    .bind(7, nextSeq_++)
                    .run();
                int64_t id = sqlite3_last_insert_rowid(c.db);
                for (int l = 0; l < kLevels; ++l) {
                    if (p.best[l] < 0) continue;
                    Query(c, kSeedBest)
                        .bind(1, id)
                        .bind(2, l)
                        .bind(3, p.best[l])
                        .bind(4, nextSeq_++)
                        .run();
                }
            }
            return Outcome::Ok;
        });
    }

  private:
    // A write waiting for the writer; `done` hears how it ended once that is durable.
    struct Job {
        WriteFn run;
        WriteDone done;
    };

    static bool inWal(Conn& c) {
        Query q(c, "PRAGMA journal_mode");
        return q.step() && q.text(0) == "wal";
    }

    static Outcome resolve(Conn& c, const Caller& caller, int64_t& id) {
        if (caller.tokenHash) {
            Query q(c, kSessionPlayer);
            q.bind(1, caller.nameKey).bind(2, *caller.tokenHash).bind(3, caller.now);
            if (!q.step()) return Outcome::Unauthorized;
            id = q.integer(0);
            return Outcome::Ok;
        }
        Query q(c, kPlayerByName);
        q.bind(1, caller.nameKey);
        if (!q.step()) return Outcome::Refused;
        id = q.integer(0);
        return Outcome::Ok;
    }

    // The request_ids table on the writer's connection, for oncePerRequestId.
    struct RequestIds {
        Conn& c;
        void prune(int64_t player, int64_t before) {
            Query(c, kPruneRequestIds).bind(1, player).bind(2, before).run();
        }
        bool claim(int64_t player, const std::string& rid, int64_t now) {
            Query(c, kClaimRequestId).bind(1, player).bind(2, rid).bind(3, now).run();
            return sqlite3_changes(c.db) == 1;
        }
        int64_t outcome(int64_t player, const std::string& rid) {
            Query q(c, kRequestOutcome);
            q.bind(1, player).bind(2, rid);
            if (!q.step()) throw std::runtime_error("request id vanished");
            return q.integer(0);
        }
        void keep(int64_t player, const std::string& rid, Outcome o) {
            Query(c, kSetRequestOutcome)
                .bind(1, player)
                .bind(2, rid)
                .bind(3, static_cast<int64_t>(o))
                .run();
        }
    };

    // An account write on the writer's connection, as the caller's player, once per request id.
    template <class F>
    Outcome writeAs(Conn& c, const Caller& caller, F&& body) {
        int64_t id = 0;
        Outcome who = resolve(c, caller, id);
        if (who != Outcome::Ok) return who;
        return oncePerRequestId(RequestIds{c}, caller, id, [&] { return body(id); });
    }

    template <class F>
    Outcome writeAs(const Caller& caller, F&& body) {
        return write(
            [&](Conn& c) { return writeAs(c, caller, [&](int64_t id) { return body(c, id); }); });
    }

    // Queues a write and waits until the transaction holding it is durable.
    Outcome write(WriteFn fn) {
        std::promise<Outcome> result;
        auto answer = result.get_future();
        enqueue(std::make_unique<Job>(
            Job{std::move(fn), [&result](Outcome o, const std::exception_ptr& failed) {
                    if (failed) {
                        result.set_exception(failed);
                    } else {
                        result.set_value(o);
                    }
                }}));
        return answer.get();
    }

    void enqueue(std::unique_ptr<Job> job) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    template <class F>
    std::invoke_result_t<F&, Conn&> read(F&& body) {
        Conn* c = nullptr;
        {
            std::unique_lock lock(mutex_);
            readerFree_.wait(lock, [&] { return !idle_.empty(); });
            c = idle_.back();
            idle_.pop_back();
        }
        struct Return {
            SqliteStore& s;
            Conn* c;
            ~Return() {
                {
                    std::lock_guard lock(s.mutex_);
                    s.idle_.push_back(c);
                }
                s.readerFree_.notify_one();
            }
        } back{*this, c};
        return body(*c);
    }

    void writeLoop() {
        constexpr size_t kMaxBatch = 512;
        for (;;) {
            auto batch = std::make_shared<Batch>();
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;  // stopping and drained
                size_t n = std::min(queue_.size(), kMaxBatch);
                batch->jobs.assign(std::make_move_iterator(queue_.begin()),
                                   std::make_move_iterator(queue_.begin() + static_cast<long>(n)));
                queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(n));
            }
            if (checkpointer_) checkpointer_->beginWrite();
            bool committed = runBatch(*batch);
            if (checkpointer_) checkpointer_->endWrite();
            if (committed) commits_.fetch_add(1, std::memory_order_release);
            if (committed && walSync_) {
                walSync_->whenSynced(
                    [batch](const std::exception_ptr& failed) { batch->answer(failed); });
            } else {
                batch->answer(nullptr);
            }
        }
    }

    // One transaction's jobs and what each came to; answered once the transaction is durable.
    struct Batch {
        std::vector<std::unique_ptr<Job>> jobs;
        std::vector<Outcome> results;
        std::vector<std::exception_ptr> errors;
        std::exception_ptr batchError;

        void answer(const std::exception_ptr& failedSync) {
            for (size_t i = 0; i < jobs.size(); ++i) {
                const std::exception_ptr& failed =
                    batchError ? batchError : (failedSync ? failedSync : errors[i]);
                jobs[i]->done(results[i], failed);
            }
            jobs.clear();
        }
    };

    // Runs the jobs in one transaction, each in a savepoint of its own; false when the
    // transaction failed as a whole (then nothing of it was kept).
    bool runBatch(Batch& b) {
        b.results.assign(b.jobs.size(), Outcome::Refused);
        b.errors.assign(b.jobs.size(), nullptr);
        int64_t seqBefore = nextSeq_;
        try {
            exec(writer_, kBegin);
            for (size_t i = 0; i < b.jobs.size(); ++i) {
                exec(writer_, kSavepoint);
                try {
                    b.results[i] = b.jobs[i]->run(writer_);
                    exec(writer_, kRelease);
                } catch (...) {
                    b.errors[i] = std::current_exception();
                    exec(writer_, kRollbackTo);
                    exec(writer_, kRelease);
                }
            }
            exec(writer_, kCommit);
            return true;
        } catch (...) {
            b.batchError = std::current_exception();
            if (!sqlite3_get_autocommit(writer_.db))
                sqlite3_exec(writer_.db, kRollback, nullptr, nullptr, nullptr);
            nextSeq_ = seqBefore;
            return false;
        }
    }

    void migrate() {
        execScript(writer_, kVersionTable);
        int64_t have = 0;
        {
            Query q(writer_, kReadVersion);
            if (q.step()) have = q.integer(0);
        }
        const int64_t count = static_cast<int64_t>(std::size(kSchema));
        if (have > count) throw std::runtime_error("database schema is newer than this server");
        for (int64_t v = have; v < count; ++v) {
            exec(writer_, kBegin);
            try {
                execScript(writer_, kSchema[v]);
                Query(writer_, kWriteVersion).bind(1, v + 1).run();
                exec(writer_, kCommit);
            } catch (...) {
                sqlite3_exec(writer_.db, kRollback, nullptr, nullptr, nullptr);
                throw;
            }
        }
    }

    Conn writer_;
    int64_t nextSeq_ = 1;       // order in which scores were reached; writer thread only
    bool nearOfEight_ = false;  // plays kept under the keys of eight picked taps exist
    std::atomic<uint64_t> commits_{0};
    std::vector<std::unique_ptr<Conn>> readerConns_;
    std::vector<Conn*> idle_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable readerFree_;
    std::deque<std::unique_ptr<Job>> queue_;
    bool stopping_ = false;
    std::unique_ptr<WalSync> walSync_;
    std::unique_ptr<Checkpointer> checkpointer_;
    std::thread writerThread_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path, WalSync::SyncFn syncLog,
                                       int checkpointPages) {
    try {
        return std::make_unique<SqliteStore>(path, std::move(syncLog), checkpointPages);
    } catch (const SqliteError& e) {
        throw std::runtime_error(std::string("sqlite: ") + e.what());
    }
}

void backupSqlite(const std::string& source, const std::string& target) {
    Conn from(source);
    Conn to(target);
    sqlite3_backup* b = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!b) throw std::runtime_error(std::string("backup: ") + sqlite3_errmsg(to.db));
    // All pages in one step: one read snapshot of the source, which in WAL mode never holds up
    // the server's writers. Copying in slices would start over after every write the server
    // makes meanwhile, and under steady writes never end.
    int rc;
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_OK || rc == SQLITE_BUSY ||
           rc == SQLITE_LOCKED) {
        if (rc != SQLITE_OK) sqlite3_sleep(20);
    }
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string("backup: ") + sqlite3_errstr(rc));
}

}  // namespace gira::server
