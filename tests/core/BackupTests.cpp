// Copies of a save before a write: the original kept for good, the 20 newest beside it in an order that no
// clock can turn round, no copy of the same bytes twice, only real files in a real folder, and the failures
// that leave the game folder as it was.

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
#include "app/OwnTexts.h"
#include "platform/files/RecordFile.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

// The copies of a save kept besides its original, as the README tells the player.
constexpr int kCopiesKept = 20;

fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
std::string Utf8Of(const fs::path& p) {
    std::u8string s = p.generic_u8string();
    return std::string(s.begin(), s.end());
}

// Every file, folder and link under a folder: its path relative to it, and its bytes (nothing for a folder).
using Tree = std::map<std::string, std::optional<Bytes>>;

Tree Snapshot(const std::string& folder) {
    Tree tree;
    const fs::path root = PathOf(folder);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        std::string name = Utf8Of(e.path().lexically_relative(root));
        if (e.is_symlink()) {
            // A link stands for where it leads, not for what is there.
            const std::string to = "link to " + Utf8Of(fs::read_symlink(e.path()));
            tree[name] = Bytes(to.begin(), to.end());
        } else if (e.is_directory())
            tree[name] = std::nullopt;
        else
            tree[name] = fixtures::ReadAll(Utf8Of(e.path()));
    }
    return tree;
}

BackupTime At(int year, int month, int day, int hour, int minute, int second) {
    return {.year = year, .month = month, .day = day, .hour = hour, .minute = minute, .second = second};
}

// The English text of the failure that the call throws (tarvel's); nothing when it throws none.
std::optional<std::string> ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const GuardFailure& e) {
        return e.English();
    }
    return std::nullopt;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

class Backups : public ::testing::Test {
protected:
    void SetUp() override {
        fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один", "Два"}));
        save0 = fixtures::Background(fixtures::kSaveFileSize, 3);
        save1 = fixtures::Background(fixtures::kSaveFileSize, 4);
        fixtures::WriteAll(game / "TARVEL.SA0", save0);
        fixtures::WriteAll(game / "TARVEL.SA1", save1);
    }

    void TearDown() override { ResetBackups(); }

    // A write of a run of its own.
    std::string BackUp(const std::string& save, const BackupTime& time) {
        ResetBackups();
        return BackUpSave(PlatformFiles(), game.Path(), save, time);
    }
    std::string InBackup(const std::string& name) const { return game.Path() + "Backup/" + name; }
    // The names in the Backup folder, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : Snapshot(game.Path() + "Backup")) names.push_back(name);
        return names;
    }
    // The copies of a save as the listing gives them: the original first, then newest first.
    std::vector<std::string> Listed(const std::string& save) {
        std::vector<std::string> names;
        for (const BackupCopy& c : ListBackups(PlatformFiles(), game.Path(), save)) names.push_back(c.name);
        return names;
    }
    void MakeBackupFolder() { fs::create_directory(PathOf(game / "Backup")); }

    fixtures::TempFolder game;
    Bytes save0, save1;
};

TEST_F(Backups, TheFirstCopyIsTheOriginalAndNothingElseChanges) {
    Tree expected = Snapshot(game.Path());
    EXPECT_EQ(BackUp("TARVEL.SA0", At(2026, 12, 16, 9, 30, 15)), "TARVEL.SA0.original-20261216-093015");
    expected["Backup"] = std::nullopt;
    expected["Backup/TARVEL.SA0.original-20261216-093015"] = save0;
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
    fixtures::WriteAll(game / "TARVEL.SA1", save0);
    BackUp("TARVEL.SA1", cases[2].time);
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"TARVEL.SA1.0001-20301031-235959", "TARVEL.SA1.original-19990102-030405"}));
    EXPECT_EQ(fixtures::ReadAll(InBackup("TARVEL.SA1.original-19990102-030405")), save1);
    EXPECT_EQ(fixtures::ReadAll(InBackup("TARVEL.SA1.0001-20301031-235959")), save0);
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
    ResetBackups();
    BackUpSave(PlatformFiles(), game.Path(), "TARVEL.SA0");
    const std::string after = StampText(LocalTimeNow());
    std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 1u);
    const std::string prefix = "TARVEL.SA0.original-";
    ASSERT_TRUE(StartsWith(names[0], prefix)) << names[0];
    std::string stamp = names[0].substr(prefix.size());
    ASSERT_EQ(stamp.size(), 15u) << stamp;
    for (size_t i = 0; i < stamp.size(); ++i)
        EXPECT_TRUE(i == 8 ? stamp[i] == '-' : std::isdigit(uint8_t(stamp[i])) != 0) << stamp;
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(fixtures::ReadAll(InBackup(names[0])), save0);
}

