// Copies of a save before the first write of a run: the copy and its name, one per save and run, the 20
// newest kept, and the failures that leave the game folder as it was.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

#include "GameFolder.h"
#include "app/Backup.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

fs::path PathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}
std::string Utf8Of(const fs::path& p) {
    std::u8string s = p.generic_u8string();
    return std::string(s.begin(), s.end());
}

// Every file and folder under a folder: its path relative to it, and its bytes (nothing for a folder).
using Tree = std::map<std::string, std::optional<Bytes>>;

Tree Snapshot(const std::string& folder) {
    Tree tree;
    const fs::path root = PathOf(folder);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        std::string name = Utf8Of(fs::relative(e.path(), root));
        if (e.is_directory())
            tree[name] = std::nullopt;
        else
            tree[name] = fixtures::ReadAll(Utf8Of(e.path()));
    }
    return tree;
}

BackupTime At(int year, int month, int day, int hour, int minute, int second) {
    return {.year = year, .month = month, .day = day, .hour = hour, .minute = minute, .second = second};
}

// The text of the runtime_error that the call throws; nothing when it throws none.
std::optional<std::string> ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

class Backups : public ::testing::Test {
protected:
    void SetUp() override {
        ResetBackups();
        fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один", "Два"}));
        save0 = fixtures::Background(fixtures::kSaveFileSize, 3);
        save1 = fixtures::Background(fixtures::kSaveFileSize, 4);
        fixtures::WriteAll(game / "TARVEL.SA0", save0);
        fixtures::WriteAll(game / "TARVEL.SA1", save1);
    }
    void TearDown() override { ResetBackups(); }

    void BackUp(const std::string& save, const BackupTime& time) { BackUpBeforeFirstWrite(game.Path(), save, time); }
    std::string InBackup(const std::string& name) const { return game.Path() + "Backup/" + name; }
    // The names in the Backup folder, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : Snapshot(game.Path() + "Backup")) names.push_back(name);
        return names;
    }
    void MakeBackupFolder() { fs::create_directory(PathOf(game / "Backup")); }

    fixtures::TempFolder game;
    Bytes save0, save1;
};

TEST_F(Backups, TheFirstWriteCopiesTheWholeSaveAndNothingElseChanges) {
    Tree expected = Snapshot(game.Path());
    BackUp("TARVEL.SA0", At(2026, 12, 16, 9, 30, 15));
    expected["Backup"] = std::nullopt;
    expected["Backup/TARVEL.SA0.20261216-093015"] = save0;
    EXPECT_EQ(Snapshot(game.Path()), expected);
}

TEST_F(Backups, TheCopyIsNamedByTheSaveAndTheLocalTime) {
    struct Case {
        BackupTime time;
        const char* stamp;
    };
    const Case cases[] = {
        {At(2026, 12, 16, 9, 30, 15), "20261216-093015"},
        {At(1999, 1, 2, 3, 4, 5), "19990102-030405"},
        {At(2030, 10, 31, 23, 59, 59), "20301031-235959"},
        {At(2000, 2, 29, 0, 0, 0), "20000229-000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        EXPECT_EQ(StampText(c.time), c.stamp);
    }
    BackUp("TARVEL.SA1", cases[1].time);
    EXPECT_EQ(Names(), std::vector<std::string>{"TARVEL.SA1.19990102-030405"});
    EXPECT_EQ(fixtures::ReadAll(InBackup("TARVEL.SA1.19990102-030405")), save1);
}

TEST_F(Backups, TheSavesNameIsTakenFromItsPath) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"c:\\Program Files\\Ulmarc\\Tarvel\\TARVEL.SA3", "TARVEL.SA3"},
        {"/tmp/game/TARVEL.SA0", "TARVEL.SA0"},
        {"c:\\mixed/way\\TARVEL.SA9", "TARVEL.SA9"},
        {"TARVEL.SA5", "TARVEL.SA5"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
}

TEST_F(Backups, WithoutAGivenTimeTheClockNamesTheCopy) {
    const std::string before = StampText(LocalTimeNow());
    BackUpBeforeFirstWrite(game.Path(), "TARVEL.SA0");
    const std::string after = StampText(LocalTimeNow());
    std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 1u);
    const std::string prefix = "TARVEL.SA0.";
    ASSERT_TRUE(StartsWith(names[0], prefix)) << names[0];
    std::string stamp = names[0].substr(prefix.size());
    ASSERT_EQ(stamp.size(), 15u) << stamp;
    for (size_t i = 0; i < stamp.size(); ++i)
        EXPECT_TRUE(i == 8 ? stamp[i] == '-' : std::isdigit(uint8_t(stamp[i])) != 0) << stamp;
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(fixtures::ReadAll(InBackup(names[0])), save0);
}

