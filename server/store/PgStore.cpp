#include "store/PgStore.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "store/FoldCase.h"
#include "store/StoredRows.h"

namespace gira::server {
namespace {

// serialization_failure: a transaction that may succeed when run again.
const char* const kAgain = "40001";

struct PgError : std::runtime_error {
    std::string state;
    PgError(std::string state, const std::string& what)
        : std::runtime_error(what), state(std::move(state)) {}
};

// Schema versions, applied in order under an advisory lock, each in its own transaction.
const char* const kSchema[] = {
    R"sql(
CREATE SEQUENCE reach_seq;
CREATE TABLE players (
  id BIGSERIAL PRIMARY KEY,
  name TEXT NOT NULL,
  name_key TEXT NOT NULL UNIQUE,
  email TEXT NOT NULL,
  email_key TEXT NOT NULL UNIQUE,
  pass_hash TEXT NOT NULL,
  score BIGINT NOT NULL DEFAULT 0,
  fans BIGINT NOT NULL DEFAULT 0,
  cash BIGINT NOT NULL DEFAULT 0,
  guitars INTEGER NOT NULL DEFAULT 1,
  levels INTEGER NOT NULL DEFAULT 0,
  logros INTEGER NOT NULL DEFAULT 0,
  score_seq BIGINT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE INDEX players_total ON players (score DESC, score_seq ASC);
CREATE TABLE level_scores (
  player_id BIGINT NOT NULL REFERENCES players (id),
  level SMALLINT NOT NULL,
  best BIGINT NOT NULL,
  best_seq BIGINT NOT NULL,
  plays BIGINT NOT NULL,
  PRIMARY KEY (player_id, level)
);
CREATE INDEX level_rank ON level_scores (level, best DESC, best_seq ASC);
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  player_id BIGINT NOT NULL REFERENCES players (id),
  expires_at BIGINT NOT NULL
);
CREATE INDEX sessions_expiry ON sessions (expires_at);
CREATE TABLE guest_plays (
  id BIGSERIAL PRIMARY KEY,
  name TEXT NOT NULL,
  level SMALLINT NOT NULL,
  score BIGINT NOT NULL,
  fans BIGINT NOT NULL,
  cash BIGINT NOT NULL,
  played_at BIGINT NOT NULL
);
)sql",
    R"sql(
CREATE TABLE request_ids (
  player_id BIGINT NOT NULL REFERENCES players (id),
  rid TEXT NOT NULL,
  outcome SMALLINT NOT NULL,
  created_at BIGINT NOT NULL,
  PRIMARY KEY (player_id, rid)
);
CREATE INDEX request_ids_age ON request_ids (created_at);
)sql",
    // The login throttle's counts, shared by every server on the database. Unlogged: a
    // crash of the database may forget them, which only forgives a few failures.
    R"sql(
CREATE UNLOGGED TABLE login_throttle (
  id BIGSERIAL PRIMARY KEY,
  kind SMALLINT NOT NULL,
  key TEXT NOT NULL,
  at_ms BIGINT NOT NULL,
  checking BOOLEAN NOT NULL
);
CREATE INDEX login_throttle_key ON login_throttle (kind, key, at_ms);
CREATE INDEX login_throttle_age ON login_throttle (at_ms);
)sql",
    R"sql(
CREATE TABLE play_taps (taps_key TEXT PRIMARY KEY);
ALTER TABLE level_scores ADD COLUMN best_replay TEXT NOT NULL DEFAULT '';
)sql",
    // The achievements whose fans a proved play paid (those held before count as paid), and
    // each accepted proved play's taps under its near-copy key.
    R"sql(
ALTER TABLE players ADD COLUMN logros_paid INTEGER NOT NULL DEFAULT 0;
UPDATE players SET logros_paid = logros;
CREATE TABLE play_near (near_key BIGINT NOT NULL, taps TEXT NOT NULL);
CREATE INDEX play_near_key ON play_near (near_key);
)sql",
    // The claimed end of the account's last accepted play, in microseconds (-1: none yet).
    R"sql(
ALTER TABLE players ADD COLUMN pace_end BIGINT NOT NULL DEFAULT -1;
)sql",
    // Drawn after each commit that can change a ranking (a play, a new account): a ranking read
    // after the counter was read, kept under its value, stands while the counter does.
    R"sql(
CREATE SEQUENCE rank_seq;
)sql",
    // Near-copy keys of fewer picked taps: the plays kept under the keys of eight stay apart.
    R"sql(
ALTER TABLE play_near RENAME TO play_near_eight;
ALTER INDEX play_near_key RENAME TO play_near_eight_key;
CREATE TABLE play_near (near_key BIGINT NOT NULL, taps TEXT NOT NULL);
CREATE INDEX play_near_key ON play_near (near_key);
)sql",
};

enum Stmt {
    kBegin,
    kCommit,
    kRollback,
    kInsertPlayer,
    kCredentials,
    kInsertSession,
    kDeleteExpired,
    kDeleteOldRequestIds,
    kPruneRequestIds,
    kClaimRequestId,
    kRequestOutcome,
    kSetRequestOutcome,
    kSessionPlayer,
    kPlayerByName,
    kProfile,
    kSavePlay,
    kSavePlayWithSession,
    kSavePlayWithSessionOnce,
    kRankBump,
    kRankCounter,
    kInsertGuest,
    kSetLevel,
    kSetLogro,
    kBuyGuitar,
    kQuizFans,
    kClaimTaps,
    kAccountState,
    kMarkPlayed,
    kNearLock,
    kNearCandidates,
    kNearCandidatesOfEight,
    kKeepNear,
    kLevelReplay,
    kSeedPlayers,
    kSeedBests,
    kThrottleLock,
    kThrottleLoad,
    kThrottleTake,
    kThrottleEnd,
    kThrottleFail,
    kThrottleClearName,
    kThrottleSweep,
    kStmtCount
};

struct StmtText {
    const char* name;
    std::string sql;
};

// A play saved in one statement, so in one round trip (and, on its own, one transaction): the
// player's row locked and its pace rule held, its taps claimed, a reach sequence number drawn, the
// gains added, the claimed end kept and the level's best kept. Every part reads `who`, the player
// (no row: nothing is written). Parameters: $1 level, $2 score, $3 fans, $4 cash, $5 replay, $6
// taps key (empty for none), $7 the play's claimed end in microseconds (-1: no pace rule), $8 its
// level's length; `who` takes $9 on. Its one row: how many players `who` found, whether the play
// was taken, and whether it kept its pace.
//
// The lock makes saves of one player from any number of servers take turns on its row: a
// locking read waits for the other's commit and then reads the row as that commit left it. It is
// the lock an update takes (no key update), so it does not wait on the key-share locks that
// writes of rows referring to the player hold.
const char* const kSavePlayBody = R"sql(,
locked AS (SELECT p.pace_end FROM players p WHERE p.id = (SELECT id FROM who)%PRIOR% FOR NO KEY UPDATE),
paced AS (
  SELECT 1 FROM locked
  WHERE $7::bigint < 0 OR locked.pace_end < 0 OR $7::bigint - $8::bigint >= locked.pace_end),
