#pragma once
// The record-file facility: a file variable bound to a path, opened with a record size, positioned by
// record number and read or written one record at a time. Nothing is buffered: every record is its own
// system call, so every byte written reaches the file system at once.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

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
    // Creates the bound file, or empties an existing one, for reading and writing. Raises nothing either.
    virtual void Rewrite(uint32_t recordSize) = 0;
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

// Where file variables come from. The editor uses the platform's; tests put their own in between.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual std::unique_ptr<RecordFile> NewFile() = 0;
};

// The platform's files: CreateFileW and friends on Windows, open(2) and friends elsewhere.
FileSystem& PlatformFiles();
// The same files opened for reading only, for what only reads: Reset asks for no write access, so a file
// that may only be read still opens, and a write raises the access error. Rewrite creates nothing and
// fails with that error too.
FileSystem& PlatformReadOnlyFiles();

}  // namespace tarvel
