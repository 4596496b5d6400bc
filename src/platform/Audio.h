// Music and sound effects: songs and effects are given as scores, played over the audio device;
// the song's played position is the level's master clock.
#pragma once

#include <optional>
#include <string>

#include "engine/Time.h"
#include "platform/MusicScore.h"

namespace gira {

enum class SoundEffect { Hit, WrongTap, Miss, ComboBonus, ComboPenalty };
constexpr int kSoundEffectCount = 5;

// A loudness setting (whole percent 0..100) as the gain the sound is mixed at: on a square
// curve, so equal steps of the setting sound about as large (50 is a quarter of the power).
inline float volumeGain(int percent) {
    const float p = static_cast<float>(percent < 0 ? 0 : percent > 100 ? 100 : percent) / 100.0f;
    return p * p;
}

class Audio {
  public:
    virtual ~Audio() = default;

    // False when nothing can sound (no soundfont, no device, a headless run): every call below
    // is then harmless.
    virtual bool available() const = 0;
    // Why the audio is silent, for one line of the start-up log; empty when it works.
    virtual std::string problem() const = 0;

    // Makes a song ready under a name (a LevelKey): it is rendered once, in the background, and
    // kept; preparing the same name with the same score again costs nothing.
    virtual void prepareSong(const std::string& name, const MusicScore& score) = 0;
    // Starts a prepared song from its beginning, replacing the one playing; unknown names stop.
    virtual void playSong(const std::string& name) = 0;
    // As playSong, but the song starts over from its beginning each time it ends (the menus'
    // music) until another is played or it is stopped. Audio that cannot loop plays it once.
    virtual void playLoop(const std::string& name) { playSong(name); }
    virtual void stopSong() = 0;
    // How far the playing song has been heard, advancing smoothly and never backwards; absent
    // when no song plays or no clock of the sound can be told (silent audio): the stage then
    // follows the host clock. It goes on counting after the song's end.
    virtual std::optional<TimeUs> songPosition() const = 0;

    // Effects are short scores rendered once; playing one mixes it over the song.
    virtual void prepareEffect(SoundEffect effect, const MusicScore& score) = 0;
    virtual void playEffect(SoundEffect effect) = 0;
    // Stops the song and every sounding effect.
    virtual void stopAll() = 0;
    // The player's loudness of the music and of the effects, each 0..1 of the mix as made (1, the
    // default: as made). Audio that cannot sound ignores it.
    virtual void setVolumes(float music, float effects) {
        (void)music;
        (void)effects;
    }
};

}  // namespace gira
