#pragma once
// A files layer over another one (the platform's unless told), for the tests and the benchmarks. It
// passes every operation on paths on as well, notes each one apart from the file operations (so that the
// counts and the numbering of those stay what they are), and can fail a chosen one of them. It
// follows the position of each of its file variables, counts and numbers every operation on all of its
// files, one after another (an open, that is Reset, ResetForReading, Rewrite or CreateNew, a seek, a read,
// a write, a close), notes each one, and can make a chosen one fail with a chosen code: an open by its
// LastOpenResult, with the file left closed; any other by raising IoError, with nothing done to the file.
// Binding a path, asking whether a file is open and reading the result of an open are not counted.
//
// What a test or a benchmark asks of it, since the start or the last Restart: the notes, the counts of each
// kind, the positions of the seeks, the bytes of each file read and written; and at any time, the files
// open now. A flush is not counted among the file operations and not passed on (the tests do not make the
// disk wait, and the platform's own flush is tested on its own): it is noted among the operations on paths,
// in its place among the file operations, so that a test sees what reached the disk before what.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/RecordFile.h"

namespace tarvel::fixtures {

using Bytes = std::vector<uint8_t>;

enum class FileOpKind { Open, Seek, Read, Write, Close };

struct FileOp {
    int number = 0;  // 1 for the first counted operation
    FileOpKind kind = FileOpKind::Open;
    std::string path;
    bool create = false;       // an open: Rewrite (or CreateNew) rather than Reset
    bool createNew = false;    // an open: CreateNew, of a file that must not exist yet
    bool closedFirst = false;  // an open of a variable still open, which closes it first
    uint64_t position = 0;     // the byte where a seek, read or write begins (a seek: the byte it goes to)
    uint32_t size = 0;         // bytes a read or write moves
    Bytes written;             // what a write asked to write
    int failedWith = 0;        // the code this layer failed the operation with; 0 when it was passed on
    int openResult = 0;        // an open: what LastOpenResult then told
    bool raised = false;       // the layer below raised IoError for it
};

// The operations asked for, each one system call of the platform's files layer; those that failed are
// counted too. Opening a variable that is still open closes it first: that close is counted as well.
struct OpCounts {
    int64_t opens = 0;   // every open tried, the ones that fail included
    int64_t opened = 0;  // of them, the ones that opened a file
    int64_t closes = 0;
    int64_t seeks = 0;
    int64_t reads = 0;
    int64_t writes = 0;
    int64_t bytesRead = 0;     // by the reads that worked
    int64_t bytesWritten = 0;  // by the writes that worked

    int64_t Total() const { return opens + closes + seeks + reads + writes; }
};

// The bytes of one file that reads and writes that worked moved: [lo, hi) each, empty when lo >= hi.
struct FileRange {
    std::string path;
    uint64_t readLo = UINT64_MAX, readHi = 0;
    uint64_t writeLo = UINT64_MAX, writeHi = 0;
    bool created = false;  // made or emptied by a Rewrite

    bool Reads() const { return readLo < readHi; }
    bool Writes() const { return writeLo < writeHi; }
};

// An operation on a path, as the files layer has them.
// Flush is a file variable's, noted here by the path of its file.
enum class PathOpKind { Kind, Stamp, Id, Names, MakeFolder, Remove, RenameNew, RenameOver, TryLock, LockHeld, Flush };

struct PathOp {
    PathOpKind kind = PathOpKind::Kind;
    std::string path;
    std::string to;       // a rename: the new name
    int result = 0;       // an operation that changes a path: its code
    bool failed = false;  // this layer failed it
    int fileOps = 0;      // the file operations counted before it: it came after the one of that number
};

class TracedFiles final : public FileSystem {
public:
    explicit TracedFiles(FileSystem& inner = PlatformFiles());
    // A layer over another inner one that shares sibling's count, notes, chosen failures and bytes
    // touched: what a program does through either of the two is one numbered run (the command line's
    // files for writing and for reading only).
    TracedFiles(const TracedFiles& sibling, FileSystem& inner);

    std::unique_ptr<RecordFile> NewFile() override;

    PathKind KindOf(const std::string& path) override;
    FileStamp StampOf(const std::string& path) override;
    std::optional<FileId> IdOf(const std::string& path) override;
    // Not noted: a name made whole, as the layer below makes it.
    std::string FullPathOf(const std::string& path) override;
    std::vector<std::string> NamesIn(const std::string& folder) override;
    std::vector<FolderEntry> EntriesIn(const std::string& folder,
                                       const std::function<bool(const std::string&)>& look) override;
    int MakeFolder(const std::string& path) override;
    int Remove(const std::string& path) override;
    int RenameNew(const std::string& from, const std::string& to) override;
    int RenameOver(const std::string& from, const std::string& to) override;
    int TryLock(const std::string& path, std::unique_ptr<FileLock>& held) override;
    bool LockHeld(const std::string& path) override;

    // The operations on paths since the start or the last Restart, in order, and how many of a kind.
    const std::vector<PathOp>& PathLog() const;
    int PathCount(PathOpKind kind) const;
    // The n-th operation of the kind from now on (n ≥ 1) fails: one that changes a path returns code and
    // changes nothing; a question answers as for a path that cannot be read (Other, no stamp, no
    // identity, no names, no lock held); a flush raises IoError with code. 0 fails none.
    void FailPathAt(int n, int code, PathOpKind kind);

    // Operations counted since the start or the last Restart.
    int Count() const;
    // Counts afresh from 0 and forgets the notes, the counts and the bytes touched; the chosen failure
    // goes too. Files open stay open.
    void Restart();
    // The n-th operation counted from now on (n ≥ 1), or with only the n-th of that kind from now on,
    // fails with code. 0 fails none.
    void FailAt(int n, int code);
    void FailAt(int n, int code, FileOpKind only);
    // Whether the chosen failure has happened.
    bool Failed() const;

    // The notes, in order, of the operations kept: all of them (the default); only the opens, the writes
    // and the failed one, which is all that Patched needs; or only the failed one.
    enum class Logging { All, Changes, None };
    const std::vector<FileOp>& Log() const;
    void SetLogging(Logging logging);

    // The bytes that writes moved into the file at path, in order, applied to before: the file as it must
    // be when nothing else touched it. Writes that failed are left out.
    Bytes Patched(Bytes before, const std::string& path) const;

    const OpCounts& Counts() const;
    // Files opened through this layer and not closed since (a variable that goes away closes its file).
    int OpenNow() const;
    // The byte positions the noted seeks went to, in order.
    std::vector<uint64_t> Seeks() const;
    // The files read, written or created, one entry per path, in the order they were first touched.
    std::vector<FileRange> Touched() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    FileSystem* inner_;
};

const char* KindName(FileOpKind kind);
const char* KindName(PathOpKind kind);
// "#12 write TARVEL.SA0 @186700 1" and the like, for messages.
std::string Describe(const FileOp& op);

}  // namespace tarvel::fixtures
