// Every file operation of the command line's write commands made to fail in turn, in-process over the
// traced files layer (FaultWalkCore.h), as the windows' Saves are walked in tests/forms: each command runs
// first without a fault to count its operations, then once for each of them with that one failing, with two
// codes. Each failing run must take the clean run's course up to its failure and leave the file it writes
// whole, as it was, or marked as cut short, with a message that tells the failure and says what became of
// the file. The same walk runs in the Windows build's tests under Wine.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FaultWalkCore.h"
#include "GameFolder.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "TracedFiles.h"
#include "app/Backup.h"
#include "cli/RunTarvel.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"

namespace tarvel {
namespace {

using fixtures::Bytes;
using fixtures::FileOp;
using fixtures::FileOpKind;
using Logging = fixtures::TracedFiles::Logging;

struct Outcome {
    int status = -1;
    std::string out, err;
};

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The code's text, as the command line's messages hold it.
std::string ToldUtf8(int code) { return Utf8FromWin1251(IoErrorText(code)); }

// What a command writes, and how its file must be after a failing run.
enum class Writes {
    Save,          // the save, in place: only the bytes written before the failure
    SaveReplaced,  // the save, by a whole file put in its place in one step
    Exchange       // an exchange file beside the game folder; the save stays as it was
};

struct WriteCommand {
    const char* name;
    std::vector<std::string> args;
    Writes writes = Writes::Save;
    std::string path;  // the file it writes
};

class CliFaultWalk : public ::testing::Test {
protected:
    CliFaultWalk() {
        fixtures::EquipHeroes(save_, 3);
        fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один", "Два"}));
        fixtures::WriteAll(SavePath(), save_);
    }

    std::string SavePath() const { return game / "TARVEL.SA0"; }
    std::string BackupPath() const { return BackupFolderOf(game.Path()); }

