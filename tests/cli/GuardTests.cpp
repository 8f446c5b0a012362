// The guards of the command line's writes: exports never over the game's files; and, with real tarvel
// processes, two writers at once that lose no change, and writes killed at random points that always leave
// a mark and a copy from which the save can be put back.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "CliProcess.h"
#include "CliRun.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "app/Backup.h"
#include "app/SaveGuard.h"
#include "platform/files/RecordFile.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarvel {
namespace {

using fixtures::Bytes;

Bytes ThreeHeroes() {
    Bytes save = fixtures::SaveWithHeroes(3, 71);
    fixtures::EquipHeroes(save, 3);
    return save;
}

class CliGuards : public ::testing::Test {
protected:
    void SetUp() override {
        save = ThreeHeroes();
        fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один"}));
        fixtures::WriteAll(game / "TARVEL.SA0", save);
    }
    fixtures::TempFolder game;
    Bytes save;
};

TEST_F(CliGuards, ExportNeverGoesOverTheGamesOwnFiles) {
    ASSERT_EQ(RunCliOn(game.Path(), {"hero", "1", "1", "--set", "Money=5"}).status, 0);  // makes a copy
    const std::vector<BackupCopy> copies = ListBackups(PlatformFiles(), game.Path(), "TARVEL.SA0");
    ASSERT_EQ(copies.size(), 1u);
    const std::string targets[] = {game / "TARVEL.SA0", game / "TARVEL.SAV", game / "TARVEL.SA4",
                                   game / ("Backup/" + copies[0].name), game / "Backup/ring.tvx"};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const bool there = fixtures::Exists(target);
        const Bytes before = there ? fixtures::ReadAll(target) : Bytes{};
        CliResult r = RunCliOn(game.Path(), {"export", "1", "1", "sword", target, "--overwrite"});
        EXPECT_EQ(r.status, cli::kExitFailed);
        EXPECT_EQ(r.err, "tarvel: " + target +
                             " is one of the game's files or a copy of one in Backup, and an export never goes over "
                             "them; nothing written.\n");
        EXPECT_EQ(fixtures::Exists(target), there);
        if (there) {
            EXPECT_EQ(fixtures::ReadAll(target), before);
        }
    }
    EXPECT_EQ(RunCliOn(game.Path(), {"export", "1", "1", "sword", game / "sword.tvx"}).status, 0);
}

TEST_F(CliGuards, AnInterruptedWriteIsToldBeforeEveryCommand) {
    ASSERT_EQ(RunCliOn(game.Path(), {"hero", "1", "1", "--set", "Money=5"}).status, 0);
    const std::string copy = ListBackups(PlatformFiles(), game.Path(), "TARVEL.SA0").at(0).name;
    fixtures::WriteAll(game / ("Backup/" + copy + ".writing"), {});
    CliResult r = RunCliOn(game.Path(), {"slots"});
    EXPECT_EQ(r.status, cli::kExitCutShort) << "the slots read, one of them cut short";
    EXPECT_EQ(r.err,
              "tarvel: a write into TARVEL.SA0 (slot 1) was cut short: the save may be half-written. The copy "
              "from before it is " +
                  game.Path() + "Backup/" + copy + "; tarvel restore 1 " + copy + " puts it back.\n" +
                  "Game folder: " + game.Path() + "\n");
}

// The copies are listed original first, then newest first; restore puts one back after copying the save
// as it is now, and a copy that does not read as a save is refused.
TEST_F(CliGuards, BackupsAreListedAndOneIsPutBack) {
    ASSERT_EQ(RunCliOn(game.Path(), {"hero", "1", "1", "--set", "Money=5"}).status, 0);
    const Bytes afterFirst = fixtures::ReadAll(game / "TARVEL.SA0");
    ASSERT_EQ(RunCliOn(game.Path(), {"hero", "1", "1", "--set", "Money=6"}).status, 0);
    const Bytes afterSecond = fixtures::ReadAll(game / "TARVEL.SA0");
    const std::vector<BackupCopy> copies = ListBackups(PlatformFiles(), game.Path(), "TARVEL.SA0");
    ASSERT_EQ(copies.size(), 2u);
    ASSERT_TRUE(copies[0].original);

    CliResult listed = RunCliOn(game.Path(), {"backups", "1"});
    EXPECT_EQ(listed.status, 0);
    const size_t original = listed.out.find(copies[0].name), numbered = listed.out.find(copies[1].name);
    ASSERT_NE(original, std::string::npos) << listed.out;
    ASSERT_NE(numbered, std::string::npos) << listed.out;
    EXPECT_LT(original, numbered) << "the original first";
    EXPECT_NE(listed.out.find(std::to_string(save.size())), std::string::npos) << "with its size";

    struct Case {
        std::vector<std::string> args;
        const Bytes* expected;
    };
    const Case cases[] = {
        {{"restore", "1", "--original"}, &save},
        {{"restore", "1", "1"}, &afterFirst},  // by its number
        {{"restore", "1", copies[0].name}, &save},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        fixtures::WriteAll(game / "TARVEL.SA0", afterSecond);
        fixtures::WriteAll(game / ("Backup/" + copies[1].name + ".writing"), {});
        CliResult r = RunCliOn(game.Path(), c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(fixtures::ReadAll(game / "TARVEL.SA0"), *c.expected);
        EXPECT_TRUE(InterruptedWrites(PlatformFiles(), game.Path()).empty()) << "the marks of the save go";
        // The save as it was before the restore is among the copies.
        bool kept = false;
        for (const BackupCopy& copy : ListBackups(PlatformFiles(), game.Path(), "TARVEL.SA0"))
            kept = kept || fixtures::ReadAll(game / ("Backup/" + copy.name)) == afterSecond;
        EXPECT_TRUE(kept);
    }

    // A copy too short to hold the heroes, and a copy that is not there: refused, nothing written.
    fixtures::WriteAll(game / "Backup/TARVEL.SA0.0099-20300101-000000", Bytes(1000, 1));
    const Bytes now = fixtures::ReadAll(game / "TARVEL.SA0");
    for (const std::string& copy : {std::string("99"), std::string("TARVEL.SA0.0100-20300101-000000")}) {
        SCOPED_TRACE(copy);
        CliResult r = RunCliOn(game.Path(), {"restore", "1", copy});
        EXPECT_EQ(r.status, cli::kExitFailed);
        EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
        EXPECT_EQ(fixtures::ReadAll(game / "TARVEL.SA0"), now);
    }
    EXPECT_EQ(RunCliOn(game.Path(), {"restore", "1"}).status, 2);
}

#ifndef _WIN32
// Its exit code, or minus the signal that ended it.
int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

int32_t MoneyOf(const Bytes& save, int hero) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(save[fixtures::HeroStart(hero) + 48 + size_t(i)]) << (8 * i);
    return int32_t(v);
}