// Within a run the copy holds the save as it is just before each write: the save untouched since, the same
// copy, nothing copied; changed since (another program's write, the run's own, or another file renamed over
// it with the same size and time), a new copy.
TEST_F(Backups, ASaveThatChangedSinceTheRunsCopyIsCopiedAgain) {
    const std::string first = BackUp("TARVEL.SA0", At(2026, 1, 1, 10, 0, 0));
    EXPECT_EQ(BackUpSave(PlatformFiles(), game.Path(), "TARVEL.SA0", At(2026, 1, 1, 10, 1, 0)), first)
        << "the save as it was: the same copy";
    EXPECT_EQ(Names(), std::vector<std::string>{first});

    const Bytes edited = fixtures::Background(fixtures::kSaveFileSize, 9);
    fixtures::WriteAll(game / "TARVEL.SA0", edited);
    EXPECT_EQ(BackUpSave(PlatformFiles(), game.Path(), "TARVEL.SA0", At(2026, 1, 1, 10, 5, 0)),
              "TARVEL.SA0.0001-20260101-100500")
        << "the copy of the save just before the next write";
    EXPECT_EQ(fixtures::ReadAll(InBackup(first)), save0);
    EXPECT_EQ(fixtures::ReadAll(InBackup("TARVEL.SA0.0001-20260101-100500")), edited);

    // Another file of the same size and last-write time renamed over the save.
    const Bytes theirs = fixtures::Background(fixtures::kSaveFileSize, 10);
    const auto time = std::filesystem::last_write_time(game / "TARVEL.SA0");
    fixtures::WriteAll(game / "theirs", theirs);
    std::filesystem::last_write_time(game / "theirs", time);
    std::filesystem::rename(game / "theirs", game / "TARVEL.SA0");
    EXPECT_EQ(BackUpSave(PlatformFiles(), game.Path(), "TARVEL.SA0", At(2026, 1, 1, 10, 6, 0)),
              "TARVEL.SA0.0002-20260101-100600");
    EXPECT_EQ(fixtures::ReadAll(InBackup("TARVEL.SA0.0002-20260101-100600")), theirs);
    EXPECT_EQ(BackUp("TARVEL.SA0", At(2026, 1, 1, 10, 7, 0)), "TARVEL.SA0.0002-20260101-100600")
        << "a new run finds the save in the newest copy";
}

