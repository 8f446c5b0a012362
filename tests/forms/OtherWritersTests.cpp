// "&Save" of the hero editor and of the item editor beside other writers: a save replaced or written by
// another program while the window was open, a Save that waits for another writer's lock, the copy that
// each write's mark names, a write that fails before its first byte, and the order in which the copy, the
// mark and the save reach the disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "GameFolder.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "TracedFiles.h"
#include "app/Backup.h"
#include "app/EditorState.h"
#include "app/SaveGuard.h"
#include "hero/windows/SaveEditor.h"
#include "items/windows/ItemsEdit.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"
#include "platform/text/ReportText.h"
#include "platform/ui/headless/Driver.h"
#include "shell/windows/TarvelEditor.h"
#include "shell/windows/YNShow.h"

#include "EditedWindows.h"
#include "Editor.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;
namespace hl = ui::headless;
using fixtures::Bytes;

// The platform's files with another program beside the editor: it may write the save while the editor
// waits for the lock, make the save read-only, or let the k-th write into the save fail.
class OtherProgram final : public FilesOver {
public:
    OtherProgram() : FilesOver(PlatformFiles()) {}

    std::string savePath;
    // Runs at the editor's first try for the lock, which then finds it held: the other writer writes.
    std::function<void()> writesWhileLocked;
    // The save may be read but not opened for writing, nor written through a handle open already.
    bool readOnly = false;
    // The k-th write into the save from now on fails (0: none).
    int failSaveWriteAt = 0;
    int saveWrites = 0;

    std::unique_ptr<RecordFile> NewFile() override { return std::make_unique<File>(*this, Inner().NewFile()); }
    int TryLock(const std::string& path, std::unique_ptr<FileLock>& held) override {
        if (writesWhileLocked) {
            auto write = std::move(writesWhileLocked);
            writesWhileLocked = nullptr;
            write();
            return kIoSharingViolation;
        }
        return Inner().TryLock(path, held);
    }

private:
    class File final : public RecordFile {
    public:
        File(OtherProgram& other, std::unique_ptr<RecordFile> inner) : other_(other), inner_(std::move(inner)) {}
        void Assign(const std::string& path) override {
            path_ = path;
            inner_->Assign(path);
        }
        void Reset(uint32_t recordSize) override {
            if (OnSave() && other_.readOnly) {
                CloseQuietly(*inner_);
                lastOpen_ = kIoAccessDenied;
                return;
            }
            inner_->Reset(recordSize);
            lastOpen_ = inner_->LastOpenResult();
        }
        void ResetForReading(uint32_t recordSize) override {
            inner_->ResetForReading(recordSize);
            lastOpen_ = inner_->LastOpenResult();
        }
        void Rewrite(uint32_t recordSize) override {
            inner_->Rewrite(recordSize);
            lastOpen_ = inner_->LastOpenResult();
        }
        void CreateNew(uint32_t recordSize) override {
            inner_->CreateNew(recordSize);
            lastOpen_ = inner_->LastOpenResult();
        }
        void Seek(uint32_t record) override { inner_->Seek(record); }
        void Read(std::span<uint8_t> record) override { inner_->Read(record); }
        void Write(std::span<const uint8_t> record) override {
            if (OnSave()) {
                if (other_.readOnly) throw IoError(kIoAccessDenied);
                if (++other_.saveWrites == other_.failSaveWriteAt) throw IoError(kIoDiskFull);
            }
            inner_->Write(record);
        }
        void Close() override { inner_->Close(); }
        void Flush() override { inner_->Flush(); }
        bool IsOpen() const override { return inner_->IsOpen(); }
        std::optional<FileId> Id() const override { return inner_->Id(); }
        void GuardOpens(OpenGuard guard) override { inner_->GuardOpens(std::move(guard)); }

    private:
        bool OnSave() const { return path_ == other_.savePath; }
        OtherProgram& other_;
        std::unique_ptr<RecordFile> inner_;
    };
};

using Window = editedwindows::EditedWindow;
constexpr const auto& kWindows = editedwindows::kEditedWindows;

class OtherWriters : public ::testing::Test {
protected:
    void SetUp() override {
        other.savePath = SavePath();
        fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один"}));
        original = fixtures::SaveWithHeroes(3, 7);
        fixtures::EquipHeroes(original, 3);
        fixtures::WriteAll(SavePath(), original);
    }
    void Start() {
        app_.reset();
        app_ = std::make_unique<ui::Application>();
        CreateEditor(*app_, files, game.Path());
        hl::Start();
        hl::ClearErrors();
    }
    void TearDown() override { app_.reset(); }
    void Again() {
        app_.reset();
        fs::remove_all(fs::path(game.Path()) / "Backup");
        fixtures::WriteAll(SavePath(), original);
        other.readOnly = false;
        other.failSaveWriteAt = 0;
        other.writesWhileLocked = nullptr;
    }

