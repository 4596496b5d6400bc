#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/ValueJson.h"
#include "platform/headless/MemoryDebugLog.h"
#include "platform/sqlite/SqliteRecord.h"
#include "support/RecordFiles.h"
#include "support/ShellFixture.h"

namespace gira {
namespace {

namespace fs = std::filesystem;
using testing::freshRecordDir;
using testing::OtherProgram;
using testing::ShellFixture;

TEST(SqliteRecord, ValuesKeepTheirTypeAcrossARestart) {
    const auto dir = freshRecordDir("types");
    const auto path = (dir / "scoreData.db").string();
    MemoryDebugLog log;
    const Value list(Value::List{"1", Value(1.0), "0", "", "ñ€"});
    {
        SqliteRecord record(path, log);
        ASSERT_TRUE(record.put("score", Value(1234.0)));
        ASSERT_TRUE(record.put("guest", Value("1")));
        ASSERT_TRUE(record.put("items", list));
        ASSERT_TRUE(record.put("score", Value(1235.0)));  // overwrite
    }
    SqliteRecord again(path, log);
    EXPECT_EQ(*again.get("score"), Value(1235.0));
    EXPECT_EQ(*again.get("guest"), Value("1"));
    EXPECT_TRUE(again.get("guest")->isText());
    EXPECT_EQ(*again.get("items"), list);
    EXPECT_FALSE(again.get("fans"));
    EXPECT_TRUE(log.lines().empty());
}

class DamagedRecord : public ::testing::TestWithParam<std::string> {};

TEST_P(DamagedRecord, IsMovedAsideAndPlayGoesOnAsOnAFirstLaunch) {
    const auto dir = freshRecordDir("damaged");
    const auto path = dir / "scoreData.db";
    {
        std::ofstream out(path, std::ios::binary);
        out << GetParam();
    }
    MemoryDebugLog log;
    SqliteRecord record(path.string(), log);
    ASSERT_TRUE(record.open());
    ASSERT_FALSE(record.movedAside().empty());
    std::ifstream kept(record.movedAside(), std::ios::binary);
    std::string keptText((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(keptText, GetParam());  // never overwritten
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("moved aside"), std::string::npos);

    ShellFixture f(&record);
    f.startAsGuest("Ana");
    EXPECT_EQ(*record.get("fans"), Value(0.0));
    EXPECT_EQ(f.text("tFans"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedRecord,
    ::testing::Values(std::string("this is not a database at all, just some text"),
                      std::string("SQLite format 3") + std::string(1, '\0') +
                          std::string(200, '\x7f')));

// A data folder that cannot be made (its parent is a plain file): the run plays as on a first
// launch on a record in memory, rather than on figures that read as not-a-number.
TEST(SqliteRecord, WithNoWritableFolderTheRunPlaysOnARecordInMemory) {
    const auto dir = freshRecordDir("nofolder");
    { std::ofstream(dir / "data") << "a file where the folder should be"; }
    MemoryDebugLog log;
    SqliteRecord record((dir / "data" / "gira" / "scoreData.db").string(), log);
    ASSERT_TRUE(record.open());
    EXPECT_FALSE(record.keepsProgress());
    EXPECT_TRUE(record.movedAside().empty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("progress is not saved"), std::string::npos);
    std::ifstream untouched(dir / "data");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(untouched)), {}),
              "a file where the folder should be");

    ShellFixture f(&record);
    f.startAsGuest("Ana");
    EXPECT_EQ(f.text("tFans"), "0");
    EXPECT_EQ(f.text("tCash"), "0");
    f.shell.profile().putFans(197);
    EXPECT_EQ(*record.get("fans"), Value(197.0));
}

// Runs `body` in a child process as an unprivileged user (root writes to write-protected files
// anyway) and returns its exit status; 77 when no such user can be taken.
int asUnprivilegedUser(const std::function<int()>& body) {
    if (::geteuid() != 0) return body();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

struct WriteProtectedCase {
    const char* name;
    const char* journal;  // the journal mode the file was last written in
};

void PrintTo(const WriteProtectedCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteProtectedRecord : public ::testing::TestWithParam<WriteProtectedCase> {};

// A sound record the player cannot write (a write-protected file in a folder that can be
// written) is neither set aside nor played as a first launch: the run starts from what it
// holds, the figures earned show, and the file is left exactly as it was.
TEST_P(WriteProtectedRecord, IsPlayedFromACopyInMemoryAndLeftAsItWas) {
    // Under /tmp (open to every user) rather than the build tree, which the unprivileged user
    // may not be able to enter.
    fs::path dir = fs::temp_directory_path() / ("gira-record-ro-" + std::string(GetParam().name) +
                                                "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto path = (dir / "scoreData.db").string();
    {
        MemoryDebugLog log;
        SqliteRecord record(path, log);
        ASSERT_TRUE(record.put("fans", Value(197.0)));
        ASSERT_TRUE(record.put("username", Value("Ana")));
    }
    ASSERT_TRUE(OtherProgram(path).run(std::string("PRAGMA journal_mode=") + GetParam().journal));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    std::ifstream before(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(before)), {});

    const int status = asUnprivilegedUser([&] {
        if (::access(path.c_str(), R_OK) != 0) return 77;  // a temporary folder closed to them
        MemoryDebugLog log;
        SqliteRecord record(path, log);
        if (!record.open() || record.keepsProgress() || !record.movedAside().empty()) return 1;
        if (record.get("fans") != Value(197.0) || record.get("username") != Value("Ana")) return 2;
        if (!record.put("fans", Value(297.0)) || record.get("fans") != Value(297.0)) return 3;
        if (log.lines().size() != 1 ||
            log.lines()[0].find("progress is not saved") == std::string::npos) {
            return 4;
        }
        return 0;
    });
    if (status == 77) GTEST_SKIP() << "no unprivileged user to run as, or /tmp closed to it";
    EXPECT_EQ(status, 0) << "1: not in memory or set aside, 2: figures lost, 3: no write, 4: log";
    std::ifstream after(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), bytes);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Journals, WriteProtectedRecord,
                         ::testing::Values(WriteProtectedCase{"wal", "WAL"},
                                           WriteProtectedCase{"rollback", "DELETE"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that stops taking writes during the run (here another program holds it longer than the
// record waits): what the player earns from then on is kept in memory and still reads back.
TEST(SqliteRecord, AFileThatStopsTakingWritesHandsOverToACopyInMemory) {
    const auto dir = freshRecordDir("busy");
    const auto path = (dir / "scoreData.db").string();
    MemoryDebugLog log;
    SqliteRecord record(path, log);
    ASSERT_TRUE(record.put("fans", Value(197.0)));
    ASSERT_TRUE(record.keepsProgress());
    {
        OtherProgram other(path);
        ASSERT_TRUE(other.holdWrites());
        EXPECT_TRUE(record.put("cash", Value(100.0)));
        EXPECT_FALSE(record.keepsProgress());
        EXPECT_EQ(*record.get("fans"), Value(197.0));
        EXPECT_EQ(*record.get("cash"), Value(100.0));
        EXPECT_TRUE(record.put("fans", Value(297.0)));
        EXPECT_EQ(*record.get("fans"), Value(297.0));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("progress is not saved"), std::string::npos);
    }
    // The file still holds what was saved before.
    SqliteRecord again(path, log);
    EXPECT_EQ(*again.get("fans"), Value(197.0));
    EXPECT_FALSE(again.get("cash"));
}

TEST(SqliteRecord, AnUnreadableValueReadsAsMissingAndIsLogged) {
    const auto dir = freshRecordDir("badvalue");
    const auto path = (dir / "r.db").string();
    MemoryDebugLog log;
    {
        SqliteRecord record(path, log);
        ASSERT_TRUE(record.put("fans", Value(3.0)));
        ASSERT_TRUE(record.put("cash", Value(5.0)));
    }
    // A value written by something else that is not ours.
    ASSERT_TRUE(OtherProgram(path).run("UPDATE record SET value = '{\"a\":1}' WHERE key = 'fans'"));
    SqliteRecord again(path, log);
    EXPECT_FALSE(again.get("fans"));
    EXPECT_EQ(*again.get("cash"), Value(5.0));  // the rest of the record reads as before
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("\"fans\" is unreadable"), std::string::npos);
    EXPECT_FALSE(fromJson("{\"a\":1}"));
    EXPECT_FALSE(fromJson("[1,"));
    EXPECT_FALSE(fromJson("1e999"));  // beyond every number: unreadable, then seeded as missing
    EXPECT_FALSE(fromJson("[1,-1e999]"));
    EXPECT_EQ(*fromJson("[\"a\\u00f1\",2.5,[]]"),
              Value(Value::List{"añ", Value(2.5), Value(Value::List{})}));
}

TEST(GuestRecord, FiguresAndNameReadBackAfterARestartEqualTheTotalsInMemory) {
    const auto dir = freshRecordDir("restart");
    const auto path = (dir / "scoreData.db").string();
    MemoryDebugLog log;
    double fans = 0, cash = 0;
    Value::List levels;
    {
        SqliteRecord record(path, log);
        ShellFixture f(&record);
        f.startAsGuest("Ana María");
        auto& p = f.shell.profile();
        p.putScore(350);
        p.putFans(197);
        p.putCash(100);
        p.levelCompleted("lvl1_1");
        p.putLogro(1);
        fans = p.fans;
        cash = p.cash;
        levels = p.levels;
    }
    SqliteRecord record(path, log);
    ShellFixture f(&record);
    f.startToMenu1();
    f.run("tap bSinReg");
    EXPECT_EQ(f.text("tUser"), "Ana María");
    f.run("tap bPlayAsGuest");
    EXPECT_EQ(f.text("tFans"), "197");
    EXPECT_EQ(f.text("tCash"), "100");
    EXPECT_EQ(f.text("tScore"), "350");
    EXPECT_EQ(f.shell.profile().fans, fans);
    EXPECT_EQ(f.shell.profile().cash, cash);
    EXPECT_EQ(f.shell.profile().levels, levels);
    EXPECT_EQ(f.shell.profile().levels[0], Value(1.0));
    EXPECT_EQ(f.shell.profile().levels[1], Value("0"));
}

}  // namespace
}  // namespace gira
