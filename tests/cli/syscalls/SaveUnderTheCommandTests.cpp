// The command line's writes with this test standing between them and the save (WatchedSave.h): another
// program that changes the save after the command has read it or while it is copied, and a disk that fills
// up in the middle of the write; and with the test noting their calls on files (FileCalls.h): what reaches
// the disk before which name changes, and the dry runs that open nothing for writing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>

#include "CliRun.h"
#include "FileCalls.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "WatchedSave.h"
#include "app/Backup.h"
#include "app/OwnTexts.h"
#include "app/SaveGuard.h"
#include "platform/files/RecordFile.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using syscalls::Call;
using syscalls::FileCall;

// A byte outside the heroes and the item table: no command reads or writes it, the game does.
constexpr size_t kGamesOwnByte = 100;

Bytes ThreeHeroes() {
    Bytes save = fixtures::SaveWithHeroes(3, 47);
    fixtures::EquipHeroes(save, 3);
    return save;
}

// A game folder with slot 1's save written an hour ago, as a save the game wrote earlier.
void Prepare(const fixtures::TempFolder& game, const Bytes& save) {
    fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один"}));
    fixtures::WriteAll(SaveOf(game, 1), save);
    fs::last_write_time(fs::path(SaveOf(game, 1)), fs::file_time_type::clock::now() - std::chrono::hours(1));
}

// The files in Backup but the writers' lock file.
std::vector<std::string> BackupFiles(const fixtures::TempFolder& game) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(game / "Backup"), ec))
        if (e.path().filename() != kLockFileName) names.push_back(e.path().filename().string());
    return names;
}

// Another program writes one byte of the save in place, as the game saving while the command runs.
void ChangeInPlace(const std::string& path, size_t at, uint8_t value) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, &value, 1, off_t(at)), 1);
    ::close(fd);
}

struct WriteCommand {
    const char* what;
    std::vector<std::string> args;
    const char* input = nullptr;  // standard input; none: the ring's exchange file
};

const WriteCommand kWrites[] = {
    {"hero", {"hero", "1", "2", "--set", "Money=5000"}},
    {"item", {"item", "1", "1", "sword", "--set", "Word7=4660"}},
    {"import", {"import", "1", "2", "ring1", "-"}},
    {"apply",
     {"apply", "1", "-"},
     R"({"format": 1, "Slot": 1, "SaveFile": "TARVEL.SA0", "Heroes": [{"Hero": 2, "Money": 5000}, {"Hero": 3, "Level": 1}]})"},
};

// The ring of hero 1 as an exchange file, for the import.
Bytes RingFile(const Bytes& save) {
    fixtures::TempFolder game;
    Prepare(game, save);
    CliResult r = RunCliOn(game.Path(), {"export", "1", "1", "ring1", game / "ring.tvx"});
    EXPECT_EQ(r.status, 0) << r.err;
    return fixtures::ReadAll(game / "ring.tvx");
}

CliResult RunCommand(const fixtures::TempFolder& game, const WriteCommand& command, const Bytes& ring,
                     std::vector<std::string> more = {}) {
    std::vector<std::string> args = command.args;
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.begin(), {"--game", game.Path()});
    return RunCliWithInput(
        args, command.input != nullptr ? std::string(command.input) : std::string(ring.begin(), ring.end()));
}

