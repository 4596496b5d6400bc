// The reply handlers of the nine requests, by their game names. The shell binds them as the
// GameServerClient's reply handlers; what the player sees goes through ServerHooks.
//
// Status words are compared exactly: the validation accepts only "OK", every other reply treats
// only "Ok" as success; a value with anything besides the word matches nothing.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "net/ServerHooks.h"
#include "platform/DebugLog.h"
#include "protocol/FormCodec.h"

namespace gira {

class PlayerProfile;

class ServerReplies {
  public:
    ServerReplies(PlayerProfile& profile, DebugLog& log, ServerHooks hooks)
        : profile_(profile), log_(log), hooks_(std::move(hooks)) {}

    ServerHooks& hooks() { return hooks_; }

    // Validation reply for the validation that sent `username`.
    void completeHandler(const std::string& username, const form::Values& reply);
    // Profile reply: the 24 variables into the profile, then onProfileLoaded.
    //  - `score`, `fans`, `cash`: the whole text read as a decimal number; anything else, or a
    //    missing variable, gives not-a-number (the profile takes the values as they come).
    //  - flags: the texts received; a missing variable sets the empty text, a flag with no
    //    value that is neither set nor clear.
    // Applied again by a second reply for the same login: the values are set, never added.
    void dataOnLoader(const form::Values& reply);
    void controlReg(const form::Values& reply);
    // Logs `writing` as it came (control characters escaped so it stays one line), or
    // "(no writing)" when the reply has none.
    void dataOnSaveItem(const form::Values& reply);
    void dataOnSaveLogro(const form::Values& reply);
    void dataOnSaveLevel(const form::Values& reply);
    void dataOnSaveScore(const form::Values& reply);
    void dataOnSaveQuiz(const form::Values& reply);
    void listado(const form::Values& reply);
    // The reply to a write an earlier run made (sent again from the outbox): the log line of its
    // request, and nothing on screen.
    void dataOnStoredWrite(std::string_view path, const form::Values& reply);

  private:
    bool writingOk(const form::Values& reply) const;
    PlayerProfile& profile_;
    DebugLog& log_;
    ServerHooks hooks_;
};

// A profile figure from its reply text: the whole text must be a decimal number, else NaN.
double replyNumber(const std::string& text);

}  // namespace gira