// A copy's name holds the year in four digits: a clock outside the years 1 to 9999 copies nothing and says
// why, so that nothing is written either; within them the copy is named, listed and found again.
TEST_F(Backups, AClockOutsideTheYearsANameHoldsCopiesNothing) {
    struct Case {
        int year;
        const char* name;  // the copy's name; none: refused
    };
    const Case cases[] = {
        {10000, nullptr},
        {12345, nullptr},
        {0, nullptr},
        {-1, nullptr},
        {9999, "TARVEL.SA0.original-99991231-235959"},
        {1, "TARVEL.SA0.original-00010101-000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        std::filesystem::remove_all(game / "Backup");
        const BackupTime time = c.year == 9999 ? At(9999, 12, 31, 23, 59, 59) : At(c.year, 1, 1, 0, 0, 0);
        std::string named;
        const std::optional<std::string> error = ErrorOf([&] { named = BackUp("TARVEL.SA0", time); });
        if (c.name == nullptr) {
            EXPECT_EQ(error, "Backup of TARVEL.SA0 failed: the computer's clock reads the year " +
                                 std::to_string(c.year) +
                                 ", and a copy's name holds only the years 1 to 9999: set the clock right");
            EXPECT_FALSE(fixtures::Exists(game / "Backup")) << "nothing copied, not even the folder made";
            continue;
        }
        EXPECT_EQ(error, std::nullopt);
        EXPECT_EQ(named, c.name);
        EXPECT_EQ(Listed("TARVEL.SA0"), std::vector<std::string>{c.name}) << "the listing finds it";
    }
}

TEST_F(Backups, EachRunCopiesButTheSameBytesOnlyOnce) {
    EXPECT_EQ(BackUp("TARVEL.SA0", At(2026, 1, 1, 10, 0, 0)), "TARVEL.SA0.original-20260101-100000");
    EXPECT_EQ(BackUp("TARVEL.SA0", At(2026, 1, 1, 10, 1, 0)), "TARVEL.SA0.original-20260101-100000")
        << "the save is what the original holds";
    const Bytes edited = fixtures::Background(fixtures::kSaveFileSize, 9);
    fixtures::WriteAll(game / "TARVEL.SA0", edited);
    EXPECT_EQ(BackUp("TARVEL.SA0", At(2026, 1, 1, 10, 5, 0)), "TARVEL.SA0.0001-20260101-100500");
    EXPECT_EQ(BackUp("TARVEL.SA0", At(2026, 1, 1, 10, 6, 0)), "TARVEL.SA0.0001-20260101-100500");
    // One byte more: not the same.
    Bytes longer = edited;
    longer.push_back(0);
    fixtures::WriteAll(game / "TARVEL.SA0", longer);
    EXPECT_EQ(BackUp("TARVEL.SA0", At(2026, 1, 1, 10, 7, 0)), "TARVEL.SA0.0002-20260101-100700");
    BackUp("TARVEL.SA1", At(2026, 1, 1, 10, 8, 0));
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"TARVEL.SA0.0001-20260101-100500", "TARVEL.SA0.0002-20260101-100700",
                                        "TARVEL.SA0.original-20260101-100000", "TARVEL.SA1.original-20260101-100800"}));
    EXPECT_EQ(fixtures::ReadAll(InBackup("TARVEL.SA0.original-20260101-100000")), save0);
    EXPECT_EQ(fixtures::ReadAll(InBackup("TARVEL.SA0.0001-20260101-100500")), edited);
    EXPECT_EQ(fixtures::ReadAll(InBackup("TARVEL.SA0.0002-20260101-100700")), longer);
}

