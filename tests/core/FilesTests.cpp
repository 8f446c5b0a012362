// The record-file facility: the results of opens, the errors of the other operations. The same contract
// holds for the platform's files (POSIX here, Win32 under Wine), for the files in memory and for the traced
// layer over either; the results that need folders and other programs are the platform's alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "GameFolder.h"
#include "IoCode.h"
#include "TracedFiles.h"
#include "platform/files/IoError.h"
#include "platform/files/MemoryFiles.h"
#include "platform/files/RecordFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvel {
namespace {

using fixtures::Bytes;
using fixtures::TempFolder;

using fixtures::IoCodeOf;

// A files layer under test with a place for its files: lays a file down and reads it back as the layer's
// own files hold it.
class FilesUnderTest {
public:
    virtual ~FilesUnderTest() = default;
    virtual FileSystem& Files() = 0;
    virtual std::string Path(const std::string& name) const = 0;
    virtual void Put(const std::string& path, const Bytes& bytes) = 0;
    virtual Bytes Get(const std::string& path) = 0;
};

class OnDisk : public FilesUnderTest {
public:
    FileSystem& Files() override { return PlatformFiles(); }
    std::string Path(const std::string& name) const override { return dir_ / name; }
    void Put(const std::string& path, const Bytes& bytes) override { fixtures::WriteAll(path, bytes); }
    Bytes Get(const std::string& path) override { return fixtures::ReadAll(path); }

private:
    TempFolder dir_;
};

class InMemory : public FilesUnderTest {
public:
    FileSystem& Files() override { return files_; }
    std::string Path(const std::string& name) const override { return "game/" + name; }
    void Put(const std::string& path, const Bytes& bytes) override { files_.File(path) = bytes; }
    Bytes Get(const std::string& path) override { return files_.File(path); }

private:
    MemoryFiles files_;
};

// The traced layer over another: it passes every operation on unchanged.
template <class Below>
class Traced : public Below {
public:
    FileSystem& Files() override { return traced_; }

private:
    fixtures::TracedFiles traced_{Below::Files()};
};

struct Layer {
    const char* name;
    std::function<std::unique_ptr<FilesUnderTest>()> make;
};

const Layer kLayers[] = {
    {"Platform", [] { return std::make_unique<OnDisk>(); }},
    {"Memory", [] { return std::make_unique<InMemory>(); }},
    {"TracedPlatform", [] { return std::make_unique<Traced<OnDisk>>(); }},
    {"TracedMemory", [] { return std::make_unique<Traced<InMemory>>(); }},
};

class FilesContract : public ::testing::TestWithParam<Layer> {
protected:
    std::unique_ptr<RecordFile> Opened(const std::string& path, uint32_t recordSize = 1) {
        auto f = layer_->Files().NewFile();
        f->Assign(path);
        f->Reset(recordSize);
        return f;
    }
    std::unique_ptr<RecordFile> NewFile() { return layer_->Files().NewFile(); }
    FileSystem& Files() { return layer_->Files(); }
    std::string Path(const std::string& name) const { return layer_->Path(name); }
    void Put(const std::string& path, const Bytes& bytes) { layer_->Put(path, bytes); }
    Bytes Get(const std::string& path) { return layer_->Get(path); }

private:
    std::unique_ptr<FilesUnderTest> layer_ = GetParam().make();
};

TEST_P(FilesContract, OpenResultsAreQueriedAndCleared) {
    Put(Path("there"), {1, 2, 3});
    struct Case {
        std::string path;
        int result;
    };
    const Case cases[] = {
        {Path("there"), 0},
        {Path("missing"), kIoFileNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto f = Opened(c.path);
        EXPECT_EQ(f->LastOpenResult(), c.result);
        EXPECT_EQ(f->LastOpenResult(), 0) << "the query clears the result";
        EXPECT_EQ(f->IsOpen(), c.result == 0);
    }
}

TEST_P(FilesContract, SeekReadAndWriteRecords) {
    std::string path = Path("save");
    Put(path, {10, 11, 12, 13, 14, 15});
    auto f = Opened(path);
    ASSERT_EQ(f->LastOpenResult(), 0);
    f->Seek(4);
    EXPECT_EQ(f->ReadByte(), 14);
    EXPECT_EQ(f->ReadByte(), 15);
    f->Seek(1);
    f->WriteByte(0xAA);
    f->WriteByte(0xBB);  // sequential, from where the last one stopped
    f->Close();
    EXPECT_EQ(Get(path), (Bytes{10, 0xAA, 0xBB, 13, 14, 15}));

    auto g = Opened(path, 2);  // records of two bytes: record 2 is bytes 4 and 5
    g->Seek(2);
    uint8_t rec[2];
    g->Read(rec);
    EXPECT_EQ(rec[0], 14);
    EXPECT_EQ(rec[1], 15);
}

TEST_P(FilesContract, ReadingBeyondTheEndFails) {
    std::string path = Path("short");
    Put(path, {1, 2, 3});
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

TEST_P(FilesContract, OperationsOnAFileThatIsNotOpenFail) {
    auto never = NewFile();
    never->Assign(Path("x"));
    auto failed = Opened(Path("missing"));
    auto closed = Opened(Path("missing"));
    Put(Path("there"), {1});
    closed->Assign(Path("there"));
    closed->Reset(1);
    closed->Close();
    for (RecordFile* f : {never.get(), failed.get(), closed.get()}) {
        EXPECT_EQ(IoCodeOf([&] { f->Seek(0); }), kIoFileNotOpen);
        EXPECT_EQ(IoCodeOf([&] { f->ReadByte(); }), kIoFileNotOpen);
        EXPECT_EQ(IoCodeOf([&] { f->WriteByte(1); }), kIoFileNotOpen);
        EXPECT_EQ(IoCodeOf([&] { f->Close(); }), kIoFileNotOpen);
    }
}

TEST_P(FilesContract, ResetOfAnOpenVariableReopensIt) {
    Put(Path("a"), {1, 2});
    Put(Path("b"), {7, 8});
    auto f = Opened(Path("a"));
    f->Seek(1);
    f->Assign(Path("b"));
    f->Reset(1);
    ASSERT_EQ(f->LastOpenResult(), 0);
    EXPECT_EQ(f->ReadByte(), 7) << "a reopened file starts at its beginning";
    f->Assign(Path("missing"));
    f->Reset(1);
    EXPECT_EQ(f->LastOpenResult(), kIoFileNotFound);
    EXPECT_FALSE(f->IsOpen()) << "the earlier file is closed too";
}

TEST_P(FilesContract, RewriteCreatesOrEmpties) {
    std::string path = Path("new");
    auto f = NewFile();
    f->Assign(path);
    f->Rewrite(40);
    ASSERT_EQ(f->LastOpenResult(), 0);
    Bytes record(40, 0x5A);
    f->Write(record);
    f->Close();
    EXPECT_EQ(Get(path), record);
    f->Rewrite(40);
    ASSERT_EQ(f->LastOpenResult(), 0);
    f->Close();
    EXPECT_TRUE(Get(path).empty());
}

TEST_P(FilesContract, OtherVariablesMayShareAnOpenFile) {
    std::string path = Path("shared");
    Put(path, {1, 2, 3});
    auto a = Opened(path);
    auto b = Opened(path);
    ASSERT_EQ(a->LastOpenResult(), 0);
    ASSERT_EQ(b->LastOpenResult(), 0);
    a->Seek(2);
    a->WriteByte(9);
    b->Seek(2);
    EXPECT_EQ(b->ReadByte(), 9) << "nothing is buffered";
}

// A guard sees the file an open found before the open goes on. Its refusal is the open's result, with the
// file closed again and not a byte of it changed, not even by a Rewrite, which empties it only once the
// guard has let it through.
TEST_P(FilesContract, AGuardSeesTheFileBeforeAnOpenChangesIt) {
    constexpr int kRefusal = 1234;
    struct Case {
        const char* open;
        std::function<void(RecordFile&)> run;
        bool empties;
    };
    const Case cases[] = {
        {"Reset", [](RecordFile& f) { f.Reset(1); }, false},
        {"ResetForReading", [](RecordFile& f) { f.ResetForReading(1); }, false},
        {"Rewrite", [](RecordFile& f) { f.Rewrite(1); }, true},
    };
    const std::string path = Path("guarded");
    for (const Case& c : cases) {
        for (bool refused : {true, false}) {
            SCOPED_TRACE(std::string(c.open) + (refused ? ", refused" : ", let through"));
            Put(path, {1, 2, 3});
            std::vector<FileId> seen;
            auto f = NewFile();
            f->Assign(path);
            f->GuardOpens([&](const OpenedFile& opened) {
                seen.push_back(opened.id);
                return refused ? kRefusal : 0;
            });
            c.run(*f);
            EXPECT_EQ(f->LastOpenResult(), refused ? kRefusal : 0);
            EXPECT_EQ(f->IsOpen(), !refused);
            ASSERT_EQ(seen.size(), 1u) << "the guard sees each open once";
            EXPECT_EQ(std::optional<FileId>(seen[0]), Files().IdOf(path)) << "the file at the path";
            CloseQuietly(*f);
            EXPECT_EQ(Get(path), c.empties && !refused ? Bytes{} : Bytes({1, 2, 3}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layers, FilesContract, ::testing::ValuesIn(kLayers),
                         [](const ::testing::TestParamInfo<Layer>& info) { return std::string(info.param.name); });

// ---- The platform's own: folders, and files that other programs hold ------------------------------------

std::unique_ptr<RecordFile> Opened(const std::string& path, uint32_t recordSize = 1) {
    auto f = PlatformFiles().NewFile();
    f->Assign(path);
    f->Reset(recordSize);
    return f;
}

TEST(Files, OpensWhereFoldersAreWrong) {
    TempFolder dir;
    std::filesystem::create_directory(dir.Path() + "folder");
    struct Case {
        std::string path;
        bool create;
        int result;
    };
    const Case cases[] = {
        {dir / "no-such-folder/file", false, kIoInvalidFilename},
        {dir / "no-such-folder/new", true, kIoInvalidFilename},
        {dir / "folder", false, kIoAccessDenied},  // a folder where the file should be
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto f = PlatformFiles().NewFile();
        f->Assign(c.path);
        if (c.create)
            f->Rewrite(40);
        else
            f->Reset(1);
        EXPECT_EQ(f->LastOpenResult(), c.result);
        EXPECT_EQ(f->LastOpenResult(), 0) << "the query clears the result";
        EXPECT_FALSE(f->IsOpen());
    }
}

TEST(Files, ReadOnlyFileDoesNotOpenForWriting) {
    TempFolder dir;
    std::string path = dir / "locked";
    fixtures::WriteAll(path, {1});
#ifdef _WIN32
    // Another program holds it without sharing: the open is refused with a sharing violation.
    HANDLE other = CreateFileW(std::filesystem::path(path).wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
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
    HANDLE other = CreateFileW(std::filesystem::path(path).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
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

// Only regular files open: a pipe that nobody writes to, a device or a folder is refused at once instead
// of holding the program.
TEST(Files, OnlyRegularFilesOpen) {
    TempFolder dir;
    std::filesystem::create_directory(dir.Path() + "folder");
    std::vector<std::string> refused = {dir / "folder"};
#ifdef _WIN32
    refused.push_back("NUL");
#else
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
    refused.push_back(dir / "fifo");
    refused.push_back("/dev/null");
#endif
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        auto f = PlatformFiles().NewFile();
        f->Assign(path);
        f->Reset(1);
        EXPECT_EQ(f->LastOpenResult(), kIoAccessDenied);
        EXPECT_FALSE(f->IsOpen());
        f->Rewrite(1);
        EXPECT_EQ(f->LastOpenResult(), kIoAccessDenied);
        EXPECT_FALSE(f->IsOpen());
    }
}

// A new file of the program's own: created only where no name is, never through a link.
TEST(Files, CreateNewTakesOnlyANameNobodyHas) {
    TempFolder dir;
    fixtures::WriteAll(dir / "there", {1, 2, 3});
    struct Case {
        std::string name;
        int result;
    };
    std::vector<Case> cases = {{"new", 0}, {"there", kIoFileExists}};
#ifndef _WIN32
    ASSERT_EQ(symlink((dir / "there").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
    cases.push_back({"link", kIoFileExists});
    cases.push_back({"dangling", kIoFileExists});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = PlatformFiles().NewFile();
        f->Assign(dir / c.name);
        f->CreateNew(1);
        EXPECT_EQ(f->LastOpenResult(), c.result);
        if (c.result == 0) {
            f->WriteByte(7);
            f->Flush();
            f->Close();
            EXPECT_EQ(fixtures::ReadAll(dir / c.name), Bytes{7});
        }
    }
    EXPECT_EQ(fixtures::ReadAll(dir / "there"), (Bytes{1, 2, 3}));
    EXPECT_FALSE(fixtures::Exists(dir / "nowhere")) << "a link is never followed";
}

// A guard is told the file an open found, in the folder and by the name the system gave it, and how many
// names it has; a file the open made goes again with the guard's refusal, and one that was there keeps its
// bytes. A link that leads to no file makes none.
TEST(Files, AGuardSeesWhatTheOpenFoundAndARefusedNewFileGoes) {
    TempFolder dir;
    FileSystem& files = PlatformFiles();
    fixtures::WriteAll(dir / "there", {1, 2, 3});
    fixtures::WriteAll(dir / "twice", {4, 5});
    std::filesystem::create_hard_link(dir / "twice", dir / "second");
    struct Case {
        std::string name;
        bool rewrite;  // else Reset
        int verdict;   // the guard's
        int result;
        std::string seenName;  // "" for a guard not asked
        bool created;
        uint32_t links;
        bool remains;  // a file stands at seenName afterwards
    };
    std::vector<Case> cases = {
        {"new", true, kIoAccessDenied, kIoAccessDenied, "new", true, 1, false},
        {"made", true, 0, 0, "made", true, 1, true},
        {"there", true, kIoAccessDenied, kIoAccessDenied, "there", false, 1, true},
        {"twice", false, 0, 0, "twice", false, 2, true},
#ifdef _WIN32
        // Windows drops the trailing dots and spaces of a name it makes.
        {"dotted. .", true, kIoAccessDenied, kIoAccessDenied, "dotted", true, 1, false},
#endif
    };
#ifndef _WIN32
    ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
    cases.push_back({"dangling", true, 0, kIoFileNotFound, "", false, 0, false});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<OpenedFile> seen;
        auto f = files.NewFile();
        f->GuardOpens([&](const OpenedFile& opened) {
            seen = opened;
            return c.verdict;
        });
        f->Assign(dir / c.name);
        if (c.rewrite)
            f->Rewrite(1);
        else
            f->Reset(1);
        EXPECT_EQ(f->LastOpenResult(), c.result);
        EXPECT_EQ(f->IsOpen(), c.result == 0);
        CloseQuietly(*f);
        if (c.seenName.empty()) {
            EXPECT_FALSE(seen.has_value());
            continue;
        }
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->name, c.seenName);
        EXPECT_EQ(seen->folder, files.IdOf(dir.Path().substr(0, dir.Path().size() - 1)));
        EXPECT_EQ(seen->created, c.created);
        EXPECT_EQ(seen->links, c.links);
        EXPECT_EQ(fixtures::Exists(dir / c.seenName), c.remains);
    }
    EXPECT_EQ(fixtures::ReadAll(dir / "there"), (Bytes{1, 2, 3})) << "a refused file is not emptied";
    EXPECT_FALSE(fixtures::Exists(dir / "nowhere")) << "a link to no file makes none";
}

// One file has one number on its volume: an id whose volume cannot be told (0) is every file of its number.
TEST(Files, AnIdOfAVolumeNotToldMatchesItsFileOnAnyVolume) {
    struct Case {
        FileId a, b;
        bool same;
    };
    const Case cases[] = {
        {{.volume = 7, .file = 5}, {.volume = 7, .file = 5}, true},
        {{.volume = 7, .file = 5}, {.volume = 8, .file = 5}, false},
        {{.volume = 7, .file = 5}, {.volume = 7, .file = 6}, false},
        {{.volume = 0, .file = 5}, {.volume = 8, .file = 5}, true},
        {{.volume = 7, .file = 5}, {.volume = 0, .file = 5}, true},
        {{.volume = 0, .file = 5}, {.volume = 0, .file = 6}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.same) << c.a.volume << ":" << c.a.file << " " << c.b.volume << ":" << c.b.file;
        EXPECT_EQ(c.b == c.a, c.same);
    }
}

TEST(Files, KindsOfPaths) {
    TempFolder dir;
    FileSystem& files = PlatformFiles();
    fixtures::WriteAll(dir / "file", {1});
    std::filesystem::create_directory(dir.Path() + "folder");
    struct Case {
        std::string path;
        PathKind kind;
    };
    std::vector<Case> cases = {
        {dir / "file", PathKind::File},
        {dir / "folder", PathKind::Folder},
        {dir / "folder/", PathKind::Folder},
        {dir / "missing", PathKind::Missing},
        {dir / "missing/below", PathKind::Missing},
    };
#ifndef _WIN32
    ASSERT_EQ(symlink((dir / "folder").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
    cases.push_back({dir / "link", PathKind::Link});
    cases.push_back({dir / "fifo", PathKind::Other});
#endif
    for (const Case& c : cases) EXPECT_EQ(files.KindOf(c.path), c.kind) << c.path;
}

TEST(Files, StampsIdsAndNames) {
    TempFolder dir;
    FileSystem& files = PlatformFiles();
    fixtures::WriteAll(dir / "a", {1, 2, 3});
    const FileStamp first = files.StampOf(dir / "a");
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(first.size, 3u);
    EXPECT_FALSE(files.StampOf(dir / "missing").exists);
    fixtures::WriteAll(dir / "a", {1, 2, 3, 4});
    EXPECT_NE(files.StampOf(dir / "a"), first);

    fixtures::WriteAll(dir / "b", {1, 2, 3, 4});
    ASSERT_TRUE(files.IdOf(dir / "a").has_value());
    EXPECT_NE(files.IdOf(dir / "a"), files.IdOf(dir / "b"));
    EXPECT_EQ(files.IdOf(dir / "a"), files.IdOf(dir.Path() + "./a")) << "another spelling of one file";
    EXPECT_FALSE(files.IdOf(dir / "missing").has_value());

    EXPECT_EQ(files.MakeFolder(dir / "sub"), 0);
    EXPECT_NE(files.MakeFolder(dir / "sub"), 0);
    std::vector<std::string> names = files.NamesIn(dir.Path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "sub"}));
    EXPECT_TRUE(files.NamesIn(dir / "missing").empty());
}

TEST(Files, RenameNewNeverReplacesAndRemoveTakesAFile) {
    TempFolder dir;
    FileSystem& files = PlatformFiles();
    fixtures::WriteAll(dir / "a", {1});
    fixtures::WriteAll(dir / "b", {2});
    EXPECT_EQ(files.RenameNew(dir / "a", dir / "b"), kIoFileExists);
    EXPECT_EQ(fixtures::ReadAll(dir / "a"), Bytes{1});
    EXPECT_EQ(fixtures::ReadAll(dir / "b"), Bytes{2});
    EXPECT_EQ(files.RenameNew(dir / "a", dir / "c"), 0);
    EXPECT_FALSE(fixtures::Exists(dir / "a"));
    EXPECT_EQ(fixtures::ReadAll(dir / "c"), Bytes{1});
    EXPECT_EQ(files.Remove(dir / "c"), 0);
    EXPECT_FALSE(fixtures::Exists(dir / "c"));
    EXPECT_EQ(files.Remove(dir / "c"), kIoFileNotFound);
}

TEST(Files, ALockHasOneHolderAtATime) {
    TempFolder dir;
    FileSystem& files = PlatformFiles();
    std::unique_ptr<FileLock> first, second;
    ASSERT_EQ(files.TryLock(dir / "lock", first), 0);
    EXPECT_EQ(files.TryLock(dir / "lock", second), kIoSharingViolation);
    EXPECT_EQ(second, nullptr);
    first.reset();
    EXPECT_EQ(files.TryLock(dir / "lock", second), 0);
    EXPECT_NE(second, nullptr);
#ifndef _WIN32
    ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "linked").c_str()), 0);
    std::unique_ptr<FileLock> linked;
    EXPECT_NE(files.TryLock(dir / "linked", linked), 0) << "a lock file is never taken through a link";
    EXPECT_FALSE(fixtures::Exists(dir / "elsewhere"));
#endif
}

}  // namespace
}  // namespace tarvel
