// The traced files layer of the tests and the benchmarks, over files in memory: what it counts, notes and
// fails. That it passes every operation on unchanged is the files' contract (FilesTests.cpp).

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "IoCode.h"
#include "TracedFiles.h"
#include "platform/files/IoError.h"
#include "platform/files/MemoryFiles.h"

namespace tarvel {
namespace {

using fixtures::Bytes;
using fixtures::FileOp;
using fixtures::FileOpKind;
using fixtures::IoCodeOf;

struct Traced {
    MemoryFiles memory;
    fixtures::TracedFiles files{memory};
};

// Opens "a", reads its byte 2, writes byte 3, opens it again while open, closes it: six operations.
// Returns the code each step raised or, for an open, its LastOpenResult.
std::vector<int> Course(RecordFile& f) {
    std::vector<int> codes;
    f.Assign("a");
    f.Reset(1);
    codes.push_back(f.LastOpenResult());
    codes.push_back(IoCodeOf([&] { f.Seek(2); }));
    codes.push_back(IoCodeOf([&] { f.ReadByte(); }));
    codes.push_back(IoCodeOf([&] { f.WriteByte(0xEE); }));
    f.Reset(1);
    codes.push_back(f.LastOpenResult());
    codes.push_back(IoCodeOf([&] { f.Close(); }));
    return codes;
}

TEST(TracedFiles, CountsNotesAndTheBytesTouched) {
    Traced t;
    t.memory.File("a") = {1, 2, 3, 4};
    auto f = t.files.NewFile();
    EXPECT_EQ(Course(*f), (std::vector<int>{0, 0, 0, 0, 0, 0}));

    EXPECT_EQ(t.files.Count(), 6);
    const fixtures::OpCounts& c = t.files.Counts();
    EXPECT_EQ(c.opens, 2);
    EXPECT_EQ(c.opened, 2);
    EXPECT_EQ(c.closes, 2) << "the second open closes the file first";
    EXPECT_EQ(c.seeks, 1);
    EXPECT_EQ(c.reads, 1);
    EXPECT_EQ(c.writes, 1);
    EXPECT_EQ(c.bytesRead, 1);
    EXPECT_EQ(c.bytesWritten, 1);
    EXPECT_EQ(c.Total(), 7);

    std::vector<std::string> described;
    for (const FileOp& op : t.files.Log()) described.push_back(Describe(op));
    EXPECT_EQ(described, (std::vector<std::string>{"#1 open a @0", "#2 seek a @2", "#3 read a @2 1", "#4 write a @3 1",
                                                   "#5 open a @0", "#6 close a @0"}));
    EXPECT_TRUE(t.files.Log()[4].closedFirst);
    EXPECT_FALSE(t.files.Log()[0].closedFirst);
    EXPECT_EQ(t.files.Seeks(), std::vector<uint64_t>{2});
    EXPECT_EQ(t.files.Patched({1, 2, 3, 4}, "a"), (Bytes{1, 2, 3, 0xEE}));
    EXPECT_EQ(t.files.Patched({}, "a"), (Bytes{0, 0, 0, 0xEE})) << "a write past the end grows the file";

    const std::vector<fixtures::FileRange> touched = t.files.Touched();
    ASSERT_EQ(touched.size(), 1u);
    EXPECT_EQ(touched[0].path, "a");
    EXPECT_EQ(touched[0].readLo, 2u);
    EXPECT_EQ(touched[0].readHi, 3u);
    EXPECT_EQ(touched[0].writeLo, 3u);
    EXPECT_EQ(touched[0].writeHi, 4u);
    EXPECT_FALSE(touched[0].created);

    t.files.Restart();
    EXPECT_EQ(t.files.Count(), 0);
    EXPECT_EQ(t.files.Counts().Total(), 0);
    EXPECT_TRUE(t.files.Log().empty());
    EXPECT_TRUE(t.files.Touched().empty());
}

TEST(TracedFiles, FilesOpenNow) {
    Traced t;
    t.memory.File("a") = {1};
    auto f = t.files.NewFile();
    auto g = t.files.NewFile();
    f->Assign("a");
    g->Assign("missing");
    f->Reset(1);
    g->Reset(1);
    EXPECT_EQ(t.files.OpenNow(), 1) << "a file that does not open is not open";
    f->Reset(1);
    EXPECT_EQ(t.files.OpenNow(), 1) << "reopened, still one";
    g->Assign("new");
    g->Rewrite(1);
    EXPECT_EQ(t.files.OpenNow(), 2);
    EXPECT_TRUE(t.files.Touched().at(0).created);
    f->Close();
    EXPECT_EQ(t.files.OpenNow(), 1);
    g.reset();
    EXPECT_EQ(t.files.OpenNow(), 0) << "a variable that goes away closes its file";
    EXPECT_EQ(t.files.Counts().opened, 3);
    EXPECT_EQ(t.files.Counts().opens, 4);
}

// The n-th operation of the course fails in turn: an open as a locked file does, with nothing open after
// it; any other raising the code with nothing done to the file or its position. The others are passed on.
TEST(TracedFiles, FailsTheChosenOperation) {
    constexpr int X = kIoAccessDenied, N = kIoFileNotOpen;
    struct Case {
        int n;
        std::vector<int> codes;  // of the six steps
        Bytes after;
        bool openAfter;
        std::vector<int> raised;  // the steps the files below raised for
    };
    const Case cases[] = {
        {1, {X, N, N, N, 0, 0}, {1, 2, 3, 4}, false, {2, 3, 4}},
        {2, {0, X, 0, 0, 0, 0}, {1, 0xEE, 3, 4}, false, {}},  // byte 0 read, byte 1 written
        {3, {0, 0, X, 0, 0, 0}, {1, 2, 0xEE, 4}, false, {}},
        {4, {0, 0, 0, X, 0, 0}, {1, 2, 3, 4}, false, {}},
        {5, {0, 0, 0, 0, X, N}, {1, 2, 3, 0xEE}, false, {6}},
        {6, {0, 0, 0, 0, 0, X}, {1, 2, 3, 0xEE}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        Traced t;
        t.memory.File("a") = {1, 2, 3, 4};
        auto f = t.files.NewFile();
        t.files.FailAt(c.n, X);
        EXPECT_EQ(Course(*f), c.codes);
        EXPECT_TRUE(t.files.Failed());
        EXPECT_EQ(t.memory.File("a"), c.after);
        EXPECT_EQ(f->IsOpen(), c.openAfter);
        EXPECT_EQ(t.files.OpenNow(), c.openAfter ? 1 : 0) << "a close that failed leaves the file open";
        ASSERT_EQ(t.files.Log().size(), 6u);
        std::vector<int> raised;
        for (const FileOp& op : t.files.Log()) {
            EXPECT_EQ(op.failedWith, op.number == c.n ? X : 0) << Describe(op);
            if (op.raised) raised.push_back(op.number);
        }
        EXPECT_EQ(raised, c.raised);
    }
}

TEST(TracedFiles, FailsTheNthOfAKind) {
    Traced t;
    t.memory.File("a") = {0, 0, 0, 0};
    auto f = t.files.NewFile();
    f->Assign("a");
    f->Reset(1);
    t.files.FailAt(3, kIoDiskFull, FileOpKind::Write);
    EXPECT_EQ(IoCodeOf([&] { f->WriteByte(1); }), 0);
    EXPECT_EQ(IoCodeOf([&] { f->Seek(1); }), 0);
    EXPECT_EQ(IoCodeOf([&] { f->WriteByte(2); }), 0);
    EXPECT_EQ(IoCodeOf([&] { f->WriteByte(3); }), kIoDiskFull);
    EXPECT_EQ(IoCodeOf([&] { f->WriteByte(4); }), 0) << "later ones work";
    EXPECT_EQ(t.memory.File("a"), (Bytes{1, 2, 4, 0}));
    EXPECT_EQ(t.files.Counts().writes, 4);
    EXPECT_EQ(t.files.Counts().bytesWritten, 3);
}

}  // namespace
}  // namespace tarvel

namespace tarvel {
namespace {

// Every operation on a path goes through the traced layer to the layer below it, is noted apart from the
// file operations (their count stays), and the chosen one fails: a change returns the code and changes
// nothing, a question answers as for a path that cannot be read.
TEST(TracedFiles, OperationsOnPathsArePassedOnNotedAndFailed) {
    using fixtures::PathOpKind;
    struct Case {
        PathOpKind kind;
        std::function<int(FileSystem&)> run;  // 0 for success, else a code or 1 for a failed question
        std::function<bool(MemoryFiles&)> unchanged;
    };
    const std::vector<Case> cases = {
        {PathOpKind::Kind, [](FileSystem& f) { return f.KindOf("d/a") == PathKind::File ? 0 : 1; }, nullptr},
        {PathOpKind::Stamp, [](FileSystem& f) { return f.StampOf("d/a").size == 3 ? 0 : 1; }, nullptr},
        {PathOpKind::Id, [](FileSystem& f) { return f.IdOf("d/a") ? 0 : 1; }, nullptr},
        {PathOpKind::Names, [](FileSystem& f) { return f.NamesIn("d").size() == 1 ? 0 : 1; }, nullptr},
        {PathOpKind::MakeFolder, [](FileSystem& f) { return f.MakeFolder("e"); },
         [](MemoryFiles& m) { return m.KindOf("e") == PathKind::Missing; }},
        {PathOpKind::Remove, [](FileSystem& f) { return f.Remove("d/a"); },
         [](MemoryFiles& m) { return m.Holds("d/a"); }},
        {PathOpKind::RenameNew, [](FileSystem& f) { return f.RenameNew("d/a", "d/b"); },
         [](MemoryFiles& m) { return m.Holds("d/a") && !m.Holds("d/b"); }},
        {PathOpKind::RenameOver, [](FileSystem& f) { return f.RenameOver("d/a", "d/b"); },
         [](MemoryFiles& m) { return m.Holds("d/a") && !m.Holds("d/b"); }},
        {PathOpKind::TryLock,
         [](FileSystem& f) {
             std::unique_ptr<FileLock> held;
             return f.TryLock("d/lock", held);
         },
         [](MemoryFiles& m) { return !m.LockHeld("d/lock"); }},
        {PathOpKind::LockHeld,
         [](FileSystem& f) {
             std::unique_ptr<FileLock> held;
             f.TryLock("d/lock", held);
             return f.LockHeld("d/lock") ? 0 : 1;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fixtures::KindName(c.kind));
        for (bool fail : {false, true}) {
            Traced t;
            t.memory.MakeFolder("d");
            t.memory.File("d/a") = {1, 2, 3};
            if (fail) t.files.FailPathAt(1, kIoAccessDenied, c.kind);
            const int result = c.run(t.files);
            EXPECT_EQ(result, fail ? (c.unchanged ? int(kIoAccessDenied) : 1) : 0);
            EXPECT_EQ(t.files.PathCount(c.kind), 1);
            EXPECT_EQ(t.files.Count(), 0) << "the file operations are counted apart";
            for (const fixtures::PathOp& op : t.files.PathLog()) {
                if (op.kind == c.kind) {
                    EXPECT_EQ(op.failed, fail);
                }
            }
            if (fail && c.unchanged) {
                EXPECT_TRUE(c.unchanged(t.memory)) << "a failed change changes nothing";
            }
        }
    }
}

// A flush is not counted among the file operations and goes no further, but is noted among the operations on
// paths in its place, after the file operations before it; the chosen one raises its code.
TEST(TracedFiles, AFlushIsNotedInItsPlace) {
    using fixtures::PathOpKind;
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing" : "passed");
        Traced t;
        t.memory.File("a") = {1, 2};
        auto f = t.files.NewFile();
        f->Assign("a");
        f->Reset(1);
        f->WriteByte(7);
        if (fail) t.files.FailPathAt(1, kIoDiskFull, PathOpKind::Flush);
        EXPECT_EQ(IoCodeOf([&] { f->Flush(); }), fail ? int(kIoDiskFull) : 0);
        f->WriteByte(8);
        EXPECT_EQ(t.files.Count(), 3) << "the flush is not counted";
        ASSERT_EQ(t.files.PathLog().size(), 1u);
        const fixtures::PathOp& flush = t.files.PathLog()[0];
        EXPECT_EQ(flush.kind, PathOpKind::Flush);
        EXPECT_EQ(flush.path, "a");
        EXPECT_EQ(flush.fileOps, 2) << "after the open and the first write";
        EXPECT_EQ(flush.failed, fail);
        EXPECT_EQ(t.memory.File("a"), (Bytes{7, 8}));
        f->Close();
        EXPECT_EQ(IoCodeOf([&] { f->Flush(); }), kIoFileNotOpen);
    }
}

}  // namespace
}  // namespace tarvel
