#pragma once
// A files layer over the platform's that counts every file operation asked of it, and notes which bytes
// of which file were read and written, so that a benchmark can set an action's count beside the least one
// and replay the same bytes the fastest way the system allows.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/files/RecordFile.h"

namespace tarvel::bench {

// File operations, each one system call of the platform's files layer. Opening a variable that is still
// open closes it first: that close is counted too.
struct OpCounts {
    int64_t opens = 0;  // every open tried, the ones that fail included
    int64_t closes = 0;
    int64_t seeks = 0;
    int64_t reads = 0;
    int64_t writes = 0;
    int64_t bytesRead = 0;
    int64_t bytesWritten = 0;

    int64_t Total() const { return opens + closes + seeks + reads + writes; }
};

// The bytes of one file that an action read and wrote: [lo, hi) each, empty when lo >= hi.
struct FileRange {
    std::string path;
    uint64_t readLo = UINT64_MAX, readHi = 0;
    uint64_t writeLo = UINT64_MAX, writeHi = 0;
    bool created = false;  // emptied or made by the action

    bool Reads() const { return readLo < readHi; }
    bool Writes() const { return writeLo < writeHi; }
};

// One file operation as the action asked for it, for a replay with bare system calls.
struct FileOp {
    enum Kind { Open, Create, Close, Seek, Read, Write } kind;
    int file;                    // index into the paths of the log
    uint64_t at = 0;             // Seek: the byte position
    std::vector<uint8_t> bytes;  // Read: as many as were read; Write: what was written
};

class CountingFiles final : public FileSystem {
public:
    std::unique_ptr<RecordFile> NewFile() override;

    // Starts counting afresh: the counts go to zero and the ranges are forgotten. With log, every operation
    // is also noted in Log(), in order.
    void Begin(bool log = false);
    const std::vector<FileOp>& Log() const { return log_; }
    const std::vector<std::string>& LogPaths() const { return logPaths_; }
    const OpCounts& Counts() const { return counts_; }
    // The files touched since Begin, one entry per path, in the order they were first touched.
    std::vector<FileRange> Touched() const;

    struct Track;

private:
    void Note(FileOp::Kind kind, const std::string& path, uint64_t at, std::span<const uint8_t> bytes);

    OpCounts counts_;
    std::vector<std::shared_ptr<Track>> tracks_;
    bool logging_ = false;
    std::vector<FileOp> log_;
    std::vector<std::string> logPaths_;
    friend class CountingFile;
};

// The same operations with bare system calls (open, close, lseek, read, write), without the program
// around them: what the action's operations cost by themselves.
class BareReplay {
public:
    BareReplay(std::vector<FileOp> log, std::vector<std::string> paths);
    ~BareReplay();
    // Before each run, untimed: the files that the action found open are open, the others closed.
    void Prepare();
    void Run();

private:
    std::vector<FileOp> log_;
    std::vector<std::string> paths_;
    std::vector<int> fds_;
    std::vector<uint8_t> scratch_;
};

// The physical limit of what an action did to its files: every touched file opened once, its read range
// read with one read, its write range written with one write of the bytes it holds now, and closed. The
// buffers are filled beforehand, so that the limit writes exactly what the action left.
class BufferedReplay {
public:
    explicit BufferedReplay(std::vector<FileRange> files);
    // Before each run, untimed: files the action created are removed again, so that the run creates them.
    void Prepare();
    // One replay; returns its count of system calls.
    int Run();
    int Ops() const;

private:
    struct Item {
        FileRange range;
        std::vector<uint8_t> readBuffer, writeBuffer;
    };
    std::vector<Item> items_;
};

}  // namespace tarvel::bench
