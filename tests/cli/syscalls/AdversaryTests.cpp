// The saves' guarantees against an adversary, on a real game folder: a seeded run of commands of tarvel
// (hero and item --set, import, export inside and outside the folder, restore of any copy, diff, backups)
// and of moves against them (a save replaced by a link or a hard link to a copy or to a file outside, links,
// pipes, folders and odd names among the copies, a save changed behind the program's back, the lock held by
// another holder, a disk that fills up at any write, a command ended at any write, fsync, rename, unlink,
// close or ftruncate). After every step the
// test checks against its own model:
// G1 every copy the program made holds the bytes it was made with, and the original, the newest and the
//    copy a restore was asked for stay;
// G2 the files outside the folder and the adversary's own files hold their bytes, but the exchange file an
//    export was told to write;
// G3 each save holds its bytes from before the step, or the result of the command, or a mark in Backup
//    names a copy that holds the bytes from before;
// G5 a command that ends with 0 did what it was asked, one that does not says why.
// TARVEL_ADVERSARY_STEPS and TARVEL_ADVERSARY_SEED make a longer run or replay one; a failure names the seed
// and the steps.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "CliRun.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "WatchedSave.h"
#include "app/Backup.h"
#include "app/SaveGuard.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

constexpr int kSaves = 2;  // slots 1 and 2
constexpr int kDefaultSteps = 3000;

uint64_t EnvNumber(const char* name, uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : otherwise;
}

std::optional<Bytes> BytesOf(const std::string& path) {
    std::error_code ec;
    if (fs::symlink_status(fs::path(path), ec).type() != fs::file_type::regular) return std::nullopt;
    return fixtures::ReadAll(path);
}

class Adversary {
public:
    explicit Adversary(uint64_t seed) : random_(seed) {
        fixtures::WriteAll(game_ / "TARVEL.SAV", fixtures::IndexOf({"Один", "Два"}));
        for (int s = 1; s <= kSaves; ++s) {
            Bytes save = fixtures::SaveWithHeroes(3, uint32_t(seed + s));
            fixtures::EquipHeroes(save, 3);
            fixtures::WriteAll(SavePath(s), save);
        }
        Outside("precious", {1, 2, 3});
    }

    // One step; a guarantee that broke is a failure of the test.
    void Step(int n) {
        step_ = n;
        const int pick = Pick(100);
        if (pick < 55)
            Command();
        else
            Move();
        Check();
    }
    const std::vector<std::string>& Steps() const { return steps_; }

private:
    std::string SavePath(int slot) const { return game_ / (std::string("TARVEL.SA") + char('0' + slot - 1)); }
    std::string Backup() const { return game_ / "Backup"; }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    void Note(const std::string& what) { steps_.push_back(std::to_string(step_) + ": " + what); }
    void Outside(const std::string& name, const Bytes& bytes) {
        fixtures::WriteAll(outside_ / name, bytes);
        outsideFiles_[outside_ / name] = bytes;
    }

