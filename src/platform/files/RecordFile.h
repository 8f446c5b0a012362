#pragma once
// The record-file facility: a file variable bound to a path, opened with a record size, positioned by
// record number and read or written one record at a time. Nothing is buffered: every record is its own
// system call, so every byte written reaches the file system at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/IoError.h"

namespace tarvel {

// What a path names; a link at its end is not followed.
enum class PathKind { Missing, File, Folder, Link, Other };

// A file's size and last-write time, as the file system keeps them; reading them moves no byte of it.
struct FileStamp {
    bool exists = false;
    uint64_t size = 0;
    int64_t lastWrite = 0;  // in the platform's own ticks
    bool operator==(const FileStamp&) const = default;
};

// Which file a path leads to, links followed, or which one a file variable holds open: two paths of one
// file have the same (device and inode; volume serial and file index on Windows). Volume 0 is a volume
// that cannot be told: Wine knows none for a file that a shell's redirection handed it, nor for a file on
// a file system that no drive letter names. Such an id is the same file as every id of its file number,
// since one file has one number on its volume: a match may be a file of another volume, never a miss.
struct FileId {
    uint64_t volume = 0;
    uint64_t file = 0;
    bool operator==(const FileId& other) const {
        return file == other.file && (volume == other.volume || volume == 0 || other.volume == 0);
    }
};

// What an open found, told to a guard before the file is emptied and before any byte of it moves.
struct OpenedFile {
    FileId id;
    uint32_t links = 1;  // its names in the file system: more than one for a hard-linked file
    // The folder the file lies in and its name there, as the file system names the open file: on Windows
    // after the system made its own of the name given (trailing dots and spaces gone, a drive-relative
    // name put in its folder, links followed). No folder where the files layer has no folders.
    std::optional<FileId> folder;
    std::string name;
    bool created = false;  // the open made the file: a refusal removes it again
};

// A name in a folder as a listing found it, and what stands there: its kind (a link at the name not
// followed), its size (a file's; links followed) and the identity of the file it leads to (links followed),
// as KindOf, StampOf and IdOf would tell them.
struct FolderEntry {
    std::string name;
    PathKind kind = PathKind::Missing;
    uint64_t size = 0;
    std::optional<FileId> id;
};

// How the open file was opened: the size of its records, and whether it may be written.
struct OpenMode {
    uint32_t recordSize = 1;
    bool writes = false;
};

// What the open file is now: its identity and how many names it has in the file system.
struct OpenFacts {
    FileId id;
    uint32_t links = 1;
};

// Told what an open found: 0 lets the open go on, another code closes the file again (removing it when
// the open made it) and is the open's result.
using OpenGuard = std::function<int(const OpenedFile&)>;

class RecordFile {
public:
    virtual ~RecordFile() = default;

    // Binds the variable to a path (UTF-8). Does not touch the file; closes nothing.
    virtual void Assign(const std::string& path) = 0;
    const std::string& Path() const { return path_; }

    // Opens the bound file as an existing one, for reading and writing, while other programs may read and
    // write it too. A variable that is open is closed first. Raises nothing: the result is for LastOpenResult.
    virtual void Reset(uint32_t recordSize) = 0;
    // The same for reading only, for what only reads, such as a copy: a file that may only be read still
    // opens, and a write then raises the access error. A files layer without it opens as Reset does.
    virtual void ResetForReading(uint32_t recordSize) { Reset(recordSize); }
    // Creates the bound file, or empties an existing one, for reading and writing. Raises nothing either.
    // Both opens take only regular files: a folder, a pipe or a device does not open (code 5), so that
    // nothing waits on a pipe that no program writes to.
    virtual void Rewrite(uint32_t recordSize) = 0;
    // Creates the bound file, which must not exist yet: an existing name, a link among them, fails with
    // code 80 and nothing is followed. For files of the program's own that no other program may have laid
    // down first. A files layer without it creates nothing (code 5).
    virtual void CreateNew(uint32_t recordSize) {
        (void)recordSize;
        lastOpen_ = kIoAccessDenied;
    }
    // The result of the last Reset or Rewrite: 0 for success, else the I/O error's code. Clears it.
    int LastOpenResult() {
        int r = lastOpen_;
        lastOpen_ = 0;
        return r;
    }

