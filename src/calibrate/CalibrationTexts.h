// The calibration's texts in both languages. `{}` marks where a figure goes, in order.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace gira {

enum class CalibrationText {
    Title,
    Intro,
    LookHeading,
    LookBody,
    ListenHeading,
    ListenBody,
    Progress,
    TapsLate,
    TapsOnTime,
    TapsEarly,
    TapsTooLate,
    SoundLate,
    SoundOnTime,
    SoundEarly,
    Counted,
    TooFew,
    TooUneven,
    Ambiguous,
    NoSound,
    Saved,
    SavedInGame,
    SaveFailed,
    Start,
    Next,
    Again,
    Save,
    Quit,
    Back,
};

// The text in "EN" or "ES" (anything else: Spanish, the game's first language).
std::string_view calibrationText(CalibrationText id, std::string_view idioma);
// The text with its `{}` replaced by `figures` in order.
std::string calibrationText(CalibrationText id, std::string_view idioma,
                            std::initializer_list<std::string> figures);

// How the taps' delay reads to a player: `measured` is what the taps showed (ms, may be below 0
// or above what the game allows), `allowed` what the game will allow for.
std::string tapsPhrase(int measured, int allowed, std::string_view idioma);
// How the sound's delay reads (ms; below 0: heard before the picture is seen).
std::string soundPhrase(int audioMs, std::string_view idioma);

}  // namespace gira