// The save changes on the disk between the command's read and its write, in place or by another file
// renamed over it: the command refuses and writes nothing, unless --force, which writes over the change
// into the file at the save's path.
TEST(SaveUnderTheCommand, AChangeBetweenTheReadAndTheWriteIsNotWrittenOverWithoutForce) {
    const Bytes original = ThreeHeroes();
    const Bytes ring = RingFile(original);
    Bytes changed = original;
    changed[kGamesOwnByte] = uint8_t(~changed[kGamesOwnByte]);

    for (const WriteCommand& command : kWrites) {
        // What the command makes of the save as the other program left it, run on it alone.
        fixtures::TempFolder alone;
        Prepare(alone, changed);
        ASSERT_EQ(RunCommand(alone, command, ring).status, 0) << command.what;
        const Bytes forced = fixtures::ReadAll(SaveOf(alone, 1));
        ASSERT_NE(forced, changed) << command.what << " changes the save";

        for (const bool renames : {false, true})
            for (const bool force : {false, true}) {
                SCOPED_TRACE(std::string(command.what) + (renames ? ", renamed over" : ", written in place") +
                             (force ? " --force" : ""));
                fixtures::TempFolder game;
                Prepare(game, original);
                const std::string save = SaveOf(game, 1);
                bool changedOnDisk = false;
                CliResult r;
                {
                    syscalls::WatchedSave watch(save);
                    watch.AfterFirstRead([&] {
                        if (renames) {
                            // Another file of the same size and last-write time: only the file tells.
                            fixtures::WriteAll(game / "theirs", changed);
                            fs::last_write_time(fs::path(game / "theirs"), fs::last_write_time(fs::path(save)));
                            fs::rename(fs::path(save), fs::path(game / "away"));
                            fs::rename(fs::path(game / "theirs"), fs::path(save));
                        } else {
                            ChangeInPlace(save, kGamesOwnByte, changed[kGamesOwnByte]);
                        }
                        changedOnDisk = true;
                    });
                    r = RunCommand(game, command, ring,
                                   force ? std::vector<std::string>{"--force"} : std::vector<std::string>{});
                }
                ASSERT_TRUE(changedOnDisk) << "the command read the save";
                EXPECT_TRUE(InterruptedWrites(PlatformFiles(), game.Path()).empty());
                if (!force) {
                    EXPECT_EQ(r.status, cli::kExitBusy) << "changed underneath: try again";
                    EXPECT_EQ(r.err, "tarvel: " + save +
                                         " was changed by another program after it was read; nothing written "
                                         "(--force writes over it).\n");
                    EXPECT_EQ(fixtures::ReadAll(save), changed) << "the other program's save stays as it left it";
                    EXPECT_TRUE(BackupFiles(game).empty()) << "no copy taken";
                } else {
                    EXPECT_EQ(r.status, 0) << r.err;
                    EXPECT_EQ(fixtures::ReadAll(save), forced);
                    // The copy from before the write holds the save as the other program left it.
                    const std::vector<std::string> copies = BackupFiles(game);
                    ASSERT_EQ(copies.size(), 1u);
                    EXPECT_EQ(fixtures::ReadAll(game / ("Backup/" + copies[0])), changed);
                }
                if (renames) {
                    EXPECT_EQ(fixtures::ReadAll(game / "away"), original) << "the file renamed away is not written";
                }
            }
    }
}

// Applies the first n writes of a write, as the disk holds them when the next one failed.
Bytes FirstWrites(Bytes save, const std::vector<syscalls::Written>& writes, size_t n) {
    for (size_t i = 0; i < n; ++i)
        std::copy(writes[i].bytes.begin(), writes[i].bytes.end(), save.begin() + writes[i].at);
    return save;
}

