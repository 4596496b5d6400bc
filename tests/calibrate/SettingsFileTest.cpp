// One setting written into a user's settings file: the key's line replaced or a line appended,
// everything else of the file as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/Settings.h"
#include "shell/SettingsFile.h"

namespace gira {
namespace {

struct Case {
    const char* name;
    const char* before;
    const char* after;  // with input.offsetMs set to 40
};

const Case kCases[] = {
    {"Empty", "", "input.offsetMs = 40\n"},
    {"AppendedAfterTheRest", "# mine\nserver.base = http://a.example/\n",
     "# mine\nserver.base = http://a.example/\ninput.offsetMs = 40\n"},
    {"LastLineWithoutItsEnd", "ads.unit = u", "ads.unit = u\ninput.offsetMs = 40\n"},
    {"ReplacedInPlaceKeepingItsComment", "a.b = 1\n  input.offsetMs=7   # my phone\nads.unit = u\n",
     "a.b = 1\n  input.offsetMs= 40  # my phone\nads.unit = u\n"},
    {"EveryLineSettingIt", "input.offsetMs = 1\nads.unit = u\ninput.offsetMs = 2",
     "input.offsetMs = 40\nads.unit = u\ninput.offsetMs = 40"},
    // A comment that names the key sets nothing; another key that begins like it is another.
    {"CommentsAndLookalikesStay", "# input.offsetMs = 5\ninput.offsetMsx = 3\n",
     "# input.offsetMs = 5\ninput.offsetMsx = 3\ninput.offsetMs = 40\n"},
    {"WindowsLineEnds", "ads.unit = u\r\ninput.offsetMs = 9\r\n",
     "ads.unit = u\r\ninput.offsetMs = 40\r\n"},
    {"WindowsLineEndsAppended", "ads.unit = u\r\n", "ads.unit = u\r\ninput.offsetMs = 40\r\n"},
    {"ByteOrderMarkOnTheKeysLine", "\xEF\xBB\xBFinput.offsetMs = 9\n",
     "\xEF\xBB\xBFinput.offsetMs = 40\n"},
};

class WithSetting : public ::testing::TestWithParam<Case> {};

TEST_P(WithSetting, ChangesOnlyTheKeysLine) {
    EXPECT_EQ(withSetting(GetParam().before, "input.offsetMs", "40"), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Files, WithSetting, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WithSetting, WhatItWritesIsReadBackAsTheValue) {
    Settings s;
    const std::string text =
        withSetting(withSetting("# phone\naudio.offsetMs = 12 # old\n", "input.offsetMs", "35"),
                    "audio.offsetMs", "-20");
    ASSERT_FALSE(s.apply("settings.conf", text));
    EXPECT_EQ(s.millis("input.offsetMs"), 35);
    EXPECT_EQ(s.millis("audio.offsetMs"), -20);
}

TEST(ReplaceFile, WritesTheWholeTextAndLeavesNoTemporaryFile) {
    const char* tmp = std::getenv("GIRA_TEST_TMP");
    const auto dir = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") /
                     ("settings-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "settings.conf").string();
    std::ofstream(path) << "old\n";
    EXPECT_FALSE(replaceFile(path, "new = 1\n"));
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "new = 1\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    // A folder that does not exist: a message, and nothing made.
    EXPECT_TRUE(replaceFile((dir / "no" / "settings.conf").string(), "x"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace gira