claimed AS (
  INSERT INTO play_taps (taps_key) SELECT $6::text FROM paced WHERE $6::text <> ''
  ON CONFLICT (taps_key) DO NOTHING RETURNING 1),
fresh AS (SELECT 1 FROM paced WHERE $6::text = '' UNION ALL SELECT 1 FROM claimed),
seq AS (SELECT nextval('reach_seq') AS v FROM who WHERE EXISTS (SELECT 1 FROM fresh)),
gains AS (
  UPDATE players SET score = score + $2::bigint, fans = fans + $3::bigint,
    cash = cash + $4::bigint,
    score_seq = CASE WHEN $2::bigint > 0 THEN (SELECT v FROM seq) ELSE score_seq END,
    pace_end = CASE WHEN $7::bigint >= 0 THEN $7::bigint ELSE pace_end END
  WHERE id = (SELECT id FROM who) AND EXISTS (SELECT 1 FROM seq)),
best AS (
  INSERT INTO level_scores (player_id, level, best, best_seq, plays, best_replay)
  SELECT who.id, $1::smallint, $2::bigint, seq.v, 1, $5::text FROM who, seq
  ON CONFLICT (player_id, level) DO UPDATE SET
    plays = level_scores.plays + 1,
    best_seq = CASE WHEN EXCLUDED.best > level_scores.best THEN EXCLUDED.best_seq
      ELSE level_scores.best_seq END,
    best_replay = CASE WHEN EXCLUDED.best > level_scores.best THEN EXCLUDED.best_replay
      ELSE level_scores.best_replay END,
    best = GREATEST(level_scores.best, EXCLUDED.best)))sql";
const char* const kSavePlayResult =
    "\nSELECT (SELECT count(*) FROM who), (SELECT count(*) FROM seq), (SELECT count(*) FROM paced)";

// The session's player, from $9 name key, $10 token hash, $11 now.
const char* const kWhoBySession =
    "WITH who AS (SELECT p.id FROM players p JOIN sessions s ON s.player_id = p.id "
    "WHERE p.name_key = $9 AND s.token_hash = $10 AND s.expires_at > $11::bigint)";

// The save under a request id ($12), in the same statement: an id the player used since $13
// (the oldest time an id is kept from) gives its kept outcome (a fourth column) and locks and
// changes nothing; a new one is kept with the play's outcome (0 taken, 4 a copy, 7 too soon), in
// place of one kept before $13. The fifth column counts the id kept: none when a write with the
// same id through another server committed it meanwhile, and then this one must run again.
const char* const kPrior =
    ",\nprior AS (SELECT outcome FROM request_ids WHERE player_id = (SELECT id FROM who) AND "
    "rid = $12 AND created_at >= $13::bigint)";
const char* const kOnceBody = R"sql(,
kept AS (
  INSERT INTO request_ids (player_id, rid, outcome, created_at)
  SELECT who.id, $12::text,
    CASE WHEN NOT EXISTS (SELECT 1 FROM paced) THEN 7 WHEN EXISTS (SELECT 1 FROM seq) THEN 0
      ELSE 4 END,
    $11::bigint FROM who WHERE NOT EXISTS (SELECT 1 FROM prior)
  ON CONFLICT (player_id, rid) DO UPDATE SET outcome = EXCLUDED.outcome,
    created_at = EXCLUDED.created_at WHERE request_ids.created_at < $13::bigint
  RETURNING 1))sql";

// The save's common part; under a request id, the row is neither locked nor changed when the id
// was used before.
std::string savePlay(bool once) {
    std::string body = kSavePlayBody;
    const std::string mark = "%PRIOR%";
    body.replace(body.find(mark), mark.size(), once ? " AND NOT EXISTS (SELECT 1 FROM prior)" : "");
    return once ? kPrior + body : body;
}