TEST_F(Backups, OnlyTheFirstWriteOfARunIntoASaveIsBackedUp) {
    BackUp("TARVEL.SA0", At(2026, 1, 1, 10, 0, 0));
    const Bytes edited = fixtures::Background(fixtures::kSaveFileSize, 9);
    fixtures::WriteAll(game / "TARVEL.SA0", edited);
    BackUp("TARVEL.SA0", At(2026, 1, 1, 10, 5, 0));
    BackUp("TARVEL.SA1", At(2026, 1, 1, 10, 6, 0));
    EXPECT_EQ(Names(), (std::vector<std::string>{"TARVEL.SA0.20260101-100000", "TARVEL.SA1.20260101-100600"}));
    EXPECT_EQ(fixtures::ReadAll(InBackup("TARVEL.SA0.20260101-100000")), save0) << "the save before the write";

    ResetBackups();  // a new run
    BackUp("TARVEL.SA0", At(2026, 1, 2, 8, 0, 0));
    EXPECT_EQ(Names(), (std::vector<std::string>{"TARVEL.SA0.20260101-100000", "TARVEL.SA0.20260102-080000",
                                                 "TARVEL.SA1.20260101-100600"}));
    EXPECT_EQ(fixtures::ReadAll(InBackup("TARVEL.SA0.20260102-080000")), edited);
}

TEST_F(Backups, CopiesWithinOneSecondGetANumberAndNoneIsOverwritten) {
    const BackupTime now = At(2026, 6, 1, 12, 0, 0);
    std::vector<Bytes> versions;
    for (int run = 0; run < 3; ++run) {
        versions.push_back(fixtures::Background(fixtures::kSaveFileSize, uint32_t(20 + run)));
        fixtures::WriteAll(game / "TARVEL.SA0", versions.back());
        ResetBackups();
        BackUp("TARVEL.SA0", now);
    }
    const char* names[] = {"TARVEL.SA0.20260601-120000", "TARVEL.SA0.20260601-120000-2",
                           "TARVEL.SA0.20260601-120000-3"};
    ASSERT_EQ(Names(), std::vector<std::string>(std::begin(names), std::end(names)));
    for (int run = 0; run < 3; ++run) EXPECT_EQ(fixtures::ReadAll(InBackup(names[run])), versions[size_t(run)]) << run;
}

TEST_F(Backups, TheTwentyNewestCopiesOfEachSaveAreKept) {
    MakeBackupFolder();
    // Older copies of another save, and files that are not copies of TARVEL.SA0.
    std::vector<std::string> others;
    for (int i = 0; i < 22; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "TARVEL.SA1.201901%02d-000000", i + 1);
        others.push_back(name);
    }
    for (const char* name : {"notes.txt", "TARVEL.SA0.old", "TARVEL.SA0.20180101-000000.partial",
                             "TARVEL.SA0.2018-01-01", "TARVEL.SA01.20180101-000000"})
        others.push_back(name);
    for (size_t i = 0; i < others.size(); ++i)
        fixtures::WriteAll(InBackup(others[i]), fixtures::Background(100 + i, uint32_t(i)));
    const Tree untouched = Snapshot(game.Path() + "Backup");

    std::vector<std::pair<std::string, Bytes>> made;
    for (int run = 1; run <= 25; ++run) {
        SCOPED_TRACE(run);
        Bytes version = fixtures::Background(fixtures::kSaveFileSize, uint32_t(100 + run));
        fixtures::WriteAll(game / "TARVEL.SA0", version);
        ResetBackups();
        const BackupTime time = At(2026, 2, run, 7, run, 0);
        BackUp("TARVEL.SA0", time);
        made.emplace_back("TARVEL.SA0." + StampText(time), version);
        size_t copies = 0;
        for (const std::string& name : Names()) copies += StartsWith(name, "TARVEL.SA0.2026");
        EXPECT_EQ(copies, size_t(std::min(run, kBackupsKept)));
    }

    Tree expected = untouched;
    for (size_t i = 5; i < made.size(); ++i) expected[made[i].first] = made[i].second;
    EXPECT_EQ(Snapshot(game.Path() + "Backup"), expected);
}