// Two processes change two heroes of one save at the same moment: both changes are in the save.
TEST_F(CliGuards, TwoWritersAtOnceLoseNoChange) {
    constexpr int kRounds = 30;
    int both = 0;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        pid_t a =
            SpawnQuiet({"--game", game.Path(), "hero", "1", "1", "--set", "Money=" + std::to_string(1000 + round)});
        pid_t b =
            SpawnQuiet({"--game", game.Path(), "hero", "1", "2", "--set", "Money=" + std::to_string(2000 + round)});
        EXPECT_EQ(Wait(a), 0);
        EXPECT_EQ(Wait(b), 0);
        const Bytes after = fixtures::ReadAll(game / "TARVEL.SA0");
        both += MoneyOf(after, 1) == 1000 + round && MoneyOf(after, 2) == 2000 + round;
    }
    EXPECT_EQ(both, kRounds);
    EXPECT_TRUE(InterruptedWrites(PlatformFiles(), game.Path()).empty());
}

// tarvel killed at random points of a write. Afterwards either the write is whole, or it never began,
// or a mark names a copy that holds the save as it was before, and restore puts it back: nothing is lost.
TEST_F(CliGuards, AKilledWriteLeavesAMarkAndTheCopyFromBefore) {
    Bytes written = save;
    // A clean run tells what the save becomes and how long a write takes here.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Wait(SpawnQuiet({"--game", game.Path(), "hero", "1", "1", "--set", "Money=77"})), 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    written = fixtures::ReadAll(game / "TARVEL.SA0");
    ASSERT_NE(written, save);

    // At least 60 kills; on a loaded machine the clean run's time says little about the next run's, so the
    // kills go on (up to five times as many) until some of them have landed inside a write.
    constexpr int kKills = 60;
    std::mt19937 random(20261216);
    std::uniform_int_distribution<long> delay(0, std::max<long>(took.count() * 3 / 2, 2000));
    int marked = 0, whole = 0, untouched = 0, lost = 0, kills = 0;
    for (int kill = 0; kill < kKills || (marked == 0 && kill < 5 * kKills); ++kill) {
        ++kills;
        SCOPED_TRACE(kill);
        fixtures::WriteAll(game / "TARVEL.SA0", save);
        pid_t p = SpawnQuiet({"--game", game.Path(), "hero", "1", "1", "--set", "Money=77"});
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(p, SIGKILL);
        Wait(p);
        const Bytes now = fixtures::ReadAll(game / "TARVEL.SA0");
        const std::vector<InterruptedWrite> marks = InterruptedWrites(PlatformFiles(), game.Path());
        if (!marks.empty()) {
            ++marked;
            ASSERT_EQ(marks.size(), 1u);
            EXPECT_EQ(marks[0].saveName, "TARVEL.SA0");
            const Bytes copy = fixtures::ReadAll(game / ("Backup/" + marks[0].copyName));
            EXPECT_EQ(copy, save) << "the named copy is the save as it was before";
            // And it goes back.
            CliResult r = RunCliOn(game.Path(), {"restore", "1", marks[0].copyName});
            EXPECT_EQ(r.status, 0) << r.err;
            if (copy != save || r.status != 0 || fixtures::ReadAll(game / "TARVEL.SA0") != save) ++lost;
            EXPECT_TRUE(InterruptedWrites(PlatformFiles(), game.Path()).empty());
        } else if (now == written) {
            ++whole;
        } else if (now == save) {
            ++untouched;
        } else {
            ++lost;
            ADD_FAILURE() << "a half-written save without a mark";
        }
    }
    std::cout << "[kills] " << kills << " kills: " << marked << " during the write (marked), " << whole << " after it, "
              << untouched << " before it; " << lost << " left a save that could not be put back\n";
    EXPECT_EQ(lost, 0);
    EXPECT_GT(marked, 0) << "some kills land inside the write";
}
#endif

}  // namespace
}  // namespace tarvel
