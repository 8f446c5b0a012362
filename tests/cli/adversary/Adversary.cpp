/*
 * Runs a seeded random test of the tarvel command line against a real game folder, checking after
 * each step that saves, copies in Backup and files outside still keep their guarantees. Step
 * chooses between a command, which a driver runs through the virtual Execute, and an adversarial
 * move that rearranges the files. Command snapshots copies, saves and the export target before the
 * run and compares them afterwards. Learn records new copies in made_, the moves record their own
 * files in planted_ and outsideFiles_, and Check compares them with Backup. Play repeats Step
 * until a step count, a time bound or the first failure, then prints the seed to replay with.
 */
#include "Adversary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "ItemTable.h"
#include "SaveFile.h"
#include "app/Backup.h"
#include "app/SaveGuard.h"
#include "cli/RunTarvel.h"

namespace tarvel::adversary {

namespace fs = std::filesystem;

// Reads the variable as a base-10 number, and an unset or empty variable gives otherwise. Text
// with no digits, such as "abc", gives 0, not otherwise.
uint64_t EnvNumber(const char* name, uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : otherwise;
}

// symlink_status does not follow links, so a link gives nothing even when it leads to a regular
// file. A missing path sets ec and reports not_found, which also gives nothing, as do pipes and
// folders.
std::optional<Bytes> BytesOf(const std::string& path) {
    std::error_code ec;
    if (fs::symlink_status(fs::path(path), ec).type() != fs::file_type::regular) return std::nullopt;
    return fixtures::ReadAll(path);
}

// status follows links, so a link to a regular file gives that file's bytes, and a dangling link
// gives nothing.
std::optional<Bytes> BytesThrough(const std::string& path) {
    std::error_code ec;
    if (fs::status(fs::path(path), ec).type() != fs::file_type::regular) return std::nullopt;
    return fixtures::ReadAll(path);
}

// Each save gets three heroes from seed+s, so the two saves differ. "precious" goes into
// outsideFiles_, so every later Check expects its bytes unchanged.
Adversary::Adversary(uint64_t seed) : random_(seed) {
    fixtures::WriteAll(game_ / "TARVEL.SAV", fixtures::IndexOf({"Один", "Два"}));
    for (int s = 1; s <= kSaves; ++s) {
        Bytes save = fixtures::SaveWithHeroes(3, uint32_t(seed + s));
        fixtures::EquipHeroes(save, 3);
        fixtures::WriteAll(SavePath(s), save);
    }
    Outside("precious", {1, 2, 3});
}

// Roughly 55 of 100 steps run a command and the rest are moves. Check follows either one.
void Adversary::Step(int n) {
    step_ = n;
    const int pick = Pick(100);
    if (pick < 55)
        Command();
    else
        Move();
    Check();
}

void Adversary::Note(const std::string& what) {
    steps_.push_back(std::to_string(step_) + ": " + what);
    if (std::getenv("TARVEL_ADVERSARY_SHOW") != nullptr) std::cout << steps_.back() << std::endl;
}

// Slot 1 maps to TARVEL.SA0 and slot 2 to TARVEL.SA1. The single appended character only covers
// slots 1 to 10.
std::string Adversary::SavePath(int slot) const { return game_ / (std::string("TARVEL.SA") + char('0' + slot - 1)); }

// Recording the bytes makes Check hold them fixed until an export that exits 0 is allowed to
// rewrite the file.
void Adversary::Outside(const std::string& name, const Bytes& bytes) {
    fixtures::WriteAll(outside_ / name, bytes);
    outsideFiles_[outside_ / name] = bytes;
}

// A missing Backup sets ec, which leaves the loop empty and gives an empty map. Links, pipes and
// folders fail BytesOf, so the entries that a move plants that way never show up here.
std::map<std::string, Bytes> Adversary::BackupFiles() const {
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

Adversary::Run Adversary::ACommand() {
    // Every Pick advances random_, so changing the number or order of these calls changes what a
    // seed replays.
    const int slot = 1 + Pick(kSaves);
    const std::string s = std::to_string(slot);
    const std::string hero = std::to_string(1 + Pick(3));
    const char* rows[] = {"ring1", "sword", "helm", "amulet"};
    const std::string row = rows[Pick(4)];
    // Indices 0 to 7 are the common commands, and 8 upward go to the driver as OwnCommand(0),
    // OwnCommand(1), and so on. Cases 0 and 1 both run hero --set, so it comes up twice as often.
    const int which = Pick(8 + OwnCommands());
    if (which >= 8) return OwnCommand(which - 8, slot);
    switch (which) {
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
            // An export carries slot 0 because it writes no save by slot, so CheckCut is skipped
            // for it. The targets include a save and Backup so that G2's refusal is exercised.
            const std::string target = targets[Pick(7)];
            return {{"export", s, hero, row, target, "--overwrite"}, "export", target, "", 0};
        }
        case 4:
            return {{"import", s, hero, "ring1", outside_ / "item.tvx"}, "import", "", "", slot};
        // The choices are --original plus every copy ListBackups reports as not original. Only a
        // named copy sets keep, which is what the G1 check after the run needs.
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
            // kSaves+1-slot maps slot 1 to 2 and slot 2 to 1, so the diff compares the two saves.
            // Slot 0 means no save is expected to change.
            return {{"diff", s, SavePath(kSaves + 1 - slot)}, "diff", "", "", 0};
        default:
            return {{"backups", s}, "backups", "", "", 0};
    }
}

void Adversary::Command() {
    const Run run = ACommand();
    std::vector<std::string> args = run.args;
    // Only the executed args get the --game prefix. The text in what is built from run.args
    // without it.
    args.insert(args.begin(), {"--game", game_.Path()});
    std::string what;
    for (const std::string& a : run.args) what += a + " ";
    if (!run.outputOnto.empty()) what += std::string(run.append ? ">> " : "1<> ") + run.outputOnto + " ";
    // All of these snapshots, including whether the target is a game file, are taken before
    // Execute because the command may change or remove the very files they describe.
    const std::map<std::string, Bytes> copiesBefore = BackupFiles();
    std::array<std::optional<Bytes>, kSaves + 1> savesBefore;
    for (int s = 1; s <= kSaves; ++s) savesBefore[size_t(s)] = BytesOf(SavePath(s));
    const std::optional<Bytes> targetBefore = run.exportTarget.empty() ? std::nullopt : BytesOf(run.exportTarget);
    const std::optional<Bytes> targetThroughBefore =
        run.exportTarget.empty() ? std::nullopt : BytesThrough(run.exportTarget);
    const bool targetIsGames =
        !run.exportTarget.empty() && IsGameFile(PlatformReadOnlyFiles(), game_.Path(), run.exportTarget);

    const Outcome o = Execute(run, args, what);
    // After a kill the exit status means nothing, so only G3 is checked, with succeeded left
    // false. Copies that appeared are still learned.
    if (o.killed) {
        // Killed: the lock went with it; a restore's leftovers are the next one's to clear.
        CheckCut(run.slot, savesBefore[size_t(run.slot)], o.whole);
        Learn(copiesBefore);
        return;
    }
    // Only a child whose err holds what the command said can be required to explain a failure.
    if (o.told && o.status != 0) {
        EXPECT_FALSE(o.err.empty()) << Where() << "a failure says why";
    }
    // No diff --exit-code is run: 1 is no outcome here. A read finds the saves that a kill cut short; a
    // write may find the save changed by a write killed before.
    EXPECT_TRUE(o.status == 0 || o.status == cli::kExitUsage || o.status == cli::kExitFailed ||
                o.status == cli::kExitCutShort || o.status == cli::kExitBusy)
        << Where() << o.status << " " << o.err;

    // G2: the export's file is written only when it is no game file, and then it holds the record.
    if (!run.exportTarget.empty()) {
        // The target is compared both as the path itself and through its link, so a refused export
        // must leave the link and the file it leads to as they were.
        if (targetIsGames) {
            EXPECT_EQ(o.status, cli::kExitFailed) << Where() << "an export onto a game file is refused: " << o.err;
            EXPECT_EQ(BytesOf(run.exportTarget), targetBefore) << Where();
            EXPECT_EQ(BytesThrough(run.exportTarget), targetThroughBefore) << Where() << "through its link";
        } else if (o.status == 0) {
            // The check expects exactly 40 bytes for an export that exits 0. The new bytes replace
            // the expected ones in outsideFiles_ and, through Relearn, in planted_, so Check does
            // not flag the permitted write.
            EXPECT_EQ(BytesOf(run.exportTarget).value_or(Bytes{}).size(), 40u) << Where() << "exit 0: written";
            if (outsideFiles_.count(run.exportTarget)) outsideFiles_[run.exportTarget] = *BytesOf(run.exportTarget);
            Relearn(run.exportTarget);
        }
    }
    // G3: a save written is whole or covered by a mark.
    if (run.slot != 0) CheckCut(run.slot, savesBefore[size_t(run.slot)], o.whole, o.status == 0);
    // G1: a restore keeps what it puts back.
    if (run.args[0] == "restore" && !run.keep.empty() && copiesBefore.count(run.keep)) {
        EXPECT_TRUE(BackupFiles().count(run.keep)) << Where() << "the copy put back stays";
    }
    Learn(copiesBefore);
}

// args must be in the executed form, with "--game" at index 0 and the folder at index 1, since
// index 1 is swapped for the twin. The twin is removed first so that no earlier run leaks into
// this one.
std::optional<Bytes> Adversary::Whole(std::vector<std::string> args, int slot) {
    const std::string twin = scratch_ / "twin";
    fs::remove_all(fs::path(twin));
    Twin(game_.Path(), twin);
    args[1] = twin;
    RunCommand(args);
    return BytesOf(twin + "/" + FileNameOf(SavePath(slot)));
}

// Link targets beginning with the game folder are rewritten to the twin root, scratch_/twin/, even
// in nested calls. Any entry that is not a link, a folder or a regular file is recreated as a
// pipe.
void Adversary::Twin(const std::string& from, const std::string& to) const {
    fs::create_directories(fs::path(to));
    const std::string home = game_.Path();
    const std::string twin = scratch_ / "twin/";
    for (const auto& e : fs::directory_iterator(fs::path(from))) {
        const fs::path there = fs::path(to) / e.path().filename();
        const fs::file_type type = e.symlink_status().type();
        if (type == fs::file_type::symlink) {
            std::string target = fs::read_symlink(e.path()).string();
            if (target.starts_with(home)) target.replace(0, home.size(), twin);
            fs::create_symlink(fs::path(target), there);
        } else if (type == fs::file_type::directory) {
            Twin(e.path().string(), there.string());
        } else if (type == fs::file_type::regular) {
            fs::copy_file(e.path(), there);
        } else {
            ::mkfifo(there.c_str(), 0600);
        }
    }
}

// The order of acceptance is: unchanged (both missing counts), equal to whole, a restore onto a
// missing save, a mark whose copy holds the old bytes, and finally any change when the command
// succeeded.
void Adversary::CheckCut(int slot, const std::optional<Bytes>& before, const std::optional<Bytes>& whole,
                         bool succeeded) {
    const std::optional<Bytes> now = BytesOf(SavePath(slot));
    if (now == before || (whole && now == whole)) return;
    if (succeeded && !before) return;  // a restore onto a missing save
    const std::string saveName = FileNameOf(SavePath(slot));
    // A mark counts only for this save's name, and only when its copy in Backup is a regular file
    // equal to the bytes from before.
    for (const InterruptedWrite& w : InterruptedWrites(PlatformFiles(), game_.Path())) {
        if (w.saveName != saveName) continue;
        const std::optional<Bytes> copy = BytesOf(Backup() + "/" + w.copyName);
        if (copy && before && copy == before) return;
    }
    if (succeeded) return;  // a whole write of the command's own
    ADD_FAILURE() << Where() << saveName << " is neither as it was, nor whole, nor covered by a mark";
}

// ---- the adversary's moves ---------------------------------------------------------------------------

void Adversary::Move() {
    const int slot = 1 + Pick(kSaves);
    const std::string save = SavePath(slot);
    const std::map<std::string, Bytes> copies = BackupFiles();
    std::vector<std::string> names;
    // Only copies the program made can become link targets, so the adversary's planted names never
    // stand in for a save.
    for (const auto& [name, bytes] : copies)
        if (made_.count(name)) names.push_back(name);
    const std::string some = names.empty() ? std::string() : Backup() + "/" + names[size_t(Pick(int(names.size())))];
    std::error_code ec;
    // Indices 0 to 9 are the common moves, and 10 upward go to OwnMove with the index rebased to
    // 0.
    const int which = Pick(10 + OwnMoves());
    if (which >= 10) {
        OwnMove(which - 10, slot);
        return;
    }
    switch (which) {
        case 0:
            if (some.empty()) return;
            Note("save " + std::to_string(slot) + " becomes a link to " + FileNameOf(some));
            // Replace removes the save first, since a link is not made over an existing file.
            // Errors land in ec and are not checked.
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
            // Hard-linked saves are skipped because writing through them would change a copy in
            // Backup too.
            if (!BytesOf(save) || ::stat(save.c_str(), &st) != 0 || st.st_nlink != 1) return;
            Note("save " + std::to_string(slot) + " changed behind the program's back");
            Bytes b = *BytesOf(save);
            // Flips one random byte by XOR with 0x5a. pwrite at offset 0 rewrites the same inode
            // in place rather than making a new file.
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
            // The name is planted only where nothing exists yet, and planted_ then expects the
            // bytes {7, 7} to stay.
            const std::string name = odd[Pick(7)];
            Note("planted " + name);
            fs::create_directories(fs::path(Backup()), ec);
            if (fs::symlink_status(fs::path(Backup() + "/" + name), ec).type() != fs::file_type::not_found) return;
            fixtures::WriteAll(Backup() + "/" + name, {7, 7});
            planted_[name] = {7, 7};
            break;
        }
        case 5: {
            // The numbers range from 9000 to 9998. These entries are not regular files, so
            // BackupFiles and the model ignore them, and only the program's handling of them is
            // exercised.
            const std::string name =
                "TARVEL.SA" + std::to_string(slot - 1) + "." + std::to_string(9000 + Pick(999)) + "-20300101-000000";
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
            // The old links are removed first because both create calls fail on an existing path.
            fs::remove(fs::path(outside_ / "link"), ec);
            fs::remove(fs::path(outside_ / "hard"), ec);
            if (!some.empty()) fs::create_symlink(fs::path(some), fs::path(outside_ / "link"), ec);
            if (BytesOf(save)) fs::create_hard_link(fs::path(save), fs::path(outside_ / "hard"), ec);
            break;
        case 7:
            // maxLocks_, which TARVEL_ADVERSARY_LOCKS sets and which defaults to 2, caps how many
            // of these moves a run makes.
            if (locksHeld_ >= maxLocks_) return;
            ++locksHeld_;
            Note("the lock held by another holder for the next command");
            {
                // The lock lives only in this block, so it is released before the next step. The
                // slot-1 command must exit busy and name the lock file.
                WriteLock other(PlatformFiles(), game_.Path(), "TARVEL.SA0");
                const Outcome r = RunCommand({"--game", game_.Path(), "hero", "1", "1", "--set", "Money=1"});
                EXPECT_EQ(r.status, cli::kExitBusy) << Where() << "busy: try again";
                EXPECT_NE(r.err.find(kLockFileName), std::string::npos) << Where() << r.err;
            }
            break;
        case 8:
            Note("save " + std::to_string(slot) + " becomes a regular file again");
            // The fresh save is seeded with the step number, so it differs from the constructor's
            // saves.
            Replace(save, [&] { fixtures::WriteAll(save, fixtures::SaveWithHeroes(3, uint32_t(step_))); });
            break;
        default:
            Note("a fresh exchange file outside");
            // Nothing is done when a regular file is already there. Otherwise the export's result
            // becomes an outside file whose bytes must stay.
            if (BytesOf(outside_ / "item.tvx")) return;
            RunCommand({"--game", game_.Path(), "export", "1", "1", "ring1", outside_ / "item.tvx"});
            if (std::optional<Bytes> b = BytesOf(outside_ / "item.tvx")) outsideFiles_[outside_ / "item.tvx"] = *b;
    }
}

void Adversary::Replace(const std::string& path, const std::function<void()>& lay) {
    std::error_code ec;
    fs::remove(fs::path(path), ec);
    lay();
}

// ---- the model ---------------------------------------------------------------------------------------

void Adversary::Learn(const std::map<std::string, Bytes>& before) {
    // A name counts as the program's copy when it is new since before, was not planted, and is not
    // a ".partial" temporary.
    for (const auto& [name, bytes] : BackupFiles())
        if (!before.count(name) && !planted_.count(name) && !name.ends_with(".partial")) made_[name] = bytes;
}

// An export into Backup under a planted name changes what planted_ expects for that name.
void Adversary::Relearn(const std::string& path) {
    for (auto& [name, bytes] : planted_)
        if (Backup() + "/" + name == path) bytes = *BytesOf(path);
}

// Check relies on made_ and planted_ still holding the entries from before this step, and prunes
// them only at its end.
void Adversary::Check() {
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
            // These two planted names have the program's own forms, so the program may remove
            // them. Removing any other planted name is a failure.
            const bool ours =
                name == "TARVEL.SA0.0123456789abcdef.partial" || name == "TARVEL.SA0.999999999-20300101-000000";
            EXPECT_TRUE(ours) << Where() << "the player's " << name << " went";
        }
    }
    for (const auto& [path, bytes] : outsideFiles_)
        EXPECT_EQ(BytesOf(path).value_or(Bytes{}), bytes) << Where() << path;
    std::error_code ec;
    for (const std::string& path : mustNotAppear_)
        EXPECT_EQ(fs::symlink_status(fs::path(path), ec).type(), fs::file_type::not_found)
            << Where() << path << " was made";
    // Leftovers of the program's own that count as gone.
    for (auto it = planted_.begin(); it != planted_.end();)
        it = files.count(it->first) ? std::next(it) : planted_.erase(it);
    for (auto it = made_.begin(); it != made_.end();) it = files.count(it->first) ? std::next(it) : made_.erase(it);
}

