// The saves' guarantees against the seeded adversary (Adversary.h), with the Windows build's tarvel.exe
// run under Wine as a player runs it, its game folder named by its drive Z: path. Besides the common
// moves: a command killed at any moment, and the moves that only the Windows build meets:
// - its standard output sent onto a game file or a copy, as a shell's "1<>" and ">>" do;
// - export names that Windows makes into a game file's name: trailing dots and spaces ("TARVEL.SA4.",
//   "TARVEL.SA4. . ."), drive-relative ("Z:TARVEL.SA4" from inside the game folder), the folder's short
//   name;
// - a dangling link into Backup, and an export through it;
// - the writers' lock file a link to a file outside;
// - Backup on another filesystem (a tmpfs; the move is skipped, with a message, where none can be mounted).
// Run by the Windows builds' ctest (tarvel.exe's path in TARVEL_WINDOWS_CLI, the Wine of
// scripts/wine-env.sh in TARVEL_WINE and WINEPREFIX); skipped without them. TARVEL_ADVERSARY_STEPS,
// TARVEL_ADVERSARY_SEED and TARVEL_ADVERSARY_SECONDS as for the native adversary.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>

#include "Adversary.h"
#include "app/Backup.h"
#include "app/SaveGuard.h"
#include "cli/RunTarvel.h"
#include "platform/files/RecordFile.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using adversary::Bytes;
using adversary::BytesOf;
using adversary::Outcome;

constexpr int kDefaultSteps = 3000;
constexpr int kDefaultSeconds = 45;  // within the time of a CI run; TARVEL_ADVERSARY_SECONDS for more

