// libFuzzer target: the server's request handling over a temporary store. The input is a path
// line and a form body; the path picks the request, the body is its fields. One player with a
// known session (seed corpora use it) lets the account requests reach the store. Logins and
// registrations get only their quick answer: a password hash per input would leave no time
// for anything else.
//
// Whatever the fields, the API answers without throwing, with a status the protocol knows and
// a body that is a form, and the player's profile never goes below zero nor loses the first
// guitar.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "api/GameApi.h"
#include "auth/Passwords.h"
#include "auth/Tokens.h"
#include "protocol/FormCodec.h"
#include "store/SqliteStore.h"
#include "store/Store.h"

namespace {

using namespace gira::server;

// The session of the fuzz player "fuzzer", as the seeds send it.
constexpr char kSession[] = "00000000000000000000000000000000000000000000000000000000000000aa";

struct World {
    World() {
        // On a memory file system when there is one: every write syncs its file.
        std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        removeLeftovers(base);
        std::string pattern = base + "/" + kPrefix + std::to_string(getpid()) + ".XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        store = openSqliteStore(dir + "/fuzz.db");
        NewAccount a{"fuzzer", "fuzzer", "fuzzer@example.com", "fuzzer@example.com",
                     "$argon2id$v=19$m=65536,t=2,p=1$none$none"};
        if (store->createAccount(a) != Outcome::Ok) std::abort();
        auto creds = store->credentials("fuzzer");
        if (!creds) std::abort();
        store->addSession(creds->playerId, tokenHash(kSession), int64_t{1} << 40, 0);
        api = std::make_unique<GameApi>(*store, hasher, ApiConfig{});
    }
    ~World() {
        api.reset();
        store.reset();
        std::filesystem::remove_all(dir);
    }
    // libFuzzer ends a timed run without running destructors: the stores of runs whose
    // process is gone are removed here.
    static void removeLeftovers(const std::string& base) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(kPrefix, 0) != 0) continue;
            const long pid = std::strtol(name.c_str() + std::strlen(kPrefix), nullptr, 10);
            if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
                std::filesystem::remove_all(entry.path(), ec);
            }
        }
    }
    static constexpr const char* kPrefix = "gira-fuzz-api-";
    static World& world() {
        static World w;
        return w;
    }
    std::string dir;
    std::unique_ptr<Store> store;
    PasswordHasher hasher{1};
    std::unique_ptr<GameApi> api;
};

bool knownStatus(int status) {
    return status == 200 || status == 401 || status == 404 || status == 500;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = World::world();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string_view path = input.substr(0, newline);
    const std::string_view body =
        newline == std::string_view::npos ? std::string_view{} : input.substr(newline + 1);
    const auto route = routeByFile(path);
    if (!route) return 0;
    const auto fields = gira::form::decode(body);
    const std::string address = "192.0.2.1";

    std::optional<ApiReply> reply = w.api->quickReply(*route, fields, address);
    if (!reply && !hashesPasswords(*route)) reply = w.api->handle(*route, fields, address);
    if (!reply) return 0;
    if (!knownStatus(reply->status)) std::abort();
    // A client reads every variable of the reply: none is lost to decoding.
    const auto decoded = gira::form::decode(reply->body);
    const auto pairs = static_cast<size_t>(std::count(reply->body.begin(), reply->body.end(), '&'));
    if (!reply->body.empty() && decoded.size() != pairs + 1) std::abort();
    if (reply->status == 200 && *route == Route::Replay) {
        // A ranked play's replay, or an empty body when that row has none.
        if (!reply->body.empty() && decoded.find("replay") == decoded.end()) std::abort();
    } else if (reply->status == 200 && *route != Route::UserData && *route != Route::Ranking &&
               decoded.find(std::string(statusWord(*route))) == decoded.end()) {
        std::abort();  // every other reply carries its status word
    }

    const Caller me{"fuzzer", tokenHash(kSession), 1, std::nullopt};
    Profile p;
    if (w.store->loadProfile(me, p) != Outcome::Ok) std::abort();
    if (p.score < 0 || p.fans < 0 || p.cash < 0 || !p.guitars[0]) std::abort();
    return 0;
}