// A write that fails after some bytes of the save went in says that the save may be half-written and
// names the copy from before the write; the mark of the write stays, and the copy is the save as it was.
// One that fails at its first byte says only its error and leaves no mark.
TEST(SaveUnderTheCommand, AWriteThatFailsMidwayNamesTheCopyFromBeforeIt) {
    const Bytes original = ThreeHeroes();
    const Bytes ring = RingFile(original);
    for (const WriteCommand& command : kWrites) {
        // A write that goes through: the writes it makes into the save.
        std::vector<syscalls::Written> writes;
        {
            fixtures::TempFolder game;
            Prepare(game, original);
            syscalls::WatchedSave watch(SaveOf(game, 1));
            ASSERT_EQ(RunCommand(game, command, ring).status, 0) << command.what;
            writes = watch.Writes();
        }
        ASSERT_GE(writes.size(), 3u) << command.what;

        for (size_t wentIn : {size_t(0), size_t(1), writes.size() / 2, writes.size() - 1}) {
            SCOPED_TRACE(std::string(command.what) + ", failing after " + std::to_string(wentIn) + " of " +
                         std::to_string(writes.size()) + " writes");
            fixtures::TempFolder game;
            Prepare(game, original);
            const std::string save = SaveOf(game, 1);
            CliResult r;
            int failed = 0;
            {
                syscalls::WatchedSave watch(save);
                watch.FailWritesAfter(int(wentIn));
                r = RunCommand(game, command, ring);
                failed = watch.FailedWrites();
            }
            EXPECT_EQ(failed, 1) << "the write stops at its first failure";
            EXPECT_EQ(r.status, cli::kExitFailed);
            EXPECT_EQ(r.out, "");
            if (wentIn == 0) {
                // Not a byte went in: the error alone, and no mark.
                EXPECT_TRUE(InterruptedWrites(PlatformFiles(), game.Path()).empty());
                std::string alone = "tarvel: " + save;
                alone += ": Disk full.\nNothing was written into ";
                alone += save;
                alone += ".\n";
                EXPECT_EQ(r.err, alone);
                EXPECT_EQ(fixtures::ReadAll(save), original);
                continue;
            }
            const std::vector<InterruptedWrite> marks = InterruptedWrites(PlatformFiles(), game.Path());
            ASSERT_EQ(marks.size(), 1u) << "the mark of the write stays";
            EXPECT_EQ(marks[0].saveName, "TARVEL.SA0");
            const std::string copy = game / ("Backup/" + marks[0].copyName);
            EXPECT_EQ(fixtures::ReadAll(copy), original);
            EXPECT_EQ(r.out, "");
            std::string told = "tarvel: " + save;
            told += ": Disk full.\nThe save may be partly written. Its copy from before the write: ";
            told += copy;
            told += ".\n";
            EXPECT_EQ(r.err, told);
            EXPECT_EQ(fixtures::ReadAll(save), FirstWrites(original, writes, wentIn));
        }
    }
}

// Another program writes the save while it is being copied: the copy would hold part of one state and part
// of the other, so none is kept, and the write that needed it is told why.
TEST(SaveUnderTheCommand, ASaveThatChangesWhileItIsCopiedGetsNoCopy) {
    const Bytes original = ThreeHeroes();
    struct Case {
        const char* what;
        std::function<void(const std::string& save)> change;
    };
    const Case cases[] = {
        {"a byte written in place", [](const std::string& save) { ChangeInPlace(save, kGamesOwnByte, 0x5A); }},
        {"bytes added at its end",
         [](const std::string& save) {
             const int fd = ::open(save.c_str(), O_WRONLY | O_APPEND);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, "more", 4, 0), 4);
             ::close(fd);
         }},
        {"another file put in its place",
         [&](const std::string& save) {
             fixtures::WriteAll(save + ".new", Bytes(original.size(), 7));
             fs::rename(fs::path(save + ".new"), fs::path(save));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::TempFolder game;
        Prepare(game, original);
        const std::string save = SaveOf(game, 1);
        bool changed = false;
        std::string refusal;
        bool busy = false;
        {
            syscalls::WatchedSave watch(save);
            watch.AfterFirstRead([&] {
                c.change(save);
                changed = true;
            });
            ResetBackups();
            try {
                BackUpSave(PlatformFiles(), game.Path(), "TARVEL.SA0");
            } catch (const GuardFailure& e) {
                refusal = e.English();
                busy = e.Busy();
            }
            ResetBackups();
        }
        ASSERT_TRUE(changed) << "the copy read the save";
        EXPECT_EQ(refusal, "Backup of TARVEL.SA0 failed: the save changed while it was copied");
        EXPECT_TRUE(busy) << "the same write may get past it a moment later";
        EXPECT_TRUE(BackupFiles(game).empty()) << "no copy and no part of one stays";
    }
}