const std::array<StmtText, kStmtCount> kStatements = {{
    {"begin", "BEGIN"},
    {"commit", "COMMIT"},
    {"rollback", "ROLLBACK"},
    {"insert_player",
     "INSERT INTO players (name, name_key, email, email_key, pass_hash, score_seq, created_at) "
     "VALUES ($1, $2, $3, $4, $5, nextval('reach_seq'), $6) ON CONFLICT DO NOTHING"},
    {"credentials", "SELECT id, pass_hash FROM players WHERE name_key = $1"},
    {"insert_session",
     "INSERT INTO sessions (token_hash, player_id, expires_at) VALUES ($1, $2, $3)"},
    {"delete_expired", "DELETE FROM sessions WHERE expires_at <= $1"},
    // Forgetting old ids never waits for a row another transaction holds: that one is gone at
    // the next pass. Transactions that deleted overlapping rows in different orders (a login's
    // pass over all accounts, a write's over its own) could otherwise deadlock.
    {"delete_old_request_ids",
     "DELETE FROM request_ids WHERE (player_id, rid) IN (SELECT player_id, rid FROM request_ids "
     "WHERE created_at < $1 FOR UPDATE SKIP LOCKED)"},
    {"prune_request_ids",
     "DELETE FROM request_ids WHERE (player_id, rid) IN (SELECT player_id, rid FROM request_ids "
     "WHERE player_id = $1 AND created_at < $2 FOR UPDATE SKIP LOCKED)"},
    // A placeholder outcome until the write has run. A second transaction claiming the same id
    // meanwhile waits here for the first to end, then finds the id taken (or free, when the
    // first rolled back).
    {"claim_request_id",
     "INSERT INTO request_ids (player_id, rid, outcome, created_at) VALUES ($1, $2, -1, $3) "
     "ON CONFLICT DO NOTHING"},
    {"request_outcome", "SELECT outcome FROM request_ids WHERE player_id = $1 AND rid = $2"},
    {"set_request_outcome",
     "UPDATE request_ids SET outcome = $3 WHERE player_id = $1 AND rid = $2"},
    {"session_player",
     "SELECT p.id FROM players p JOIN sessions s ON s.player_id = p.id "
     "WHERE p.name_key = $1 AND s.token_hash = $2 AND s.expires_at > $3"},
    {"player_by_name", "SELECT id FROM players WHERE name_key = $1"},
    {"profile", "SELECT score, fans, cash, guitars, levels, logros FROM players WHERE id = $1"},
    // For a write already inside a transaction that found the player: $9 its id.
    {"save_play", "WITH who AS (SELECT $9::bigint AS id)" + savePlay(false) + kSavePlayResult},
    // The whole save of a request with a session: $9 name key, $10 token hash, $11 now.
    {"save_play_with_session", kWhoBySession + savePlay(false) + kSavePlayResult},
    // The same with a request id, $12.
    {"save_play_with_session_once",
     kWhoBySession + savePlay(true) + kOnceBody + kSavePlayResult +
         ", (SELECT outcome FROM prior), (SELECT count(*) FROM kept)"},
    {"rank_bump", "SELECT nextval('rank_seq')"},
    {"rank_counter", "SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM rank_seq"},
    {"insert_guest",
     "INSERT INTO guest_plays (name, level, score, fans, cash, played_at) "
     "VALUES ($1, $2, $3, $4, $5, $6)"},
    {"set_level", "UPDATE players SET levels = levels | $2::integer WHERE id = $1"},
    {"set_logro", "UPDATE players SET logros = logros | $2::integer WHERE id = $1"},
    {"buy_guitar",
     "UPDATE players SET cash = cash - $2, guitars = guitars | $3::integer "
     "WHERE id = $1 AND cash >= $2 AND (guitars & $3::integer) = 0"},
    {"quiz_fans",
     "UPDATE players SET fans = GREATEST(fans, LEAST($2::bigint, fans + $3::bigint)) WHERE id = "
     "$1"},
    {"claim_taps",
     "INSERT INTO play_taps (taps_key) VALUES ($1) ON CONFLICT (taps_key) DO NOTHING"},
    // Locked for the transaction: two plays of one account are bounded one after the other.
    // The lock of an update that keeps the key: a stronger one would wait on the key-share lock
    // that another write's request id holds on the row while that write waits on this one.
    {"account_state",
     "SELECT levels, fans, logros_paid, pace_end FROM players WHERE id = $1 FOR NO KEY UPDATE"},
    // A bounded play's level completed and its achievements held and paid.
    {"mark_played",
     "UPDATE players SET levels = levels | $3::integer, logros = logros | $2::integer, "
     "logros_paid = logros_paid | $2::integer WHERE id = $1"},
    // Plays that could be near copies of each other (one level, the same tap counts per lane)
    // look and keep one at a time, on every server of the database.
    {"near_lock", "SELECT pg_advisory_xact_lock($1::bigint)"},
    {"near_candidates", "SELECT taps FROM play_near WHERE near_key = ANY($1::bigint[])"},
    {"near_candidates_of_eight",
     "SELECT taps FROM play_near_eight WHERE near_key = ANY($1::bigint[])"},
    {"keep_near", "INSERT INTO play_near (near_key, taps) VALUES ($1, $2)"},
    {"level_replay",
     "SELECT best_replay FROM level_scores WHERE level = $1 "
     "ORDER BY best DESC, best_seq ASC LIMIT 1 OFFSET $2"},
    {"seed_players",
     "INSERT INTO players (name, name_key, email, email_key, pass_hash, score, score_seq, "
     "created_at) SELECT u.n, u.k, u.k || '@seed.test', u.k || '@seed.test', u.h, u.s, "
     "nextval('reach_seq'), 0 FROM unnest($1::text[], $2::text[], $3::bigint[], $4::text[]) "
     "AS u(n, k, s, h)"},
    {"seed_bests",
     "INSERT INTO level_scores (player_id, level, best, best_seq, plays) "
     "SELECT p.id, u.l, u.b, nextval('reach_seq'), 1 "
     "FROM unnest($1::text[], $2::smallint[], $3::bigint[]) AS u(k, l, b) "
     "JOIN players p ON p.name_key = u.k"},
    // Kind 0 counts a user name, kind 1 a client address. Times are the database's clock in
    // milliseconds, the same for every server. Rows older than the window count for nothing.
    {"throttle_lock",
     "SELECT pg_advisory_xact_lock(7331002), "
     "(extract(epoch FROM clock_timestamp()) * 1000)::bigint"},
    {"throttle_load",
     "SELECT count(*) FILTER (WHERE kind = 0), count(*) FILTER (WHERE kind = 1) "
     "FROM login_throttle WHERE ((kind = 0 AND key = $1) OR (kind = 1 AND key = $2)) "
     "AND at_ms > $3"},
    {"throttle_take",
     "INSERT INTO login_throttle (kind, key, at_ms, checking) "
     "VALUES (0, $1, $3, true), (1, $2, $3, true)"},
    // One attempt being checked ends; SKIP LOCKED keeps two servers ending attempts of one
    // name from both picking the same row.
    {"throttle_end",
     "DELETE FROM login_throttle WHERE id = (SELECT id FROM login_throttle "
     "WHERE kind = $1 AND key = $2 AND checking ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED)"},
    {"throttle_fail",
     "INSERT INTO login_throttle (kind, key, at_ms, checking) "
     "VALUES (0, $1, (extract(epoch FROM clock_timestamp()) * 1000)::bigint, false), "
     "(1, $2, (extract(epoch FROM clock_timestamp()) * 1000)::bigint, false)"},
    {"throttle_clear_name", "DELETE FROM login_throttle WHERE kind = 0 AND key = $1"},
    {"throttle_sweep", "DELETE FROM login_throttle WHERE at_ms <= $1"},
}};

// The rankings, without their row count. Each connection prepares a ranking once per count it is
// asked for, with the count written in as "LIMIT n": with the count a parameter, the planner
// costs a generic plan as if a tenth of the table were read, so PostgreSQL planned every
// execution anew, and planning cost more than the read itself.
enum Ranking { kTopOfLevel, kTopTotal, kRankingCount };
const std::array<StmtText, kRankingCount> kRankings = {{
    {"top_of_level",
     "SELECT p.name, s.best FROM level_scores s JOIN players p ON p.id = s.player_id "
     "WHERE s.level = $1 ORDER BY s.best DESC, s.best_seq ASC"},
    {"top_total", "SELECT name, score FROM players ORDER BY score DESC, score_seq ASC"},
}};

// A result that clears itself.
class Result {
  public:
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    PGresult* get() const { return r_; }
    int rows() const { return PQntuples(r_); }
    int64_t integer(int row, int col) const { return std::stoll(PQgetvalue(r_, row, col)); }
    std::string text(int row, int col) const {
        return std::string(PQgetvalue(r_, row, col),
                           static_cast<size_t>(PQgetlength(r_, row, col)));
    }
    bool null(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
    int64_t affected() const {
        const char* n = PQcmdTuples(r_);
        return *n ? std::stoll(n) : 0;
    }

  private:
    PGresult* r_;
};

class Conn {
  public:
    explicit Conn(const std::string& url) : url_(url) { connect(); }
    ~Conn() { PQfinish(pg); }
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    void connect() {
        if (pg) PQfinish(pg);
        pg = PQconnectdb(url_.c_str());
        if (PQstatus(pg) != CONNECTION_OK) {
            // A constructor that throws runs no destructor: release the handle here.
            std::string why = std::string("cannot connect: ") + PQerrorMessage(pg);
            PQfinish(pg);
            pg = nullptr;
            throw PgError("", why);
        }
        prepared = false;
        rankings_.clear();
    }

    void prepareAll() {
        for (const auto& s : kStatements) {
            Result r(PQprepare(pg, s.name, s.sql.c_str(), 0, nullptr));
            check(r, PQresultStatus(r.get()));
        }
        prepared = true;
    }

    // Runs a prepared statement with text parameters.
    Result run(Stmt s, std::initializer_list<std::string> params) {
        return runNamed(kStatements[s].name, params);
    }

    // The first `count` rows of a ranking.
    Result rank(Ranking k, int count, std::initializer_list<std::string> params) {
        count = std::max(count, 0);
        std::string name = std::string(kRankings[k].name) + "_" + std::to_string(count);
        if (std::find(rankings_.begin(), rankings_.end(), name) == rankings_.end()) {
            std::string sql = kRankings[k].sql + " LIMIT " + std::to_string(count);
            Result r(PQprepare(pg, name.c_str(), sql.c_str(), 0, nullptr));
            check(r, PQresultStatus(r.get()));
            rankings_.push_back(name);
        }
        return runNamed(name.c_str(), params);
    }

