// The guards around a write into a save: the mark while it is written, what a failure in the middle says,
// one writer at a time, and the game's own files that an export must never write over; what is on the disk
// before what relies on it, the opens of the save while it is written, and a mark's name where something
// stands already.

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
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvel {
namespace {

namespace fs = std::filesystem;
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

// A program that takes no lock may put a file of its own at the save's name while the save is written: the
// write's bytes went into the file replaced, so the write is told as not done (busy: write again), and the
// save at the name, whole as that program left it, gets no mark that would call it cut short.
TEST_F(Guards, ASaveReplacedWhileItIsWrittenIsToldAndLeftUnmarked) {
    auto save = OpenSave();
    WriteLock lock(PlatformFiles(), game.Path(), "TARVEL.SA0");
    const Bytes theirs = fixtures::Background(fixtures::kSaveFileSize, 9);
    fixtures::WriteAll(game / "theirs", theirs);
    bool busy = false;
    bool replaced = false;
    std::string told;
    try {
        WriteGuarded(PlatformFiles(), game.Path(), "TARVEL.SA0", *save, [&](RecordFile& file) {
            file.Seek(100);
            file.WriteByte(0xEE);
            // Windows lets no one rename over a file that is open without sharing its deletion.
            std::error_code error;
            fs::rename(fs::path(game / "theirs"), fs::path(game / "TARVEL.SA0"), error);
            replaced = !error;
            file.Seek(200);
            file.WriteByte(0xEF);
        });
    } catch (const GuardFailure& e) {
        busy = e.Busy();
        told = e.English();
    }
    if (!replaced) {
        EXPECT_TRUE(told.empty()) << told;
        EXPECT_EQ(fixtures::ReadAll(game / "TARVEL.SA0")[200], 0xEF) << "the write went into the save";
        return;
    }
    EXPECT_TRUE(busy) << told;
    EXPECT_NE(told.find("another program replaced"), std::string::npos) << told;
    EXPECT_NE(told.find("are not in the save"), std::string::npos) << told;
    EXPECT_EQ(fixtures::ReadAll(game / "TARVEL.SA0"), theirs);
    EXPECT_TRUE(InterruptedWrites(PlatformFiles(), game.Path()).empty()) << "no mark on the save at the name";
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

// A write lists Backup once and asks nothing of a name there that is not of the program's own: with the
// 21 copies and 300 other files it makes the same operations on paths as with the copies alone, one
// listing of Backup among them, and none on a path of the other files.
TEST_F(Guards, AWriteListsBackupOnceAndAsksNothingOfTheOtherFilesThere) {
    std::vector<std::vector<fixtures::PathOp>> logs;
    for (const int others : {0, 300}) {
        SCOPED_TRACE(others);
        fs::remove_all(fs::path(game / "Backup"));
        for (int i = 0; i < kBackupsKept + 1; ++i) {
            ResetBackups();
            auto save = OpenSave();
            WriteLock lock(PlatformFiles(), game.Path(), "TARVEL.SA0");
            WriteGuarded(PlatformFiles(), game.Path(), "TARVEL.SA0", *save, [&](RecordFile& file) {
                file.Seek(7);
                file.WriteByte(uint8_t(i));
            });
        }
        for (int i = 0; i < others; ++i) fixtures::WriteAll(Backup("note" + std::to_string(i) + ".txt"), {1});
        ResetBackups();
        fixtures::TracedFiles traced(PlatformFiles());
        auto save = traced.NewFile();
        save->Assign(game / "TARVEL.SA0");
        save->Reset(1);
        WriteLock lock(traced, game.Path(), "TARVEL.SA0");
        traced.Restart();
        WriteGuarded(traced, game.Path(), "TARVEL.SA0", *save, [&](RecordFile& file) {
            file.Seek(7);
            file.WriteByte(0xAB);
        });
        int listings = 0;
        for (const fixtures::PathOp& op : traced.PathLog()) {
            EXPECT_EQ(FileNameOf(op.path).rfind("note", 0), std::string::npos) << op.path;
            if (op.kind == fixtures::PathOpKind::Names && FileNameOf(op.path).empty()) ++listings;
        }
        EXPECT_EQ(listings, 2) << "the game folder's and Backup's";
        EXPECT_EQ(ListBackups(PlatformFiles(), game.Path(), "TARVEL.SA0").size(), size_t(kBackupsKept + 1));
        logs.push_back(traced.PathLog());
    }
    ASSERT_EQ(logs[0].size(), logs[1].size());
    for (size_t i = 0; i < logs[0].size(); ++i) EXPECT_EQ(logs[0][i].kind, logs[1][i].kind) << i;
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
    // A link that leads to no file would make one where it leads: a save not there yet, a name in Backup,
    // or anywhere at all, which the export cannot know to be harmless.
    const std::pair<std::string, std::string> dangling[] = {
        {game / "TARVEL.SA4", "to-slot-5.tvx"},
        {game / "Backup/TARVEL.SA0.0001-20260101-000000.writing", "to-backup.tvx"},
        {elsewhere / "none.tvx", "to-nothing.tvx"},
    };
    for (const auto& [to, link] : dangling) {
        ASSERT_EQ(symlink(to.c_str(), (elsewhere / link).c_str()), 0);
        cases.push_back({elsewhere / link, true});
    }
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
    const std::string copy = WriteGuarded(files, game.Path(), "TARVEL.SA0", *save, [&](RecordFile& f) {
        f.Seek(100);
        f.WriteByte(0xEE);
        f.Seek(200);
        f.WriteByte(0xEF);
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

#ifndef _WIN32
// While the save is written, every open of its file variable refuses a file of Backup, the copy this very
// write has just made among them: another program that lays such a file at the save's name in the middle of
// the write (a hard link to the copy, say) makes the open fail, and the copy keeps its bytes.
TEST_F(Guards, WhileTheSaveIsWrittenAnOpenRefusesTheFilesOfBackup) {
    struct Move {
        const char* what;
        std::function<void(const std::string& file, const std::string& save)> lay;
    };
    const Move moves[] = {
        {"a hard link", [](const std::string& file, const std::string& save) { fs::create_hard_link(file, save); }},
        {"a link", [](const std::string& file, const std::string& save) { fs::create_symlink(file, save); }},
    };
    struct Open {
        const char* what;
        std::function<void(RecordFile&)> run;
    };
    const Open opens[] = {
        {"Reset", [](RecordFile& f) { f.Reset(1); }},
        {"Rewrite", [](RecordFile& f) { f.Rewrite(1); }},
    };
    for (const Move& move : moves) {
        for (const Open& open : opens) {
            for (const bool toMark : {false, true}) {
                SCOPED_TRACE(std::string(move.what) + (toMark ? " to the mark, " : " to the copy, ") + open.what);
                fs::remove_all(fs::path(game / "Backup"));
                fs::remove(fs::path(game / "TARVEL.SA0"));
                ResetBackups();
                fixtures::WriteAll(game / "TARVEL.SA0", original);
                auto save = OpenSave();
                WriteLock lock(PlatformFiles(), game.Path(), "TARVEL.SA0");
                std::string laid;
                Bytes before, after;
                int result = 0;
                bool opened = true;
                bool replacedTold = false;
                try {
                    WriteGuarded(PlatformFiles(), game.Path(), "TARVEL.SA0", *save, [&](RecordFile& f) {
                        // The write's first byte lays its mark.
                        f.Seek(100);
                        f.WriteByte(original[100]);
                        const std::vector<InterruptedWrite> marks = InterruptedWrites(PlatformFiles(), game.Path());
                        ASSERT_EQ(marks.size(), 1u);
                        laid = Backup(marks[0].copyName + (toMark ? kMarkSuffix : ""));
                        before = fixtures::ReadAll(laid);
                        save->Close();
                        fs::remove(fs::path(game / "TARVEL.SA0"));
                        move.lay(laid, game / "TARVEL.SA0");
                        open.run(*save);
                        result = save->LastOpenResult();
                        opened = save->IsOpen();
                        if (opened) save->WriteByte(0xEE);
                        CloseQuietly(*save);
                        after = fixtures::ReadAll(laid);
                    });
                } catch (const GuardFailure& e) {
                    // The save's name leads elsewhere now: what was written is told as not in the save.
                    replacedTold = e.Busy();
                }
                EXPECT_TRUE(replacedTold);
                ASSERT_FALSE(laid.empty());
                EXPECT_EQ(result, kIoAccessDenied);
                EXPECT_FALSE(opened);
                EXPECT_EQ(after, before) << "the file of Backup keeps its bytes";
                if (!toMark) {
                    EXPECT_EQ(fixtures::ReadAll(laid), original);
                }
            }
        }
    }
}

// A mark's name where something stands already: only a regular file there is a mark, one that an earlier
// write cut short left with the same copy, and the write goes on; a folder, a link, one that leads nowhere
// or a pipe is no mark, and the write is refused before its first byte.
TEST_F(Guards, AMarksNameTakenByAnythingButAMarkRefusesTheWrite) {
    struct Case {
        const char* what;
        std::function<void(const std::string& mark, const std::string& copy)> lay;
        bool refused;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& mark, const std::string&) { fs::create_directory(fs::path(mark)); }, true},
        {"a link to the copy", [](const std::string& mark, const std::string& copy) { fs::create_symlink(copy, mark); },
         true},
        {"a link that leads nowhere",
         [this](const std::string& mark, const std::string&) { fs::create_symlink(Backup("none"), mark); }, true},
        {"a pipe", [](const std::string& mark, const std::string&) { ASSERT_EQ(mkfifo(mark.c_str(), 0600), 0); }, true},
        {"the mark of an earlier write",
         [](const std::string& mark, const std::string&) { fixtures::WriteAll(mark, {'W'}); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(fs::path(game / "Backup"));
        ResetBackups();
        fixtures::WriteAll(game / "TARVEL.SA0", original);
        auto save = OpenSave();
        WriteLock lock(PlatformFiles(), game.Path(), "TARVEL.SA0");
        // The copy of this run, which the write's mark will name.
        const std::string copy = BackUpSave(PlatformFiles(), game.Path(), "TARVEL.SA0");
        const std::string mark = Backup(copy + kMarkSuffix);
        c.lay(mark, Backup(copy));
        const PathKind laid = PlatformFiles().KindOf(mark);
        bool wrote = false;
        std::string refusal;
        try {
            WriteGuarded(PlatformFiles(), game.Path(), "TARVEL.SA0", *save, [&](RecordFile& f) {
                f.Seek(100);
                f.WriteByte(0xEE);
                wrote = true;
            });
        } catch (const GuardFailure& e) {
            refusal = e.English();
        }
        EXPECT_EQ(wrote, !c.refused);
        if (c.refused) {
            EXPECT_EQ(refusal, "Backup of TARVEL.SA0 failed: cannot mark the write in the Backup folder (" +
                                   IoErrorText(kIoFileExists) + ")");
            EXPECT_EQ(fixtures::ReadAll(game / "TARVEL.SA0"), original);
            EXPECT_EQ(PlatformFiles().KindOf(mark), laid) << "what stood there stays";
        } else {
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(fixtures::ReadAll(game / "TARVEL.SA0")[100], 0xEE);
        }
        EXPECT_EQ(fixtures::ReadAll(Backup(copy)), original);
    }
}
#endif

}  // namespace
}  // namespace tarvel
