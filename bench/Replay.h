#pragma once
// An action's file operations, as the traced files layer noted them, replayed without the program: once
// with the same bare system calls, and once as the physical limit of the same bytes moved.

#include <cstdint>
#include <string>
#include <vector>

#include "TracedFiles.h"

namespace tarvel::bench {

using fixtures::FileOp;
using fixtures::FileRange;

// The same operations with bare system calls (open, close, lseek, read, write), without the program
// around them: what the action's operations cost by themselves.
class BareReplay {
public:
    explicit BareReplay(const std::vector<FileOp>& log);
    ~BareReplay();
    // Before each run, untimed: the files that the action found open are open, the others closed.
    void Prepare();
    void Run();

private:
    // One system call: the close that an open of an open variable implies is one of its own.
    struct Op {
        enum Kind { Open, Create, Close, Seek, Read, Write } kind;
        size_t file;                 // index into paths_
        uint64_t at = 0;             // Seek: the byte position
        size_t size = 0;             // Read: as many as were read
        std::vector<uint8_t> bytes;  // Write: what was written
    };
    std::vector<Op> log_;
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
