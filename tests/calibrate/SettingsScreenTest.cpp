// The settings screen: each choice is in force at once (the screen itself shows it), written into
// the player's settings file beside its other lines, and read back at the next start; a language
// chosen there passes the language screen by.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/ShellFixture.h"

namespace gira::testing {
namespace {

std::string tempSettings(const std::string& name) {
    const char* tmp = std::getenv("GIRA_TEST_TMP");
    const auto dir = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") /
                     ("settings-screen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / name;
    std::filesystem::remove(path);
    return path.string();
}

std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Choice {
    const char* name;
    const char* taps;         // on the settings screen, reached in Spanish
    const char* key;          // the setting they change
    const char* value;        // its value after them
    const char* idioma;       // the shell's language after them
    const char* captionPath;  // a control that shows the change at once
    const char* caption;
};

const Choice kChoices[] = {
    {"English", "tap bEN", "game.language", "EN", "EN", "bCalibrar", "Calibrate latency"},
    {"KeepShape", "tap bMantener", "display.fit", "keep", "ES", "bMantener", "Sin deformar"},
    {"StretchAgain", "tap bMantener\ntap bEstirar", "display.fit", "stretch", "ES", "bEstirar",
     "Llenarla"},
    {"MusicDown", "tap bMusicaMenos\ntap bMusicaMenos\ntap bMusicaMenos", "audio.musicVolume", "70",
     "ES", "tMusica", "70 %"},
    // Loudness stays within 0 to 100.
    {"EffectsNeverAboveAll", "tap bEfectosMenos\ntap bEfectosMas\ntap bEfectosMas",
     "audio.effectsVolume", "100", "ES", "tEfectos", "100 %"},
    {"EffectsOff",
     "tap bEfectosMenos\ntap bEfectosMenos\ntap bEfectosMenos\ntap bEfectosMenos\ntap "
     "bEfectosMenos\ntap bEfectosMenos\ntap bEfectosMenos\ntap bEfectosMenos\ntap "
     "bEfectosMenos\ntap bEfectosMenos\ntap bEfectosMenos",
     "audio.effectsVolume", "0", "ES", "tEfectos", "0 %"},
};

class SettingsChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(SettingsChoice, IsInForceAtOnceAndWrittenBesideTheFilesOtherLines) {
    const Choice& c = GetParam();
    const std::string path = tempSettings(std::string(c.name) + ".conf");
    std::ofstream(path) << "# my own\nads.unit = mine  # kept\n";
    ShellFixture f;
    f.shell.playerSettings().setFile(path);
    f.startAsGuest("Ana");
    ASSERT_EQ(f.run("tap bAjustes\n" + std::string(c.taps)), 0) << f.err.str();
    EXPECT_EQ(f.screen(), "ajustes");
    EXPECT_EQ(f.shell.settings().get(c.key), c.value);
    EXPECT_EQ(f.shell.getIdioma(), c.idioma);
    const Control* shown = f.shell.screen().find(c.captionPath);
    ASSERT_NE(shown, nullptr);
    const auto* field = dynamic_cast<const TextField*>(shown);
    EXPECT_EQ(field != nullptr ? field->text : shown->caption, c.caption);
    const std::string file = read(path);
    EXPECT_EQ(file.rfind("# my own\nads.unit = mine  # kept\n", 0), 0u) << file;
    const std::string line = std::string(c.key) + " = " + c.value + "\n";
    EXPECT_NE(file.find(line), std::string::npos) << file;
    // The next start reads what was written.
    Settings next;
    ASSERT_FALSE(next.apply(path, file));
    EXPECT_EQ(next.get(c.key), c.value);
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Choices, SettingsChoice, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.name); });

// The chosen one of each pair is marked; the back button leads to the main menu.
TEST(SettingsScreen, MarksTheChoicesInForceAndLeadsBackToTheMainMenu) {
    ShellFixture f;
    f.startAsGuest("Ana", "EN");
    ASSERT_EQ(f.run("tap bAjustes"), 0) << f.err.str();
    EXPECT_EQ(f.shell.screen().find("bEN")->look, "button.gold");
    EXPECT_EQ(f.shell.screen().find("bES")->look, "button");
    EXPECT_EQ(f.shell.screen().find("bEstirar")->look, "button.gold");
    EXPECT_EQ(f.text("tLatencia"), "Taps: on time \u00b7 Sound: on time");
    ASSERT_EQ(f.run("tap bES"), 0) << f.err.str();
    EXPECT_EQ(f.shell.screen().find("bES")->look, "button.gold");
    EXPECT_EQ(f.text("tLatencia"), "Toques: a tiempo \u00b7 Sonido: a tiempo");
    ASSERT_EQ(f.run("tap bVolver"), 0) << f.err.str();
    EXPECT_EQ(f.screen(), "menu2");
}

// A language chosen on the settings screen is taken on the language screen by itself, once the
// start-up has come to it; with none the player chooses there as ever.
TEST(SettingsScreen, AChosenLanguagePassesTheLanguageScreenBy) {
    Settings chosen;
    ASSERT_FALSE(chosen.apply("test", "game.language = EN\n"));
    ShellFixture f(nullptr, nullptr, &chosen);
    f.shell.start();
    ASSERT_EQ(f.run("wait 8000"), 0);
    EXPECT_EQ(f.screen(), "4") << "the start-up is not cut short";
    ASSERT_EQ(f.run("wait 2000"), 0);
    EXPECT_EQ(f.screen(), "menu1");
    EXPECT_EQ(f.shell.getIdioma(), "EN");

    ShellFixture plain;
    plain.startToLanguage();
    ASSERT_EQ(plain.run("wait 5000"), 0);
    EXPECT_EQ(plain.screen(), "5");
}

// A file that cannot be written changes nothing, and the screen says so.
TEST(SettingsScreen, AChangeThatCannotBeWrittenChangesNothing) {
    const std::string dir = tempSettings("folder");
    std::filesystem::create_directories(dir);  // a folder where the file should be
    ShellFixture f;
    f.shell.playerSettings().setFile(dir);
    f.startAsGuest("Ana", "EN");
    ASSERT_EQ(f.run("tap bAjustes\ntap bMantener"), 0) << f.err.str();
    EXPECT_EQ(f.shell.settings().get("display.fit"), "stretch");
    EXPECT_EQ(f.text("tLatencia").rfind("Could not save: ", 0), 0u) << f.text("tLatencia");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace gira::testing