// ---- What reaches the disk before what -------------------------------------------------------------------

std::vector<std::string> ShownEach(const std::vector<FileCall>& calls) {
    std::vector<std::string> shown;
    shown.reserve(calls.size());
    for (const FileCall& c : calls) shown.push_back(syscalls::Shown(c));
    return shown;
}

// The files layer's Flush is an fsync of the file it has open, after the bytes written before it.
TEST(OnTheDisk, TheFilesFlushIsAnFsyncOfItsFile) {
    fixtures::TempFolder folder;
    auto file = PlatformFiles().NewFile();
    file->Assign(folder / "file");
    std::vector<FileCall> calls;
    {
        syscalls::CallTrace trace;
        file->Rewrite(1);
        ASSERT_EQ(file->LastOpenResult(), 0);
        file->WriteByte(7);
        file->Flush();
        file->WriteByte(8);
        file->Close();
        calls = trace.Calls();
    }
    EXPECT_EQ(ShownEach(calls),
              (std::vector<std::string>{"open for writing file", "write file", "fsync file", "write file"}));
}

std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// A call that counts on a file being on the disk, not only in the system's cache, and which file that is:
// after a power cut at any moment a mark never names a copy that is not whole, a save is never torn
// without its mark, and a save put back is whole.
struct Relies {
    const char* what;
    std::function<bool(const FileCall&)> call;
    // The name of the file it counts on, from the call and the whole course of the command.
    std::function<std::string(const FileCall&, const std::vector<FileCall>&)> file;
};

const Relies kCopyNamed = {
    "a copy takes its name in Backup only once it is on the disk",
    [](const FileCall& c) { return c.call == Call::Link && c.to.find("/Backup/") != std::string::npos; },
    [](const FileCall& c, const std::vector<FileCall>&) { return NameOf(c.path); }};
const Relies kMarkBeforeSave = {
    "the save's bytes are written only once the mark of the write is on the disk",
    [](const FileCall& c) { return c.call == Call::Write && NameOf(c.path) == "TARVEL.SA0"; },
    [](const FileCall&, const std::vector<FileCall>& all) {
        for (const FileCall& c : all)
            if (c.call == Call::Open && c.forWriting && c.path.ends_with(kMarkSuffix)) return NameOf(c.path);
        return std::string("the mark, which the command never made");
    }};
const Relies kSaveBeforeMarkGoes = {
    "the mark goes only once the save is on the disk",
    [](const FileCall& c) { return c.call == Call::Unlink && c.path.ends_with(kMarkSuffix); },
    [](const FileCall&, const std::vector<FileCall>&) { return std::string("TARVEL.SA0"); }};
const Relies kRestoredInPlace = {
    "a restore's file takes the save's place only once it is on the disk",
    [](const FileCall& c) { return c.call == Call::Rename && NameOf(c.to) == "TARVEL.SA0"; },
    [](const FileCall& c, const std::vector<FileCall>&) { return NameOf(c.path); }};

