#include "net/GameServerClient.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "engine/Scheduler.h"

namespace gira {

struct GameServerClient::Shared {
    Scheduler* scheduler = nullptr;
    DebugLog* log = nullptr;
    std::map<std::string, std::string, std::less<>> sessions;  // user name -> token
};

namespace {
constexpr int kGuestMode = 1;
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
    shared_->scheduler = scheduler;
    shared_->log = log;
}

GameServerClient::~GameServerClient() = default;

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
    sendForAccount(path, username, std::move(fields), std::move(handler));
}

void GameServerClient::loadUserData(const std::string& username, ReplyHandler handler) {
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
    if (modo != kGuestMode) {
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