    // Pipeline mode: statements sent without waiting for their results, which come back in
    // order after sync(); a failing one makes the rest up to the sync come back aborted.
    void enterPipeline() {
        if (PQpipelineStatus(pg) == PQ_PIPELINE_OFF && PQenterPipelineMode(pg) != 1) {
            throw PgError("", PQerrorMessage(pg));
        }
    }
    void exitPipeline() {
        if (PQpipelineStatus(pg) != PQ_PIPELINE_OFF && PQexitPipelineMode(pg) != 1) {
            throw PgError("", PQerrorMessage(pg));
        }
    }
    void send(Stmt s, const std::vector<std::string>& params) {
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const auto& p : params) values.push_back(p.c_str());
        if (PQsendQueryPrepared(pg, kStatements[s].name, static_cast<int>(values.size()),
                                values.data(), nullptr, nullptr, 0) != 1) {
            throw PgError("", PQerrorMessage(pg));
        }
    }
    void sync() {
        if (PQpipelineSync(pg) != 1) throw PgError("", PQerrorMessage(pg));
    }
    // The next result of the pipeline (each statement's is followed by a null, which this
    // skips); a null Result when the connection has nothing more to give.
    Result next() {
        PGresult* r = PQgetResult(pg);
        if (r && PQresultStatus(r) != PGRES_PIPELINE_SYNC) {
            PGresult* end = PQgetResult(pg);
            if (end) {  // never, in pipeline mode: keep it from leaking all the same
                PQclear(end);
            }
        }
        return Result(r);
    }
    // A failed result as the error it is.
    PgError failure(const Result& r) const {
        const char* state = r.get() ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
        const char* why = r.get() ? PQresultErrorMessage(r.get()) : "";
        return {state ? state : "", *why ? why : PQerrorMessage(pg)};
    }

    // Schema scripts only (no parameters).
    void script(const char* sql) {
        Result r(PQexec(pg, sql));
        check(r, PQresultStatus(r.get()));
    }

    bool broken() const { return PQstatus(pg) != CONNECTION_OK; }

    // Whether the server ended this connection while it sat idle (a restart, an administrator's
    // pg_terminate_backend). An idle connection of ours has nothing to read (it listens for no
    // notifications), so a readable socket is the server's last message and its end; libpq
    // would only notice on the next statement. Sends nothing.
    bool endedWhileIdle() {
        if (broken()) return true;
        pollfd p{PQsocket(pg), POLLIN, 0};
        return p.fd < 0 || ::poll(&p, 1, 0) != 0;
    }

    PGconn* pg = nullptr;
    bool prepared = false;

  private:
    Result runNamed(const char* name, std::initializer_list<std::string> params) {
        std::array<const char*, 12> values{};
        size_t n = 0;
        for (const auto& p : params) values[n++] = p.c_str();
        Result r(PQexecPrepared(pg, name, static_cast<int>(n), values.data(), nullptr, nullptr, 0));
        check(r, PQresultStatus(r.get()));
        return r;
    }

    void check(const Result& r, ExecStatusType st) {
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return;
        const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
        throw PgError(state ? state : "", PQerrorMessage(pg));
    }
    std::string url_;
    std::vector<std::string> rankings_;  // the rankings prepared on this connection
};

std::string num(int64_t v) {
    return std::to_string(v);
}

// One element of a PostgreSQL array literal, quoted.
void appendElement(std::string& array, const std::string& value) {
    array += array.size() > 1 ? ",\"" : "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') array += '\\';
        array += c;
    }
    array += '"';
}

class PgThrottle;

class PgStore final : public Store {
    friend class PgThrottle;

    // A statement of a pipelined write.
    struct Piped {
        Stmt stmt;
        std::vector<std::string> params;
    };

    // A write waiting for a batch. Either `piped` (statements sent in the batch's pipeline; the
    // last one's result gives the outcome) or `run` (statements one by one on the connection,
    // inside the batch's transaction). `order`: the player's folded name, by which a batch
    // takes players' rows (the same order on every server, so two batches never wait on each
    // other's rows in a ring); `ranks`: whether it may change a ranking.
    struct Job {
        std::vector<Piped> piped;
        std::function<Outcome(const Result&)> outcome;
        std::function<Outcome(Conn&)> run;
        std::string order;
        bool ranks = false;
        WriteDone done;
    };

    // A write's failure inside a batch: which job (-1: the batch's own statements).
    struct Failed {
        long job;
        std::exception_ptr error;
        std::string state;
    };

    // A writer thread, its connection and the writes waiting for it.
    struct Writer {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::unique_ptr<Job>> queue;
        bool stopping = false;
        std::unique_ptr<Conn> conn;
        std::thread thread;
    };