// Each such call comes after an fsync of its file, and no byte went into the file between the two.
TEST(OnTheDisk, EachFileIsFlushedBeforeAnythingCountsOnIt) {
    const Bytes original = ThreeHeroes();
    const Bytes ring = RingFile(original);
    struct Case {
        WriteCommand command;
        std::vector<const Relies*> relies;
    };
    std::vector<Case> cases;
    for (const WriteCommand& w : kWrites) cases.push_back({w, {&kCopyNamed, &kMarkBeforeSave, &kSaveBeforeMarkGoes}});
    cases.push_back({{"restore", {"restore", "1", "--original"}}, {&kCopyNamed, &kRestoredInPlace}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.what);
        fixtures::TempFolder game;
        Prepare(game, original);
        // A restore puts back a copy that an earlier write took, and copies the save as it is first.
        if (std::string(c.command.what) == "restore") {
            ASSERT_EQ(RunCommand(game, kWrites[0], ring).status, 0);
        }
        ResetBackups();
        std::vector<FileCall> calls;
        CliResult r;
        {
            syscalls::CallTrace trace;
            r = RunCommand(game, c.command, ring);
            calls = trace.Calls();
        }
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string course = syscalls::Shown(calls);
        for (const Relies* rely : c.relies) {
            SCOPED_TRACE(rely->what);
            int seen = 0;
            for (size_t i = 0; i < calls.size(); ++i) {
                if (!rely->call(calls[i])) continue;
                ++seen;
                const std::string file = rely->file(calls[i], calls);
                // The last fsync of the file before the call, and no write into it after that.
                std::optional<size_t> flushed;
                for (size_t j = 0; j < i; ++j) {
                    if (NameOf(calls[j].path) != file) continue;
                    if (calls[j].call == Call::Fsync && calls[j].error == 0) flushed = j;
                    if (calls[j].call == Call::Write) flushed.reset();
                }
                EXPECT_TRUE(flushed) << file << " is not on the disk at " << syscalls::Shown(calls[i]) << " (call "
                                     << i + 1 << "):\n"
                                     << course;
            }
            EXPECT_GT(seen, 0) << "the command made no such call:\n" << course;
        }
    }
}

// A dry run reads through the files that only read: it opens none of the game folder's files for writing
// (the index, the saves), and no file anywhere is written, flushed, linked, renamed or removed; the save it
// tells of is one it read.
TEST(SaveUnderTheCommand, ADryRunOpensNothingForWriting) {
    const Bytes original = ThreeHeroes();
    const Bytes ring = RingFile(original);
    std::vector<WriteCommand> commands(std::begin(kWrites), std::end(kWrites));
    commands.push_back({"restore", {"restore", "1", "--original"}});
    for (const WriteCommand& command : commands) {
        SCOPED_TRACE(command.what);
        fixtures::TempFolder game;
        Prepare(game, original);
        if (std::string(command.what) == "restore") {
            ASSERT_EQ(RunCommand(game, kWrites[0], ring).status, 0);
        }
        ResetBackups();
        std::vector<FileCall> calls;
        CliResult r;
        {
            syscalls::CallTrace trace;
            r = RunCommand(game, command, ring, {"--dry-run"});
            calls = trace.Calls();
        }
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string course = syscalls::Shown(calls);
        const fs::path folder = fs::canonical(fs::path(game.Path()));
        int readsOfTheSave = 0;
        for (const FileCall& c : calls) {
            const bool ofTheGame = fs::path(c.path).parent_path() == folder;
            if (c.call == Call::Open && NameOf(c.path) == "TARVEL.SA0") ++readsOfTheSave;
            if (c.call == Call::Open) {
                EXPECT_FALSE(c.forWriting && ofTheGame) << syscalls::Shown(c) << "\n" << course;
            } else {
                ADD_FAILURE() << syscalls::Shown(c) << "\n" << course;
            }
        }
        EXPECT_GT(readsOfTheSave, 0) << course;
    }
}

