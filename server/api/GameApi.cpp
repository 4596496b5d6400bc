#include "api/GameApi.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <future>

#include "auth/Tokens.h"
#include "levels/LevelInfo.h"
#include "levels/Rewards.h"
#include "protocol/EmailPattern.h"
#include "protocol/FieldRules.h"
#include "protocol/ServerPaths.h"
#include "store/FoldCase.h"

namespace gira::server {
namespace {

// Bounds on what one report can claim; anything above is not a play of this game.
constexpr int64_t kMaxScorePerPlay = 10'000'000;
constexpr int64_t kMaxFansPerPlay = 1'000'000;
constexpr int64_t kMaxFansTotal = 1'000'000'000'000;
constexpr int64_t kMaxPrice = 1'000'000;

// In the order of Route.
constexpr std::array<std::string_view, kRouteCount> kFiles = {
    serverpath::kValidateUser, serverpath::kUserData,   serverpath::kRegister,
    serverpath::kSaveItems,    serverpath::kSaveLogros, serverpath::kSaveLevels,
    serverpath::kSaveScore,    serverpath::kSaveQuiz,   serverpath::kRanking,
    serverpath::kGetReplay};

int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string_view field(const form::Values& fields, std::string_view name) {
    auto it = fields.find(name);
    return it == fields.end() ? std::string_view{} : std::string_view(it->second);
}

// A reply of the route's status variable alone.
ApiReply statusReply(Route route, std::string_view word, Result result) {
    return {200, form::encode({{std::string(statusWord(route)), std::string(word)}}), result};
}
ApiReply writing(std::string_view word, Result result) {
    return {200, form::encode({{"writing", std::string(word)}}), result};
}
ApiReply ok() {
    return writing("Ok", Result::Ok);
}
// A refusal: `writing=Error`, and `why` for the log.
ApiReply error(std::string_view why) {
    ApiReply r = writing("Error", Result::Error);
    r.reason = why;
    return r;
}
ApiReply unauthorized() {
    return {401, form::encode({{"writing", "Error"}}), Result::Unauthorized};
}

// `refused`: why a store's Refused is refused, for the log.
ApiReply fromOutcome(Outcome o, std::string_view refused = "refused") {
    switch (o) {
        case Outcome::Ok:
            return ok();
        case Outcome::Taken:
            return writing("userUsado", Result::Taken);
        case Outcome::Unauthorized:
            return unauthorized();
        case Outcome::Copy:
            return error("copy");
        case Outcome::Locked:
            return error("level-locked");
        case Outcome::Held:
            return error("achievement-held");
        case Outcome::TooSoon:
            return error("pace");
        case Outcome::Refused:
            break;
    }
    return error(refused);
}

// A replay as the game writes it to a file ends with one line end; the line end is the file's,
// not the replay's.
std::string_view withoutLineEnd(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

int levelIndex(std::string_view key) {
    const LevelInfo* level = levelByKey(key);
    return level ? level->number - 1 : -1;
}

const char* flag(bool on) {
    return on ? "1" : "0";
}

// An account write's `rid` joins its caller; false when one is sent and it is malformed. A
// write without one is applied as it comes.
bool takeRequestId(const form::Values& fields, Caller& who) {
    auto rid = fields.find("rid");
    if (rid == fields.end()) return true;
    if (!isValidRequestId(rid->second)) return false;
    who.requestId = rid->second;
    return true;
}

}  // namespace

std::optional<Route> routeByFile(std::string_view file) {
    for (int i = 0; i < kRouteCount; ++i) {
        if (kFiles[static_cast<size_t>(i)] == file) return static_cast<Route>(i);
    }
    return std::nullopt;
}

std::string_view routeFile(Route route) {
    return kFiles[static_cast<size_t>(route)];
}

bool hashesPasswords(Route route) {
    return route == Route::Login || route == Route::Register;
}

std::string_view statusWord(Route route) {
    return route == Route::Login ? "resultado" : "writing";
}

GameApi::GameApi(Store& store, PasswordHasher& hasher, ApiConfig config)
    : store_(store),
      hasher_(hasher),
      config_(config),
      throttle_(store.sharedThrottle(config.throttle)) {
    if (!throttle_) throttle_ = std::make_unique<LoginThrottle>(config.throttle);
}

std::optional<ApiReply> GameApi::quickReply(Route route, const form::Values& fields,
                                            const std::string& address) {
    if (route == Route::Login &&
        throttle_->blocked(foldCase(field(fields, "username")), address, Throttle::Clock::now())) {
        ++throttled_;
        return statusReply(route, "Throttled", Result::Throttled);
    }
    if (route == Route::Register &&
        (!isValidUserName(field(fields, "username")) ||
         !matchesEmailPattern(field(fields, "email")) || !isValidPassword(field(fields, "pass")))) {
        return error("bad-fields");
    }
    return std::nullopt;
}

ApiReply GameApi::handle(Route route, const form::Values& fields, const std::string& address) {
    try {
        return dispatch(route, fields, address);
    } catch (...) {
        return failure(route, std::current_exception());
    }
}

void GameApi::start(Route route, const form::Values& fields, const std::string& address,
                    const Reply& reply) {
    if (route != Route::Score) return reply(handle(route, fields, address));
    try {
        score(fields, reply);
    } catch (...) {
        reply(failure(route, std::current_exception()));
    }
}

bool GameApi::startsAtOnce(Route route, const form::Values& fields) const {
    // A replay is re-played in microseconds, and the one read a proved report makes (the
    // guitars the account owns) waits on nothing when reads are quick. A guest's play is stored
    // as it comes: it needs a thread that may wait.
    return route == Route::Score && store_.asyncWrites() && field(fields, "modo") != "1" &&
           (fields.find("replay") == fields.end() || store_.quickReads());
}

ApiReply GameApi::failure(Route route, const std::exception_ptr& failed) {
    try {
        std::rethrow_exception(failed);
    } catch (const std::exception& e) {
        // The reason goes to the server's log only, never into a reply.
        // One line per event: a database's own message may run over several.
        std::string why = e.what();
        std::replace_if(
            why.begin(), why.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        std::fprintf(stderr, "error: %s failed: %s\n", std::string(routeFile(route)).c_str(),
                     why.c_str());
    } catch (...) {
        std::fprintf(stderr, "error: %s failed\n", std::string(routeFile(route)).c_str());
    }
    // Where the protocol has a status word, "Error" is how a client learns that nothing was
    // saved (registration shows its button again with the save-failed message): the reply is
    // an ordinary one. The profile load and the ranking have no word: a 500, and the client's
    // exchange fails.
    switch (route) {
        case Route::UserData:
        case Route::Ranking:
        case Route::Replay:
            return {500, "", Result::Failed};
        default:
            return statusReply(route, "Error", Result::Failed);
    }
}

ApiReply GameApi::dispatch(Route route, const form::Values& fields, const std::string& address) {
    if (auto quick = quickReply(route, fields, address)) return *quick;
    switch (route) {
        case Route::Login:
            return login(fields, address);
        case Route::Register:
            return registration(fields);
        case Route::Score: {
            // The report's own thread waits for the store's answer.
            std::promise<ApiReply> answer;
            auto answered = answer.get_future();
            score(fields, [&answer](ApiReply r) { answer.set_value(std::move(r)); });
            return answered.get();
        }
        case Route::Ranking:
            return ranking(fields);
        case Route::Replay:
            return replay(fields);
        default:
            return account(route, fields);
    }
}

ApiReply GameApi::login(const form::Values& fields, const std::string& address) {
    std::string nameKey = foldCase(field(fields, "username"));
    std::string_view pass = field(fields, "pass");
    // The quick check let the request queue; this one takes its place among the attempts being
    // checked, so parallel guesses cannot all slip past before the first of them has failed.
    if (!throttle_->admit(nameKey, address, Throttle::Clock::now())) {
        ++throttled_;
        return statusReply(Route::Login, "Throttled", Result::Throttled);
    }
    struct Attempt {  // gives the place back if the store fails before an answer
        Throttle& throttle;
        const std::string& nameKey;
        const std::string& address;
        bool open = true;
        ~Attempt() {
            if (open) throttle.abandoned(nameKey, address);
        }
    } attempt{*throttle_, nameKey, address};
    auto creds = store_.credentials(nameKey);
    bool right = false;
    if (creds) {
        right = hasher_.verify(creds->passHash, pass);
    } else {
        hasher_.verifyDummy(pass);
    }
    attempt.open = false;
    if (!right) {
        throttle_->failed(nameKey, address, Throttle::Clock::now());
        ApiReply wrong = statusReply(Route::Login, "Error", Result::Error);
        wrong.reason = "wrong-name-or-password";
        return wrong;
    }
    throttle_->succeeded(nameKey, address);
    std::string token = newSessionToken();
    int64_t now = nowSeconds();
    store_.addSession(creds->playerId, tokenHash(token), now + config_.sessionTtlSeconds, now);
    return {200, form::encode({{"resultado", "OK"}, {"session", token}}), Result::Ok};
}

ApiReply GameApi::registration(const form::Values& fields) {
    NewAccount a;
    a.name = std::string(field(fields, "username"));
    a.nameKey = foldCase(a.name);
    a.email = std::string(field(fields, "email"));
    a.emailKey = foldCase(a.email);
    a.passHash = hasher_.hash(field(fields, "pass"));
    return fromOutcome(store_.createAccount(a));
}

std::optional<Caller> GameApi::caller(const form::Values& fields) const {
    Caller c;
    c.nameKey = foldCase(field(fields, "username"));
    c.now = nowSeconds();
    auto session = fields.find("session");
    if (session != fields.end()) {
        c.tokenHash = tokenHash(session->second);
    } else if (!config_.allowLegacyClients) {
        return std::nullopt;
    }
    return c;
}

ApiReply GameApi::account(Route route, const form::Values& fields) {
    auto who = caller(fields);
    if (!who) return unauthorized();
    if (route != Route::UserData && !takeRequestId(fields, *who)) {
        return badFields(*who, "bad-request-id");
    }
    switch (route) {
        case Route::UserData:
            return userData(*who);
        case Route::Levels: {
            int level = levelIndex(field(fields, "lvl"));
            if (level < 0) return badFields(*who, "bad-fields");
            return fromOutcome(store_.setLevel(*who, level));
        }
        case Route::Logros: {
            auto n = parseAmount(field(fields, "logro"), kLogros);
            if (!n || *n < 1) return badFields(*who, "bad-fields");
            return fromOutcome(store_.setLogro(*who, static_cast<int>(*n)));
        }
        case Route::Items: {
            const Guitar* g = guitarByKey(field(fields, "itemName"));
            auto price = parseAmount(field(fields, "valuePrice"), kMaxPrice);
            if (!g || g->number < 2 || !price || *price != g->price) {
                return badFields(*who, "bad-fields");
            }
            return fromOutcome(store_.buyGuitar(*who, g->number, *price), "owned-or-cash-short");
        }
        case Route::Quiz: {
            auto fans = parseAmount(field(fields, "fans"), kMaxFansTotal);
            if (!fans) return badFields(*who, "bad-fields");
            return fromOutcome(store_.saveQuizFans(*who, *fans));
        }
        default:
            return error("bad-fields");
    }
}

ApiReply GameApi::badFields(const Caller& who, std::string_view why) {
    // The store checks the session inside each write; a request that never reaches a write
    // still has its session checked, so a forged one learns nothing of which fields pass.
    Profile unused;
    if (store_.loadProfile(who, unused) == Outcome::Unauthorized) return unauthorized();
    return error(why);
}

ApiReply GameApi::userData(const Caller& who) {
    Profile p;
    Outcome o = store_.loadProfile(who, p);
    // The profile has no status word: an unknown player (possible only for legacy clients) is
    // a failed exchange, never a 200 that a client would read as an empty profile.
    if (o == Outcome::Refused) return {404, "", Result::Error};
    if (o != Outcome::Ok) return fromOutcome(o);
    form::Fields out = {{"score", std::to_string(p.score)},
                        {"fans", std::to_string(p.fans)},
                        {"cash", std::to_string(p.cash)}};
    const auto& guitars = guitarTable();
    for (int i = 0; i < kGuitars; ++i) {
        out.emplace_back(std::string(guitars[static_cast<size_t>(i)].key),
                         flag(p.guitars[static_cast<size_t>(i)]));
    }
    const auto& levels = levelTable();
    for (int i = 0; i < kLevels; ++i) {
        out.emplace_back(std::string(levels[static_cast<size_t>(i)].key),
                         flag(p.levels[static_cast<size_t>(i)]));
    }
    for (int i = 0; i < kLogros; ++i) {
        out.emplace_back("logro" + std::to_string(i + 1), flag(p.logros[static_cast<size_t>(i)]));
    }
    return {200, form::encode(out), Result::Ok};
}

void GameApi::score(const form::Values& fields, const Reply& reply) {
    // Only `modo=1` is a guest's play; anything else claims an account and is checked as one.
    std::string_view modo = field(fields, "modo");
    std::optional<Caller> who;
    if (modo != "1") {
        who = caller(fields);
        if (!who) return reply(unauthorized());
    }
    const LevelInfo* level = levelByKey(field(fields, "lvl"));
    auto points = parseAmount(field(fields, "score"), kMaxScorePerPlay);
    auto fans = parseAmount(field(fields, "fans"), kMaxFansPerPlay);
    auto cash = parseAmount(field(fields, "cash"), kMaxPrice);
    if (!level || !points || !fans || !cash || *cash != level->fee || (who && modo != "0")) {
        return reply(who ? badFields(*who, "bad-fields") : error("bad-fields"));
    }
    if (who && !takeRequestId(fields, *who)) return reply(badFields(*who, "bad-request-id"));
    // A play kept on the device and sent later says how long ago it ended.
    std::optional<int64_t> ago = 0;
    if (auto sent = fields.find(serverfield::kAgo); sent != fields.end()) {
        ago = parseAgo(sent->second);
    }
    if (!ago) return reply(who ? badFields(*who, "bad-ago") : error("bad-ago"));
    Play play{level->number - 1, *points, *fans, *cash, {}, {}, {}, false, 0, {}};
    // The play is proved by its replay: re-played here, it must give exactly these figures.
    if (auto sent = fields.find("replay"); sent != fields.end()) {
        const std::string_view text = withoutLineEnd(sent->second);
        std::string_view why;
        auto checked = playCheck_.check(*level, text, *points, *fans, *cash, why);
        if (!checked) return reply(who ? badFields(*who, why) : error(why));
        if (who) {
            // The multiplier the play claims is a guitar the account owns.
            Profile owned;
            const Outcome o = store_.loadProfile(*who, owned);
            if (o != Outcome::Ok) return reply(fromOutcome(o));
            if (!owned.guitars[static_cast<size_t>(checked->guitar - 1)]) {
                return reply(error("guitar-not-owned"));
            }
            // What it claims is bounded by the account's state, in the store's write.
            play.bounded = true;
            play.granted = checked->granted;
        }
        play.replay = std::string(text);
        play.tapsKey = std::move(checked->tapsKey);
        play.near = std::move(checked->near);
    } else if (!config_.allowUnverifiedScores) {
        return reply(who ? badFields(*who, "no-replay") : error("no-replay"));
    }
    if (!who) {
        return reply(fromOutcome(
            store_.saveGuestPlay(guestLabel(field(fields, "username")), play, nowSeconds())));
    }
    if (!config_.allowUnverifiedScores) {
        // The play ended `ago` seconds before it arrived; the store spaces the account's plays
        // by these ends.
        const int64_t arrival = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
        play.pace = PaceClaim{arrival - *ago * 1'000'000, playLength(*level).count()};
    }
    store_.saveScoreAsync(*who, play, [reply](Outcome o, const std::exception_ptr& failed) {
        reply(failed ? failure(Route::Score, failed) : fromOutcome(o));
    });
}

ApiReply GameApi::replay(const form::Values& fields) {
    const int level = levelIndex(field(fields, "lvl"));
    std::string_view rank = field(fields, "rank");
    if (level < 0 || rank.size() != 1 || rank[0] < '0' || rank[0] >= '0' + kRankingRows) {
        return {200, "", Result::Error};
    }
    const std::string text = store_.levelReplay(level, rank[0] - '0');
    if (text.empty()) return {200, "", Result::Ok};
    return {200, form::encode({{"replay", text}}), Result::Ok};
}

ApiReply GameApi::ranking(const form::Values& fields) {
    std::string_view lvl = field(fields, "lvl");
    const int level = lvl == "total" ? kLevels : levelIndex(lvl);
    if (level < 0) return {200, "", Result::Ok};

    // The count is taken before the read: a commit that lands during it raises the count, so
    // what this read saw is never kept past that commit.
    const std::optional<uint64_t> commits = store_.commitCount();
    KeptRanking& kept = rankings_[static_cast<size_t>(level)];
    if (commits) {
        std::lock_guard lock(kept.mutex);
        if (kept.readAt == commits) return {200, kept.body, Result::Ok};
    }
    const std::vector<RankRow> rows =
        level == kLevels ? store_.topTotal(kRankingRows) : store_.topOfLevel(level, kRankingRows);
    form::Fields out;
    for (size_t i = 0; i < rows.size(); ++i) {
        out.emplace_back("username" + std::to_string(i), rows[i].name);
        out.emplace_back("score" + std::to_string(i), std::to_string(rows[i].score));
    }
    std::string body = form::encode(out);
    if (commits) {
        std::lock_guard lock(kept.mutex);
        if (!kept.readAt || *kept.readAt < *commits) {
            kept.readAt = commits;
            kept.body = body;
        }
    }
    return {200, std::move(body), Result::Ok};
}

}  // namespace gira::server
