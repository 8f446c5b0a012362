#pragma once
// Fault walks: a command runs first without a fault, over the traced files layer, to number its
// operations; then once for each of its fault points with that operation failing, with two codes. Each
// failing run must take the clean run's course up to the failure; the test tells what else it must leave.
//
// The index refreshes that run inside other commands (on the windows' activation and paint) are the
// refresh command's own operations, which its walk covers one by one; inside the other commands they are
// walked at their open, their close and the first and last byte of every name, or at every operation
// when TARVEL_FAULT_WALK=all.

#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "FaultWalkCore.h"
#include "FaultySession.h"
#include "platform/files/IoError.h"
#include "platform/text/ReportText.h"

namespace tarvel {

// A long walk ends the program through "E&xit" and starts it afresh this often.
inline constexpr int kExitEvery = 64;

class FaultInjection : public FaultySession {
protected:
    using FileOp = fixtures::FileOp;
    using FileOpKind = fixtures::FileOpKind;
    using Logging = fixtures::TracedFiles::Logging;

    bool OnIndex(const FileOp& op) const { return op.path == IndexPath(); }

    // The fault points of a clean run: every operation but those of index refreshes nested in the
    // command, which are taken at their open and close and at the first and last byte of each name.
    std::vector<int> Points(const std::vector<FileOp>& clean, bool allOfTheIndex = false) const {
        std::vector<int> points;
        for (const FileOp& op : clean) {
            bool take = !OnIndex(op) || allOfTheIndex || WalkEverything() || op.kind != FileOpKind::Read ||
                        op.position % 50 == 0 || op.position % 50 == 49;
            if (take) points.push_back(op.number);
        }
        return points;
    }
    // The points walked with a code: the first code takes them all; the second every open, seek and
    // close, the first byte a read or write moves after a seek, and every fifth point besides.
    std::vector<int> PointsFor(int code, const std::vector<FileOp>& clean, const std::vector<int>& points) const {
        return walk::PointsFor(code, clean, points);
    }

    // Runs a command with its n-th operation failing; the notes keep what changes files.
    void RunFailing(int n, int code, const std::function<bool()>& command) {
        hl::ClearErrors();
        files.Restart();
        files.SetLogging(Logging::Changes);
        files.FailAt(n, code);
        ASSERT_TRUE(command());
        ASSERT_TRUE(files.Failed());
        files.SetLogging(Logging::None);
    }
    std::vector<FileOp> RunClean(const std::function<bool()>& command) {
        hl::ClearErrors();
        files.Restart();
        files.SetLogging(Logging::All);
        EXPECT_TRUE(command());
        std::vector<FileOp> log = files.Log();
        files.SetLogging(Logging::None);
        return log;
    }

    static std::string Steady(const FileOp& op) { return walk::Steady(op); }
    void SameCourseAsClean(const std::vector<FileOp>& clean, int n) { walk::SameCourseAsClean(files, clean, n); }
    static int WritesOn(const std::vector<FileOp>& log, const std::string& path) { return walk::WritesOn(log, path); }

    // The report an index operation's failure gives: none for an open, else its code's text.
    std::vector<std::string> IndexReport(const FileOp& op, int code) const {
        if (op.kind == FileOpKind::Open) return {};
        return {Told(code)};
    }

    // A Save's operations up to its first byte take the copy and lay the mark down just before that byte:
    // their failure stops the Save before it writes, with the backup's report, or passes unseen where the
    // copy does without (the newest copy, which the save is compared with, and the closes of what it
    // read). Among them, the Save's own operations on the save (a reopen, a seek, that first write) write
    // not a byte when they fail: the report is the error alone, and no mark stays. The later ones write
    // the save: their failure says that the save may be half-written and where the copy from before the
    // write is.
    static const FileOp* MarkOf(const std::vector<FileOp>& clean) { return walk::MarkOf(clean); }
    static int CopyEnd(const std::vector<FileOp>& clean) { return walk::CopyEnd(clean); }
    static const FileOp* FirstWriteOn(const std::vector<FileOp>& clean, const std::string& save) {
        return walk::FirstWriteOn(clean, save);
    }
    bool NothingWritten(const std::vector<FileOp>& clean, const FileOp& op) const {
        const FileOp* first = FirstWriteOn(clean, SavePath(1));
        return first != nullptr && op.path == SavePath(1) && op.kind != FileOpKind::Close &&
               op.number > CopyEnd(clean) && op.number <= first->number;
    }
    bool TakesTheCopy(const std::vector<FileOp>& clean, const FileOp& op) const {
        const FileOp* first = FirstWriteOn(clean, SavePath(1));
        return first != nullptr && op.number <= first->number && !NothingWritten(clean, op);
    }
    // No mark is left in Backup.
    bool MarkLeft() const {
        for (const std::string& name : BackupNow())
            if (name.ends_with(kMarkSuffix)) return true;
        return false;
    }
    std::string HalfWrittenReport(const std::vector<FileOp>& clean, int code) const {
        const std::string copy =
            MarkOf(clean)->path.substr(0, MarkOf(clean)->path.size() - std::string(kMarkSuffix).size());
        return ReportText(
            Told(code) + " " +
            W(("Сохранение TARVEL.SA0 может быть записано не полностью. Копия до записи: " + copy).c_str()));
    }
    // A failure while the copy is taken: nothing written and the backup's report, or the whole Save done.
    void CopyFailureTold(const fixtures::Bytes& save, const fixtures::Bytes& saved, const ui::Form& window) {
        if (hl::Errors().empty()) {
            EXPECT_EQ(OnDisk(), saved) << "the copy did without what failed";
            EXPECT_FALSE(window.Visible());
            return;
        }
        ASSERT_EQ(hl::Errors().size(), 1u);
        EXPECT_EQ(hl::Errors()[0].rfind(W("Резервная копия TARVEL.SA0 не сделана: "), 0), 0u) << hl::Errors()[0];
        EXPECT_EQ(OnDisk(), save) << "nothing is written without the copy";
        EXPECT_TRUE(window.Visible());
    }

