#pragma once
// read(2) and write(2) of this test program, defined here in front of the C library's, so that a test can
// stand between the command line and one file on the disk: note the command's writes into a save,
// let another program change the save once the command has begun to read it, or make the save's writes
// fail after some of its bytes as a full disk does. Every other file, and the watched one while no watch
// is set, goes straight to the system.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvel::syscalls {

// One write(2) into the watched file that went through: where it began and its bytes.
struct Written {
    off_t at = 0;
    std::vector<uint8_t> bytes;
};

class WatchedSave {
public:
    // Watches the file at path (the one file that path leads to now) until the object goes.
    explicit WatchedSave(const std::string& path);
    ~WatchedSave();
    WatchedSave(const WatchedSave&) = delete;
    WatchedSave& operator=(const WatchedSave&) = delete;

    // Runs once, right after the first read of the file has returned: another program's change.
    void AfterFirstRead(std::function<void()> change);
    // The first `writes` writes into the file go through; every one after them fails with ENOSPC.
    void FailWritesAfter(int writes);

    const std::vector<Written>& Writes() const;
    int FailedWrites() const;
};

// Every write(2) of this process into a regular file is counted from the call on: from the n-th one (n ≥ 1)
// on each fails with ENOSPC, as on a full disk; or at the n-th one the process ends at once, as when it is
// killed there (exit status 137, nothing flushed). 0 stops either.
void FailAllWritesFrom(int n);
void EndAtWrite(int n);

}  // namespace tarvel::syscalls