    // These raise IoError when they fail; on a variable that is not open, with code 103.
    virtual void Seek(uint32_t record) = 0;
    virtual void Read(std::span<uint8_t> record) = 0;  // exactly one record; a short read is code 100
    virtual void Write(std::span<const uint8_t> record) = 0;
    virtual void Close() = 0;
    // Hands what was written so far to the disk itself, not only to the system's cache. Raises IoError.
    // A files layer that keeps nothing in a cache has nothing to do.
    virtual void Flush() {}

    virtual bool IsOpen() const = 0;

    // The identity of the file open now; none when closed, or when a files layer cannot tell.
    virtual std::optional<FileId> Id() const { return std::nullopt; }
    // How many names the file open now has in the file system (hard links); none when closed, or when a
    // files layer cannot tell.
    virtual std::optional<uint32_t> Links() const { return std::nullopt; }
    // Its identity and names together, at one question to the system where the files layer can; none
    // when closed, or when a files layer cannot tell.
    virtual std::optional<OpenFacts> Facts() const {
        const std::optional<FileId> id = Id();
        const std::optional<uint32_t> links = Links();
        if (!id || !links) return std::nullopt;
        return OpenFacts{*id, *links};
    }
    // How the file open now was opened; none when closed, or when a files layer cannot tell.
    virtual std::optional<OpenMode> Mode() const { return std::nullopt; }
    // From now on every open of this variable (Reset, Rewrite, CreateNew) shows the file it found to
    // guard first, so that a link, a second name or another folder's file that leads to a file the
    // program must not write is refused before the first byte: a Rewrite then empties nothing. An empty
    // guard lets every file open, as without one.
    virtual void GuardOpens(OpenGuard guard) { guard_ = std::move(guard); }

    // One byte of a file opened with 1-byte records.
    uint8_t ReadByte() {
        uint8_t b = 0;
        Read({&b, 1});
        return b;
    }
    void WriteByte(uint8_t b) { Write({&b, 1}); }

    // Little-endian numbers of a file opened with 1-byte records, one byte per operation, lowest first,
    // so a failing byte leaves the ones before it read or written.
    uint16_t ReadWord() {
        uint16_t low = ReadByte();
        uint16_t high = ReadByte();
        return uint16_t(low | high << 8);
    }
    uint32_t ReadDword() {
        uint32_t low = ReadWord();
        uint32_t high = ReadWord();
        return low | high << 16;
    }
    void WriteWord(uint16_t v) {
        WriteByte(uint8_t(v));
        WriteByte(uint8_t(v >> 8));
    }
    void WriteDword(uint32_t v) {
        WriteWord(uint16_t(v));
        WriteWord(uint16_t(v >> 16));
    }

protected:
    std::string path_;
    int lastOpen_ = 0;
    OpenGuard guard_;
};

// An exclusive lock held on a lock file while the object lives.
class FileLock {
public:
    virtual ~FileLock() = default;
};

// Where file variables come from, and every operation on paths that the program uses: each files layer
// has all of them, so that a layer over another one sees, and may fail, every one of them. The editor
// uses the platform's; tests put their own in between. Paths are UTF-8; codes are those of the I/O
// error, 0 for success.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual std::unique_ptr<RecordFile> NewFile() = 0;