    // One command's walk over the fault points of its clean run. For each code, each point in turn: before
    // runs (when given), then the command with that operation failing, then the checks common to every
    // walk (the same course as the clean run up to the failure), then check. Every restartEvery runs, and
    // after the last point of each code, restart brings the program back to a fresh start; after the other
    // runs rewind (when given) brings it back to where the command starts. A fatal failure ends the walk.
    struct Walk {
        const char* name = "";
        std::function<bool()> command;
        std::vector<int> points;
        // The second code takes only some of the points (PointsFor); false: it takes them all too.
        bool thinSecondCode = true;
        std::string trace;  // added to each run's trace
        std::function<void(const FileOp& op)> before;
        std::function<void(const FileOp& op, int code)> check;
        int restartEvery = kExitEvery;  // 0: never
        std::function<void()> restart;
        std::function<void()> rewind;
    };
    // A window's "&Save" made ready for its walk over the save of slot 1. arrive comes to the window with
    // the edits from a fresh start; a first Save takes the copy that every later one finds the save the
    // same as. The walk's command is the Save as the first of a run; its rewind comes back to the window
    // over the original save (reopen shows it again) with that copy, its restart from a fresh start. The
    // clean run is checked to write saved and to close the window, and is returned in clean.
    struct SaveWindow {
        std::function<void()> arrive;
        std::function<bool()> reopen;
        std::function<ui::Button&()> save;
        std::function<ui::Form&()> window;
    };
    void ReadyForSaveWalk(const SaveWindow& w, const fixtures::Bytes& save, const fixtures::Bytes& saved, Walk& walk,
                          std::vector<FileOp>& clean) {
        ASSERT_NO_FATAL_FAILURE(w.arrive());
        ASSERT_TRUE(hl::Click(w.save()));
        const std::set<std::string> backup = BackupNow();
        walk.rewind = [this, w, save, backup] {
            ASSERT_TRUE(w.reopen());
            ASSERT_TRUE(w.window().Visible());
            PutBack(1, save, backup);
        };
        ASSERT_NO_FATAL_FAILURE(walk.rewind());
        walk.command = [w] {
            ResetBackups();
            return hl::Click(w.save());
        };
        clean = RunClean(walk.command);
        ASSERT_EQ(OnDisk(), saved);
        ASSERT_FALSE(w.window().Visible());
        ASSERT_NO_FATAL_FAILURE(walk.rewind());
        walk.points = Points(clean);
        walk.restart = [this, w, backup] {
            ExitWorks();
            PutBackupBack(backup);
            ASSERT_NO_FATAL_FAILURE(w.arrive());
        };
    }

    void WalkFaults(const std::vector<FileOp>& clean, const Walk& w) {
        Print(w.name, w.points.size(), int(clean.size()));
        int iteration = 0;
        for (int code : kCodes) {
            const std::vector<int> walk = w.thinSecondCode ? PointsFor(code, clean, w.points) : w.points;
            runs_ += walk.size();
            for (int n : walk) {
                const FileOp& op = clean[size_t(n - 1)];
                SCOPED_TRACE(Describe(op) + " fails with " + std::to_string(code) + w.trace);
                if (w.before) w.before(op);
                if (HasFatalFailure()) return;
                RunFailing(n, code, w.command);
                SameCourseAsClean(clean, n);
                w.check(op, code);
                if (HasFatalFailure()) return;
                if (w.restartEvery > 0 && (++iteration % w.restartEvery == 0 || n == walk.back()))
                    w.restart();
                else if (w.rewind)
                    w.rewind();
                if (HasFatalFailure()) return;
            }
        }
    }

    void Print(const char* command, size_t points, int count) {
        std::cout << "[fault walk] " << command << ": " << count << " operations, " << points << " fault points\n";
    }
    void TearDown() override {
        if (runs_ != 0) std::cout << "[fault walk] " << runs_ << " failing runs\n";
        FaultySession::TearDown();
    }

    size_t runs_ = 0;
};

}  // namespace tarvel
