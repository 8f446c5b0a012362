// The guards around a write into a save: the mark while it is written, what a failure in the middle says,
// one writer at a time, and the game's own files that an export must never write over.

#include <gtest/gtest.h>

#include <memory>

#include <chrono>
#include <filesystem>
#include <thread>

#include "GameFolder.h"
#include "app/Backup.h"
#include "app/OwnTexts.h"
#include "app/SaveGuard.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tarvel {
namespace {

using fixtures::Bytes;

class Guards : public ::testing::Test {
protected:
    void SetUp() override {
        original = fixtures::Background(fixtures::kSaveFileSize, 5);
        fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один"}));
        fixtures::WriteAll(game / "TARVEL.SA0", original);
    }
    void TearDown() override { ResetBackups(); }
    std::unique_ptr<RecordFile> OpenSave() {
        auto save = PlatformFiles().NewFile();
        save->Assign(game / "TARVEL.SA0");
        save->Reset(1);
        EXPECT_EQ(save->LastOpenResult(), 0);
        return save;
    }
    std::string Backup(const std::string& name) const { return game.Path() + "Backup/" + name; }

    fixtures::TempFolder game;
    Bytes original;
};

TEST_F(Guards, WhileTheSaveIsWrittenAMarkNamesItAndTheCopyFromBefore) {
    auto save = OpenSave();
    WriteLock lock(PlatformFiles(), game.Path(), "TARVEL.SA0");
    std::vector<InterruptedWrite> during;
    std::vector<InterruptedWrite> beforeTheFirstByte;
    const std::string copy = WriteGuarded(PlatformFiles(), game.Path(), "TARVEL.SA0", *save, [&](RecordFile& file) {
        file.Seek(100);
        beforeTheFirstByte = InterruptedWrites(PlatformFiles(), game.Path());
        file.WriteByte(0xEE);
        during = InterruptedWrites(PlatformFiles(), game.Path());
        file.WriteByte(0xEF);
    });
    EXPECT_TRUE(beforeTheFirstByte.empty()) << "the mark comes with the first byte";
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].saveName, "TARVEL.SA0");
    EXPECT_EQ(during[0].copyName, copy);
    EXPECT_EQ(fixtures::ReadAll(Backup(copy)), original);
    EXPECT_TRUE(InterruptedWrites(PlatformFiles(), game.Path()).empty()) << "the mark goes after the last byte";
    EXPECT_EQ(fixtures::ReadAll(game / "TARVEL.SA0")[100], 0xEE);
}

