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
    LookResult,
    ListenHeading,
    ListenBody,
    ListenResult,
    TooFew,
    NoSound,
    Saved,
    SaveFailed,
    Start,
    Next,
    Again,
    Save,
    Quit,
};

// The text in "EN" or "ES" (anything else: Spanish, the game's first language).
std::string_view calibrationText(CalibrationText id, std::string_view idioma);
// The text with its `{}` replaced by `figures` in order.
std::string calibrationText(CalibrationText id, std::string_view idioma,
                            std::initializer_list<std::string> figures);

}  // namespace gira