// Each write command's save reaches the disk before the mark of its write goes: one fsync of the save,
// after its last byte and before the mark is unlinked.
TEST(SaveUnderTheCommand, TheSaveIsFlushedOnceBeforeItsMarkGoes) {
    const Bytes original = ThreeHeroes();
    const Bytes ring = RingFile(original);
    for (const WriteCommand& command : kWrites) {
        SCOPED_TRACE(command.what);
        fixtures::TempFolder game;
        Prepare(game, original);
        const std::string save = SaveOf(game, 1);
        struct stat st {};
        ASSERT_EQ(::stat(save.c_str(), &st), 0);
        std::vector<syscalls::Written> writes;
        std::vector<syscalls::CallNote> calls;
        {
            syscalls::WatchedSave watch(save);
            syscalls::NoteCalls(true);
            const CliResult r = RunCommand(game, command, ring);
            calls = syscalls::NotedCalls();
            syscalls::NoteCalls(false);
            ASSERT_EQ(r.status, 0) << r.err;
            writes = watch.Writes();
        }
        ASSERT_FALSE(writes.empty());
        std::vector<size_t> flushes, markGoes;
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].call == syscalls::EndCall::Fsync && calls[i].inode == st.st_ino) flushes.push_back(i);
            if (calls[i].call == syscalls::EndCall::Unlink && calls[i].path.ends_with(kMarkSuffix))
                markGoes.push_back(i);
        }
        ASSERT_EQ(flushes.size(), 1u) << "the save is flushed, once";
        ASSERT_EQ(markGoes.size(), 1u);
        EXPECT_LT(flushes[0], markGoes[0]) << "the save is on the disk before its mark goes";
        EXPECT_NE(fixtures::ReadAll(save), original);
    }
}

// `slots` lists the game folder once, whatever is missing: a save that the listing does not name is not
// tried at all (no open of it, which would list the folder again for its name in other letters), and one
// that it names in other letters opens by the name it has.
TEST(SaveUnderTheCommand, SlotsListsTheGameFolderOnceAndTriesNoSaveThatIsNotThere) {
    fixtures::TempFolder game;
    fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один", "Два", "Три"}));
    fixtures::WriteAll(SaveOf(game, 1), ThreeHeroes());
    fixtures::WriteAll(game / "tarvel.sa2", ThreeHeroes());  // slot 3, in small letters
    std::vector<FileCall> calls;
    CliResult r;
    {
        syscalls::CallTrace trace;
        r = RunCliOn(game.Path(), {"slots", "--json"});
        calls = trace.Calls();
    }
    ASSERT_EQ(r.status, 0) << r.err;
    std::string compact;
    for (char c : r.out)
        if (c != ' ' && c != '\n') compact += c;
    for (const char* slot : {R"("Slot":1,"SaveFile":"TARVEL.SA0","Name":"Один","Empty":false,"Opens":true)",
                             R"("Slot":2,"SaveFile":"TARVEL.SA1","Name":"Два","Empty":false,"Opens":false)",
                             R"("Slot":3,"SaveFile":"TARVEL.SA2","Name":"Три","Empty":false,"Opens":true)"})
        EXPECT_NE(compact.find(slot), std::string::npos) << slot << "\n" << r.out;
    // The opens: the index and the two saves that are there, none of a save that is not.
    std::vector<std::string> opened;
    for (const FileCall& c : calls)
        if (c.call == Call::Open) opened.push_back(c.path.substr(c.path.find_last_of('/') + 1));
    EXPECT_EQ(opened, (std::vector<std::string>{"TARVEL.SAV", "TARVEL.SA0", "tarvel.sa2"})) << Shown(calls);
}

// Each write command opens its save once: the open that reads it is the one that the copy reads from and
// that the write goes into, hero after hero, however many heroes it writes.
TEST(SaveUnderTheCommand, EachWriteOpensItsSaveOnce) {
    const Bytes original = ThreeHeroes();
    const Bytes ring = RingFile(original);
    for (const WriteCommand& command : kWrites) {
        SCOPED_TRACE(command.what);
        fixtures::TempFolder game;
        Prepare(game, original);
        std::vector<FileCall> calls;
        {
            syscalls::CallTrace trace;
            const CliResult r = RunCommand(game, command, ring);
            calls = trace.Calls();
            ASSERT_EQ(r.status, 0) << r.err;
        }
        int opens = 0;
        for (const FileCall& c : calls)
            if (c.call == Call::Open && NameOf(c.path) == "TARVEL.SA0") ++opens;
        EXPECT_EQ(opens, 1) << Shown(calls);
        // The copy holds the save as it was, whole, and the save the command's change.
        const std::vector<BackupCopy> copies = ListBackups(PlatformFiles(), game.Path(), "TARVEL.SA0");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(fixtures::ReadAll(game / ("Backup/" + copies[0].name)), original);
        EXPECT_NE(fixtures::ReadAll(SaveOf(game, 1)), original);
    }
}