    virtual PathKind KindOf(const std::string& path) = 0;
    // Links followed; a missing file has exists false.
    virtual FileStamp StampOf(const std::string& path) = 0;
    virtual std::optional<FileId> IdOf(const std::string& path) = 0;
    // The path as the system takes it when a file is opened or made by it: on Windows whole, on its drive,
    // without the trailing dots and spaces that Windows drops ("C:TARVEL.SA4." in the game folder is
    // "c:\...\TARVEL.SA4"). Elsewhere a name is what it says, and the path comes back as it is.
    virtual std::string FullPathOf(const std::string& path) { return path; }
    // The names in a folder, without "." and ".."; nothing when it cannot be read.
    virtual std::vector<std::string> NamesIn(const std::string& folder) = 0;
    // The names in a folder that look picks, in one listing, each with what stands there: for a folder of
    // many names of which few matter, without a question per name that does not, nor a copy of it. A
    // files layer without a way of its own asks KindOf, StampOf and IdOf for each name picked.
    virtual std::vector<FolderEntry> EntriesIn(const std::string& folder,
                                               const std::function<bool(const std::string&)>& look);
    virtual int MakeFolder(const std::string& path) = 0;
    // Removes a file, or a link itself (never what it leads to).
    virtual int Remove(const std::string& path) = 0;
    // Gives a file a new name that must not exist yet (code 80 when it does); nothing is replaced.
    virtual int RenameNew(const std::string& from, const std::string& to) = 0;
    // Gives a file the name `to` in one step, in place of whatever has that name now; a link there is
    // replaced, never followed. A stop at any moment leaves the old file or the new one at `to`.
    virtual int RenameOver(const std::string& from, const std::string& to) = 0;
    // Takes the exclusive lock on the lock file at path, creating it; never through a link. The lock is a
    // byte-range lock that every build of the program sees: a record lock of the file's first byte
    // (LockFileEx on Windows, which Wine maps to the same POSIX lock). Code 32 when another holder has
    // it; nothing waits.
    virtual int TryLock(const std::string& path, std::unique_ptr<FileLock>& held) = 0;
    // Whether another holder has the lock on the lock file at path now; takes nothing and creates nothing.
    virtual bool LockHeld(const std::string& path) = 0;
};

// A files layer over another one that passes every operation on paths to it unchanged; what it adds of
// its own it overrides.
class FilesOver : public FileSystem {
public:
    explicit FilesOver(FileSystem& inner) : inner_(&inner) {}
    std::unique_ptr<RecordFile> NewFile() override { return inner_->NewFile(); }
    PathKind KindOf(const std::string& path) override { return inner_->KindOf(path); }
    FileStamp StampOf(const std::string& path) override { return inner_->StampOf(path); }
    std::optional<FileId> IdOf(const std::string& path) override { return inner_->IdOf(path); }
    std::string FullPathOf(const std::string& path) override { return inner_->FullPathOf(path); }
    std::vector<std::string> NamesIn(const std::string& folder) override { return inner_->NamesIn(folder); }
    std::vector<FolderEntry> EntriesIn(const std::string& folder,
                                       const std::function<bool(const std::string&)>& look) override {
        return inner_->EntriesIn(folder, look);
    }
    int MakeFolder(const std::string& path) override { return inner_->MakeFolder(path); }
    int Remove(const std::string& path) override { return inner_->Remove(path); }
    int RenameNew(const std::string& from, const std::string& to) override { return inner_->RenameNew(from, to); }
    int RenameOver(const std::string& from, const std::string& to) override { return inner_->RenameOver(from, to); }
    int TryLock(const std::string& path, std::unique_ptr<FileLock>& held) override {
        return inner_->TryLock(path, held);
    }
    bool LockHeld(const std::string& path) override { return inner_->LockHeld(path); }

protected:
    FileSystem& Inner() const { return *inner_; }

private:
    FileSystem* inner_;
};

// A files layer over another one whose every file variable opens under one guard.
class GuardedFiles final : public FilesOver {
public:
    GuardedFiles(FileSystem& inner, OpenGuard guard) : FilesOver(inner), guard_(std::move(guard)) {}
    std::unique_ptr<RecordFile> NewFile() override {
        auto file = Inner().NewFile();
        file->GuardOpens(guard_);
        return file;
    }

private:
    OpenGuard guard_;
};

// Closes file if it is open, after a failure that is the one to tell: a failing close is not raised.
void CloseQuietly(RecordFile& file);
// The last part of a path: what follows its last '\' or '/' ("TARVEL.SA0" of "c:\...\TARVEL.SA0").
std::string FileNameOf(const std::string& path);
// The folder a path lies in, without a separator at its end: "." for a bare name.
std::string FolderOf(const std::string& path);

// The platform's files: CreateFileW and friends on Windows, open(2) and friends elsewhere.
FileSystem& PlatformFiles();
// The same files opened for reading only, for what only reads: Reset asks for no write access, so a file
// that may only be read still opens, and a write raises the access error. Rewrite creates nothing and
// fails with that error too.
FileSystem& PlatformReadOnlyFiles();
// Whether standard output writes into a file on a disk (a shell's redirection into a file), and the
// identity of that file: none for a terminal or a pipe, and none for a file whose identity cannot be told.
bool StandardOutputIsFile();
std::optional<FileId> StandardOutputId();

}  // namespace tarvel