    std::string SavePath() const { return game / "TARVEL.SA0"; }
    Bytes OnDisk() const { return fixtures::ReadAll(SavePath()); }
    // The marks in Backup, by name.
    std::vector<std::string> Marks() const {
        std::vector<std::string> marks;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(fs::path(game.Path()) / "Backup", ec))
            if (e.path().filename().string().ends_with(kMarkSuffix)) marks.push_back(e.path().filename().string());
        return marks;
    }
    static std::string Question() { return Win1251FromUtf8(kChangedOnDiskQuestion); }

    fixtures::TempFolder game;
    OtherProgram other;
    fixtures::TracedFiles files{other};
    Bytes original;

private:
    std::unique_ptr<ui::Application> app_;
};

// Another program replaces the save (a file renamed over it, of the same size and last-write time, so
// that only the file tells) or writes it while the Save waits for the lock: the question comes after the
// lock is taken, and Yes writes into the file now at the save's path, never into the one renamed away.
TEST_F(OtherWriters, ASaveReplacedOrWrittenMeanwhileIsAskedAboutAndYesWritesTheFileAtThePath) {
    enum class Other { RenamesAFileOverTheSave, WritesWhileTheSaveWaitsForTheLock };
    struct Case {
        const Window& window;
        Other other;
    };
    const Case cases[] = {
        {kWindows[0], Other::RenamesAFileOverTheSave},
        {kWindows[1], Other::RenamesAFileOverTheSave},
        {kWindows[0], Other::WritesWhileTheSaveWaitsForTheLock},
        {kWindows[1], Other::WritesWhileTheSaveWaitsForTheLock},
    };
    for (const Case& c : cases) {
        const bool renames = c.other == Other::RenamesAFileOverTheSave;
        SCOPED_TRACE(std::string(c.window.name) + (renames ? ": renamed over" : ": written while locked"));
        Again();
        Start();
        c.window.openAndEdit();
        ASSERT_TRUE(c.window.form().Visible());

        // The other program's save: one byte outside every hero and item changed.
        Bytes theirs = original;
        theirs[100] ^= 0xFF;
        const std::string aside = game / "old.sav";
        if (renames) {
            const auto time = fs::last_write_time(SavePath());
            fixtures::WriteAll(game / "new.sav", theirs);
            fs::last_write_time(game / "new.sav", time);
            fs::rename(SavePath(), aside);
            fs::rename(game / "new.sav", SavePath());
        } else {
            other.writesWhileLocked = [&] { fixtures::WriteAll(SavePath(), theirs); };
        }

        std::string asked;
        hl::AnswerModal([&](ui::Form&) {
            asked = Shared().messageText.Str();
            hl::Click(YNWin->Yes);
        });
        ASSERT_TRUE(hl::Click(c.window.save()));
        EXPECT_EQ(asked, Question());
        EXPECT_TRUE(hl::Errors().empty()) << hl::Errors()[0];
        EXPECT_FALSE(c.window.form().Visible());
        const Bytes now = OnDisk();
        EXPECT_EQ(now[100], theirs[100]) << "the other program's byte stays: the editor wrote into its file";
        EXPECT_NE(now, theirs) << "the window's change is in the file at the save's path";
        if (renames) {
            EXPECT_EQ(fixtures::ReadAll(aside), original) << "the file renamed away is not written";
            fs::remove(fs::path(aside));
        }
    }
}

// Each write's mark names a copy of the save as it was just before that write: another program's write
// between two Saves of one run is copied before the second, which a failure then leaves marked with it.
TEST_F(OtherWriters, EachWritesMarkNamesACopyOfTheSaveJustBeforeIt) {
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        Again();
        Start();
        w.openAndEdit();
        ASSERT_TRUE(hl::Click(w.save()));
        ASSERT_FALSE(w.form().Visible());
        if (SaveEdit->Visible()) {
            ASSERT_TRUE(hl::Click(SaveEdit->Cancel));
        }

        // The other program's write, made whole while the editor is not writing.
        Bytes theirs = OnDisk();
        theirs[100] ^= 0xFF;
        fixtures::WriteAll(SavePath(), theirs);

        // The same Save again, cut short after its first byte.
        other.saveWrites = 0;
        other.failSaveWriteAt = 2;
        w.openAndEdit();
        ASSERT_TRUE(hl::Click(w.save()));
        ASSERT_EQ(hl::Errors().size(), 1u);
        const std::vector<InterruptedWrite> marks = InterruptedWrites(files, game.Path());
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(fixtures::ReadAll(BackupFolderOf(game.Path()) + marks[0].copyName), theirs)
            << "the mark's copy holds the save as it was just before the write: " << marks[0].copyName;
        EXPECT_NE(hl::Errors()[0].find(marks[0].copyName), std::string::npos) << "the report names that copy";
    }
}

