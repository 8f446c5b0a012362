// The saves' guarantees against the seeded adversary (adversary/Adversary.h), with the native tarvel run
// in this process: besides the common moves, a disk that fills up at any write and a command ended at any
// write, fsync, rename, unlink, close or ftruncate, through the test program's own calls (WatchedSave.h),
// where the order of a restore's and a mark's steps matters. TARVEL_ADVERSARY_STEPS and TARVEL_ADVERSARY_SEED make a
// longer run or replay one; a failure names the seed and the steps.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "Adversary.h"
#include "CliRun.h"
#include "WatchedSave.h"

namespace tarvel {
namespace {

using adversary::Outcome;

constexpr int kDefaultSteps = 3000;

class NativeAdversary : public adversary::Adversary {
public:
    using Adversary::Adversary;

private:
    Outcome Execute(const Run& run, const std::vector<std::string>& args, const std::string& what) override {
        const int fault = Pick(100);
        if (fault < 20 && run.slot != 0) {
            // A full disk, or an end at a write or at another call: in a process of its own.
            const bool end = fault < 6 || fault >= 12;
            const int at = 1 + Pick(12);
            std::optional<syscalls::EndCall> call;
            if (fault >= 12) {
                const syscalls::EndCall calls[] = {syscalls::EndCall::Fsync, syscalls::EndCall::Rename,
                                                   syscalls::EndCall::Unlink, syscalls::EndCall::Close,
                                                   syscalls::EndCall::Ftruncate};
                call = calls[Pick(5)];
                Note(what + "ended at " + syscalls::CallName(*call) + " " + std::to_string(at));
            } else {
                Note(what + (end ? "ended at write " : "disk full from write ") + std::to_string(at));
            }
            Outcome o;
            o.whole = Whole(args, run.slot);
            o.status = InChild(args, end ? 0 : at, end ? at : 0, call);
            o.told = false;
            o.killed = end && o.status == 137;
            return o;
        }
        Note(what);
        return RunCommand(args);
    }

    Outcome RunCommand(const std::vector<std::string>& args) override {
        const CliResult r = RunCli(args);
        return {.status = r.status, .err = r.err};
    }

    // Runs the command in a child process whose writes fail or end as told, or that ends at the endAt-th
    // call of a kind; its exit status.
    static int InChild(const std::vector<std::string>& args, int failFrom, int endAt,
                       std::optional<syscalls::EndCall> call) {
        const pid_t pid = fork();
        if (pid == 0) {
            syscalls::FailAllWritesFrom(failFrom);
            if (call)
                syscalls::EndAtCall(*call, endAt);
            else if (endAt > 0)
                syscalls::EndAtWrite(endAt);
            const CliResult r = RunCli(args);
            syscalls::FailAllWritesFrom(0);
            if (call) syscalls::EndAtCall(*call, 0);
            _exit(r.status);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// The normal run stops after kDefaultSteps or a minute, whichever comes first.
TEST(Adversary, TheGuaranteesHoldAgainstASeededAdversary) {
    adversary::Play("the native tarvel", adversary::SeedOfTheRun(), kDefaultSteps, 60,
                    [](uint64_t seed) { return std::make_unique<NativeAdversary>(seed); });
}

}  // namespace
}  // namespace tarvel