  public:
    explicit PgStore(const std::string& url) : url_(url) {
        auto first = std::make_unique<Conn>(url);
        migrate(*first);
        {
            Result r(PQexec(first->pg, "SELECT (EXISTS (SELECT 1 FROM play_near_eight))::int"));
            if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
                throw PgError("", PQerrorMessage(first->pg));
            }
            nearOfEight_ = r.integer(0, 0) != 0;
        }
        first->prepareAll();
        idle_.push_back(first.get());
        conns_.push_back(std::move(first));
        for (int i = 1; i < kPoolSize; ++i) {
            auto c = std::make_unique<Conn>(url);
            c->prepareAll();
            idle_.push_back(c.get());
            conns_.push_back(std::move(c));
        }
        counterConn_ = std::make_unique<Conn>(url);
        counterConn_->prepareAll();
        for (int i = 0; i < kWriters; ++i) {
            auto w = std::make_unique<Writer>();
            w->conn = std::make_unique<Conn>(url);
            w->conn->prepareAll();
            writers_.push_back(std::move(w));
        }
        for (auto& w : writers_) w->thread = std::thread([this, w = w.get()] { writeLoop(*w); });
    }

    ~PgStore() override {
        for (auto& w : writers_) {
            {
                std::lock_guard lock(w->mutex);
                w->stopping = true;
            }
            w->wake.notify_all();
        }
        for (auto& w : writers_) w->thread.join();
    }

    Outcome createAccount(const NewAccount& a) override {
        auto job = std::make_unique<Job>();
        job->ranks = true;
        job->piped.push_back({kInsertPlayer,
                              {a.name, a.nameKey, a.email, a.emailKey, a.passHash,
                               num(static_cast<int64_t>(time(nullptr)))}});
        job->outcome = [](const Result& r) {
            return r.affected() == 1 ? Outcome::Ok : Outcome::Taken;
        };
        return write(std::move(job));
    }

    std::optional<Credentials> credentials(const std::string& nameKey) override {
        return once([&](Conn& c) -> std::optional<Credentials> {
            auto r = c.run(kCredentials, {nameKey});
            if (r.rows() == 0) return std::nullopt;
            return Credentials{r.integer(0, 0), r.text(0, 1)};
        });
    }

    void addSession(int64_t playerId, const std::string& tokenHash, int64_t expiresAt,
                    int64_t now) override {
        auto job = std::make_unique<Job>();
        job->piped = {{kDeleteExpired, {num(now)}},
                      {kDeleteOldRequestIds, {num(now - kRequestIdKeepSeconds)}},
                      {kInsertSession, {tokenHash, num(playerId), num(expiresAt)}}};
        job->outcome = [](const Result&) { return Outcome::Ok; };
        write(std::move(job));
    }

    // Two reads on their own, no transaction: the session's player, then its row.
    Outcome loadProfile(const Caller& caller, Profile& out) override {
        return once([&](Conn& conn) {
            return asCaller(conn, caller, [&](Conn& c, int64_t id) {
                auto r = c.run(kProfile, {num(id)});
                if (r.rows() == 0) return Outcome::Refused;
                out = profileFromColumns({r.integer(0, 0), r.integer(0, 1), r.integer(0, 2),
                                          r.integer(0, 3), r.integer(0, 4), r.integer(0, 5)});
                return Outcome::Ok;
            });
        });
    }

    Outcome saveScore(const Caller& caller, const Play& p) override {
        return write(saveJob(caller, p));
    }

    void saveScoreAsync(const Caller& caller, const Play& p, WriteDone done) override {
        auto job = saveJob(caller, p);
        job->done = std::move(done);
        enqueue(std::move(job));
    }

    // A score report goes from the caller's thread straight into the writers' queue.
    bool asyncWrites() const override { return true; }

    // The write of a score report. The usual one (a session, with or without a request id) is
    // one or two statements sent in the batch's pipeline: the session checked, the id claimed
    // and the play saved together, no round trip of its own.
    std::unique_ptr<Job> saveJob(const Caller& caller, const Play& p) {
        auto job = std::make_unique<Job>();
        job->ranks = true;
        job->order = caller.nameKey;
        if (caller.tokenHash && !p.bounded && !p.near) {
            std::vector<std::string> params = {num(p.level),      num(p.score),   num(p.fans),
                                               num(p.cash),       p.replay,       p.tapsKey,
                                               paceEnd(p),        paceLength(p),  caller.nameKey,
                                               *caller.tokenHash, num(caller.now)};
            if (caller.requestId) {
                params.push_back(*caller.requestId);
                params.push_back(num(caller.now - kRequestIdKeepSeconds));
                job->piped.push_back({kSavePlayWithSessionOnce, std::move(params)});
                job->outcome = [](const Result& r) {
                    if (!r.null(0, 3)) return storedOutcome(r.integer(0, 3));
                    if (r.integer(0, 0) != 0 && r.integer(0, 4) == 0) {
                        throw PgError(kAgain, "request id kept by another write meanwhile");
                    }
                    return playOutcome(r);
                };
            } else {
                job->piped.push_back({kSavePlayWithSession, std::move(params)});
                job->outcome = [](const Result& r) { return playOutcome(r); };
            }
            return job;
        }
        job->run = [this, caller, p](Conn& c) {
            return writeAs(c, caller, [&](int64_t id) { return saveAs(c, id, p); });
        };
        return job;
    }

    // A play of player `id`, on a connection inside the batch's transaction.
    Outcome saveAs(Conn& c, int64_t id, const Play& p) const {
        if (p.bounded) {
            auto r = c.run(kAccountState, {num(id)});
            if (r.rows() == 0) return Outcome::Refused;
            if (!keepsPace(p, r.integer(0, 3))) return Outcome::TooSoon;
            const Outcome state = boundedPlay(p, r.integer(0, 0), r.integer(0, 1), r.integer(0, 2));
            if (state != Outcome::Ok) return state;
        }
        if (nearCopy(c, p)) return Outcome::Copy;
        const Outcome saved = playOutcome(
            c.run(kSavePlay, {num(p.level), num(p.score), num(p.fans), num(p.cash), p.replay,
                              p.tapsKey, paceEnd(p), paceLength(p), num(id)}));
        if (saved != Outcome::Ok) return saved;
        keepNear(c, p);
        if (p.bounded) {
            c.run(kMarkPlayed, {num(id), num(int64_t{p.granted}), num(int64_t{1} << p.level)});
        }
        return saved;
    }

    static std::string paceEnd(const Play& p) { return num(p.pace ? p.pace->endUs : -1); }
    static std::string paceLength(const Play& p) { return num(p.pace ? p.pace->lengthUs : 0); }

    static Outcome playOutcome(const Result& r) {
        if (r.integer(0, 0) == 0) return Outcome::Unauthorized;
        if (r.integer(0, 2) == 0) return Outcome::TooSoon;
        return r.integer(0, 1) == 1 ? Outcome::Ok : Outcome::Copy;
    }

    // Whether a play kept before has taps that these nearly are; inside a transaction, which
    // then holds the lock of the play's group until it ends.
    bool nearCopy(Conn& c, const Play& p) const {
        if (!p.near) return false;
        c.run(kNearLock, {num(p.near->group)});
        if (nearIn(c, kNearCandidates, p.near->probes, p.near->taps)) return true;
        return nearOfEight_ && nearIn(c, kNearCandidatesOfEight,
                                      nearProbesOfEight(p.level, p.near->taps), p.near->taps);
    }

    // Whether a play kept under one of `probes` by `candidates` has taps that `taps` nearly are.
    static bool nearIn(Conn& c, Stmt candidates, const std::vector<int64_t>& probes,
                       const std::string& taps) {
        std::string keys = "{";
        for (int64_t k : probes) {
            if (keys.size() > 1) keys.push_back(',');
            keys += std::to_string(k);
        }
        keys.push_back('}');
        auto r = c.run(candidates, {keys});
        for (int i = 0; i < r.rows(); ++i) {
            if (nearlySame(r.text(i, 0), taps)) return true;
        }
        return false;
    }

    static void keepNear(Conn& c, const Play& p) {
        if (p.near) c.run(kKeepNear, {num(p.near->key), p.near->taps});
    }

    // Keeps the play's taps key; false when it was kept before (the play is a copy).
    static bool claimTaps(Conn& c, const Play& p) {
        return p.tapsKey.empty() || c.run(kClaimTaps, {p.tapsKey}).affected() == 1;
    }

    Outcome saveGuestPlay(const std::string& name, const Play& p, int64_t now) override {
        auto job = std::make_unique<Job>();
        job->run = [this, name, p, now](Conn& c) {
            if (nearCopy(c, p) || !claimTaps(c, p)) return Outcome::Copy;
            keepNear(c, p);
            c.run(kInsertGuest,
                  {name, num(p.level), num(p.score), num(p.fans), num(p.cash), num(now)});
            return Outcome::Ok;
        };
        return write(std::move(job));
    }

    std::string levelReplay(int level, int rank) override {
        return once([&](Conn& c) {
            auto r = c.run(kLevelReplay, {num(level), num(rank)});
            return r.rows() == 0 ? std::string() : r.text(0, 0);
        });
    }

    Outcome setLevel(const Caller& caller, int level) override {
        return writeAs(caller, [level](Conn& c, int64_t id) {
            auto r = c.run(kAccountState, {num(id)});
            if (r.rows() == 0) return Outcome::Refused;
            if (!levelOpenFor(level, r.integer(0, 0), r.integer(0, 1))) return Outcome::Locked;
            c.run(kSetLevel, {num(id), num(int64_t{1} << level)});
            return Outcome::Ok;
        });
    }

    Outcome setLogro(const Caller& caller, int logro) override {
        return writeAs(caller, [logro](Conn& c, int64_t id) {
            c.run(kSetLogro, {num(id), num(int64_t{1} << (logro - 1))});
            return Outcome::Ok;
        });
    }

    Outcome buyGuitar(const Caller& caller, int guitar, int64_t price) override {
        return writeAs(caller, [guitar, price](Conn& c, int64_t id) {
            auto r = c.run(kBuyGuitar, {num(id), num(price), num(int64_t{1} << (guitar - 1))});
            return r.affected() == 1 ? Outcome::Ok : Outcome::Refused;
        });
    }

    Outcome saveQuizFans(const Caller& caller, int64_t fans) override {
        return writeAs(caller, [fans](Conn& c, int64_t id) {
            c.run(kQuizFans, {num(id), num(fans), num(kQuizFansStep)});
            return Outcome::Ok;
        });
    }

    std::vector<RankRow> topOfLevel(int level, int count) override {
        return rank(kTopOfLevel, level, count, {num(level)});
    }

    std::vector<RankRow> topTotal(int count) override { return rank(kTopTotal, -1, count, {}); }

    void seed(const std::vector<SeedPlayer>& players) override {
        constexpr size_t kChunk = 5000;
        for (size_t from = 0; from < players.size(); from += kChunk) {
            size_t to = std::min(players.size(), from + kChunk);
            std::string names = "{", keys = "{", scores = "{", hashes = "{", bestKeys = "{",
                        levels = "{", bests = "{";
            for (size_t i = from; i < to; ++i) {
                const auto& p = players[i];
                std::string key = foldCase(p.name);  // as every login folds it
                appendElement(names, p.name);
                appendElement(keys, key);
                appendElement(scores, num(p.score));
                appendElement(hashes, p.passHash);
                for (int l = 0; l < kLevels; ++l) {
                    if (p.best[static_cast<size_t>(l)] < 0) continue;
                    appendElement(bestKeys, key);
                    appendElement(levels, num(l));
                    appendElement(bests, num(p.best[static_cast<size_t>(l)]));
                }
            }
            for (auto* a : {&names, &keys, &scores, &hashes, &bestKeys, &levels, &bests}) *a += "}";
            tx([&](Conn& c) {
                c.run(kSeedPlayers, {names, keys, scores, hashes});
                c.run(kSeedBests, {bestKeys, levels, bests});
                return 0;
            });
            once([](Conn& c) { return c.run(kRankBump, {}).rows(); });
        }
    }

    std::unique_ptr<Throttle> sharedThrottle(const ThrottleLimits& limits) override;

  private:
    // Connections for reads (a profile, a ranking, a login's hash) and the login throttle;
    // writes go to the writers'. Rankings are mostly answered from the rows kept, so reads hold
    // a connection briefly. A server holds kPoolSize + kWriters + 1 of the database's
    // max_connections (PostgreSQL's default of 100 leaves room for five servers).
    static constexpr int kPoolSize = 10;
    // Writer threads, each with its connection, each committing one batch at a time: while one
    // waits for its commit to be flushed, the others commit theirs (PostgreSQL flushes commits
    // that come together at once).
    static constexpr int kWriters = 6;
    static constexpr size_t kMaxBatch = 256;
    // Runs of a batch a deadlock, a serialization failure or a request id claimed through
    // another server at once may cost before its failing write is answered with the error.
    static constexpr int kAttempts = 6;
    bool nearOfEight_ = false;  // plays kept under the keys of eight picked taps exist

    // Queues a write and waits until the transaction holding it has committed.
    Outcome write(std::unique_ptr<Job> job) {
        std::promise<Outcome> result;
        auto answer = result.get_future();
        job->done = [&result](Outcome o, const std::exception_ptr& failed) {
            if (failed) {
                result.set_exception(failed);
            } else {
                result.set_value(o);
            }
        };
        enqueue(std::move(job));
        return answer.get();
    }

    template <class F>
    Outcome writeAs(const Caller& caller, F body) {
        auto job = std::make_unique<Job>();
        job->order = caller.nameKey;
        job->run = [caller, body](Conn& c) {
            return writeAs(c, caller, [&](int64_t id) { return body(c, id); });
        };
        return write(std::move(job));
    }

    // A player's writes all go to one writer, so they commit in the order they came; writes of
    // no player take turns round the writers.
    void enqueue(std::unique_ptr<Job> job) {
        const size_t n = writers_.size();
        const size_t lane =
            job->order.empty() ? spread_++ % n : std::hash<std::string>{}(job->order) % n;
        Writer& w = *writers_[lane];
        {
            std::lock_guard lock(w.mutex);
            w.queue.push_back(std::move(job));
        }
        w.wake.notify_one();
    }

    void writeLoop(Writer& w) {
        for (;;) {
            std::vector<std::unique_ptr<Job>> batch;
            {
                std::unique_lock lock(w.mutex);
                w.wake.wait(lock, [&] { return w.stopping || !w.queue.empty(); });
                if (w.queue.empty()) return;  // stopping and drained
                size_t n = std::min(w.queue.size(), kMaxBatch);
                batch.assign(std::make_move_iterator(w.queue.begin()),
                             std::make_move_iterator(w.queue.begin() + static_cast<long>(n)));
                w.queue.erase(w.queue.begin(), w.queue.begin() + static_cast<long>(n));
            }
            runBatch(*w.conn, batch);
        }
    }

    // Runs the writes in one transaction and answers each once it has committed. A write that
    // fails is answered with its error and the batch runs again without it (nothing of a
    // failed run is kept); a deadlock or a conflict with another server's commit runs it again
    // as it is.
    void runBatch(Conn& c, std::vector<std::unique_ptr<Job>>& batch) {
        std::stable_sort(batch.begin(), batch.end(),
                         [](const auto& a, const auto& b) { return a->order < b->order; });
        std::vector<Job*> live;
        live.reserve(batch.size());
        for (auto& j : batch) live.push_back(j.get());
        std::vector<Outcome> results;
        for (int attempt = 1;; ++attempt) {
            if (live.empty()) return;
            results.assign(live.size(), Outcome::Refused);
            bool commitSent = false;
            std::optional<Failed> failed;
            try {
                if (!c.prepared || c.endedWhileIdle()) {
                    c.connect();
                    c.prepareAll();
                }
                failed = runOnce(c, live, results, commitSent);
            } catch (...) {
                failed = Failed{-1, std::current_exception(), ""};
            }
            if (!failed) {
                for (size_t i = 0; i < live.size(); ++i) live[i]->done(results[i], nullptr);
                return;
            }
            const bool broken = c.broken();
            if (broken && !commitSent && attempt < kAttempts) {
                // The connection ended before the commit was asked for: nothing was kept.
                continue;
            }
            if (!broken) rollback(c);
            const bool again =
                failed->state == "40001" || failed->state == "40P01" || failed->state == "23505";
            if (failed->job < 0 || broken) {
                // The batch's own statements failed, or the commit's fate is unknown.
                if (!broken && again && attempt < kAttempts) continue;
                for (Job* j : live) j->done(Outcome::Refused, failed->error);
                return;
            }
            if (again && attempt < kAttempts) continue;
            live[static_cast<size_t>(failed->job)]->done(Outcome::Refused, failed->error);
            live.erase(live.begin() + failed->job);
        }
    }

    static void rollback(Conn& c) {
        try {
            c.exitPipeline();
            c.run(kRollback, {});
        } catch (...) {
            c.prepared = false;  // opened again before its next batch
        }
    }

    // One run of a batch: its piped statements go out together and come back in one round
    // trip (a write with statements of its own runs them between two such trips), then the
    // commit in another. Returns the first failure; nothing when the batch committed.
    std::optional<Failed> runOnce(Conn& c, const std::vector<Job*>& live,
                                  std::vector<Outcome>& results, bool& commitSent) {
        // What each result sent belongs to: a job's statement (its index, and whether it is
        // the last one of the job) or the batch's own (-1).
        std::vector<std::pair<long, bool>> owners;
        auto drain = [&]() -> std::optional<Failed> {
            c.sync();
            std::optional<Failed> first;
            for (const auto& [job, last] : owners) {
                Result r = c.next();
                if (!r.get()) {
                    return Failed{job, std::make_exception_ptr(PgError("", PQerrorMessage(c.pg))),
                                  ""};
                }
                const ExecStatusType st = PQresultStatus(r.get());
                if (first) continue;  // aborted after the failure
                if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
                    PgError e = c.failure(r);
                    first = Failed{job, std::make_exception_ptr(e), e.state};
                    continue;
                }
                if (job >= 0 && last) {
                    try {
                        results[static_cast<size_t>(job)] =
                            live[static_cast<size_t>(job)]->outcome(r);
                    } catch (const PgError& e) {
                        first = Failed{job, std::current_exception(), e.state};
                    } catch (...) {
                        first = Failed{job, std::current_exception(), ""};
                    }
                }
            }
            owners.clear();
            Result end = c.next();  // the sync's
            if (!end.get() || PQresultStatus(end.get()) != PGRES_PIPELINE_SYNC) {
                if (!first) {
                    first =
                        Failed{-1, std::make_exception_ptr(PgError("", PQerrorMessage(c.pg))), ""};
                }
            }
            return first;
        };
        bool ranks = false;
        c.enterPipeline();
        c.send(kBegin, {});
        owners.emplace_back(-1, false);
        for (size_t i = 0; i < live.size(); ++i) {
            Job& j = *live[i];
            ranks = ranks || j.ranks;
            if (!j.run) {
                for (size_t s = 0; s < j.piped.size(); ++s) {
                    c.send(j.piped[s].stmt, j.piped[s].params);
                    owners.emplace_back(static_cast<long>(i), s + 1 == j.piped.size());
                }
                continue;
            }
            if (auto f = drain()) return f;
            c.exitPipeline();
            try {
                results[i] = j.run(c);
            } catch (const PgError& e) {
                return Failed{static_cast<long>(i), std::current_exception(), e.state};
            } catch (...) {
                return Failed{static_cast<long>(i), std::current_exception(), ""};
            }
            c.enterPipeline();
        }
        // The writes' results are read before the commit is asked for: one whose result says it
        // must not stand (its request id taken meanwhile) is still rolled back.
        if (auto f = drain()) return f;
        c.send(kCommit, {});
        owners.emplace_back(-1, false);
        commitSent = true;
        // Drawn once the commit is done and before anyone hears of it: whoever heard reads a
        // counter past the one any ranking without this batch was kept under.
        if (ranks) {
            c.send(kRankBump, {});
            owners.emplace_back(-1, false);
        }
        auto f = drain();
        c.exitPipeline();
        return f;
    }

    // The rank counter as it stood at some moment after this call began (one read serves every
    // caller that arrived before it was sent).
    int64_t rankCounter() {
        std::unique_lock lock(counterMutex_);
        const uint64_t need = counterStarted_ + 1;
        while (counterDone_ < need) {
            if (counterRunning_) {
                counterRead_.wait(lock);
                continue;
            }
            counterRunning_ = true;
            const uint64_t mine = ++counterStarted_;
            lock.unlock();
            int64_t value = 0;
            std::exception_ptr failed;
            try {
                Conn& c = *counterConn_;
                if (!c.prepared || c.endedWhileIdle()) {
                    c.connect();
                    c.prepareAll();
                }
                value = c.run(kRankCounter, {}).integer(0, 0);
            } catch (...) {
                failed = std::current_exception();
            }
            lock.lock();
            counterRunning_ = false;
            if (!failed) {
                counterDone_ = mine;
                counterValue_ = value;
            }
            counterRead_.notify_all();
            if (failed) std::rethrow_exception(failed);
        }
        return counterValue_;
    }

    // A ranking, kept with the rank counter read before it: a later read that finds the counter
    // unchanged gets the kept rows (no commit that could change them has been answered since).
    std::vector<RankRow> rank(Ranking k, int level, int count,
                              std::initializer_list<std::string> params) {
        const int64_t at = rankCounter();
        const auto key = std::make_tuple(static_cast<int>(k), level, count);
        {
            std::lock_guard lock(keptMutex_);
            auto it = kept_.find(key);
            if (it != kept_.end() && it->second.at == at) return it->second.rows;
        }
        std::vector<RankRow> rows = once([&](Conn& c) {
            auto r = c.rank(k, count, params);
            std::vector<RankRow> read;
            read.reserve(static_cast<size_t>(r.rows()));
            for (int i = 0; i < r.rows(); ++i) read.push_back({r.text(i, 0), r.integer(i, 1)});
            return read;
        });
        std::lock_guard lock(keptMutex_);
        KeptRows& kept = kept_[key];
        if (kept.at < at) {
            kept.at = at;
            kept.rows = rows;
        }
        return rows;
    }

    template <class F>
    static Outcome asCaller(Conn& c, const Caller& caller, F&& body) {
        int64_t id = 0;
        if (caller.tokenHash) {
            auto r = c.run(kSessionPlayer, {caller.nameKey, *caller.tokenHash, num(caller.now)});
            if (r.rows() == 0) return Outcome::Unauthorized;
            id = r.integer(0, 0);
        } else {
            auto r = c.run(kPlayerByName, {caller.nameKey});
            if (r.rows() == 0) return Outcome::Refused;
            id = r.integer(0, 0);
        }
        return body(c, id);
    }

    // The request_ids table on a write's connection, for oncePerRequestId.
    struct RequestIds {
        Conn& c;
        void prune(int64_t player, int64_t before) {
            c.run(kPruneRequestIds, {num(player), num(before)});
        }
        bool claim(int64_t player, const std::string& rid, int64_t now) {
            return c.run(kClaimRequestId, {num(player), rid, num(now)}).affected() == 1;
        }
        int64_t outcome(int64_t player, const std::string& rid) {
            auto r = c.run(kRequestOutcome, {num(player), rid});
            if (r.rows() == 0) throw PgError("", "request id vanished");
            return r.integer(0, 0);
        }
        void keep(int64_t player, const std::string& rid, Outcome o) {
            c.run(kSetRequestOutcome, {num(player), rid, num(static_cast<int64_t>(o))});
        }
    };

    // An account write on a writer's connection, inside its batch: as the caller's player,
    // under the caller's request id when it has one.
    template <class F>
    static Outcome writeAs(Conn& c, const Caller& caller, F&& body) {
        return asCaller(c, caller, [&](Conn& conn, int64_t id) {
            return oncePerRequestId(RequestIds{conn}, caller, id, [&] { return body(id); });
        });
    }

    // One transaction on a pooled connection; rolled back when `body` throws. A connection
    // that broke is opened again for the next user.
    template <class F>
    auto tx(F&& body) -> decltype(body(std::declval<Conn&>())) {
        return once([&](Conn& c) {
            try {
                c.run(kBegin, {});
            } catch (...) {
                // The connection ended between the check and the BEGIN: nothing of the request
                // has run, so it runs once on a new connection.
                if (!c.broken()) throw;
                c.connect();
                c.prepareAll();
                c.run(kBegin, {});
            }
            try {
                auto result = body(c);
                c.run(kCommit, {});
                return result;
            } catch (...) {
                if (!c.broken()) {
                    try {
                        c.run(kRollback, {});
                    } catch (...) {
                    }
                }
                throw;
            }
        });
    }

    // One statement on a pooled connection, on its own: PostgreSQL commits it as one durable
    // transaction, without the round trips of BEGIN and COMMIT. A connection found ended
    // before anything is sent is opened again first; one that fails once the request is on its
    // way is never sent the request a second time (it may have been applied).
    template <class F>
    auto once(F&& body) -> decltype(body(std::declval<Conn&>())) {
        Conn* c = acquire();
        struct Back {
            PgStore& s;
            Conn* c;
            ~Back() { s.release(c); }
        } back{*this, c};
        if (!c->prepared || c->endedWhileIdle()) {
            c->connect();
            c->prepareAll();
        }
        return body(*c);
    }

    Conn* acquire() {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return !idle_.empty(); });
        Conn* c = idle_.back();
        idle_.pop_back();
        return c;
    }

    void release(Conn* c) {
        {
            std::lock_guard lock(mutex_);
            idle_.push_back(c);
        }
        freed_.notify_one();
    }

    static void migrate(Conn& c) {
        // Several servers may start at once against one database: one applies the versions.
        c.script("SET client_min_messages = warning");
        c.script("SELECT pg_advisory_lock(7331001)");
        try {
            c.script("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            Result r(PQexec(c.pg, "SELECT coalesce(max(version), 0) FROM schema_version"));
            if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
                throw PgError("", PQerrorMessage(c.pg));
            }
            int64_t have = r.integer(0, 0);
            const int64_t count = static_cast<int64_t>(std::size(kSchema));
            if (have > count) throw PgError("", "database schema is newer than this server");
            for (int64_t v = have; v < count; ++v) {
                c.script("BEGIN");
                try {
                    c.script(kSchema[v]);
                    std::string record =
                        "INSERT INTO schema_version (version) VALUES (" + num(v + 1) + ")";
                    c.script(record.c_str());
                    c.script("COMMIT");
                } catch (...) {
                    PQclear(PQexec(c.pg, "ROLLBACK"));
                    throw;
                }
            }
        } catch (...) {
            PQclear(PQexec(c.pg, "SELECT pg_advisory_unlock(7331001)"));
            throw;
        }
        c.script("SELECT pg_advisory_unlock(7331001)");
    }

    std::string url_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Conn>> conns_;
    std::vector<Conn*> idle_;

    std::vector<std::unique_ptr<Writer>> writers_;
    std::atomic<size_t> spread_{0};

    std::mutex counterMutex_;
    std::condition_variable counterRead_;
    std::unique_ptr<Conn> counterConn_;
    uint64_t counterStarted_ = 0;  // reads of the counter begun
    uint64_t counterDone_ = 0;     // the last one that came back
    bool counterRunning_ = false;
    int64_t counterValue_ = 0;

    struct KeptRows {
        int64_t at = -1;
        std::vector<RankRow> rows;
    };
    std::mutex keptMutex_;
    std::map<std::tuple<int, int, int>, KeptRows> kept_;
};

