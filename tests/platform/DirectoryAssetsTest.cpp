/*
 * Writes a small asset folder to disk and reads it back through DirectoryAssets by relative name,
 * then checks that names which are missing, empty, a folder or outside the root give no result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/DirectoryAssets.h"

namespace gira {
namespace {

TEST(DirectoryAssetsTest, ReadsInsideTheFolderAndRefusesNamesThatLeaveIt) {
    const char* tmp = std::getenv("GIRA_TEST_TMP");
    const std::filesystem::path root = std::filesystem::path(tmp ? tmp : "/tmp") / "assets_test";
    std::filesystem::create_directories(root / "quiz");
    std::ofstream(root / "quiz" / "QuizESP.txt") << "\xc2\xbfQui\xc3\xa9n?\n";
    // This file really exists one level above the root, so refusing it cannot be put down to
    // absence.
    std::ofstream(root.parent_path() / "secret.txt") << "no";
    const DirectoryAssets assets(root);
    EXPECT_EQ(assets.read("quiz/QuizESP.txt"), "\xc2\xbfQui\xc3\xa9n?\n");
    EXPECT_EQ(assets.size("quiz/QuizESP.txt"), 10u);
    for (const char* bad :
         {"../secret.txt", "quiz/../../secret.txt", "/etc/passwd", "", "quiz", "missing.txt"}) {
        EXPECT_FALSE(assets.read(bad)) << bad;
        EXPECT_FALSE(assets.size(bad)) << bad;
    }
}

}  // namespace
}  // namespace gira
