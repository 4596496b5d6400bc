#include "platform/headless/HeadlessAudio.h"

namespace gira {

const char* soundEffectName(SoundEffect effect) {
    switch (effect) {
        case SoundEffect::Hit:
            return "Hit";
        case SoundEffect::WrongTap:
            return "WrongTap";
        case SoundEffect::Miss:
            return "Miss";
        case SoundEffect::ComboBonus:
            return "ComboBonus";
        case SoundEffect::ComboPenalty:
            return "ComboPenalty";
    }
    return "?";
}

void HeadlessAudio::prepareSong(const std::string& name, const MusicScore& score) {
    songs_[name] = score;
    log_.push_back("prepare " + name);
}

void HeadlessAudio::playSong(const std::string& name) {
    if (songs_.count(name) == 0) {
        stopSong();
        return;
    }
    playing_ = name;
    started_ = clock_ != nullptr ? clock_->now() : 0;
    log_.push_back("play " + name);
}

void HeadlessAudio::stopSong() {
    playing_.clear();
    log_.push_back("stop");
}

std::optional<TimeUs> HeadlessAudio::songPosition() const {
    if (playing_.empty() || clock_ == nullptr) return std::nullopt;
    return clock_->now() - started_;
}

void HeadlessAudio::prepareEffect(SoundEffect effect, const MusicScore&) {
    log_.push_back(std::string("prepare effect ") + soundEffectName(effect));
}

void HeadlessAudio::playEffect(SoundEffect effect) {
    ++effectCounts_[static_cast<std::size_t>(effect)];
    log_.push_back(std::string("effect ") + soundEffectName(effect));
}

void HeadlessAudio::stopAll() {
    stopSong();
    log_.push_back("stop all");
}

}  // namespace gira
