// The traced files layer of the tests and the benchmarks, over files in memory: what it counts, notes and
// fails. That it passes every operation on unchanged is the files' contract (FilesTests.cpp).

#include <gtest/gtest.h>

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