// A save that became read-only while the window was open: not a byte is written, so the report is the
// error alone, and no mark stays to tell of a write cut short.
TEST_F(OtherWriters, AWriteThatFailsBeforeItsFirstByteLeavesNoMarkAndTellsOnlyItsError) {
    struct Case {
        const Window& window;
        const char* told;  // the hero editor opens the save anew and seeks; the item editor writes at once
    };
    const Case cases[] = {{kWindows[0], "I/O error 103."}, {kWindows[1], "File access denied."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.name);
        Again();
        Start();
        c.window.openAndEdit();
        other.readOnly = true;
        ASSERT_TRUE(hl::Click(c.window.save()));
        EXPECT_EQ(hl::Errors(), std::vector<std::string>{ReportText(c.told)});
        EXPECT_TRUE(Marks().empty()) << Marks()[0];
        EXPECT_EQ(OnDisk(), original);
        EXPECT_TRUE(c.window.form().Visible()) << "the window stays with its edits";

        // Writable again, the same click saves, and no mark stays.
        other.readOnly = false;
        hl::ClearErrors();
        ASSERT_TRUE(hl::Click(c.window.save()));
        EXPECT_TRUE(hl::Errors().empty());
        EXPECT_NE(OnDisk(), original);
        EXPECT_TRUE(Marks().empty());
        Start();
        EXPECT_TRUE(hl::Notices().empty()) << "no write cut short is told at the next start";
    }
}

// The order in which a Save's files reach the disk: the copy before it takes its name, the mark before the
// save, and the save, once, before its mark goes.
TEST_F(OtherWriters, TheCopyTheMarkAndTheSaveAreFlushedInTheirOrder) {
    using fixtures::PathOp;
    using fixtures::PathOpKind;
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        Again();
        Start();
        w.openAndEdit();
        files.Restart();
        ASSERT_TRUE(hl::Click(w.save()));
        ASSERT_TRUE(hl::Errors().empty());
        const std::vector<PathOp>& log = files.PathLog();
        auto at = [&](PathOpKind kind, const std::function<bool(const PathOp&)>& which) {
            for (size_t i = 0; i < log.size(); ++i)
                if (log[i].kind == kind && which(log[i])) return int(i);
            return -1;
        };
        auto count = [&](PathOpKind kind, const std::string& path) {
            return std::count_if(log.begin(), log.end(),
                                 [&](const PathOp& op) { return op.kind == kind && op.path == path; });
        };
        const int named = at(PathOpKind::RenameNew, [](const PathOp& op) { return op.path.ends_with(".partial"); });
        ASSERT_GE(named, 0);
        const std::string partial = log[size_t(named)].path;
        const int markGoes = at(PathOpKind::Remove, [](const PathOp& op) { return op.path.ends_with(kMarkSuffix); });
        ASSERT_GE(markGoes, 0);
        const std::string mark = log[size_t(markGoes)].path;
        const int copyFlushed = at(PathOpKind::Flush, [&](const PathOp& op) { return op.path == partial; });
        const int markFlushed = at(PathOpKind::Flush, [&](const PathOp& op) { return op.path == mark; });
        const int saveFlushed = at(PathOpKind::Flush, [&](const PathOp& op) { return op.path == SavePath(); });
        EXPECT_GE(copyFlushed, 0);
        EXPECT_LT(copyFlushed, named) << "the copy is on the disk before it takes its name";
        EXPECT_GE(markFlushed, 0);
        EXPECT_GE(saveFlushed, 0);
        EXPECT_LT(markFlushed, saveFlushed);
        EXPECT_LT(saveFlushed, markGoes) << "the save is on the disk before its mark goes";
        EXPECT_EQ(count(PathOpKind::Flush, SavePath()), 1) << "once";
        EXPECT_EQ(count(PathOpKind::Flush, mark), 1);
        EXPECT_EQ(count(PathOpKind::Flush, partial), 1);
    }
}

}  // namespace
}  // namespace tarvel