// The throttle's counts in the login_throttle table: every server on the database sees every
// failure, so the limits hold across servers. Admissions are serialised by one advisory lock
// (a login's admission is one short transaction; the hash after it is what takes time).
class PgThrottle final : public Throttle {
  public:
    PgThrottle(PgStore& store, const ThrottleLimits& limits) : store_(store), limits_(limits) {}

    // An I/O thread never waits for the database: the shared counts are read when the
    // attempt is admitted, on the hashing threads and before any hash.
    bool blocked(const std::string&, const std::string&, Clock::time_point) override {
        return false;
    }

    bool admit(const std::string& nameKey, const std::string& address, Clock::time_point) override {
        const int64_t windowMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(limits_.window).count();
        const bool sweep = ++admissions_ % kSweepEvery == 0;
        return store_.tx([&](Conn& c) {
            const int64_t now = c.run(kThrottleLock, {}).integer(0, 1);
            if (sweep) c.run(kThrottleSweep, {num(now - windowMs)});
            auto load = c.run(kThrottleLoad, {nameKey, address, num(now - windowMs)});
            if (load.integer(0, 0) >= limits_.failuresPerName ||
                load.integer(0, 1) >= limits_.failuresPerAddress) {
                return false;
            }
            c.run(kThrottleTake, {nameKey, address, num(now)});
            return true;
        });
    }