// Scripts write one save many times: the original stays, beside the 20 newest, whatever the clock says.
TEST_F(Backups, TheOriginalAndTheTwentyNewestStayWhateverTheClockSays) {
    struct Case {
        const char* name;
        BackupTime (*time)(int write);
    };
    const Case cases[] = {
        {"a clock that goes on", [](int w) { return At(2026, 2, 1 + w % 28, 7, w / 28, 0); }},
        {"a clock set back before each write", [](int w) { return At(2026, 2, 28 - w % 28, 7, 59 - w / 28, 0); }},
        {"a clock that stands", [](int) { return At(2026, 2, 3, 4, 5, 6); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(PathOf(game / "Backup"));
        fixtures::WriteAll(game / "TARVEL.SA0", save0);
        std::vector<Bytes> versions;
        for (int write = 0; write < 25; ++write) {
            SCOPED_TRACE(write);
            versions.push_back(fixtures::ReadAll(game / "TARVEL.SA0"));
            const std::string made = BackUp("TARVEL.SA0", c.time(write));
            ASSERT_TRUE(fixtures::Exists(InBackup(made))) << "the copy just made is never pruned";
            EXPECT_EQ(fixtures::ReadAll(InBackup(made)), versions.back());
            const std::vector<std::string> listed = Listed("TARVEL.SA0");
            ASSERT_GE(listed.size(), 1u);
            EXPECT_TRUE(StartsWith(listed[0], "TARVEL.SA0.original-"));
            EXPECT_EQ(fixtures::ReadAll(InBackup(listed[0])), save0);
            EXPECT_EQ(listed.size(), size_t(1 + std::min(write, kCopiesKept)));
            if (write > 0) {
                EXPECT_EQ(listed[1], made) << "the copy just made is the newest";
            }
            // The scripted write.
            fixtures::WriteAll(game / "TARVEL.SA0",
                               fixtures::Background(fixtures::kSaveFileSize, uint32_t(100 + write)));
        }
        const std::vector<std::string> listed = Listed("TARVEL.SA0");
        ASSERT_EQ(listed.size(), size_t(1 + kCopiesKept));
        for (size_t i = 1; i < listed.size(); ++i)
            EXPECT_EQ(fixtures::ReadAll(InBackup(listed[i])), versions[versions.size() - i]) << listed[i];
    }
}

// Only names of the program's exact form are copies: the others are neither listed, counted, numbered
// from nor removed, and a number of any length that the program gives reads back.
TEST_F(Backups, OnlyNamesOfTheProgramsOwnFormAreCopies) {
    struct Case {
        const char* what;
        std::vector<std::string> laid;  // regular files in Backup before the copy
        std::string made;               // the name the copy gets
    };
    const std::vector<std::string> notOurs = {
        "TARVEL.SA0.20240101-000000",          "TARVEL.SA0.20240101-000000-10",
        "TARVEL.SA0.001-20240101-000000",      "TARVEL.SA0.00012-20240101-000000",
        "TARVEL.SA0.0000-20240101-000000",     "TARVEL.SA0.1000000000000000000-20240101-000000",
        "TARVEL.SA0.0005-2024010-000000",      "TARVEL.SA0.0005-20240101-000000-1",
        "TARVEL.SA0.original-20240101",        "TARVEL.SA0.Original-20240101-000000",
        "TARVEL.SA0.0005-20240101-000000.txt", "notes.txt",
        "TARVEL.SA01.0005-20240101-000000",    "TARVEL.SA1.0005-20240101-000000"};
    std::vector<Case> cases = {
        {"only names of other forms: the copy is the first", notOurs, "TARVEL.SA0.original-20010303-030303"},
        {"a nine-digit number: the next has ten, and reads back",
         {"TARVEL.SA0.original-20200101-000000", "TARVEL.SA0.999999999-20200101-000000"},
         "TARVEL.SA0.1000000000-20010303-030303"},
        {"the numbers of other forms are not numbered from",
         {"TARVEL.SA0.original-20200101-000000", "TARVEL.SA0.0007-20200101-000000",
          "TARVEL.SA0.1000000000000000000-20200101-000000", "TARVEL.SA0.00099-20200101-000000"},
         "TARVEL.SA0.0008-20010303-030303"},
        {"the largest number there is",
         {"TARVEL.SA0.original-20200101-000000", "TARVEL.SA0.99999999999999999-20200101-000000"},
         "TARVEL.SA0.100000000000000000-20010303-030303"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::Remove(game / "Backup");
        ResetBackups();
        MakeBackupFolder();
        for (const std::string& name : c.laid) fixtures::WriteAll(InBackup(name), {1, 2, 3});
        Tree expected = Snapshot(game.Path() + "Backup");
        EXPECT_EQ(BackUp("TARVEL.SA0", At(2001, 3, 3, 3, 3, 3)), c.made);
        expected[c.made] = save0;
        EXPECT_EQ(Snapshot(game.Path() + "Backup"), expected) << "nothing else changes";
        std::vector<std::string> listed;
        for (const BackupCopy& copy : ListBackups(PlatformFiles(), game.Path(), "TARVEL.SA0"))
            listed.push_back(copy.name);
        EXPECT_NE(std::find(listed.begin(), listed.end(), c.made), listed.end()) << "the new copy is listed";
        for (const std::string& name : notOurs)
            EXPECT_EQ(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
    }
    // Past the last number no copy is made, and the message names the copy that holds it.
    fixtures::Remove(game / "Backup");
    ResetBackups();
    MakeBackupFolder();
    fixtures::WriteAll(InBackup("TARVEL.SA0.original-20200101-000000"), {1});
    fixtures::WriteAll(InBackup("TARVEL.SA0.999999999999999999-20200101-000000"), {1});
    const Tree before = Snapshot(game.Path() + "Backup");
    try {
        BackUp("TARVEL.SA0", At(2001, 3, 3, 3, 3, 3));
        ADD_FAILURE() << "a copy past the last number";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("TARVEL.SA0.999999999999999999-20200101-000000"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(Snapshot(game.Path() + "Backup"), before);
}

TEST_F(Backups, ABackupThatIsNoRealFolderStopsTheCopyAndChangesNothing) {
    fixtures::TempFolder elsewhere;
    struct Case {
        const char* name;
        std::function<void()> lay;
        const char* why;
    };
    std::vector<Case> cases = {
        {"a file",
         [&] {
             fixtures::WriteAll(game / "Backup", {'n', 'o'});
         },
         "is a file, not a folder"},
    };
#ifndef _WIN32
    cases.push_back({"a link to a folder elsewhere",
                     [&] { ASSERT_EQ(symlink(elsewhere.Path().c_str(), (game / "Backup").c_str()), 0); },
                     "is a link, not a folder"});
    cases.push_back({"a link to nothing",
                     [&] { ASSERT_EQ(symlink((elsewhere / "none").c_str(), (game / "Backup").c_str()), 0); },
                     "is a link, not a folder"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.lay();
        const Tree before = Snapshot(game.Path());
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::optional<std::string> error = ErrorOf([&] { BackUp("TARVEL.SA0", At(2026, 4, 4, 4, 4, 4)); });
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(*error, "Backup of TARVEL.SA0 failed: " + game.Path() + "Backup " + c.why);
            EXPECT_EQ(Snapshot(game.Path()), before);
            EXPECT_TRUE(fs::is_empty(PathOf(elsewhere.Path())));
        }
        fixtures::Remove(game / "Backup");
    }
    BackUp("TARVEL.SA0", At(2026, 4, 4, 4, 4, 5));
    EXPECT_EQ(Names(), std::vector<std::string>{"TARVEL.SA0.original-20260404-040405"});
}

#ifndef _WIN32
// What a crash or another program left in the folder: the copies in the making that a crash cut short go;
// links and folders that carry a copy's name stay as they are, and so does what they lead to.
TEST_F(Backups, OnlyRegularFilesOfItsOwnAreRemoved) {
    fixtures::TempFolder elsewhere;
    fixtures::WriteAll(elsewhere / "precious", {9, 9});
    MakeBackupFolder();
    for (int i = 0; i < kCopiesKept + 3; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "TARVEL.SA0.%04d-20200101-000000", i + 1);
        fixtures::WriteAll(InBackup(name), fixtures::Background(50, uint32_t(i)));
    }
    fixtures::WriteAll(InBackup("TARVEL.SA0.original-20190101-000000"), {1});
    fixtures::WriteAll(InBackup("TARVEL.SA0.0123456789abcdef.partial"), {1, 2});  // a crash's leftover
    fixtures::WriteAll(InBackup("tarvel.sa3.fedcba9876543210.partial"), {3});     // another save's
    // Near the program's own form, but the player's.
    for (const char* near : {"TARVEL.SA0.5f3e.partial", "TARVEL.SA0.20180101-000000.partial",
                             "TARVEL.SA0.my notes.partial", "TARVEL.SA0.0123456789ABCDEF.partial",
                             "TARVEL.SA0.0123456789abcdef0.partial", "TARVEL.SA0.0123456789abcdef.partial.txt"})
        fixtures::WriteAll(InBackup(near), {4});
    ASSERT_EQ(symlink((elsewhere / "precious").c_str(), InBackup("TARVEL.SA0.0000-20100101-000000").c_str()), 0);
    ASSERT_EQ(symlink((elsewhere / "precious").c_str(), InBackup("TARVEL.SA0.0001-20100101-000000").c_str()), 0);
    ASSERT_EQ(symlink((elsewhere / "precious").c_str(), InBackup("TARVEL.SA0.aa.partial").c_str()), 0);
    fs::create_directory(PathOf(InBackup("TARVEL.SA0.0002-20100101-000000")));
    fixtures::WriteAll(InBackup("notes.partial"), {5});

    const std::string made = BackUp("TARVEL.SA0", At(2026, 5, 5, 5, 5, 5));
    EXPECT_EQ(made, "TARVEL.SA0.0024-20260505-050505");
    std::vector<std::string> names = Names();
    auto has = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    EXPECT_FALSE(has("TARVEL.SA0.0123456789abcdef.partial"));
    EXPECT_FALSE(has("tarvel.sa3.fedcba9876543210.partial"));
    for (const char* stays :
         {"TARVEL.SA0.0000-20100101-000000", "TARVEL.SA0.0001-20100101-000000", "TARVEL.SA0.aa.partial",
          "TARVEL.SA0.0002-20100101-000000", "notes.partial", "TARVEL.SA0.original-20190101-000000",
          "TARVEL.SA0.5f3e.partial", "TARVEL.SA0.20180101-000000.partial", "TARVEL.SA0.my notes.partial",
          "TARVEL.SA0.0123456789ABCDEF.partial", "TARVEL.SA0.0123456789abcdef0.partial",
          "TARVEL.SA0.0123456789abcdef.partial.txt"})
        EXPECT_TRUE(has(stays)) << stays;
    EXPECT_EQ(fixtures::ReadAll(elsewhere / "precious"), (Bytes{9, 9}));
    // Of the 24 numbered regular files the four oldest go.
    for (int i = 1; i <= 4; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "TARVEL.SA0.%04d-20200101-000000", i);
        EXPECT_FALSE(has(name)) << name;
    }
    EXPECT_EQ(Listed("TARVEL.SA0").size(), size_t(1 + kCopiesKept));
}
#endif

#ifndef _WIN32
// A files layer whose removal follows a link to the file it leads to, as Wine's does with a Unix link,
// and which, once the new copy has its name, lets another program put a link at a copy's name.
class LinkLaidDuringPrune : public FilesOver {
public:
    LinkLaidDuringPrune(std::string copy, std::string target)
        : FilesOver(PlatformFiles()), copy_(std::move(copy)), target_(std::move(target)) {}
    // Once the new copy has its name, the listing that pruning goes by is taken: the link comes after it.
    int RenameNew(const std::string& from, const std::string& to) override {
        const int code = FilesOver::RenameNew(from, to);
        if (code == 0 && !laid) {
            laid = true;
            fs::remove(PathOf(copy_));
            fs::create_symlink(PathOf(target_), PathOf(copy_));
        }
        return code;
    }
    int Remove(const std::string& path) override {
        std::error_code ec;
        if (fs::is_symlink(PathOf(path), ec)) return fs::remove(fs::canonical(PathOf(path), ec), ec) ? 0 : 2;
        return FilesOver::Remove(path);
    }
    bool laid = false;

private:
    std::string copy_, target_;
};

// The oldest copy, to be pruned, turns into a link between the listing and its removal: the link stays,
// and so does what it leads to, outside the game folder or a save of it.
TEST_F(Backups, ALinkLaidAtACopysNameDuringPruningIsLeftAlone) {
    fixtures::TempFolder elsewhere;
    fixtures::WriteAll(elsewhere / "precious", {9, 9});
    const struct {
        const char* what;
        std::string target;
        Bytes bytes;
    } cases[] = {
        {"a file outside", elsewhere / "precious", {9, 9}},
        {"another save", game / "TARVEL.SA1", save1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(PathOf(game / "Backup"));
        MakeBackupFolder();
        for (int i = 0; i < kCopiesKept; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "TARVEL.SA0.%04d-20200101-000000", i + 1);
            fixtures::WriteAll(InBackup(name), fixtures::Background(50, uint32_t(i)));
        }
        const std::string oldest = InBackup("TARVEL.SA0.0001-20200101-000000");
        ResetBackups();
        LinkLaidDuringPrune files(oldest, c.target);
        EXPECT_EQ(BackUpSave(files, game.Path(), "TARVEL.SA0", At(2026, 5, 5, 5, 5, 5)),
                  "TARVEL.SA0.0021-20260505-050505");
        ASSERT_TRUE(files.laid);
        ASSERT_TRUE(fixtures::Exists(c.target)) << "the file the link leads to was removed";
        EXPECT_EQ(fixtures::ReadAll(c.target), c.bytes);
        EXPECT_TRUE(fs::is_symlink(PathOf(oldest)));
        EXPECT_EQ(Listed("TARVEL.SA0").size(), size_t(kCopiesKept));
    }
}
#endif

TEST_F(Backups, ACopyThatAMarkNamesIsNotPruned) {
    MakeBackupFolder();
    for (int i = 0; i < kCopiesKept + 1; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "TARVEL.SA0.%04d-20200101-000000", i + 1);
        fixtures::WriteAll(InBackup(name), fixtures::Background(50, uint32_t(i)));
    }
    fixtures::WriteAll(InBackup("TARVEL.SA0.original-20190101-000000"), {1});
    fixtures::WriteAll(InBackup("TARVEL.SA0.0001-20200101-000000.writing"), {});
    BackUp("TARVEL.SA0", At(2026, 5, 5, 5, 5, 5));
    EXPECT_TRUE(fixtures::Exists(InBackup("TARVEL.SA0.0001-20200101-000000")));
    EXPECT_FALSE(fixtures::Exists(InBackup("TARVEL.SA0.0002-20200101-000000")))
        << "the oldest of those not marked goes";
    EXPECT_TRUE(fixtures::Exists(InBackup("TARVEL.SA0.0003-20200101-000000")));
}

TEST_F(Backups, AMissingSaveIsAnErrorAndLeavesNoCopy) {
    fixtures::Remove(game / "TARVEL.SA1");
    std::optional<std::string> error = ErrorOf([&] { BackUp("TARVEL.SA1", At(2026, 5, 5, 5, 5, 5)); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "Backup of TARVEL.SA1 failed: cannot read the save (File not found)");
    EXPECT_TRUE(Names().empty());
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
    for (int i = 0; i < kCopiesKept; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "TARVEL.SA0.%04d-20100101-000000", i + 1);
        fixtures::WriteAll(InBackup(name), fixtures::Background(50, uint32_t(i)));
    }
    const Tree before = Snapshot(game.Path());
    Immutable locked(game / "Backup");
    if (!locked.On()) GTEST_SKIP() << "chattr +i is not available here";
    std::optional<std::string> error = ErrorOf([&] { BackUp("TARVEL.SA0", At(2026, 5, 5, 5, 5, 5)); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error,
              "Backup of TARVEL.SA0 failed: cannot write the copy into " + game.Path() + "Backup (File access denied)");
    EXPECT_EQ(Snapshot(game.Path()), before);
}

// The copy only reads the save: one that may only be read is copied all the same.
TEST_F(Backups, ASaveThatMayOnlyBeReadIsCopied) {
    const Bytes save = fixtures::ReadAll(game / "TARVEL.SA0");
    Immutable locked(game / "TARVEL.SA0");
    if (!locked.On()) GTEST_SKIP() << "chattr +i is not available here";
    std::optional<std::string> error = ErrorOf([&] { BackUp("TARVEL.SA0", At(2026, 5, 5, 5, 5, 5)); });
    EXPECT_FALSE(error.has_value()) << *error;
    EXPECT_EQ(fixtures::ReadAll(InBackup("TARVEL.SA0.original-20260505-050505")), save);
}
#endif

}  // namespace
}  // namespace tarvel