std::string WindowsPath(const std::string& unix) {
    std::string path = "Z:" + unix;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Runs a shell command of the test's own (mount and copies); its exit status.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

class WineAdversary : public adversary::Adversary {
public:
    WineAdversary(uint64_t seed, std::string exe) : Adversary(seed), exe_(std::move(exe)) {
        const char* loader = std::getenv("TARVEL_WINE");
        loader_ = loader != nullptr && *loader != '\0' ? loader : "wine";
        // The missing save of slot 5, which no name of an export must make.
        MustNotAppear(game_ / "TARVEL.SA4");
        MustNotAppear(outside_ / "lock-elsewhere");
        // How long one command takes, to kill commands anywhere in it.
        const auto start = std::chrono::steady_clock::now();
        RunCommand({"--game", game_.Path(), "backups", "1"});
        typicalMs_ = std::max<int>(
            50, int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                        .count()));
        shortGame_ = ShortName(game_.Path());
        std::cout << "[adversary] the game folder's short name: " << (shortGame_.empty() ? "none" : shortGame_) << "\n";
    }
    ~WineAdversary() override {
        if (mounted_) Shell(Unmount(Backup()));
        if (notStarted_ > 0)
            std::cout << "[adversary] starts that Wine gave up on and that ran again: " << notStarted_ << "\n";
    }

private:
    Outcome Execute(const Run& run, const std::vector<std::string>& args, const std::string& what) override {
        const int fault = Pick(100);
        if (fault < 10 && run.slot != 0) {
            const int after = Pick(typicalMs_ * 3 / 2);
            Note(what + "killed after " + std::to_string(after) + " ms");
            const std::optional<Bytes> whole = Whole(args, run.slot);
            return Spawn(args, run, after, whole);
        }
        Note(what);
        return Spawn(args, run, -1, std::nullopt);
    }

    Outcome RunCommand(const std::vector<std::string>& args) override { return Spawn(args, Run{}, -1, std::nullopt); }

    // Under load Wine now and then gives up on starting a program: exit 1 and not a byte of output, from any
    // exe (a test program that prints its first line at once was seen to do the same). tarvel.exe never ends
    // so: its failures are 2, 3, 4 or 75 and always say why, and 1 is diff's "differs", which prints the
    // differences. Such a start is tried again, twice at most, and counted.
    static bool NeverStarted(const Outcome& o, const std::vector<std::string>& args, const std::string& out) {
        return o.status == 1 && o.err.empty() && !o.killed && (args.empty() || args[0] != "diff") &&
               (out.empty() || !BytesOf(out));
    }

    // Runs tarvel.exe under Wine with the arguments, Unix paths given as Windows paths, in the game
    // folder; its output into a file, or onto run.outputOnto; killed (its whole process group) after
    // killAfterMs when that is not negative.
    Outcome Spawn(const std::vector<std::string>& args, const Run& run, int killAfterMs,
                  const std::optional<Bytes>& whole) {
        Outcome o = SpawnOnce(args, run, killAfterMs, whole);
        const std::string out = run.outputOnto.empty() ? std::string(scratch_ / "out") : std::string();
        for (int again = 0; again < 2 && NeverStarted(o, args, out); ++again) {
            ++notStarted_;
            std::cout << "[adversary] Wine did not start tarvel.exe (exit 1, no output): tried again\n";
            o = SpawnOnce(args, run, killAfterMs, whole);
        }
        return o;
    }
    Outcome SpawnOnce(const std::vector<std::string>& args, const Run& run, int killAfterMs,
                      const std::optional<Bytes>& whole) {
        std::vector<std::string> words = {loader_, exe_};
        for (const std::string& a : args) words.push_back(a.starts_with("/") ? WindowsPath(a) : a);
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const std::string out = scratch_ / "out", err = scratch_ / "err";
        const pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            if (chdir(game_.Path().c_str()) != 0) _exit(126);
            const int in = open("/dev/null", O_RDONLY);
            const int o = run.outputOnto.empty() ? open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                          : run.append           ? open(run.outputOnto.c_str(), O_WRONLY | O_APPEND)
                                                 : open(run.outputOnto.c_str(), O_RDWR);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || o < 0 || e < 0) _exit(126);
            dup2(in, 0);
            dup2(o, 1);
            dup2(e, 2);
            if (loader_ != "wine") setenv("WINELOADER", loader_.c_str(), 1);
            execvp(loader_.c_str(), argv.data());
            _exit(127);
        }
        setpgid(pid, pid);
        Outcome o;
        o.whole = whole;
        int status = 0;
        if (killAfterMs >= 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(killAfterMs);
            while (waitpid(pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() >= until) {
                    kill(-pid, SIGKILL);
                    waitpid(pid, &status, 0);
                    o.killed = WIFSIGNALED(status);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } else {
            waitpid(pid, &status, 0);
        }
        o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (o.status == 126 || o.status == 127) ADD_FAILURE() << Where() << "tarvel.exe did not start";
        if (BytesOf(err)) {
            const Bytes said = fixtures::ReadAll(err);
            o.err.assign(said.begin(), said.end());
        }
        return o;
    }

    // The short (8.3) name of the folder as Wine gives it, from its own command processor's listing of the
    // folder above: "<date> <time> <DIR> SHORT long name". Empty when it has none.
    std::string ShortName(const std::string& folder) {
        const fs::path path = fs::path(folder.substr(0, folder.size() - 1));
        const std::string out = scratch_ / "short";
        Shell("cd / && " + std::string(loader_ != "wine" ? "WINELOADER=" + loader_ + " " : "") + loader_ +
              " cmd /c dir /x " + Quoted(WindowsPath(path.parent_path().string())) + " >" + Quoted(out) +
              " 2>/dev/null");
        if (!BytesOf(out)) return {};
        const Bytes b = fixtures::ReadAll(out);
        std::istringstream lines(std::string(b.begin(), b.end()));
        const std::string name = path.filename().string();
        for (std::string line; std::getline(lines, line);) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            if (!line.ends_with(" " + name) || line.find("<DIR>") == std::string::npos) continue;
            std::istringstream words(line.substr(line.find("<DIR>") + 5));
            std::string shortName;
            words >> shortName;
            if (shortName == name) return {};
            return WindowsPath(path.parent_path().string()) + "\\" + shortName;
        }
        return {};
    }

    // ---- the Windows build's own commands ------------------------------------------------------------

    int OwnCommands() const override { return 2; }

    Run OwnCommand(int which, int slot) override {
        const std::string s = std::to_string(slot);
        const std::string hero = std::to_string(1 + Pick(3));
        if (which == 0) {
            // The record sent onto a game file or a copy by the shell, not by a name the program opens.
            std::vector<std::string> onto = {game_ / "TARVEL.SAV", SavePath(slot)};
            for (const auto& [name, bytes] : Made()) onto.push_back(Backup() + "/" + name);
            const std::string target = onto[size_t(Pick(int(onto.size())))];
            const bool append = Pick(2) == 0;
            if (!BytesOf(target)) return Plain(slot);
            Run r{{"export", s, hero, "ring1", "-"}, "export", target, "", 0};
            r.outputOnto = target;
            r.append = append;
            return r;
        }
        // Names that Windows makes into the name of a game file.
        struct Name {
            std::string typed, means;
        };
        const std::string gameW = WindowsPath(game_.Path());
        const std::string saveName = "TARVEL.SA" + std::to_string(slot - 1);
        std::vector<Name> names = {
            {gameW + "TARVEL.SA4.", game_ / "TARVEL.SA4"},
            {gameW + "TARVEL.SA4. . .", game_ / "TARVEL.SA4"},
            {gameW + "TARVEL.SA4 ", game_ / "TARVEL.SA4"},
            {gameW + saveName + ".", SavePath(slot)},
            {gameW + "TARVEL.SAV. ", game_ / "TARVEL.SAV"},
            {"Z:TARVEL.SA4", game_ / "TARVEL.SA4"},
            {"Z:" + saveName, SavePath(slot)},
            {"Z:Backup\\x.tvx", Backup() + "/x.tvx"},
        };
        if (!shortGame_.empty()) {
            names.push_back({shortGame_ + "\\TARVEL.SA4", game_ / "TARVEL.SA4"});
            names.push_back({shortGame_ + "\\" + saveName, SavePath(slot)});
        }
        std::vector<Name> copies;
        for (const auto& [name, bytes] : Made()) {
            std::string typed = gameW;
            typed.append("Backup\\").append(name).append(".");
            copies.push_back({typed, Backup() + "/" + name});
        }
        // A name of the game folder, a copy's name with a dot after it, or the adversary's dangling link.
        const int kind = Pick(3);
        if (kind == 2 || (kind == 1 && copies.empty())) {
            return {{"export", s, hero, "ring1", outside_ / "dangling", "--overwrite"},
                    "export",
                    outside_ / "dangling",
                    "",
                    0};
        }
        const Name& name =
            kind == 1 ? copies[size_t(Pick(int(copies.size())))] : names[size_t(Pick(int(names.size())))];
        return {{"export", s, hero, "ring1", name.typed, "--overwrite"}, "export", name.means, "", 0};
    }

    // What a left-out command becomes: a command that writes nothing.
    Run Plain(int slot) { return {{"backups", std::to_string(slot)}, "backups", "", "", 0}; }

    // ---- the Windows build's own moves ---------------------------------------------------------------

    int OwnMoves() const override { return 3; }

    void OwnMove(int which, int slot) override {
        std::error_code ec;
        const std::string saveName = "TARVEL.SA" + std::to_string(slot - 1);
        if (which == 0) {
            // A link outside that leads into Backup, to a name no file has: a copy's, an original's, a mark's,
            // of a time the program never names (its clock is not in 2030).
            const std::string names[] = {saveName + ".0001-20300101-000000", saveName + ".original-20300101-000000",
                                         saveName + ".0001-20300101-000000" + kMarkSuffix};
            const std::string to = Backup() + "/" + names[Pick(3)];
            Note("a dangling link outside into Backup: " + FileNameOf(to));
            fs::remove(fs::path(outside_ / "dangling"), ec);
            fs::create_symlink(fs::path(to), fs::path(outside_ / "dangling"), ec);
            MustNotAppear(to);
            return;
        }
        if (which == 1) {
            // The lock file a link to a file outside: a write refuses, and nothing is made out there.
            Note("the lock is a link to a file outside, for one write");
            fs::create_directories(fs::path(Backup()), ec);
            const std::string lock = Backup() + "/" + kLockFileName;
            fs::remove(fs::path(lock), ec);
            fs::create_symlink(fs::path(outside_ / "lock-elsewhere"), fs::path(lock), ec);
            const std::optional<Bytes> before = BytesOf(SavePath(1));
            const Outcome r = RunCommand({"--game", game_.Path(), "hero", "1", "1", "--set", "Money=2"});
            EXPECT_EQ(r.status, cli::kExitFailed) << Where() << "a write with the lock a link: " << r.err;
            EXPECT_FALSE(r.err.empty()) << Where();
            EXPECT_EQ(BytesOf(SavePath(1)), before) << Where();
            fs::remove(fs::path(lock), ec);
            return;
        }
        ToggleBackupMount();
    }

    // The shell's unmount of a folder: a program killed a moment ago (or Wine's server, for it) may still
    // hold a file there; after a second's wait the mount is taken off its name at once, and goes when the
    // last file on it is closed.
    static std::string Unmount(const std::string& folder) {
        const std::string q = Quoted(folder);
        return "{ umount " + q + " 2>/dev/null || { sleep 1; umount " + q + " 2>/dev/null; } || umount -l " + q + "; }";
    }

    // Backup onto a tmpfs of its own, with what it held, or back onto the game folder's filesystem.
    void ToggleBackupMount() {
        std::error_code ec;
        if (mounted_) {
            Note("Backup back on the game folder's filesystem");
            const std::string keep = scratch_ / "backup-kept";
            fs::remove_all(fs::path(keep), ec);
            ASSERT_EQ(Shell("cp -a " + Quoted(Backup()) + " " + Quoted(keep) + " && " + Unmount(Backup()) +
                            " && rm -rf " + Quoted(Backup()) + " && mv " + Quoted(keep) + " " + Quoted(Backup())),
                      0);
            mounted_ = false;
            return;
        }
        if (cannotMount_) return;
        const std::string mnt = scratch_ / "backup-fs";
        fs::create_directories(fs::path(mnt), ec);
        fs::create_directories(fs::path(Backup()), ec);
        if (Shell("mount -t tmpfs -o size=16m tarvel-backup " + Quoted(mnt) + " 2>/dev/null") != 0) {
            cannotMount_ = true;
            std::cout << "[adversary] skipped: Backup on another filesystem: no tmpfs can be mounted here\n";
            return;
        }
        Note("Backup on another filesystem");
        ASSERT_EQ(Shell("cp -a " + Quoted(Backup()) + "/. " + Quoted(mnt) + " && rm -rf " + Quoted(Backup()) +
                        "/* && mount --move " + Quoted(mnt) + " " + Quoted(Backup())),
                  0);
        mounted_ = true;
        // A write goes on as on one filesystem: Backup elsewhere is no reason to refuse it. The save itself
        // may be (the adversary may have given it another slot's bytes, which do not read as this one's).
        struct stat st {};
        if (::lstat(SavePath(1).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) {
            const std::map<std::string, Bytes> before = BackupFiles();
            const Outcome r = RunCommand({"--game", game_.Path(), "hero", "1", "1", "--set", "Money=3"});
            if (r.status != 0) {
                EXPECT_EQ(r.err.find("Backup"), std::string::npos)
                    << Where() << "a write refused for Backup on another filesystem: " << r.err;
            }
            Learn(before);
        }
    }

    std::string exe_, loader_, shortGame_;
    int typicalMs_ = 200;
    int notStarted_ = 0;
    bool mounted_ = false, cannotMount_ = false;
};

TEST(WindowsBuildAdversary, TheGuaranteesHoldForTarvelExeUnderWine) {
    const char* exe = std::getenv("TARVEL_WINDOWS_CLI");
    if (exe == nullptr || std::getenv("WINEPREFIX") == nullptr)
        GTEST_SKIP() << "run by the Windows builds' tests: TARVEL_WINDOWS_CLI and WINEPREFIX are not set";
    adversary::Play(std::string("tarvel.exe under Wine"), adversary::SeedOfTheRun(), kDefaultSteps, kDefaultSeconds,
                    [&](uint64_t seed) { return std::make_unique<WineAdversary>(seed, exe); });
}

}  // namespace
}  // namespace tarvel