    void failed(const std::string& nameKey, const std::string& address,
                Clock::time_point) override {
        store_.tx([&](Conn& c) {
            endChecks(c, nameKey, address);
            c.run(kThrottleFail, {nameKey, address});
            return 0;
        });
    }

    void succeeded(const std::string& nameKey, const std::string& address) override {
        store_.tx([&](Conn& c) {
            c.run(kThrottleClearName, {nameKey});
            c.run(kThrottleEnd, {"1", address});
            return 0;
        });
    }

    void abandoned(const std::string& nameKey, const std::string& address) override {
        try {
            store_.tx([&](Conn& c) {
                endChecks(c, nameKey, address);
                return 0;
            });
        } catch (...) {
            // Called while a failure unwinds; the place left taken ages out with the window.
        }
    }

  private:
    static void endChecks(Conn& c, const std::string& nameKey, const std::string& address) {
        c.run(kThrottleEnd, {"0", nameKey});
        c.run(kThrottleEnd, {"1", address});
    }

    static constexpr uint64_t kSweepEvery = 1000;  // admissions between sweeps of old rows
    PgStore& store_;
    ThrottleLimits limits_;
    std::atomic<uint64_t> admissions_{0};
};

std::unique_ptr<Throttle> PgStore::sharedThrottle(const ThrottleLimits& limits) {
    return std::make_unique<PgThrottle>(*this, limits);
}

}  // namespace

std::unique_ptr<Store> openPgStore(const std::string& url) {
    try {
        return std::make_unique<PgStore>(url);
    } catch (const PgError& e) {
        throw std::runtime_error(std::string("postgresql: ") + e.what());
    }
}

}  // namespace gira::server
