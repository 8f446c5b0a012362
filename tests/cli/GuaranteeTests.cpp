// The guarantees of the saves, each against the attacks of a hostile user or a careless script: links
// and hard links into Backup and onto the game's files, a restore that prunes what it puts back, a
// program killed in the middle of a restore, a full disk, a shell's redirection, lower-case names, a
// mark of a write still running, output that does not arrive. One table per guarantee.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <streambuf>

#include "CliProcess.h"
#include "CliRun.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "app/Backup.h"
#include "app/SaveGuard.h"
#include "platform/files/RecordFile.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

// Fixture with a game folder whose index names one slot, a save of three equipped heroes in
// TARVEL.SA0, and an empty folder named outside for links and exchange files. Cases rebuild
// Backup, outside and the save themselves, so no case sees another's copies.
class Guarantees : public ::testing::Test {
protected:
    void SetUp() override {
        save = fixtures::SaveWithHeroes(3, 71);
        fixtures::EquipHeroes(save, 3);
        fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один"}));
        fixtures::WriteAll(SavePath(), save);
    }
    std::string SavePath() const { return game / "TARVEL.SA0"; }
    std::string InBackup(const std::string& name) const { return game / ("Backup/" + name); }
    CliResult Run(std::vector<std::string> args) { return RunCliOn(game.Path(), std::move(args)); }
    // Writes that each make a copy: money 1, 2, ... n.
    void Writes(int n) {
        // Each write sets Money to a different k, so each one changes the save and makes a copy.
        // An ASSERT inside this helper returns only from the helper, so a failed write does not
        // stop the calling loop.
        for (int k = 1; k <= n; ++k)
            ASSERT_EQ(Run({"hero", "1", "1", "--set", "Money=" + std::to_string(k)}).status, 0);
    }
    // The checks rely on the order ListBackups gives: index 0 is taken as the original and index 1
    // as the newest copy.
    std::vector<BackupCopy> Copies() const { return ListBackups(PlatformFiles(), game.Path(), "TARVEL.SA0"); }
    // The regular files in Backup with their bytes, the lock file left out.
    std::map<std::string, Bytes> BackupFiles() const {
        std::map<std::string, Bytes> files;
        std::error_code ec;
        // With the error_code form, a missing Backup yields an empty map instead of throwing, as
        // happens right after a case removes it.
        for (const auto& e : fs::directory_iterator(fs::path(game / "Backup"), ec))
            if (e.is_regular_file() && !e.is_symlink() && e.path().filename() != kLockFileName)
                files[e.path().filename().string()] = fixtures::ReadAll(e.path().string());
        return files;
    }

    fixtures::TempFolder game, outside;
    Bytes save;
};

// Every copy that is still there after the command holds the bytes it was made with.
void ExpectCopiesKept(const std::map<std::string, Bytes>& before, const std::map<std::string, Bytes>& after) {
    // A copy missing afterwards is not a failure, because pruning may remove it. Only a copy still
    // present must hold the bytes it had before.
    for (const auto& [name, bytes] : before) {
        auto it = after.find(name);
        if (it != after.end()) {
            EXPECT_EQ(it->second, bytes) << name << " was written after it was made";
        }
    }
}

// ---- G1: a copy in Backup is never written after it is made ---------------------------------------------

