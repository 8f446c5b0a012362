// The guards around a write into a save: the mark while it is written, what a failure in the middle says,
// one writer at a time, and the game's own files that an export must never write over; what is on the disk
// before what relies on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "GameFolder.h"
#include "TracedFiles.h"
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
    const std::string copy = WriteGuarded(PlatformFiles(), game.Path(), "TARVEL.SA0", *save, [&] {
        during = InterruptedWrites(PlatformFiles(), game.Path());
        save->Seek(100);
        save->WriteByte(0xEE);
    });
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
        WriteGuarded(PlatformFiles(), game.Path(), "TARVEL.SA0", *save, [&] {
            save->Seek(10);
            save->WriteByte(1);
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
    EXPECT_THROW(WriteGuarded(PlatformFiles(), game.Path(), "TARVEL.SA0", *save, [&] { wrote = true; }),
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

// What reached the disk before what, as the traced layer noted it: the writes, the flushes, the creations
// and the changes of names, in the order they came, each by the names of its files ("write TARVEL.SA0",
// "flush TARVEL.SA0.original-20261216-093015.writing", "rename A B").
std::vector<std::string> Course(const fixtures::TracedFiles& files) {
    using fixtures::FileOpKind;
    using fixtures::PathOpKind;
    // A file operation of number n sorts at 2n; an operation on a path after k file operations at 2k + 1.
    std::vector<std::pair<int, std::string>> course;
    for (const fixtures::FileOp& op : files.Log()) {
        if (op.kind == FileOpKind::Write) course.emplace_back(2 * op.number, "write " + FileNameOf(op.path));
        if (op.kind == FileOpKind::Open && op.create)
            course.emplace_back(2 * op.number, "create " + FileNameOf(op.path));
    }
    for (const fixtures::PathOp& op : files.PathLog()) {
        const int at = 2 * op.fileOps + 1;
        switch (op.kind) {
            case PathOpKind::Flush:
                course.emplace_back(at, "flush " + FileNameOf(op.path));
                break;
            case PathOpKind::Remove:
                course.emplace_back(at, "remove " + FileNameOf(op.path));
                break;
            case PathOpKind::RenameNew:
            case PathOpKind::RenameOver:
                course.emplace_back(at, "rename " + FileNameOf(op.path) + " " + FileNameOf(op.to));
                break;
            default:
                break;
        }
    }
    std::stable_sort(course.begin(), course.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> shown;
    shown.reserve(course.size());
    for (const auto& [at, what] : course) shown.push_back(what);
    return shown;
}

// Each file the guards rely on is flushed to the disk after its last byte and before what relies on it: the
// copy before it takes its name, the mark before the save's first byte, and the save (which the windows'
// write leaves open) before its mark goes. After a power cut at any moment, then, no mark names a copy that is
// not whole, and no save is torn without its mark.
TEST_F(Guards, EachFileIsOnTheDiskBeforeAnythingReliesOnIt) {
    fixtures::TracedFiles files;
    auto save = files.NewFile();
    save->Assign(game / "TARVEL.SA0");
    save->Reset(1);
    ASSERT_EQ(save->LastOpenResult(), 0);
    WriteLock lock(files, game.Path(), "TARVEL.SA0");
    files.Restart();
    const std::string copy = WriteGuarded(files, game.Path(), "TARVEL.SA0", *save, [&] {
        save->Seek(100);
        save->WriteByte(0xEE);
        save->Seek(200);
        save->WriteByte(0xEF);
    });
    std::string partial;
    for (const fixtures::PathOp& op : files.PathLog())
        if (op.kind == fixtures::PathOpKind::RenameNew && FileNameOf(op.to) == copy) partial = FileNameOf(op.path);
    ASSERT_FALSE(partial.empty()) << "the copy is made under a name of its own and then named";
    const std::string mark = copy + kMarkSuffix;

    const std::vector<std::string> course = Course(files);
    std::string shown;
    for (const std::string& step : course) shown += step + "\n";
    struct Row {
        const char* what;
        std::string flushed;  // the file's flush
        std::string relies;   // the first step that relies on it
    };
    const Row rows[] = {
        {"the copy, before it takes its name", "flush " + partial, "rename " + partial + " " + copy},
        {"the mark, before the save's first byte", "flush " + mark, "write TARVEL.SA0"},
        {"the save, before its mark goes", "flush TARVEL.SA0", "remove " + mark},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto relies = std::find(course.begin(), course.end(), r.relies);
        ASSERT_NE(relies, course.end()) << shown;
        // The last flush before it, and no byte of that file after the flush.
        const std::string written = "write " + r.flushed.substr(std::string("flush ").size());
        auto flushed = course.end();
        for (auto at = course.begin(); at != relies; ++at) {
            if (*at == r.flushed) flushed = at;
            if (*at == written) flushed = course.end();
        }
        EXPECT_NE(flushed, course.end()) << shown;
    }
}

}  // namespace
}  // namespace tarvel