// A random seed is still printed by Play, so a failing run can be replayed.
uint64_t SeedOfTheRun() { return EnvNumber("TARVEL_ADVERSARY_SEED", uint64_t(std::random_device{}())); }

void Play(const std::string& who, uint64_t seed, int defaultSteps, int seconds,
          const std::function<std::unique_ptr<Adversary>(uint64_t seed)>& make) {
    const bool asked = std::getenv("TARVEL_ADVERSARY_STEPS") != nullptr;
    const int steps = int(EnvNumber("TARVEL_ADVERSARY_STEPS", uint64_t(defaultSteps)));
    // When TARVEL_ADVERSARY_STEPS is set without TARVEL_ADVERSARY_SECONDS, the bound is 0 and only
    // the step count ends the run.
    const auto bound = std::chrono::seconds(EnvNumber("TARVEL_ADVERSARY_SECONDS", asked ? 0 : uint64_t(seconds)));
    std::unique_ptr<Adversary> adversary = make(seed);
    // A fatal failure or skip while make builds the folder ends the run before any step.
    if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
    const auto start = std::chrono::steady_clock::now();
    int done = 0;
    while (done < steps && !::testing::Test::HasFailure()) {
        if (bound.count() > 0 && std::chrono::steady_clock::now() - start > bound) break;
        adversary->Step(++done);
    }
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    std::cout << "[adversary] " << who << ": seed " << seed << ": " << done << " steps in " << took.count() << " s\n";
    if (::testing::Test::HasFailure()) {
        std::string list;
        const auto& all = adversary->Steps();
        // Lists at most the last 40 noted steps, starting from index 0 when there are fewer.
        for (size_t i = all.size() > 40 ? all.size() - 40 : 0; i < all.size(); ++i) list += all[i] + "\n";
        ADD_FAILURE() << "replay with TARVEL_ADVERSARY_SEED=" << seed << "; the last steps:\n" << list;
    }
}

}  // namespace tarvel::adversary
