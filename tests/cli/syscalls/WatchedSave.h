#pragma once
// read(2) and write(2) of this test program, defined here in front of the C library's, so that a test can
// stand between the command line and one file on the disk: note the command's writes into a save,
// let another program change the save once the command has begun to read it, or make the save's writes
// fail after some of its bytes as a full disk does. Every other file, and the watched one while no watch
// is set, goes straight to the system. close(2) and ftruncate(2) are defined here too, and fsync(2),
// rename(2) and unlink(2) come here from FileCalls.cpp, so that a command can be ended at any of them, and
// their order seen.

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

// The calls besides write(2) where the order of a restore's and a mark's steps matters.
enum class EndCall { Fsync, Rename, Unlink, Close, Ftruncate };
const char* CallName(EndCall call);
// At the n-th call of the kind from the call on (n ≥ 1; of a regular file for fsync, close and ftruncate)
// the process ends at once, before the call is made (exit status 137). 0 stops it; so does EndAtWrite.
void EndAtCall(EndCall call, int n);

// One call noted: the path for unlink and rename (and the new name), the file's inode for the others.
struct CallNote {
    EndCall call = EndCall::Fsync;
    std::string path, to;
    ino_t inode = 0;
};
// From the call on, notes every call of those kinds in order (true), or stops and forgets them (false).
void NoteCalls(bool on);
const std::vector<CallNote>& NotedCalls();

// The test program's fsync(2), rename(2) and unlink(2) are FileCalls.cpp's, which come here first: to end
// the process at the call, or to note it. fd for fsync; path (and to) for rename and unlink.
void BeforeCallOn(EndCall call, int fd);
void BeforeCallOn(EndCall call, const char* path, const char* to);

}  // namespace tarvel::syscalls