// A restore ended at any of its calls leaves the save as it was or the copy put back whole. What it left
// behind goes with the next write of any command: its file in the making in the game folder, and the mark
// of the write cut short that it put right when it got past its rename. A write cut short is told only
// while the save may really be cut short.
TEST(SaveUnderTheCommand, ARestoreEndedAnywhereLeavesAWholeSaveAndTellsOnlyAWriteReallyCutShort) {
    const Bytes original = ThreeHeroes();
    const syscalls::EndCall kinds[] = {syscalls::EndCall::Rename, syscalls::EndCall::Unlink, syscalls::EndCall::Fsync,
                                       syscalls::EndCall::Close, syscalls::EndCall::Ftruncate};
    int runs = 0;
    for (syscalls::EndCall kind : kinds) {
        for (int n = 1; n <= 60; ++n) {
            SCOPED_TRACE(std::string("restore ended at ") + syscalls::CallName(kind) + " " + std::to_string(n));
            // A save cut short in the middle of a write, its mark naming the copy from before it.
            fixtures::TempFolder game;
            Prepare(game, original);
            const std::string save = SaveOf(game, 1);
            {
                syscalls::WatchedSave watch(save);
                watch.FailWritesAfter(60);  // hero 1 written whole, hero 2 in part
                ASSERT_EQ(RunCliOn(game.Path(), {"hero", "1", "1", "--set", "Money=4242"}).status, cli::kExitFailed);
            }
            const std::vector<InterruptedWrite> marks = InterruptedWrites(PlatformFiles(), game.Path());
            ASSERT_EQ(marks.size(), 1u);
            const Bytes torn = fixtures::ReadAll(save);
            ASSERT_NE(torn, original);

            const pid_t pid = fork();
            if (pid == 0) {
                syscalls::EndAtCall(kind, n);
                const CliResult r = RunCliOn(game.Path(), {"restore", "1", marks[0].copyName});
                syscalls::EndAtCall(kind, 0);
                _exit(r.status);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            const int exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            ASSERT_TRUE(exit == 0 || exit == 137) << exit;
            ++runs;

            const Bytes now = fixtures::ReadAll(save);
            EXPECT_TRUE(now == torn || now == original) << "the old save or the copy put back, whole";
            const bool cutShort = now == torn;
            EXPECT_EQ(InterruptedWrites(PlatformFiles(), game.Path()).size(), cutShort ? 1u : 0u);
            const CliResult slots = RunCliOn(game.Path(), {"slots"});
            EXPECT_EQ(slots.err.find("was cut short") != std::string::npos, cutShort) << slots.err;

            // The next write, of another command, clears what the restore left.
            ASSERT_EQ(RunCliOn(game.Path(), {"hero", "1", "2", "--set", "Money=7"}).status, 0);
            for (const char* folder : {"", "Backup"})
                for (const auto& e : fs::directory_iterator(fs::path(game / folder))) {
                    const std::string name = e.path().filename().string();
                    EXPECT_FALSE(name.ends_with(".partial")) << folder << "/" << name;
                    if (!cutShort) {
                        EXPECT_FALSE(name.ends_with(kMarkSuffix)) << name;
                    }
                }
            if (exit == 0) break;  // the restore ran through: no later call to end it at
        }
    }
    std::cout << "[restore ended] " << runs << " runs\n";
}

}  // namespace
}  // namespace tarvel
