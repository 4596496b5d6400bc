// libFuzzer target: any reply body, decoded and handed to every reply handler, must leave the
// profile with its list sizes and the log with one line per save report, without faults.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/ServerReplies.h"
#include "platform/headless/MemoryRecord.h"
#include "profile/GuestStore.h"
#include "profile/PlayerProfile.h"
#include "protocol/FormCodec.h"

namespace {
class CountingLog final : public gira::DebugLog {
  public:
    void line(const std::string& text) override {
        if (text.find('\n') != std::string::npos) std::abort();  // one line each
        ++lines;
    }
    int lines = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto values = gira::form::decode(body);
    gira::MemoryRecord record;
    gira::GuestStore store(record);
    CountingLog log;
    gira::PlayerProfile profile(store, &log);
    int rows = 0;
    gira::ServerReplies replies(profile, log, {});
    replies.hooks().onRanking = [&](const gira::RankingRows& r) { rows = int(r.size()); };
    replies.completeHandler("u", values);
    replies.dataOnLoader(values);
    replies.controlReg(values);
    replies.dataOnSaveItem(values);
    replies.dataOnSaveLogro(values);
    replies.dataOnSaveLevel(values);
    replies.dataOnSaveScore(values);
    replies.dataOnSaveQuiz(values);
    replies.listado(values);
    if (profile.items.size() != 5 || profile.levels.size() != 7 || profile.logros.size() != 9 ||
        log.lines != 5 || rows != 5 || record.writes != 0) {
        std::abort();
    }
    return 0;
}