TEST_F(Guarantees, ACopyInBackupIsNeverWrittenAfterItIsMade) {
    // Each case makes some writes, lays its situation, runs one command and checks the status and
    // a part of the message.
    struct Case {
        const char* what;
        int writes;                 // writes before the attack
        std::function<void()> lay;  // the attack
        std::vector<std::string> args;
        int status;
        std::string err;  // a part of the message
    };
    // The copy list is read when copy(i) is called inside lay, so it names copies that the case's
    // own writes made.
    auto copy = [&](size_t i) { return InBackup(Copies().at(i).name); };
    // The first case restores copy 1, the oldest numbered one, after 21 writes, so the restore's
    // own backup prunes; the checks below require the copy put back to survive. The export cases
    // aim a link outside the folder at a copy or the lock file. The last three make the save
    // itself a link to a copy.
    const std::vector<Case> cases = {
        {"restore of the oldest numbered copy after 21 writes: its own backup prunes something else",
         21,
         [] {},
         {"restore", "1", "1"},
         0,
         "Put TARVEL.SA0.0001-"},
        {"export through a link outside Backup to the original",
         1,
         [&] { fs::create_symlink(fs::path(copy(0)), fs::path(outside / "sym")); },
         {"export", "1", "1", "ring1", outside / "sym", "--overwrite"},
         cli::kExitFailed,
         "an export never goes over them"},
        {"export through a hard link outside Backup to a numbered copy",
         2,
         [&] { fs::create_hard_link(fs::path(copy(1)), fs::path(outside / "hard")); },
         {"export", "1", "1", "ring1", outside / "hard", "--overwrite"},
         cli::kExitFailed,
         "an export never goes over them"},
        {"export through a link to the lock file",
         1,
         [&] { fs::create_symlink(fs::path(InBackup(kLockFileName)), fs::path(outside / "lock")); },
         {"export", "1", "1", "ring1", outside / "lock", "--overwrite"},
         cli::kExitFailed,
         "an export never goes over them"},
        {"a save that is a hard link to its copy",
         2,
         [&] {
             // The save is removed first because create_hard_link fails when the target exists.
             fs::remove(fs::path(SavePath()));
             fs::create_hard_link(fs::path(copy(1)), fs::path(SavePath()));
         },
         {"hero", "1", "1", "--set", "Money=99"},
         cli::kExitFailed,
         "Copy the file from Backup instead of linking it"},
        {"a save that is a link into Backup",
         1,
         [&] {
             fs::remove(fs::path(SavePath()));
             fs::create_symlink(fs::path(copy(0)), fs::path(SavePath()));
         },
         {"item", "1", "1", "sword", "--set", "Byte2=7"},
         cli::kExitFailed,
         "Copy the file from Backup instead of linking it"},
        {"an import into a save that is a hard link to the original",
         1,
         [&] {
             // The export runs before the save is relinked, so the exchange file comes from a save
             // of its own; this ASSERT returns only from the lambda.
             ASSERT_EQ(Run({"export", "1", "1", "ring1", outside / "ring.tvx"}).status, 0);
             fs::remove(fs::path(SavePath()));
             fs::create_hard_link(fs::path(copy(0)), fs::path(SavePath()));
         },
         {"import", "1", "2", "ring1", outside / "ring.tvx"},
         cli::kExitFailed,
         "Copy the file from Backup instead of linking it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Backup, outside and the save are rebuilt for every case, so each starts from the
        // fixture's bytes with no copies.
        fixtures::Remove(game / "Backup");
        fs::remove_all(fs::path(outside.Path()));
        fs::create_directories(fs::path(outside.Path()));
        // Removing the save first drops a link left by an earlier case, so the write below makes a
        // file of its own again.
        fs::remove(fs::path(SavePath()));
        fixtures::WriteAll(SavePath(), save);
        Writes(c.writes);
        c.lay();
        // Both snapshots are taken after lay, so whatever lay did to Backup is part of the state
        // compared.
        const std::map<std::string, Bytes> before = BackupFiles();
        const std::vector<BackupCopy> copies = Copies();
        CliResult r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // The expected text may be on either stream, so both are searched together.
        EXPECT_NE((r.out + r.err).find(c.err), std::string::npos) << r.out << r.err;
        const std::map<std::string, Bytes> after = BackupFiles();
        ExpectCopiesKept(before, after);
        // Never the original, the newest, nor the copy asked for.
        EXPECT_TRUE(after.count(copies.at(0).name)) << "the original stays";
        if (copies.size() > 1) {
            EXPECT_TRUE(after.count(copies.at(1).name)) << "the newest stays";
        }
        // Only the restore case checks that the save now holds the copy put back and that no
        // interruption mark is left.
        if (c.args[0] == "restore") {
            const std::string asked = copies.back().name;
            ASSERT_TRUE(after.count(asked)) << "the copy put back stays";
            EXPECT_EQ(fixtures::ReadAll(SavePath()), after.at(asked));
            EXPECT_TRUE(InterruptedWrites(PlatformFiles(), game.Path()).empty());
        }
    }
}

// ---- G2: the program writes only its own files ---------------------------------------------------------

// Runs the real program with standard output opened on path with the flags, as a shell's "1<>" or ">>".
int RunWithOutputOn(const std::vector<std::string>& args, const std::string& path, int flags) {
    // The argument vector is built before the fork, since it points into args. The child opens the
    // path with the given flags and without O_CREAT, so the file must already exist. Exit 126
    // tells a failed open apart from ExecTarvel's 127.
    std::vector<char*> argv = TarvelArgv(args);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = ::open(path.c_str(), flags, 0600);
        if (fd < 0) _exit(126);
        // The program sees a standard output that the caller opened on the file, as a shell's
        // redirection does.
        dup2(fd, STDOUT_FILENO);
        freopen("/dev/null", "w", stderr);
        ExecTarvel(argv);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A run ended by a signal gives -1, which matches no expected status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each case returns the program's exit status and lists paths whose bytes must stay. Every case
// also checks that the copies kept their bytes; a case expecting 0 also requires the save to be a
// regular file with the fixture's bytes.
TEST_F(Guarantees, OnlyTheGamesFilesItsOwnCopiesAndTheNamedExchangeFileAreWritten) {
    const Bytes precious = {9, 9, 9};
    struct Case {
        const char* what;
        std::function<int()> attack;  // the exit status
        int status;
        std::vector<std::string> untouched;  // paths whose bytes stay
    };
    const std::string index = game / "TARVEL.SAV";
    const std::vector<Case> cases = {
        {"export through a link outside the folder to the save",
         [&] {
             fs::create_symlink(fs::path(SavePath()), fs::path(outside / "to-save"));
             return Run({"export", "1", "1", "ring1", outside / "to-save", "--overwrite"}).status;
         },
         cli::kExitFailed,
         {SavePath()}},
        {"export through a hard link outside the folder to the index",
         [&] {
             fs::create_hard_link(fs::path(index), fs::path(outside / "index"));
             return Run({"export", "1", "1", "ring1", outside / "index", "--overwrite"}).status;
         },
         cli::kExitFailed,
         {index}},
        {"export through .. into the game folder",
         [&] {
             // The path goes up out of Backup and names the save in lower case. The case expects a
             // refusal and an unchanged save.
             return Run({"export", "1", "1", "ring1", game / "Backup/../tarvel.sa0", "--overwrite"}).status;
         },
         cli::kExitFailed,
         {SavePath()}},
        {"restore through a link at the save's name: the link is replaced, what it leads to stays",
         [&] {
             // The save's name becomes a link to a file outside the folder. The restore is
             // expected to replace the link, checked below, while precious keeps its three bytes.
             fs::remove(fs::path(SavePath()));
             fs::create_symlink(fs::path(outside / "precious"), fs::path(SavePath()));
             return Run({"restore", "1", "--original"}).status;
         },
         0,
         {outside / "precious"}},
        {"export - into the save opened by the shell for reading and writing",
         [&] {
             return RunWithOutputOn({"--game", game.Path(), "export", "1", "1", "ring1", "-"}, SavePath(), O_RDWR);
         },
         cli::kExitFailed,
         {SavePath()}},
        {"export - appended to the index by the shell",
         [&] {
             return RunWithOutputOn({"--game", game.Path(), "export", "1", "1", "ring1", "-"}, index,
                                    O_WRONLY | O_APPEND);
         },
         cli::kExitFailed,
         {index}},
        {"export - into a copy in Backup opened by the shell",
         [&] {
             // The copy is looked up when the lambda runs, after Writes(1), so one exists.
             // untouched stays empty because ExpectCopiesKept already covers the copy.
             return RunWithOutputOn({"--game", game.Path(), "export", "1", "1", "ring1", "-"},
                                    InBackup(Copies().at(0).name), O_RDWR);
         },
         cli::kExitFailed,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::Remove(game / "Backup");
        fs::remove_all(fs::path(outside.Path()));
        fs::create_directories(fs::path(outside.Path()));
        fs::remove(fs::path(SavePath()));
        fixtures::WriteAll(SavePath(), save);
        // precious is written again in every case, so the restore case's link always has a target
        // with known bytes.
        fixtures::WriteAll(outside / "precious", precious);
        Writes(1);
        std::map<std::string, Bytes> before;
        // The bytes are read before the case runs, to compare with afterwards.
        for (const std::string& path : c.untouched) before[path] = fixtures::ReadAll(path);
        const std::map<std::string, Bytes> copies = BackupFiles();
        EXPECT_EQ(c.attack(), c.status);
        for (const auto& [path, bytes] : before) EXPECT_EQ(fixtures::ReadAll(path), bytes) << path;
        ExpectCopiesKept(copies, BackupFiles());
        if (c.status == 0) {
            // symlink_status does not follow links, so a link still sitting at the save's name
            // fails this check.
            EXPECT_EQ(fs::symlink_status(fs::path(SavePath())).type(), fs::file_type::regular) << "a file of its own";
            // The original copy was made by the first write from the fixture's save, so restoring
            // it gives those bytes back.
            EXPECT_EQ(fixtures::ReadAll(SavePath()), save);
        }
    }
    // The exchange file the player named is written, also through a link to a file outside.
    fixtures::WriteAll(outside / "mine.tvx", precious);
    fs::create_symlink(fs::path(outside / "mine.tvx"), fs::path(outside / "link.tvx"));
    // A link outside the folder to a file outside is written through, unlike links onto the game's
    // files.
    EXPECT_EQ(Run({"export", "1", "1", "ring1", outside / "link.tvx", "--overwrite"}).status, 0);
    // A ring's exchange file is 40 bytes, the size the import later accepts, so the target now
    // holds the export rather than the three bytes.
    EXPECT_EQ(fixtures::ReadAll(outside / "mine.tvx").size(), 40u);
}

// ---- G3: a save is whole or covered ---------------------------------------------------------------------

// A restore killed at any moment leaves the save as it was (or missing, when it was) or the copy whole in
// its place; a restore onto a missing save too. A large save makes the copy take a while.
TEST_F(Guarantees, ARestoreKilledAtAnyMomentLeavesTheOldSaveOrTheRestoredOne) {
    Bytes big = save;
    // The save is padded to 8 << 20 = 8388608 bytes of 0x5a, so copying it takes long enough for
    // kills to land inside a restore.
    big.resize(8 << 20, 0x5a);
    fixtures::WriteAll(SavePath(), big);
    // The write makes the original copy of the big save and changes Money, so changed differs from
    // restored.
    Writes(1);
    const Bytes changed = fixtures::ReadAll(SavePath());
    const std::string original = Copies().at(0).name;
    const Bytes restored = fixtures::ReadAll(InBackup(original));
    // A whole restore tells how long one takes here; the kills fall anywhere in that time and a little after.
    const auto start = std::chrono::steady_clock::now();
    // One restore run to the end measures how long a restore takes on this machine.
    pid_t clean = SpawnQuiet({"--game", game.Path(), "restore", "1", "--original"});
    waitpid(clean, nullptr, 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(fixtures::ReadAll(SavePath()), restored);
    constexpr int kKills = 40;
    int torn = 0, done = 0, kept = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        // Odd kills start with the save missing and even ones with the changed save. kill / 2
        // gives each pair the same delay.
        const bool missing = kill % 2 == 1;
        if (missing)
            fs::remove(fs::path(SavePath()));
        else
            fixtures::WriteAll(SavePath(), changed);
        pid_t p = SpawnQuiet({"--game", game.Path(), "restore", "1", "--original"});
        // The delay is took × 5/4 × (kill/2) / 20 in integer steps. With took = 100000 µs and kill
        // = 10: 125000 × 5 / 20 = 31250 µs. Kills 0 and 1 come at once, and the last pair comes at
        // about 1.19 × took.
        usleep(useconds_t(took.count() * 5 / 4 * (kill / 2) / (kKills / 2)));
        ::kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
        // A save may be missing after a kill only if it was missing before; that counts as left as
        // it was.
        if (!fixtures::Exists(SavePath())) {
            EXPECT_TRUE(missing) << "a save that was there is gone";
            ++kept;
            continue;
        }
        const Bytes now = fixtures::ReadAll(SavePath());
        // Anything other than the whole copy, or the untouched old save, counts as torn.
        if (now == restored)
            ++done;
        else if (!missing && now == changed)
            ++kept;
        else
            ++torn;
    }
    EXPECT_EQ(torn, 0);
    // At least one restore finished and at least one left things as they were, so the kills
    // covered both ends of a restore.
    EXPECT_GT(done, 0);
    EXPECT_GT(kept, 0);
    // What the killed restores left in the making goes with the next one.
    ASSERT_EQ(Run({"restore", "1", "--original"}).status, 0);
    for (const auto& e : fs::directory_iterator(fs::path(game.Path())))
        EXPECT_FALSE(e.path().string().ends_with(".partial")) << e.path();
}

// Each case lays its situation, runs, and then checks. check gets run's result after run has
// returned, so anything run held, such as its WriteLock, is already released.
TEST_F(Guarantees, ASaveIsWholeOrAMarkNamesItsCopy) {
    struct Case {
        const char* what;
        std::function<void()> lay;
        std::function<CliResult()> run;
        std::function<void(const CliResult&)> check;
    };
    const std::vector<Case> cases = {
        {"a running write is not told as cut short, nor is a restore advised",
         [&] {
             Writes(1);
             // An empty file named after the copy with kMarkSuffix stands for the mark of a write.
             fixtures::WriteAll(InBackup(Copies().at(0).name + kMarkSuffix), {});
         },
         [&] {
             // The lock is held for as long as run lasts, so slots runs while a writer appears to
             // be at work.
             WriteLock writer(PlatformFiles(), game.Path(), "TARVEL.SA0");
             EXPECT_EQ(InterruptedWritesText(InterruptedWrites(PlatformFiles(), game.Path()), game.Path()), "")
                 << "nor by the windows, while the writer works";
             return Run({"slots"});
         },
         [&](const CliResult& r) {
             EXPECT_EQ(r.status, 0);
             EXPECT_EQ(r.err.find("cut short"), std::string::npos) << r.err;
             EXPECT_EQ(r.err.find("restore"), std::string::npos) << r.err;
             EXPECT_NE(r.err.find("may be in progress"), std::string::npos) << r.err;
             // By now run has returned and released the lock, so the same mark is reported as an
             // interrupted write.
             EXPECT_NE(InterruptedWritesText(InterruptedWrites(PlatformFiles(), game.Path()), game.Path()), "")
                 << "once the writer is gone, the mark is told";
         }},
        {"a restore of a save of lower-case name removes its marks",
         [&] {
             // The save is renamed to lower case before the writes, so the copies and the mark are
             // made from that name.
             fs::rename(fs::path(SavePath()), fs::path(game / "tarvel.sa0"));
             Writes(2);
             fixtures::WriteAll(InBackup(Copies().at(1).name + kMarkSuffix), {});
         },
         [&] {
             return Run({"restore", "1", "1"});
         },
         [&](const CliResult& r) {
             EXPECT_EQ(r.status, 0) << r.err;
             EXPECT_TRUE(InterruptedWrites(PlatformFiles(), game.Path()).empty());
             EXPECT_EQ(Run({"slots"}).err.find("cut short"), std::string::npos);
             // The usual name is put back so the folder ends as the other cases expect it.
             fs::rename(fs::path(game / "tarvel.sa0"), fs::path(SavePath()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::Remove(game / "Backup");
        fs::remove(fs::path(SavePath()));
        fixtures::WriteAll(SavePath(), save);
        c.lay();
        c.check(c.run());
    }
}

// A save of more than one name: a write into it would change the other names' file too, with no copy nor
// mark for it. Every write command refuses it before any byte moves, as a save linked into Backup.
TEST_F(Guarantees, ASaveOfMoreThanOneNameIsNotWritten) {
    // The index now names two slots, so TARVEL.SA1 is a save name of its own.
    fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один", "Два"}));
    const std::string second = game / "TARVEL.SA1";
    struct Case {
        const char* what;
        std::string other;  // the save's second name
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"hero --set into a save hard-linked to another save", second, {"hero", "1", "1", "--set", "Money=99"}},
        {"item --set into a save hard-linked to a file outside",
         outside / "elsewhere",
         {"item", "1", "1", "sword", "--set", "Byte2=7"}},
        {"apply into a save hard-linked to another save", second, {"apply", "1", outside / "doc.json"}},
        {"restore's own backup of a hard-linked save is no write into it: the save is replaced",
         second,
         {"restore", "1", "--original"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::Remove(game / "Backup");
        fs::remove_all(fs::path(outside.Path()));
        fs::create_directories(fs::path(outside.Path()));
        fs::remove(fs::path(second));
        fs::remove(fs::path(SavePath()));
        fixtures::WriteAll(SavePath(), save);
        const bool restore = c.args[0] == "restore";
        // The restore case needs a copy to put back, hence one write first; before is read after
        // it.
        if (restore) Writes(1);
        const Bytes before = fixtures::ReadAll(SavePath());
        CliResult doc = Run({"heroes", "1", "--json"});
        ASSERT_EQ(doc.status, 0);
        std::string text = doc.out;
        // The nine characters of "\"Money\": " are replaced by themselves plus a 1, so a Money of
        // 5 becomes 15 in the document apply reads.
        text.replace(text.find("\"Money\": "), 9, "\"Money\": 1");
        fixtures::WriteAll(outside / "doc.json", Bytes(text.begin(), text.end()));
        // The second name is linked after the document is made, so only the command under test
        // meets a save with two names.
        fs::create_hard_link(fs::path(SavePath()), fs::path(c.other));
        CliResult r = Run(c.args);
        if (restore) {
            // The other name keeps the bytes it had; the save is a file of its own again.
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(fixtures::ReadAll(c.other) == before);
            // A link count of 1 shows the restore put a new file at the save's name instead of
            // writing into the shared one.
            EXPECT_EQ(fs::hard_link_count(fs::path(SavePath())), 1u);
            continue;
        }
        EXPECT_EQ(r.status, cli::kExitFailed) << r.out;
        EXPECT_NE(r.err.find("has another name too (a hard link to another save or to any file)"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("Copy the file instead of linking it; nothing written"), std::string::npos) << r.err;
        EXPECT_TRUE(fixtures::ReadAll(SavePath()) == before) << "the save's bytes stay";
        EXPECT_TRUE(fixtures::ReadAll(c.other) == before) << "the other name's bytes stay";
        // The refusal must come before any mark is made, since a mark would stay behind after the
        // command refused.
        EXPECT_TRUE(InterruptedWrites(PlatformFiles(), game.Path()).empty()) << "no mark stays";
    }
}

// ---- G4: one writer at a time ---------------------------------------------------------------------------

// The lock is a record lock of the lock file: another process, and another holder in this one, finds it
// taken; it goes with its holder, a killed one too.
TEST_F(Guarantees, OneWriterAtATimeAcrossProcesses) {
    const std::string lock = game / ("Backup/" + std::string(kLockFileName));
    {
        // While this process holds the lock, a second TryLock in the same process gets
        // kIoSharingViolation, so the lock is not only per process.
        WriteLock held(PlatformFiles(), game.Path(), "TARVEL.SA0");
        std::unique_ptr<FileLock> second;
        EXPECT_EQ(PlatformFiles().TryLock(lock, second), kIoSharingViolation);
        EXPECT_TRUE(PlatformFiles().LockHeld(lock));
        const auto start = std::chrono::steady_clock::now();
        CliResult r = Run({"hero", "1", "1", "--set", "Money=5"});
        EXPECT_EQ(r.status, cli::kExitBusy);
        EXPECT_NE(r.err.find("another program is writing the saves"), std::string::npos) << r.err;
        // Busy is reported only after waiting at least half of kLockWait for the writer.
        EXPECT_GE(std::chrono::steady_clock::now() - start, kLockWait / 2) << "it waited for the writer";
        EXPECT_EQ(fixtures::ReadAll(SavePath()), save);
        // Another process sees it as well.
        pid_t p = SpawnQuiet({"--game", game.Path(), "restore", "1", "--original"});
        int status = 0;
        waitpid(p, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), cli::kExitBusy);
    }
    // The holder went out of scope, so the lock is free.
    EXPECT_FALSE(PlatformFiles().LockHeld(lock));
    // A holder killed keeps nothing locked.
    pid_t p = fork();
    if (p == 0) {
        // The child takes the lock and pauses until it is killed. The parent polls up to 500 × 2
        // ms, one second, for it to show as held.
        WriteLock held(PlatformFiles(), game.Path(), "TARVEL.SA0");
        pause();
        _exit(0);
    }
    for (int i = 0; i < 500 && !PlatformFiles().LockHeld(lock); ++i) usleep(2000);
    EXPECT_TRUE(PlatformFiles().LockHeld(lock)) << "the child holds it";
    ::kill(p, SIGKILL);
    waitpid(p, nullptr, 0);
    // After SIGKILL the lock is free without any cleanup by its holder, and a write then succeeds.
    EXPECT_FALSE(PlatformFiles().LockHeld(lock));
    EXPECT_EQ(Run({"hero", "1", "1", "--set", "Money=5"}).status, 0);
}

// ---- G5: the exit code and the messages are honest ------------------------------------------------------

// A stream that takes nothing, as a full disk.
class FullBuffer : public std::streambuf {
protected:
    // overflow returns eof and xsputn writes nothing, so every write to a stream on this buffer
    // fails.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Runs the real program with standard input from `in` and standard output into `out`; the exit status.
int RunWith(const std::vector<std::string>& args, const char* in, const char* out, std::string* err = nullptr) {
    // The error file is named by process id, so test processes running side by side do not share
    // one.
    const std::string errPath = "/tmp/tarvel-guarantee-err-" + std::to_string(getpid());
    std::vector<char*> argv = TarvelArgv(args);
    pid_t pid = fork();
    if (pid == 0) {
        // /dev/full fails every write for lack of space, like a full disk, and /dev/zero is
        // endless input.
        freopen(in, "r", stdin);
        freopen(out, "w", stdout);
        freopen(errPath.c_str(), "w", stderr);
        ExecTarvel(argv);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (err != nullptr) {
        const Bytes bytes = fixtures::ReadAll(errPath);
        err->assign(bytes.begin(), bytes.end());
    }
    fs::remove(fs::path(errPath));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Guarantees, TheExitCodeAndTheMessagesAreHonest) {
    const std::vector<std::string> g = {"--game", game.Path()};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), g.begin(), g.end());
        return args;
    };
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* in;
        const char* out;
        std::string err;  // a part of standard error
    };
    const std::vector<Case> cases = {
        {"export - into a full disk", with({"export", "1", "1", "ring1", "-"}), "/dev/null", "/dev/full",
         "standard output: not all of the output could be written"},
        {"slots --json into a full disk", with({"slots", "--json"}), "/dev/null", "/dev/full",
         "standard output: not all of the output could be written"},
        {"backups into a full disk", with({"backups", "1"}), "/dev/null", "/dev/full",
         "standard output: not all of the output could be written"},
        {"slots into a full disk", with({"slots"}), "/dev/null", "/dev/full",
         "standard output: not all of the output could be written"},
        {"heroes --json into a full disk", with({"heroes", "1", "--json"}), "/dev/null", "/dev/full",
         "standard output: not all of the output could be written"},
        {"help into a full disk",
         {"--help"},
         "/dev/null",
         "/dev/full",
         "standard output: not all of the output could be written"},
        {"import - of endless bytes", with({"import", "1", "1", "ring1", "-"}), "/dev/zero", "/dev/null",
         "standard input: not an exchange file (it holds more than 40 bytes); nothing imported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        // Every case must fail with the given message, must not report an export, and must leave
        // the save unchanged.
        EXPECT_EQ(RunWith(c.args, c.in, c.out, &err), cli::kExitFailed);
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        EXPECT_EQ(err.find("Exported"), std::string::npos) << "no success is told";
        EXPECT_EQ(fixtures::ReadAll(SavePath()), save);
    }
    // In-process, onto a stream that takes nothing.
    FullBuffer full;
    std::ostream out(&full);
    std::ostringstream err;
    std::istringstream in;
    // In-process, a stream that takes nothing gives the same status and message as /dev/full.
    EXPECT_EQ(cli::RunTarvel(with({"heroes", "1"}), in, out, err), cli::kExitFailed);
    EXPECT_NE(err.str().find("standard output: not all of the output could be written"), std::string::npos);
    // An exchange file of 41 bytes is none; one of 40 goes in.
    ASSERT_EQ(Run({"export", "1", "1", "ring1", outside / "ring.tvx"}).status, 0);
    Bytes ring = fixtures::ReadAll(outside / "ring.tvx");
    std::string text(ring.begin(), ring.end());
    // The ring's 40-byte exchange file plus "x" makes 41 bytes, which is refused, while exactly 40
    // is accepted. --dry-run keeps the second slot's hero unchanged.
    EXPECT_EQ(RunCliWithInput(with({"import", "1", "2", "ring1", "-", "--dry-run"}), text + "x").status,
              cli::kExitFailed);
    EXPECT_EQ(RunCliWithInput(with({"import", "1", "2", "ring1", "-", "--dry-run"}), text).status, 0);
}

}  // namespace
}  // namespace tarvel
#endif
