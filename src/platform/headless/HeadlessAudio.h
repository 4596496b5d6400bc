// Silent audio for tests and scripted runs: it records what the game asked to play, and with an
// injected clock its song position follows that clock from the moment a song starts.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "platform/Audio.h"

namespace gira {

class HeadlessAudio final : public Audio {
  public:
    // Without a clock songPosition() is always absent (the stage follows the host clock).
    explicit HeadlessAudio(const Clock* clock = nullptr) : clock_(clock) {}

    bool available() const override { return false; }
    std::string problem() const override { return {}; }
    void prepareSong(const std::string& name, const MusicScore& score) override;
    void playSong(const std::string& name) override;
    void stopSong() override;
    std::optional<TimeUs> songPosition() const override;
    void prepareEffect(SoundEffect effect, const MusicScore& score) override;
    void playEffect(SoundEffect effect) override;
    void stopAll() override;

    // What was asked, in order: "prepare lvl1_1", "play lvl1_1", "stop", "effect Hit", ...
    const std::vector<std::string>& log() const { return log_; }
    int effectCount(SoundEffect effect) const {
        return effectCounts_[static_cast<std::size_t>(effect)];
    }
    const std::string& playing() const { return playing_; }

  private:
    const Clock* clock_;
    std::map<std::string, MusicScore> songs_;
    std::string playing_;
    TimeUs started_ = 0;
    std::array<int, kSoundEffectCount> effectCounts_{};
    std::vector<std::string> log_;
};

// "Hit", "WrongTap", "Miss", "ComboBonus", "ComboPenalty".
const char* soundEffectName(SoundEffect effect);

}  // namespace gira