    // The command line on the game folder, over the traced files: the writable ones and the read-only ones
    // counted as one run.
    Outcome Tarvel(std::vector<std::string> args) {
        args.insert(args.begin(), {"--game", game.Path()});
        std::istringstream in;
        std::ostringstream out, err;
        Outcome r;
        r.status = cli::RunTarvel(args, files, readFiles, in, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    std::set<std::string> BackupNow() {
        const std::vector<std::string> names = PlatformFiles().NamesIn(BackupPath());
        return {names.begin(), names.end()};
    }
    bool MarkLeft() {
        for (const std::string& name : BackupNow())
            if (name.ends_with(kMarkSuffix)) return true;
        return false;
    }
    // The game folder as the command finds it: the save as given, the Backup folder as `backup` (its lock
    // file, its copies), no file of a failed run left.
    void Arrive(const Bytes& saveNow, const std::set<std::string>& backup, const WriteCommand& c) {
        fixtures::WriteAll(SavePath(), saveNow);
        for (const std::string& name : BackupNow())
            if (!backup.contains(name)) fixtures::Remove(BackupPath() + name);
        for (const std::string& name : PlatformFiles().NamesIn(game.Path()))
            if (name.find(".partial") != std::string::npos) fixtures::Remove(game / name);
        if (c.writes == Writes::Exchange && fixtures::Exists(c.path)) fixtures::Remove(c.path);
    }

    // The walk of one command over every operation of its clean run, with both codes.
    void Walk(const WriteCommand& c, const Bytes& saveNow) {
        const std::set<std::string> backup = BackupNow();
        Arrive(saveNow, backup, c);
        const Bytes before = c.writes == Writes::Exchange ? Bytes{} : saveNow;
        files.Restart();
        files.SetLogging(Logging::All);
        const Outcome first = Tarvel(c.args);
        const std::vector<FileOp> clean = files.Log();
        files.SetLogging(Logging::None);
        EXPECT_EQ(first.status, 0) << first.err;
        const Bytes after = fixtures::ReadAll(c.path);
        EXPECT_NE(after, before) << "the clean run writes";
        if (::testing::Test::HasFailure()) return;

        std::vector<int> points;
        points.reserve(clean.size());
        for (const FileOp& op : clean) points.push_back(op.number);
        size_t runs = 0;
        for (int code : kCodes) {
            for (int n : walk::PointsFor(code, clean, points)) {
                const FileOp& op = clean[size_t(n - 1)];
                SCOPED_TRACE(std::string(c.name) + ": " + Describe(op) + " fails with " + std::to_string(code));
                Arrive(saveNow, backup, c);
                files.Restart();
                files.SetLogging(Logging::Changes);
                files.FailAt(n, code);
                const Outcome r = Tarvel(c.args);
                ASSERT_TRUE(files.Failed());
                walk::SameCourseAsClean(files, clean, n);
                files.SetLogging(Logging::None);
                Check(c, op, code, r, before, after);
                ++runs;
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
        std::cout << "[fault walk] tarvel " << c.name << ": " << clean.size() << " operations, " << runs
                  << " failing runs\n";
        Arrive(saveNow, backup, c);
    }

    // What a failing run must leave, and tell.
    void Check(const WriteCommand& c, const FileOp& op, int code, const Outcome& r, const Bytes& before,
               const Bytes& after) {
        const Bytes now = fixtures::Exists(c.path) ? fixtures::ReadAll(c.path) : Bytes{};
        const bool whole = now == after, untouched = now == before;
        if (c.writes == Writes::Save) {
            EXPECT_EQ(now, files.Patched(before, c.path)) << "only the bytes written";
        }
        if (c.writes == Writes::Exchange) {
            EXPECT_EQ(fixtures::ReadAll(SavePath()), save_) << "an export leaves the save as it was";
            EXPECT_FALSE(MarkLeft());
        }
        if (r.status == 0) {
            // The failure passed unseen: the copy did without what failed, or it was the close of a file
            // that was only read. The command did all it was asked.
            EXPECT_TRUE(whole) << "a command that succeeds has written its file whole";
            EXPECT_EQ(r.err, "");
            EXPECT_FALSE(MarkLeft());
            return;
        }
        EXPECT_EQ(r.status, cli::kExitFailed) << r.err;
        // A reopen that fails leaves the file closed: the operation after it is what fails.
        EXPECT_TRUE(Holds(r.err, ToldUtf8(code)) ||
                    (op.kind == FileOpKind::Open && Holds(r.err, ToldUtf8(kIoFileNotOpen))))
            << "the message tells the failure: " << r.err;
        const bool toldNothing = Holds(r.err, "Nothing was written") || Holds(r.err, "nothing written") ||
                                 Holds(r.err, "Nothing written") || Holds(r.err, "stays as it was");
        if (toldNothing) {
            EXPECT_TRUE(untouched || (c.writes == Writes::Exchange && now.empty())) << "told untouched: " << r.err;
            EXPECT_FALSE(MarkLeft()) << r.err;
        }
        if (c.writes == Writes::Exchange) {
            EXPECT_TRUE(whole || now.empty()) << "an exchange file is one record, written at once";
            return;
        }
        if (!whole && !untouched) {
            // Cut short in the middle: marked, told with the copy to go back to, and told again by the next
            // command.
            EXPECT_TRUE(MarkLeft());
            const std::string said = "Its copy from before the write: ";
            ASSERT_TRUE(Holds(r.err, said)) << r.err;
            const size_t at = r.err.find(said) + said.size();
            const std::string copy = r.err.substr(at, r.err.find(".\n", at) - at);
            EXPECT_EQ(fixtures::ReadAll(copy), before) << copy;
            EXPECT_TRUE(Holds(Tarvel({"slots"}).err, "was cut short")) << "the next command tells it";
        }
        if (!untouched) {
            EXPECT_FALSE(toldNothing) << r.err;
        }
    }

    fixtures::TempFolder game;
    fixtures::TempFolder elsewhere;
    fixtures::TracedFiles files;
    fixtures::TracedFiles readFiles{files, PlatformReadOnlyFiles()};

private:
    Bytes save_ = fixtures::SaveWithHeroes(3, 61);

protected:
    const Bytes& Save() const { return save_; }
};

TEST_F(CliFaultWalk, HeroSet) {
    Walk({"hero", {"hero", "1", "2", "--set", "Money=5000", "--set", "Level=9"}, Writes::Save, SavePath()}, Save());
}

TEST_F(CliFaultWalk, ItemSet) {
    Walk({"item", {"item", "1", "2", "sword", "--set", "Byte2=7"}, Writes::Save, SavePath()}, Save());
}

TEST_F(CliFaultWalk, Export) {
    Walk({"export", {"export", "1", "2", "sword", elsewhere / "sword.tvx"}, Writes::Exchange, elsewhere / "sword.tvx"},
         Save());
}

TEST_F(CliFaultWalk, Import) {
    // Hero 1's sword, into hero 2's sword slot.
    ASSERT_EQ(Tarvel({"export", "1", "1", "sword", elsewhere / "sword.tvx"}).status, 0);
    Walk({"import", {"import", "1", "2", "sword", elsewhere / "sword.tvx"}, Writes::Save, SavePath()}, Save());
}

TEST_F(CliFaultWalk, Apply) {
    // The heroes as the program lists them, with hero 2's money changed.
    std::string document = Tarvel({"heroes", "1", "--json"}).out;
    const size_t hero2 = document.find("\"Hero\": 2");
    ASSERT_NE(hero2, std::string::npos) << document;
    const size_t money = document.find("\"Money\": ", hero2) + 9;
    document.replace(money, document.find(',', money) - money, "4321");
    fixtures::WriteAll(elsewhere / "heroes.json", Bytes(document.begin(), document.end()));
    Walk({"apply", {"apply", "1", elsewhere / "heroes.json"}, Writes::Save, SavePath()}, Save());
}

TEST_F(CliFaultWalk, Restore) {
    // A write takes the original copy; the walk puts it back over the changed save.
    ASSERT_EQ(Tarvel({"hero", "1", "2", "--set", "Money=5000"}).status, 0);
    const Bytes changed = fixtures::ReadAll(SavePath());
    Walk({"restore", {"restore", "1", "--original"}, Writes::SaveReplaced, SavePath()}, changed);
}

// ---- The least file operations of each write command ---------------------------------------------------
//
// As the editor's actions in bench/EditorBench.cpp, from the files' layout: the save and the index go one
// byte per operation at absolute positions. A write command reads the index, opens the save and reads its
// heroes up to the first record not in use; it plans its write in memory and reads the save's bytes back,
// one after a seek each, up to the first that the write changes; then it takes the run's copy of the save,
// marks the write, writes and closes the save. What it does on paths alone (the lock, the Backup folder's
// listing, the copy's name, the mark's removal) is no file operation.

constexpr int64_t kIndexOps = 1 + 10 * 50 + 1;
constexpr int64_t kHeroReadOps = 2 + 1 + 51;
// Each hero written: the save's handle rewound (no operation of its own), then as a hero read.
constexpr int64_t kHeroWriteOps = 2 + 1 + 51;
constexpr int64_t kItemListOps = 1 + 43 * 2 + 1 + 2;
constexpr int64_t kItemRecordOps = 1 + 16;
// A save of the game's size copied in blocks: both files opened, each block read and written, both closed.
constexpr int64_t kCopyBlocks = int64_t((fixtures::kSaveFileSize + kCopyBlock - 1) / kCopyBlock);
constexpr int64_t kCopyOps = 2 + 2 * kCopyBlocks + 2;
// A write's copy of the save reads through the save's open handle: a seek to its start in place of the
// save's own open and close.
constexpr int64_t kSaveCopyOps = kCopyOps - 2 + 1;
constexpr int64_t kMarkOps = 1 + 1 + 1;
// The fixture's save: three heroes, so four records are read; hero 2 holds items in eleven equipment slots
// and in inventory entries 1, 2 and 4: the four entries in use are read, the three with an item written.
constexpr int64_t kHeroesRead = 4 * kHeroReadOps;
constexpr int64_t kRowsRead = 11 + 4, kRowsWritten = 11 + 3;
constexpr int64_t kOpenedItems = kIndexOps + 1 + kHeroesRead + kItemListOps + kRowsRead * kItemRecordOps;
// Bytes compared before the first that changes: of hero 1, the class byte and 47 to 78, whose game bytes
// the hero write sets to 0; of the items, the axe's and the bow's records and the sword's first two bytes.
constexpr int64_t kHeroBytesCompared = 1 + 32, kItemBytesCompared = 16 + 16 + 2;
constexpr int64_t kHeroWrite =
    kIndexOps + 1 + kHeroesRead + 2 * kHeroBytesCompared + kSaveCopyOps + kMarkOps + 3 * kHeroWriteOps + 1;
constexpr int64_t kItemWrite =
    kOpenedItems + 2 * kItemBytesCompared + kSaveCopyOps + kMarkOps + kRowsWritten * kItemRecordOps + 1;

TEST_F(CliFaultWalk, EachWriteAsksForTheLeastFileOperations) {
    ASSERT_EQ(Tarvel({"export", "1", "1", "sword", elsewhere / "in.tvx"}).status, 0);
    std::string document = Tarvel({"heroes", "1", "--json"}).out;
    const size_t money = document.find("\"Money\": ", document.find("\"Hero\": 2")) + 9;
    document.replace(money, document.find(',', money) - money, "4321");
    fixtures::WriteAll(elsewhere / "heroes.json", Bytes(document.begin(), document.end()));
    struct Case {
        std::vector<std::string> args;
        int64_t least;
    };
    const Case cases[] = {
        // The index; the copy read as a save (opened, its heroes, closed); the save's own copy taken first,
        // after comparing it with the newest copy (opened, its three blocks, closed); then the copy's bytes
        // into a new file beside the save, in blocks, both closed.
        {{"restore", "1", "--original"},
         kIndexOps + (1 + kHeroesRead + 1) + (kCopyOps + 1 + kCopyBlocks + 1) + kCopyOps},
        {{"hero", "1", "2", "--set", "Money=5000", "--set", "Level=9"}, kHeroWrite},
        // The document: opened, read whole in one read, closed.
        {{"apply", "1", elsewhere / "heroes.json"}, kHeroWrite + 3},
        {{"item", "1", "2", "sword", "--set", "Byte2=7"}, kItemWrite},
        // The exchange file: opened, its one record read, closed.
        {{"import", "1", "2", "sword", elsewhere / "in.tvx"}, kItemWrite + 3},
        // The open that looks for an existing file (and fails), the creation, the record in one write, the
        // close; the save is only read.
        {{"export", "1", "2", "sword", elsewhere / "out.tvx"}, kOpenedItems + 4},
    };
    // A write takes the original copy that restore puts back; the writes then find no copy of the save in
    // Backup to compare theirs with, as a save's first write.
    ASSERT_EQ(Tarvel({"hero", "1", "3", "--set", "Money=1"}).status, 0);
    const Bytes changed = fixtures::ReadAll(SavePath());
    const std::set<std::string> backup = BackupNow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const bool restore = c.args[0] == "restore";
        Arrive(restore ? changed : Save(), restore ? backup : std::set<std::string>{},
               {"", {}, Writes::Exchange, elsewhere / "out.tvx"});
        files.Restart();
        const Outcome r = Tarvel(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        const fixtures::OpCounts& k = files.Counts();
        EXPECT_EQ(k.Total(), c.least) << "opens " << k.opens << ", closes " << k.closes << ", seeks " << k.seeks
                                      << ", reads " << k.reads << ", writes " << k.writes;
    }
}

}  // namespace
}  // namespace tarvel