TEST_F(Backups, TheNewestAreFoundByTheTimeInTheNameAndThenByTheNumber) {
    MakeBackupFolder();
    // Laid down in an order of their own: the times in the names decide, not the files' ages.
    std::vector<std::string> old = {"TARVEL.SA0.20240101-000000-10", "TARVEL.SA0.20231231-235959",
                                    "TARVEL.SA0.20240101-000000", "TARVEL.SA0.20240101-000000-2"};
    for (int i = 0; i < 18; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "TARVEL.SA0.20250201-%02d0000", 17 - i);
        old.push_back(name);
    }
    for (const std::string& name : old) fixtures::WriteAll(InBackup(name), {1, 2, 3});
    Tree expected = Snapshot(game.Path() + "Backup");

    BackUp("TARVEL.SA0", At(2026, 3, 3, 3, 3, 3));
    expected["TARVEL.SA0.20260303-030303"] = save0;
    // 23 copies: the three oldest go. "-2" is older than "-10".
    for (const char* gone :
         {"TARVEL.SA0.20231231-235959", "TARVEL.SA0.20240101-000000", "TARVEL.SA0.20240101-000000-2"})
        expected.erase(gone);
    EXPECT_EQ(Snapshot(game.Path() + "Backup"), expected);
}

TEST_F(Backups, AFileNamedBackupStopsTheCopyAndChangesNothing) {
    fixtures::WriteAll(game / "Backup", {'n', 'o', 't', 'e', 's'});
    const Tree before = Snapshot(game.Path());
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        std::optional<std::string> error = ErrorOf([&] { BackUp("TARVEL.SA0", At(2026, 4, 4, 4, 4, 4)); });
        ASSERT_TRUE(error.has_value()) << "a failed copy is tried again on the next write";
        EXPECT_EQ(*error, "Backup of TARVEL.SA0 failed: " + game.Path() + "Backup is a file, not a folder");
        EXPECT_EQ(Snapshot(game.Path()), before);
    }
    fixtures::Remove(game / "Backup");
    BackUp("TARVEL.SA0", At(2026, 4, 4, 4, 4, 5));
    EXPECT_EQ(Names(), std::vector<std::string>{"TARVEL.SA0.20260404-040405"});
}

// The copies already made, all old enough to be removed by a copy that succeeded.
void LayTwentyOldCopies(const std::string& backup) {
    for (int i = 0; i < kBackupsKept; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "TARVEL.SA0.201001%02d-000000", i + 1);
        fixtures::WriteAll(backup + name, fixtures::Background(50, uint32_t(i)));
    }
}

TEST_F(Backups, AFolderWhereTheCopyIsWrittenStopsItAndChangesNothing) {
    MakeBackupFolder();
    LayTwentyOldCopies(game.Path() + "Backup/");
    fs::create_directory(PathOf(InBackup("TARVEL.SA0.20260505-050505.partial")));
    const Tree before = Snapshot(game.Path());
    std::optional<std::string> error = ErrorOf([&] { BackUp("TARVEL.SA0", At(2026, 5, 5, 5, 5, 5)); });
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(
        StartsWith(*error, "Backup of TARVEL.SA0 failed: cannot write the copy into " + game.Path() + "Backup ("))
        << *error;
    EXPECT_EQ(Snapshot(game.Path()), before) << "no old copy goes when no new one was made";
}

TEST_F(Backups, AMissingSaveIsAnErrorAndCreatesNoFolder) {
    fixtures::Remove(game / "TARVEL.SA1");
    const Tree before = Snapshot(game.Path());
    std::optional<std::string> error = ErrorOf([&] { BackUp("TARVEL.SA1", At(2026, 5, 5, 5, 5, 5)); });
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(StartsWith(*error, "Backup of TARVEL.SA1 failed: cannot read the save (")) << *error;
    EXPECT_EQ(Snapshot(game.Path()), before);
}

#ifndef _WIN32
// A folder that nobody, root included, may change: chattr +i, where the file system has it.
class Immutable {
public:
    explicit Immutable(std::string path) : path_(std::move(path)) {
        on_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
    }
    ~Immutable() {
        if (on_) (void)std::system(("chattr -i '" + path_ + "' 2>/dev/null").c_str());
    }
    bool On() const { return on_; }

private:
    std::string path_;
    bool on_ = false;
};

TEST_F(Backups, AFolderThatCannotBeWrittenStopsTheCopyAndChangesNothing) {
    MakeBackupFolder();
    LayTwentyOldCopies(game.Path() + "Backup/");
    const Tree before = Snapshot(game.Path());
    Immutable locked(game / "Backup");
    if (!locked.On()) GTEST_SKIP() << "chattr +i is not available here";
    std::optional<std::string> error = ErrorOf([&] { BackUp("TARVEL.SA0", At(2026, 5, 5, 5, 5, 5)); });
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(
        StartsWith(*error, "Backup of TARVEL.SA0 failed: cannot write the copy into " + game.Path() + "Backup ("))
        << *error;
    EXPECT_EQ(Snapshot(game.Path()), before);
}
#endif

}  // namespace
}  // namespace tarvel
