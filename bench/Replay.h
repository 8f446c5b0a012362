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
// around them: what the action's operations cost by themselves. The operations on paths that the files
// layer does not count (listing a folder, a rename, a removal, a lock) are not replayed.
class BareReplay {
public:
    explicit BareReplay(const std::vector<FileOp>& log);
    ~BareReplay();
    // Before each run, untimed: the variables that the action found open are open, no others; the
    // files that were not there before the action (it created them, or its open of them failed) are gone
    // again, so that the run creates them, or fails to open them, as the action did.
    void Prepare();
    void Run();

private:
    void CloseAll();
    // One system call: the close that an open of an open variable implies is one of its own.
    struct Op {
        enum Kind { Open, Create, CreateNew, Close, Seek, Read, Write } kind;
        size_t file;                 // index into paths_
        uint64_t at = 0;             // Seek: the byte position
        size_t size = 0;             // Read: as many as were read
        std::vector<uint8_t> bytes;  // Write: what was written
    };
    std::vector<Op> log_;
    std::vector<std::string> paths_;
    std::vector<bool> made_;  // not there before the action
    std::vector<int> found_;  // variables open on it when the action began
    // The descriptors open on each file, one per variable, the one opened last at the back. The log names
    // files, not variables: where two are open on one file at once (the copy of a save reads it through a
    // variable of its own while the editor's stays open), the one opened last is the one used and closed.
    std::vector<std::vector<int>> open_;
    std::vector<uint8_t> scratch_;
};

// The physical limit of what an action did to its files: every touched file opened once, its read range
// read with one read, its write range written with one write, and closed. The buffers are filled
// beforehand with what the action wrote into that range (for a file it created, from the traced writes,
// since the file may be renamed or removed by then; for the others, from the file as the action left it),
// so that the limit writes exactly what the action did.
class BufferedReplay {
public:
    BufferedReplay(std::vector<FileRange> files, const fixtures::TracedFiles& traced);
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
