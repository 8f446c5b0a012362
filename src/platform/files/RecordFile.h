#pragma once
// The record-file facility: a file variable bound to a path, opened with a record size, positioned by
// record number and read or written one record at a time. Nothing is buffered: every record is its own
// system call, so every byte written reaches the file system at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/IoError.h"

namespace tarvel {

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
};

// What a path names; a link at its end is not followed.
enum class PathKind { Missing, File, Folder, Link, Other };

// A file's size and last-write time, as the file system keeps them; reading them moves no byte of it.
struct FileStamp {
    bool exists = false;
    uint64_t size = 0;
    int64_t lastWrite = 0;  // in the platform's own ticks
    bool operator==(const FileStamp&) const = default;
};

// Which file a path leads to, links followed: two paths of one file have the same.
struct FileId {
    uint64_t volume = 0;
    uint64_t file = 0;
    bool operator==(const FileId&) const = default;
};

// An exclusive lock held on a lock file while the object lives.
class FileLock {
public:
    virtual ~FileLock() = default;
};

// Where file variables come from. The editor uses the platform's; tests put their own in between.
// The operations on paths go to the platform's unless a files layer has its own. Paths are UTF-8;
// codes are those of the I/O error, 0 for success.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual std::unique_ptr<RecordFile> NewFile() = 0;

    virtual PathKind KindOf(const std::string& path);
    // Links followed; a missing file has exists false.
    virtual FileStamp StampOf(const std::string& path);
    virtual std::optional<FileId> IdOf(const std::string& path);
    // The names in a folder, without "." and ".."; nothing when it cannot be read.
    virtual std::vector<std::string> NamesIn(const std::string& folder);
    virtual int MakeFolder(const std::string& path);
    // Removes a file, or a link itself (never what it leads to).
    virtual int Remove(const std::string& path);
    // Gives a file a new name that must not exist yet (code 80 when it does); nothing is replaced.
    virtual int RenameNew(const std::string& from, const std::string& to);
    // Takes the exclusive lock on the lock file at path, creating it; never through a link. Code 32 when
    // another holder has it; nothing waits.
    virtual int TryLock(const std::string& path, std::unique_ptr<FileLock>& held);
};

// The platform's files: CreateFileW and friends on Windows, open(2) and friends elsewhere.
FileSystem& PlatformFiles();
// The same files opened for reading only, for what only reads: Reset asks for no write access, so a file
// that may only be read still opens, and a write raises the access error. Rewrite creates nothing and
// fails with that error too.
FileSystem& PlatformReadOnlyFiles();

}  // namespace tarvel
