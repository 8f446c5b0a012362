#pragma once
// The saves' guarantees against an adversary, on a real game folder: a seeded run of commands of tarvel
// (hero and item --set, import, export inside and outside the folder, restore of any copy, diff, backups)
// and of moves against them (a save replaced by a link or a hard link to a copy or to a file outside, links,
// pipes, folders and odd names among the copies, a save changed behind the program's back, the lock held by
// another holder). After every step the model checks:
// G1 every copy the program made holds the bytes it was made with, and the original, the newest and the
//    copy a restore was asked for stay;
// G2 the files outside the folder and the adversary's own files hold their bytes, but the exchange file an
//    export was told to write; a game file that an export was aimed at, by any name or any way, stays as
//    it was, and one that was not there is not made;
// G3 each save holds its bytes from before the step, or the result of the command, or a mark in Backup
//    names a copy that holds the bytes from before;
// G5 a command that ends with 0 did what it was asked, one that does not says why.
// A driver runs the commands: the native tarvel in this process, with its writes failing or ended as a
// full disk or a kill would; or the Windows build's tarvel.exe under Wine, with moves of its own. The
// model is the same for both.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "GameFolder.h"

namespace tarvel::adversary {

using fixtures::Bytes;

inline constexpr int kSaves = 2;  // slots 1 and 2

uint64_t EnvNumber(const char* name, uint64_t otherwise);
// The bytes of the regular file at path (a link is no regular file); nothing for any other.
std::optional<Bytes> BytesOf(const std::string& path);
// The same through links: the bytes of the file that path leads to.
std::optional<Bytes> BytesThrough(const std::string& path);

// What a driver tells of one run of a command.
struct Outcome {
    int status = 0;
    std::string err;
    bool told = true;            // err is what the command said (not so in a child whose writes were ended)
    bool killed = false;         // ended in the middle: the lock went with it
    std::optional<Bytes> whole;  // the save as the command makes it when it runs to its end
};

class Adversary {
public:
    explicit Adversary(uint64_t seed);
    virtual ~Adversary() = default;
    Adversary(const Adversary&) = delete;
    Adversary& operator=(const Adversary&) = delete;

    // One step; a guarantee that broke is a failure of the test.
    void Step(int n);
    const std::vector<std::string>& Steps() const { return steps_; }

protected:
    struct Run {
        std::vector<std::string> args;
        std::string what;
        std::string exportTarget;  // the file an export writes (its FILE, or what its output is sent onto)
        std::string keep;          // a restore's copy
        int slot = 0;              // the save a command writes
        std::string outputOnto;    // the command's standard output goes onto this file, not into a pipe
        bool append = false;       // ... at its end, as ">>" does; else from its start, as "1<>" does
    };

    // Runs a command of the step with the faults the driver plays (it notes the step): its outcome.
    virtual Outcome Execute(const Run& run, const std::vector<std::string>& args, const std::string& what) = 0;
    // Runs a command to its end, as a player would.
    virtual Outcome RunCommand(const std::vector<std::string>& args) = 0;
    // The driver's own commands and moves beyond the common ones: how many, and each.
    virtual int OwnCommands() const { return 0; }
    virtual Run OwnCommand(int /*which*/, int /*slot*/) { return {}; }
    virtual int OwnMoves() const { return 0; }
    virtual void OwnMove(int /*which*/, int /*slot*/) {}

    std::string SavePath(int slot) const;
    std::string Backup() const { return game_ / "Backup"; }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    // Notes what the step does; TARVEL_ADVERSARY_SHOW prints it too.
    void Note(const std::string& what);
    std::string Where() const { return "step " + std::to_string(step_) + ": "; }
    // The names in Backup that are regular files, with their bytes, but for the lock and the marks.
    std::map<std::string, Bytes> BackupFiles() const;
    // The copies the program made, by name, of which the model knows the bytes.
    const std::map<std::string, Bytes>& Made() const { return made_; }
    // The save of slot after the command runs whole, on a copy of the game folder.
    std::optional<Bytes> Whole(std::vector<std::string> args, int slot);
    // A file of the adversary's own outside the folder, whose bytes must stay.
    void Outside(const std::string& name, const Bytes& bytes);
    // A path that must not come to be (a file that a refused write would have made).
    void MustNotAppear(const std::string& path) { mustNotAppear_.push_back(path); }
    // G3 for one save after a write: its bytes from before, the command's result, or a mark naming a copy of
    // the bytes from before. A command that ended with 0 left no mark.
    void CheckCut(int slot, const std::optional<Bytes>& before, const std::optional<Bytes>& whole,
                  bool succeeded = false);
    // The copies that appeared with a command are the program's: from now on their bytes are known.
    void Learn(const std::map<std::string, Bytes>& before);

    fixtures::TempFolder game_, outside_, scratch_;
    int step_ = 0;

private:
    Run ACommand();
    void Command();
    void Move();
    void Replace(const std::string& path, const std::function<void()>& lay);
    // The folder as it is, links as links (those into the folder lead into the twin) and pipes as pipes.
    void Twin(const std::string& from, const std::string& to) const;
    void Relearn(const std::string& path);
    void Check();

    std::mt19937_64 random_;
    std::map<std::string, Bytes> made_, planted_, outsideFiles_;
    std::vector<std::string> mustNotAppear_;
    std::vector<std::string> steps_;
    int locksHeld_ = 0;
    int maxLocks_ = int(EnvNumber("TARVEL_ADVERSARY_LOCKS", 2));
};

// Runs the adversary's steps as the test asks: kDefaultSteps or `seconds`, whichever comes first; with
// TARVEL_ADVERSARY_STEPS all of them, unless TARVEL_ADVERSARY_SECONDS bounds it too. Prints the seed and the
// steps done; on a failure, the seed to replay it with and the last steps.
void Play(const std::string& who, uint64_t seed, int defaultSteps, int seconds,
          const std::function<std::unique_ptr<Adversary>(uint64_t seed)>& make);
// The seed of the run: TARVEL_ADVERSARY_SEED, or a random one.
uint64_t SeedOfTheRun();

}  // namespace tarvel::adversary