    // The names in Backup that are regular files, with their bytes.
    std::map<std::string, Bytes> BackupFiles() const {
        std::map<std::string, Bytes> files;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(fs::path(Backup()), ec)) {
            const std::string name = e.path().filename().string();
            if (name == kLockFileName || name.ends_with(kMarkSuffix)) continue;
            if (std::optional<Bytes> b = BytesOf(e.path().string())) files[name] = *b;
        }
        return files;
    }

    // ---- the commands --------------------------------------------------------------------------------------

    struct Run {
        std::vector<std::string> args;
        std::string what;
        std::string exportTarget;  // an export's FILE
        std::string keep;          // a restore's copy
        int slot = 0;              // the save a command writes
    };

    Run ACommand() {
        const int slot = 1 + Pick(kSaves);
        const std::string s = std::to_string(slot);
        const std::string hero = std::to_string(1 + Pick(3));
        const char* rows[] = {"ring1", "sword", "helm", "amulet"};
        const std::string row = rows[Pick(4)];
        switch (Pick(8)) {
            case 0:
            case 1:
                return {{"hero", s, hero, "--set", "Money=" + std::to_string(Pick(100000))}, "hero", "", "", slot};
            case 2:
                return {{"item", s, hero, row, "--set", "Byte2=" + std::to_string(Pick(256))}, "item", "", "", slot};
            case 3: {
                // Inside the folder, into Backup, onto a save, or outside; through the adversary's links too.
                const std::string targets[] = {outside_ / "item.tvx", outside_ / "precious", outside_ / "link",
                                               game_ / "mine.tvx",    SavePath(slot),        Backup() + "/x.tvx",
                                               outside_ / "hard"};
                const std::string target = targets[Pick(7)];
                return {{"export", s, hero, row, target, "--overwrite"}, "export", target, "", 0};
            }
            case 4:
                return {{"import", s, hero, "ring1", outside_ / "item.tvx"}, "import", "", "", slot};
            case 5: {
                std::vector<std::string> names = {"--original"};
                for (const BackupCopy& c :
                     ListBackups(PlatformFiles(), game_.Path(), "TARVEL.SA" + std::to_string(slot - 1)))
                    if (!c.original) names.push_back(c.name);
                const std::string copy = names[size_t(Pick(int(names.size())))];
                Run r{{"restore", s, copy}, "restore", "", copy == "--original" ? "" : copy, slot};
                if (copy == "--original") r.args = {"restore", s, "--original"};
                return r;
            }
            case 6:
                return {{"diff", s, SavePath(kSaves + 1 - slot)}, "diff", "", "", 0};
            default:
                return {{"backups", s}, "backups", "", "", 0};
        }
    }

    void Command() {
        const Run run = ACommand();
        std::vector<std::string> args = run.args;
        args.insert(args.begin(), {"--game", game_.Path()});
        std::string what;
        for (const std::string& a : run.args) what += a + " ";
        const std::map<std::string, Bytes> copiesBefore = BackupFiles();
        std::array<std::optional<Bytes>, kSaves + 1> savesBefore;
        for (int s = 1; s <= kSaves; ++s) savesBefore[size_t(s)] = BytesOf(SavePath(s));
        const std::optional<Bytes> targetBefore = run.exportTarget.empty() ? std::nullopt : BytesOf(run.exportTarget);
        const bool targetIsGames =
            !run.exportTarget.empty() && IsGameFile(PlatformReadOnlyFiles(), game_.Path(), run.exportTarget);

        const int fault = Pick(100);
        int status = 0;
        std::string err;
        std::optional<Bytes> whole;  // the save as the command makes it, when the run was cut short
        if (fault < 20 && run.slot != 0) {
            // A full disk, or an end at a write or at a call where the order of a restore's and a mark's
            // steps matters: in a process of its own.
            const bool end = fault < 6 || fault >= 12;
            const int at = 1 + Pick(12);
            std::optional<syscalls::Call> call;
            if (fault >= 12) {
                const syscalls::Call calls[] = {syscalls::Call::Fsync, syscalls::Call::Rename, syscalls::Call::Unlink,
                                                syscalls::Call::Close, syscalls::Call::Ftruncate};
                call = calls[Pick(5)];
                Note(what + "ended at " + syscalls::CallName(*call) + " " + std::to_string(at));
            } else {
                Note(what + (end ? "ended at write " : "disk full from write ") + std::to_string(at));
            }
            whole = Whole(args, run.slot);
            status = InChild(args, end ? 0 : at, end ? at : 0, call);
            if (end && status == 137) {
                // Killed: the lock went with it; a restore's leftovers are the next one's to clear.
                CheckCut(run.slot, savesBefore[size_t(run.slot)], whole, copiesBefore);
                Learn(copiesBefore);
                return;
            }
        } else {
            Note(what);
            CliResult r = RunCli(args);
            status = r.status;
            err = r.err;
            if (status != 0) {
                EXPECT_FALSE(r.err.empty()) << Where() << "a failure says why";
            }
        }
        EXPECT_TRUE(status == 0 || status == 1 || status == 2) << Where() << status;

        // G2: the export's file is written only when it is no game file, and then it holds the record.
        if (!run.exportTarget.empty()) {
            if (targetIsGames) {
                EXPECT_EQ(status, 1) << Where() << "an export onto a game file is refused";
                EXPECT_EQ(BytesOf(run.exportTarget), targetBefore) << Where();
            } else if (status == 0) {
                EXPECT_EQ(BytesOf(run.exportTarget).value_or(Bytes{}).size(), 40u) << Where() << "exit 0: written";
                if (outsideFiles_.count(run.exportTarget)) outsideFiles_[run.exportTarget] = *BytesOf(run.exportTarget);
                Relearn(run.exportTarget);
            }
        }
        // G3: a save written is whole or covered by a mark.
        if (run.slot != 0) CheckCut(run.slot, savesBefore[size_t(run.slot)], whole, copiesBefore, status == 0);
        // G1: a restore keeps what it puts back.
        if (run.args[0] == "restore" && !run.keep.empty() && copiesBefore.count(run.keep)) {
            EXPECT_TRUE(BackupFiles().count(run.keep)) << Where() << "the copy put back stays";
        }
        Learn(copiesBefore);
    }

    // The save of slot after the command runs whole, on a copy of the game folder.
    std::optional<Bytes> Whole(std::vector<std::string> args, int slot) {
        const std::string twin = scratch_ / "twin";
        fs::remove_all(fs::path(twin));
        Twin(fs::path(game_.Path()), fs::path(twin));
        args[1] = twin;
        RunCli(args);
        return BytesOf(twin + "/" + FileNameOf(SavePath(slot)));
    }

    // The folder as it is, links as links (those into the folder lead into the twin) and pipes as pipes.
    void Twin(const fs::path& from, const fs::path& to) const {
        fs::create_directories(to);
        const std::string home = game_.Path();
        const std::string twin = scratch_ / "twin/";
        for (const auto& e : fs::directory_iterator(from)) {
            const fs::path there = to / e.path().filename();
            const fs::file_type type = e.symlink_status().type();
            if (type == fs::file_type::symlink) {
                std::string target = fs::read_symlink(e.path()).string();
                if (target.starts_with(home)) target.replace(0, home.size(), twin);
                fs::create_symlink(fs::path(target), there);
            } else if (type == fs::file_type::directory) {
                Twin(e.path(), there);
            } else if (type == fs::file_type::regular) {
                fs::copy_file(e.path(), there);
            } else {
                ::mkfifo(there.c_str(), 0600);
            }
        }
    }

    // Runs the command in a child process whose writes fail or end as told, or that ends at the endAt-th
    // call of a kind; its exit status.
    int InChild(const std::vector<std::string>& args, int failFrom, int endAt,
                std::optional<syscalls::Call> call = std::nullopt) {
        pid_t pid = fork();
        if (pid == 0) {
            syscalls::FailAllWritesFrom(failFrom);
            if (call)
                syscalls::EndAtCall(*call, endAt);
            else if (endAt > 0)
                syscalls::EndAtWrite(endAt);
            CliResult r = RunCli(args);
            syscalls::FailAllWritesFrom(0);
            if (call) syscalls::EndAtCall(*call, 0);
            _exit(r.status);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // G3 for one save after a write: its bytes from before, the command's result, or a mark naming a copy of
    // the bytes from before. A command that ended with 0 left no mark.
    void CheckCut(int slot, const std::optional<Bytes>& before, const std::optional<Bytes>& whole,
                  const std::map<std::string, Bytes>& copiesBefore, bool succeeded = false) {
        const std::optional<Bytes> now = BytesOf(SavePath(slot));
        if (now == before || (whole && now == whole)) return;
        if (succeeded && !before) return;  // a restore onto a missing save
        const std::string saveName = FileNameOf(SavePath(slot));
        for (const InterruptedWrite& w : InterruptedWrites(PlatformFiles(), game_.Path())) {
            if (w.saveName != saveName) continue;
            const std::optional<Bytes> copy = BytesOf(Backup() + "/" + w.copyName);
            if (copy && before && copy == before) return;
        }
        if (succeeded) return;  // a whole write of the command's own
        (void)copiesBefore;
        ADD_FAILURE() << Where() << saveName << " is neither as it was, nor whole, nor covered by a mark";
    }

    // ---- the adversary's moves ---------------------------------------------------------------------------

    void Move() {
        const int slot = 1 + Pick(kSaves);
        const std::string save = SavePath(slot);
        const std::map<std::string, Bytes> copies = BackupFiles();
        std::vector<std::string> names;
        for (const auto& [name, bytes] : copies)
            if (made_.count(name)) names.push_back(name);
        const std::string some =
            names.empty() ? std::string() : Backup() + "/" + names[size_t(Pick(int(names.size())))];
        std::error_code ec;
        switch (Pick(10)) {
            case 0:
                if (some.empty()) return;
                Note("save " + std::to_string(slot) + " becomes a link to " + FileNameOf(some));
                Replace(save, [&] { fs::create_symlink(fs::path(some), fs::path(save), ec); });
                break;
            case 1:
                if (some.empty()) return;
                Note("save " + std::to_string(slot) + " becomes a hard link to " + FileNameOf(some));
                Replace(save, [&] { fs::create_hard_link(fs::path(some), fs::path(save), ec); });
                break;
            case 2:
                Note("save " + std::to_string(slot) + " becomes a link to a file outside");
                Replace(save, [&] { fs::create_symlink(fs::path(outside_ / "precious"), fs::path(save), ec); });
                break;
            case 3: {
                // Only a save of its own: through a link the adversary would change a copy itself.
                struct stat st {};
                if (!BytesOf(save) || ::stat(save.c_str(), &st) != 0 || st.st_nlink != 1) return;
                Note("save " + std::to_string(slot) + " changed behind the program's back");
                Bytes b = *BytesOf(save);
                b[size_t(Pick(int(b.size())))] ^= 0x5a;
                const int fd = ::open(save.c_str(), O_WRONLY);
                if (fd >= 0) {
                    if (::pwrite(fd, b.data(), b.size(), 0) != ssize_t(b.size())) ADD_FAILURE() << "pwrite";
                    ::close(fd);
                }
                break;
            }
            case 4: {
                // Odd names among the copies: huge numbers, the program's temporary form, near-misses.
                const std::string odd[] = {
                    "TARVEL.SA0.999999999-20300101-000000", "TARVEL.SA1.1000000000000000000-20300101-000000",
                    "TARVEL.SA0.0123456789abcdef.partial",  "TARVEL.SA1.my notes.partial",
                    "TARVEL.SA0.20300101-000000",           "TARVEL.SA0.00042-20300101-000000",
                    "TARVEL.SA1.0042-20300101-000000.txt"};
                const std::string name = odd[Pick(7)];
                Note("planted " + name);
                fs::create_directories(fs::path(Backup()), ec);
                if (fs::symlink_status(fs::path(Backup() + "/" + name), ec).type() != fs::file_type::not_found) return;
                fixtures::WriteAll(Backup() + "/" + name, {7, 7});
                planted_[name] = {7, 7};
                break;
            }
            case 5: {
                const std::string name = "TARVEL.SA" + std::to_string(slot - 1) + "." +
                                         std::to_string(9000 + Pick(999)) + "-20300101-000000";
                const std::string at = Backup() + "/" + name;
                fs::create_directories(fs::path(Backup()), ec);
                if (fs::symlink_status(fs::path(at), ec).type() != fs::file_type::not_found) return;
                switch (Pick(3)) {
                    case 0:
                        Note("a link among the copies: " + name);
                        fs::create_symlink(fs::path(outside_ / "precious"), fs::path(at), ec);
                        break;
                    case 1:
                        Note("a pipe among the copies: " + name);
                        ::mkfifo(at.c_str(), 0600);
                        break;
                    default:
                        Note("a folder among the copies: " + name);
                        fs::create_directory(fs::path(at), ec);
                }
                break;
            }
            case 6:
                Note("links outside to a copy and to a save");
                fs::remove(fs::path(outside_ / "link"), ec);
                fs::remove(fs::path(outside_ / "hard"), ec);
                if (!some.empty()) fs::create_symlink(fs::path(some), fs::path(outside_ / "link"), ec);
                if (BytesOf(save)) fs::create_hard_link(fs::path(save), fs::path(outside_ / "hard"), ec);
                break;
            case 7:
                if (locksHeld_ >= maxLocks_) return;
                ++locksHeld_;
                Note("the lock held by another holder for the next command");
                {
                    WriteLock other(PlatformFiles(), game_.Path(), "TARVEL.SA0");
                    CliResult r = RunCli({"--game", game_.Path(), "hero", "1", "1", "--set", "Money=1"});
                    EXPECT_EQ(r.status, 1) << Where();
                    EXPECT_NE(r.err.find(kLockFileName), std::string::npos) << Where() << r.err;
                }
                break;
            case 8:
                Note("save " + std::to_string(slot) + " becomes a regular file again");
                Replace(save, [&] { fixtures::WriteAll(save, fixtures::SaveWithHeroes(3, uint32_t(step_))); });
                break;
            default:
                Note("a fresh exchange file outside");
                if (BytesOf(outside_ / "item.tvx")) return;
                RunCli({"--game", game_.Path(), "export", "1", "1", "ring1", outside_ / "item.tvx"});
                if (std::optional<Bytes> b = BytesOf(outside_ / "item.tvx")) outsideFiles_[outside_ / "item.tvx"] = *b;
        }
    }

    void Replace(const std::string& path, const std::function<void()>& lay) {
        std::error_code ec;
        fs::remove(fs::path(path), ec);
        lay();
    }

    // ---- the model ---------------------------------------------------------------------------------------

    // The copies that appeared with a command are the program's: from now on their bytes are known.
    void Learn(const std::map<std::string, Bytes>& before) {
        for (const auto& [name, bytes] : BackupFiles())
            if (!before.count(name) && !planted_.count(name) && !name.ends_with(".partial")) made_[name] = bytes;
    }
    void Relearn(const std::string& path) {
        for (auto& [name, bytes] : planted_)
            if (Backup() + "/" + name == path) bytes = *BytesOf(path);
    }

    void Check() {
        const std::map<std::string, Bytes> files = BackupFiles();
        // G1: what the program made is never written; the original of each save stays.
        for (const auto& [name, bytes] : made_) {
            auto it = files.find(name);
            if (it != files.end()) {
                EXPECT_EQ(it->second, bytes) << Where() << name << " was written after it was made";
            }
        }
        for (const auto& [name, bytes] : made_)
            if (name.find(".original-") != std::string::npos) {
                EXPECT_TRUE(files.count(name)) << Where() << "the original " << name << " went";
            }
        // G2: the adversary's files keep their bytes; of its names only the program's own forms may go.
        for (const auto& [name, bytes] : planted_) {
            auto it = files.find(name);
            if (it != files.end()) {
                EXPECT_EQ(it->second, bytes) << Where() << name;
            } else {
                const bool ours =
                    name == "TARVEL.SA0.0123456789abcdef.partial" || name == "TARVEL.SA0.999999999-20300101-000000";
                EXPECT_TRUE(ours) << Where() << "the player's " << name << " went";
            }
        }
        for (const auto& [path, bytes] : outsideFiles_)
            EXPECT_EQ(BytesOf(path).value_or(Bytes{}), bytes) << Where() << path;
        // Leftovers of the program's own that count as gone.
        for (auto it = planted_.begin(); it != planted_.end();)
            it = files.count(it->first) ? std::next(it) : planted_.erase(it);
        for (auto it = made_.begin(); it != made_.end();) it = files.count(it->first) ? std::next(it) : made_.erase(it);
    }

    std::string Where() const { return "step " + std::to_string(step_) + ": "; }

    std::mt19937_64 random_;
    fixtures::TempFolder game_, outside_, scratch_;
    std::map<std::string, Bytes> made_, planted_, outsideFiles_;
    std::vector<std::string> steps_;
    int step_ = 0;
    int locksHeld_ = 0;
    int maxLocks_ = int(EnvNumber("TARVEL_ADVERSARY_LOCKS", 2));
};

// The normal run stops after kDefaultSteps or a minute, whichever comes first; with TARVEL_ADVERSARY_STEPS
// it runs them all, unless TARVEL_ADVERSARY_SECONDS bounds it too.
TEST(Adversary, TheGuaranteesHoldAgainstASeededAdversary) {
    const uint64_t seed = EnvNumber("TARVEL_ADVERSARY_SEED", uint64_t(std::random_device{}()));
    const bool asked = std::getenv("TARVEL_ADVERSARY_STEPS") != nullptr;
    const int steps = int(EnvNumber("TARVEL_ADVERSARY_STEPS", kDefaultSteps));
    const auto bound = std::chrono::seconds(EnvNumber("TARVEL_ADVERSARY_SECONDS", asked ? 0 : 60));
    Adversary adversary(seed);
    const auto start = std::chrono::steady_clock::now();
    int done = 0;
    while (done < steps && !::testing::Test::HasFailure()) {
        if (bound.count() > 0 && std::chrono::steady_clock::now() - start > bound) break;
        adversary.Step(++done);
    }
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    std::cout << "[adversary] seed " << seed << ": " << done << " steps in " << took.count() << " s\n";
    if (::testing::Test::HasFailure()) {
        std::string list;
        const auto& all = adversary.Steps();
        for (size_t i = all.size() > 40 ? all.size() - 40 : 0; i < all.size(); ++i) list += all[i] + "\n";
        ADD_FAILURE() << "replay with TARVEL_ADVERSARY_SEED=" << seed << "; the last steps:\n" << list;
    }
}

}  // namespace
}  // namespace tarvel