TEST_F(Guards, AWriteThatFailsMidwaySaysTheSaveMayBeHalfWrittenAndKeepsTheMark) {
    auto save = OpenSave();
    auto lock = std::make_unique<WriteLock>(PlatformFiles(), game.Path(), "TARVEL.SA0");
    std::string text;
    int code = 0;
    try {
        WriteGuarded(PlatformFiles(), game.Path(), "TARVEL.SA0", *save, [&](RecordFile& file) {
            file.Seek(10);
            file.WriteByte(1);
            throw IoError(1005);
        });
    } catch (const HalfWritten& e) {
        text = e.what();
        code = e.Code();
    }
    EXPECT_EQ(code, 1005);
    const std::vector<InterruptedWrite> marks = InterruptedWrites(PlatformFiles(), game.Path());
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(Utf8FromWin1251(text),
              "I/O error 1005. Сохранение TARVEL.SA0 может быть записано не полностью. Копия "
              "до записи: " +
                  BackupFolderOf(game.Path()) + marks[0].copyName);
    EXPECT_EQ(fixtures::ReadAll(Backup(marks[0].copyName)), original);
    // While a writer holds the lock the mark may be that of its write: nothing is told of it.
    EXPECT_TRUE(marks[0].writerAtWork);
    EXPECT_EQ(InterruptedWritesText(marks, game.Path()), "");
    lock.reset();
    const std::vector<InterruptedWrite> left = InterruptedWrites(PlatformFiles(), game.Path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_FALSE(left[0].writerAtWork);
    EXPECT_EQ(Utf8FromWin1251(InterruptedWritesText(left, game.Path())),
              "Запись в TARVEL.SA0 была прервана:\nсохранение может быть записано не полностью.\n" + game.Path() +
                  "TARVEL.SA0\nКопия до записи:\n" + BackupFolderOf(game.Path()) + marks[0].copyName);

    ClearMarks(PlatformFiles(), game.Path(), "TARVEL.SA0");
    EXPECT_TRUE(InterruptedWrites(PlatformFiles(), game.Path()).empty());
    EXPECT_TRUE(fixtures::Exists(Backup(marks[0].copyName))) << "the copy stays";
}

TEST_F(Guards, AFailedCopyWritesNothingAndLaysNoMark) {
    fixtures::WriteAll(game / "Backup", {1});
    auto save = OpenSave();
    bool wrote = false;
    EXPECT_THROW(WriteGuarded(PlatformFiles(), game.Path(), "TARVEL.SA0", *save, [&](RecordFile&) { wrote = true; }),
                 std::runtime_error);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(fixtures::ReadAll(game / "TARVEL.SA0"), original);
}

TEST_F(Guards, ASecondWriterWaitsForTheFirstAndThenRefuses) {
    std::optional<WriteLock> first(std::in_place, PlatformFiles(), game.Path(), "TARVEL.SA0");
    const auto start = std::chrono::steady_clock::now();
    std::string refusal;
    try {
        WriteLock second(PlatformFiles(), game.Path(), "TARVEL.SA1", std::chrono::milliseconds(200));
    } catch (const GuardFailure& e) {
        refusal = e.English();
        EXPECT_EQ(Utf8FromWin1251(e.what()), "TARVEL.SA1: сохранения записывает другая программа (у неё " +
                                                 BackupFolderOf(game.Path()) +
                                                 "tarvel.lock); ничего не записано, повторите позже")
            << "the windows' form";
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200)) << "it waited";
    EXPECT_EQ(refusal, "TARVEL.SA1: another program is writing the saves (it holds " + BackupFolderOf(game.Path()) +
                           "tarvel.lock); nothing written, try again");

    // A holder that lets go while the second one waits: the second one gets it.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        first.reset();
    });
    EXPECT_NO_THROW(WriteLock(PlatformFiles(), game.Path(), "TARVEL.SA1", std::chrono::milliseconds(5000)));
    release.join();
}

TEST_F(Guards, TheGamesOwnFilesAreNoExportTarget) {
    fixtures::TempFolder elsewhere;
    std::filesystem::create_directory(game.Path() + "Backup");
    fixtures::WriteAll(game / "Backup/TARVEL.SA0.original-20260101-000000", original);
    fixtures::WriteAll(elsewhere / "TARVEL.SA0", {1});
    fixtures::WriteAll(elsewhere / "ring.tvx", {1});
    struct Case {
        std::string path;
        bool refused;
    };
    std::vector<Case> cases = {
        {game / "TARVEL.SAV", true},
        {game / "TARVEL.SA0", true},
        {game / "TARVEL.SA7", true},  // not there yet, but the game would read it
        {game / "tarvel.sa0", true},
        {game.Path() + "./TARVEL.SA0", true},
        {game / "Backup/TARVEL.SA0.original-20260101-000000", true},
        {game / "Backup/new.tvx", true},
        {game / "ring.tvx", false},
        {elsewhere / "TARVEL.SA0", false},
        {elsewhere / "ring.tvx", false},
        {elsewhere / "new.tvx", false},
    };
#ifndef _WIN32
    ASSERT_EQ(symlink((game / "TARVEL.SA0").c_str(), (elsewhere / "save-link.tvx").c_str()), 0);
    ASSERT_EQ(symlink((game.Path() + "Backup").c_str(), (elsewhere / "backups").c_str()), 0);
    cases.push_back({elsewhere / "save-link.tvx", true});
    cases.push_back({elsewhere / "backups/new.tvx", true});
#endif
    for (const Case& c : cases) EXPECT_EQ(IsGameFile(PlatformFiles(), game.Path(), c.path), c.refused) << c.path;
}

}  // namespace
}  // namespace tarvel
