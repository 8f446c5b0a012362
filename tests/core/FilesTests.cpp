// The record-file facility of this platform: the results of opens, the errors of the other operations.

#include <gtest/gtest.h>

#include <filesystem>

#include "IoCode.h"
#include "GameFolder.h"
#include "platform/files/IoError.h"
#include "platform/files/RecordFile.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarvel {
namespace {

using fixtures::Bytes;
using fixtures::TempFolder;

using fixtures::IoCodeOf;

std::unique_ptr<RecordFile> Opened(const std::string& path, uint32_t recordSize = 1) {
    auto f = PlatformFiles().NewFile();
    f->Assign(path);
    f->Reset(recordSize);
    return f;
}

TEST(Files, OpenResultsAreQueriedAndCleared) {
    TempFolder dir;
    fixtures::WriteAll(dir / "there", {1, 2, 3});
    std::filesystem::create_directory(dir.Path() + "folder");
    struct Case {
        std::string path;
        int result;
    };
    const Case cases[] = {
        {dir / "there", 0},
        {dir / "missing", kIoFileNotFound},
        {dir / "no-such-folder/file", kIoInvalidFilename},
        {dir / "folder", kIoAccessDenied},  // a folder where the file should be
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto f = Opened(c.path);
        EXPECT_EQ(f->LastOpenResult(), c.result);
        EXPECT_EQ(f->LastOpenResult(), 0) << "the query clears the result";
        EXPECT_EQ(f->IsOpen(), c.result == 0);
    }
}

TEST(Files, ReadOnlyFileDoesNotOpenForWriting) {
    TempFolder dir;
    std::string path = dir / "locked";
    fixtures::WriteAll(path, {1});
#ifdef _WIN32
    // Another program holds it without sharing: the open is refused with a sharing violation.
    HANDLE other = CreateFileW(std::filesystem::path(path).wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Opened(path)->LastOpenResult(), kIoSharingViolation);
    CloseHandle(other);
#else
    // Root writes through permission bits; an immutable file is refused to everyone.
    if (std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "this file system has no immutable files";
    int result = Opened(path)->LastOpenResult();
    std::system(("chattr -i '" + path + "'").c_str());
    EXPECT_EQ(result, kIoAccessDenied);
#endif
}

// What only reads opens through the read-only files: a file that may not be written still opens and
// reads, and nothing can be written through them.
TEST(Files, ReadOnlyFilesOpenWhatMayOnlyBeRead) {
    TempFolder dir;
    const std::string path = dir / "locked";
    fixtures::WriteAll(path, {7, 8, 9});
#ifdef _WIN32
    // Another program reads it and lets others only read it too (a read-only attribute does not stop an
    // administrator under Wine).
    HANDLE other = CreateFileW(std::filesystem::path(path).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    auto unlock = [&] { CloseHandle(other); };
    const int refused = kIoSharingViolation;
#else
    if (std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "this file system has no immutable files";
    auto unlock = [&] { std::system(("chattr -i '" + path + "'").c_str()); };
    const int refused = kIoAccessDenied;
#endif
    const int readWrite = Opened(path)->LastOpenResult();
    auto f = PlatformReadOnlyFiles().NewFile();
    f->Assign(path);
    f->Reset(1);
    const int readOnly = f->LastOpenResult();
    unlock();
    EXPECT_EQ(readWrite, refused);
    ASSERT_EQ(readOnly, 0);
    f->Seek(1);
    EXPECT_EQ(f->ReadByte(), 8);
    f->Close();
}

TEST(Files, ReadOnlyFilesWriteNothing) {
    TempFolder dir;
    const std::string path = dir / "file";
    fixtures::WriteAll(path, {1, 2, 3});
    auto f = PlatformReadOnlyFiles().NewFile();
    f->Assign(path);
    f->Reset(1);
    ASSERT_EQ(f->LastOpenResult(), 0);
    f->Seek(0);
    EXPECT_EQ(IoCodeOf([&] { f->WriteByte(9); }), kIoAccessDenied);
    f->Rewrite(1);
    EXPECT_EQ(f->LastOpenResult(), kIoAccessDenied);
    EXPECT_FALSE(f->IsOpen());
    auto create = PlatformReadOnlyFiles().NewFile();
    create->Assign(dir / "new");
    create->Rewrite(1);
    EXPECT_EQ(create->LastOpenResult(), kIoAccessDenied);
    EXPECT_EQ(fixtures::ReadAll(path), (Bytes{1, 2, 3}));
    EXPECT_FALSE(fixtures::Exists(dir / "new"));
}

TEST(Files, SeekReadAndWriteRecords) {
    TempFolder dir;
    std::string path = dir / "save";
    fixtures::WriteAll(path, {10, 11, 12, 13, 14, 15});
    auto f = Opened(path);
    ASSERT_EQ(f->LastOpenResult(), 0);
    f->Seek(4);
    EXPECT_EQ(f->ReadByte(), 14);
    EXPECT_EQ(f->ReadByte(), 15);
    f->Seek(1);
    f->WriteByte(0xAA);
    f->WriteByte(0xBB);  // sequential, from where the last one stopped
    f->Close();
    EXPECT_EQ(fixtures::ReadAll(path), (Bytes{10, 0xAA, 0xBB, 13, 14, 15}));

    auto g = Opened(path, 2);  // records of two bytes: record 2 is bytes 4 and 5
    g->Seek(2);
    uint8_t rec[2];
    g->Read(rec);
    EXPECT_EQ(rec[0], 14);
    EXPECT_EQ(rec[1], 15);
}

TEST(Files, ReadingBeyondTheEndFails) {
    TempFolder dir;
    std::string path = dir / "short";
    fixtures::WriteAll(path, {1, 2, 3});
    auto f = Opened(path);
    f->Seek(3);  // at the end: the seek itself is fine
    EXPECT_EQ(IoCodeOf([&] { f->ReadByte(); }), kIoReadBeyondEnd);
    f->Seek(100);
    EXPECT_EQ(IoCodeOf([&] { f->ReadByte(); }), kIoReadBeyondEnd);

    auto g = Opened(path, 2);  // a record only half there
    g->Seek(1);
    uint8_t rec[2];
    EXPECT_EQ(IoCodeOf([&] { g->Read(rec); }), kIoReadBeyondEnd);
}

TEST(Files, OperationsOnAFileThatIsNotOpenFail) {
    TempFolder dir;
    auto never = PlatformFiles().NewFile();
    never->Assign(dir / "x");
    auto failed = Opened(dir / "missing");
    auto closed = Opened(dir / "missing");
    fixtures::WriteAll(dir / "there", {1});
    closed->Assign(dir / "there");
    closed->Reset(1);
    closed->Close();
    for (RecordFile* f : {never.get(), failed.get(), closed.get()}) {
        EXPECT_EQ(IoCodeOf([&] { f->Seek(0); }), kIoFileNotOpen);
        EXPECT_EQ(IoCodeOf([&] { f->ReadByte(); }), kIoFileNotOpen);
        EXPECT_EQ(IoCodeOf([&] { f->WriteByte(1); }), kIoFileNotOpen);
        EXPECT_EQ(IoCodeOf([&] { f->Close(); }), kIoFileNotOpen);
    }
}

TEST(Files, ResetOfAnOpenVariableReopensIt) {
    TempFolder dir;
    fixtures::WriteAll(dir / "a", {1, 2});
    fixtures::WriteAll(dir / "b", {7, 8});
    auto f = Opened(dir / "a");
    f->Seek(1);
    f->Assign(dir / "b");
    f->Reset(1);
    ASSERT_EQ(f->LastOpenResult(), 0);
    EXPECT_EQ(f->ReadByte(), 7) << "a reopened file starts at its beginning";
    f->Assign(dir / "missing");
    f->Reset(1);
    EXPECT_EQ(f->LastOpenResult(), kIoFileNotFound);
    EXPECT_FALSE(f->IsOpen()) << "the earlier file is closed too";
}

TEST(Files, RewriteCreatesOrEmpties) {
    TempFolder dir;
    std::string path = dir / "new";
    auto f = PlatformFiles().NewFile();
    f->Assign(path);
    f->Rewrite(40);
    ASSERT_EQ(f->LastOpenResult(), 0);
    Bytes record(40, 0x5A);
    f->Write(record);
    f->Close();
    EXPECT_EQ(fixtures::ReadAll(path), record);
    f->Rewrite(40);
    ASSERT_EQ(f->LastOpenResult(), 0);
    f->Close();
    EXPECT_TRUE(fixtures::ReadAll(path).empty());

    f->Assign(dir / "no-such-folder/new");
    f->Rewrite(40);
    EXPECT_EQ(f->LastOpenResult(), kIoInvalidFilename);
}

TEST(Files, OtherProgramsMayShareAnOpenFile) {
    TempFolder dir;
    std::string path = dir / "shared";
    fixtures::WriteAll(path, {1, 2, 3});
    auto a = Opened(path);
    auto b = Opened(path);
    ASSERT_EQ(a->LastOpenResult(), 0);
    ASSERT_EQ(b->LastOpenResult(), 0);
    a->Seek(2);
    a->WriteByte(9);
    b->Seek(2);
    EXPECT_EQ(b->ReadByte(), 9) << "nothing is buffered";
}

}  // namespace
}  // namespace tarvel
