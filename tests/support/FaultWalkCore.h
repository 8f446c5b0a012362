#pragma once
// What every fault walk shares, whatever runs the command (the windows on the headless backend, or the
// command line in-process): the codes, the fault points a second code takes, and the check that a failing
// run took the clean run's course up to its failure. A walk runs its command first without a fault over
// the traced files layer, to number its operations; then once for each fault point with that operation
// failing, with each code.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TracedFiles.h"
#include "app/Backup.h"
#include "platform/files/IoError.h"
#include "platform/text/ReportText.h"

namespace tarvel {

inline constexpr int kCodes[] = {kIoReadBeyondEnd, kIoAccessDenied};

// The report of a code, as the program's own texts hold it (Windows-1251).
inline std::string Told(int code) { return ReportText(IoErrorText(code)); }

inline bool WalkEverything() {
    const char* v = std::getenv("TARVEL_FAULT_WALK");
    return v != nullptr && std::string(v) == "all";
}

namespace walk {

using fixtures::FileOp;
using fixtures::FileOpKind;

// The points walked with a code: the first code takes them all; the second every open, seek and close,
// the first byte a read or write moves after a seek, and every fifth point besides.
inline std::vector<int> PointsFor(int code, const std::vector<FileOp>& clean, const std::vector<int>& points) {
    if (code == kCodes[0] || WalkEverything()) return points;
    std::vector<int> some;
    for (size_t i = 0; i < points.size(); ++i) {
        const FileOp& op = clean[size_t(points[i] - 1)];
        const FileOp* prev = op.number > 1 ? &clean[size_t(op.number - 2)] : nullptr;
        const bool moves = op.kind == FileOpKind::Read || op.kind == FileOpKind::Write;
        if (!moves || prev == nullptr || prev->kind == FileOpKind::Seek || prev->path != op.path || i % 5 == 0)
            some.push_back(points[i]);
    }
    return some;
}

// A text with the times in copies' names ("20261216-093015") as "*": each run takes its copy at its
// own time.
inline std::string WithoutTimes(std::string text) {
    const auto digits = [&text](size_t at, size_t n) {
        if (at + n > text.size()) return false;
        for (size_t i = at; i < at + n; ++i)
            if (text[i] < '0' || text[i] > '9') return false;
        return true;
    };
    for (size_t at = 0; at + 15 <= text.size(); ++at)
        if (digits(at, 8) && text[at + 8] == '-' && digits(at + 9, 6)) text.replace(at, 15, "*");
    return text;
}

// An operation as the runs compare it: a copy in the making has a name of its own in each run, and a
// copy's name holds the time it was taken.
inline std::string Steady(const FileOp& op) {
    std::string text = WithoutTimes(Describe(op));
    const size_t partial = text.find(".partial");
    if (partial == std::string::npos) return text;
    const size_t dot = text.rfind('.', partial - 1);
    return text.substr(0, dot + 1) + "*" + text.substr(partial);
}

// The failed operation of the run just made is the clean run's n-th, and the opens and writes before it
// are the clean run's too: the bytes written before the failure are exactly those the clean run wrote
// first.
inline void SameCourseAsClean(const fixtures::TracedFiles& files, const std::vector<FileOp>& clean, int n) {
    std::vector<const FileOp*> expected;
    for (const FileOp& op : clean)
        if (op.number < n && (op.kind == FileOpKind::Write || op.kind == FileOpKind::Open)) expected.push_back(&op);
    std::vector<const FileOp*> seen;
    const FileOp* failed = nullptr;
    for (const FileOp& op : files.Log()) {
        if (op.failedWith != 0) {
            failed = &op;
            continue;
        }
        if (op.number < n) seen.push_back(&op);
    }
    ASSERT_NE(failed, nullptr);
    const FileOp& c = clean[size_t(n - 1)];
    EXPECT_EQ(failed->number, n);
    EXPECT_EQ(Steady(*failed), Steady(c));
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(Steady(*seen[i]), Steady(*expected[i]));
        // The mark of a write names its copy, with the copy's time.
        if (seen[i]->path.ends_with(kMarkSuffix))
            EXPECT_EQ(WithoutTimes({seen[i]->written.begin(), seen[i]->written.end()}),
                      WithoutTimes({expected[i]->written.begin(), expected[i]->written.end()}));
        else
            EXPECT_EQ(seen[i]->written, expected[i]->written) << Describe(*seen[i]);
    }
}

// The writes on path in a log.
inline int WritesOn(const std::vector<FileOp>& log, const std::string& path) {
    int n = 0;
    for (const FileOp& op : log) n += op.kind == FileOpKind::Write && op.path == path;
    return n;
}

// The last operation on the mark of a write, in a clean log; none when it lays no mark.
inline const FileOp* MarkOf(const std::vector<FileOp>& clean) {
    const FileOp* mark = nullptr;
    for (const FileOp& op : clean)
        if (op.path.size() > 8 && op.path.ends_with(kMarkSuffix)) mark = &op;
    return mark;
}
// The number of the last operation on a copy in the making; 0 when no copy is taken.
inline int CopyEnd(const std::vector<FileOp>& clean) {
    int end = 0;
    for (const FileOp& op : clean)
        if (op.path.find(".partial") != std::string::npos) end = op.number;
    return end;
}
inline const FileOp* FirstWriteOn(const std::vector<FileOp>& clean, const std::string& path) {
    for (const FileOp& op : clean)
        if (op.kind == FileOpKind::Write && op.path == path) return &op;
    return nullptr;
}

}  // namespace walk
}  // namespace tarvel
