/*
 * Replaces read, write, close and ftruncate for the test process, each reaching the kernel through
 * syscall(2) after consulting three static records that tests set with the functions above. The
 * watch matches one file by device and inode. It records each write into that file and can refuse
 * writes with ENOSPC past a count. It also runs a callback once after the file's first read. The
 * process-wide counter refuses writes into regular files, or ends the process at one. The call
 * counter ends the process at the n-th call of one kind, or notes each call in order.
 */
#include "WatchedSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "FileCalls.h"

namespace tarvel::syscalls {
namespace {

struct Watch {
    bool on = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::function<void()> afterFirstRead;
    int failAfter = -1;  // -1: none fails
    // Counts refused writes only; FailedWrites reports it.
    int failed = 0;
    std::vector<Written> writes;
    bool inside = false;  // while the change of another program runs: its own reads and writes pass
};

// The writes of the whole process, for a full disk or an end at any of them.
struct AllWrites {
    int count = 0;
    int failFrom = 0;
    int endAt = 0;
};

// The other calls: an end at one of them, and their notes.
struct OtherCalls {
    bool ending = false;
    EndCall endCall = EndCall::Fsync;
    int endAt = 0;
    int count = 0;
    bool noting = false;
    std::vector<CallNote> notes;
};

// Built on first call, so a read or write made during another file's static initialisation still
// finds it.
OtherCalls& TheCalls() {
    static OtherCalls calls;
    return calls;
}

// Only regular files are counted or noted, so pipes and terminals leave the counters alone.
bool RegularFile(int fd, ino_t* inode) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *inode = st.st_ino;
    return true;
}

AllWrites& TheWrites() {
    static AllWrites writes;
    return writes;
}

Watch& TheWatch() {
    static Watch watch;
    return watch;
}

// Matching on device and inode follows the file through renames, while a file renamed over the
// path has another inode and is not watched.
bool Watched(int fd) {
    Watch& w = TheWatch();
    if (!w.on || w.inside) return false;
    struct stat st {};
    return fstat(fd, &st) == 0 && st.st_dev == w.device && st.st_ino == w.inode;
}

}  // namespace

WatchedSave::WatchedSave(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) throw std::runtime_error("nothing to watch at " + path);
    Watch& w = TheWatch();
    // Clears the writes, callback and limits of any earlier watch.
    w = Watch{};
    w.device = st.st_dev;
    w.inode = st.st_ino;
    w.on = true;
}

WatchedSave::~WatchedSave() { TheWatch() = Watch{}; }

void WatchedSave::AfterFirstRead(std::function<void()> change) { TheWatch().afterFirstRead = std::move(change); }
void WatchedSave::FailWritesAfter(int writes) { TheWatch().failAfter = writes; }
// The designated initialiser also zeroes count and endAt, so counting restarts here and a pending
// end is dropped.
void FailAllWritesFrom(int n) { TheWrites() = AllWrites{.failFrom = n}; }
void EndAtWrite(int n) {
    TheWrites() = AllWrites{.endAt = n};
    TheCalls().ending = false;
}

const char* CallName(EndCall call) {
    switch (call) {
        case EndCall::Fsync:
            return "fsync";
        case EndCall::Rename:
            return "rename";
        case EndCall::Unlink:
            return "unlink";
        case EndCall::Close:
            return "close";
        case EndCall::Ftruncate:
            return "ftruncate";
    }
    return "?";
}

void EndAtCall(EndCall call, int n) {
    OtherCalls& c = TheCalls();
    c.ending = n > 0;
    c.endCall = call;
    c.endAt = n;
    c.count = 0;
    TheWrites().endAt = 0;
}

void NoteCalls(bool on) {
    TheCalls().noting = on;
    TheCalls().notes.clear();
}
const std::vector<CallNote>& NotedCalls() { return TheCalls().notes; }

// One call of a kind: ends the process when it is the one to end at, and notes it.
void Calling(EndCall call, const char* path, const char* to, ino_t inode) {
    OtherCalls& c = TheCalls();
    // Only calls of the chosen kind count: with endAt 3 the third one exits before it is noted or
    // made, and _exit flushes nothing.
    if (c.ending && call == c.endCall && ++c.count >= c.endAt) _exit(137);
    // std::string cannot be built from a null pointer, hence the empty strings.
    if (c.noting) c.notes.push_back({call, path != nullptr ? path : "", to != nullptr ? to : "", inode});
}

void BeforeCallOn(EndCall call, int fd) {
    ino_t inode = 0;
    if (RegularFile(fd, &inode)) Calling(call, nullptr, nullptr, inode);
}
void BeforeCallOn(EndCall call, const char* path, const char* to) { Calling(call, path, to, 0); }

const std::vector<Written>& WatchedSave::Writes() const { return TheWatch().writes; }
int WatchedSave::FailedWrites() const { return TheWatch().failed; }

}  // namespace tarvel::syscalls

using tarvel::syscalls::Calling;
using tarvel::syscalls::EndCall;
using tarvel::syscalls::RegularFile;
using tarvel::syscalls::TheWatch;
using tarvel::syscalls::TheWrites;
using tarvel::syscalls::Watched;

// The program's own read and write: the files layer's calls, and the C++ library's, come here first.
extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    // Goes to the kernel directly, since the library's read now resolves to this function.
    const ssize_t n = syscall(SYS_read, fd, buffer, count);
    if (!Watched(fd)) return n;
    // The callback may set errno; the caller must see the read's.
    const int saved = errno;
    auto& w = TheWatch();
    if (n >= 0 && w.afterFirstRead) {
        // Taken out before running, so a read inside the change cannot start it again.
        std::function<void()> change = std::move(w.afterFirstRead);
        w.afterFirstRead = nullptr;
        w.inside = true;
        change();
        w.inside = false;
    }
    errno = saved;
    return n;
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    tarvel::syscalls::NoteWrite(fd);
    if (auto& all = TheWrites(); all.failFrom > 0 || all.endAt > 0) {
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            ++all.count;
            // With endAt 2, the first regular-file write passes and the second exits; refused
            // writes are counted too.
            if (all.endAt > 0 && all.count >= all.endAt) _exit(137);
            if (all.failFrom > 0 && all.count >= all.failFrom) {
                errno = ENOSPC;
                return -1;
            }
        }
    }
    if (!Watched(fd)) return syscall(SYS_write, fd, buffer, count);
    auto& w = TheWatch();
    // With failAfter 2, two recorded writes pass and the third is refused; 0 refuses all.
    // Zero-byte writes are not recorded, so they do not count.
    if (w.failAfter >= 0 && int(w.writes.size()) >= w.failAfter) {
        ++w.failed;
        errno = ENOSPC;
        return -1;
    }
    // Read before writing, so the record holds where the bytes began.
    const off_t at = lseek(fd, 0, SEEK_CUR);
    const ssize_t n = syscall(SYS_write, fd, buffer, count);
    if (n > 0) {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        // A short write records only the n bytes that went out.
        w.writes.push_back({at, std::vector<uint8_t>(bytes, bytes + n)});
    }
    return n;
}

// close(2) and ftruncate(2): the program's own and the C++ library's.
extern "C" int close(int fd) {
    ino_t inode = 0;
    // Checked before closing, while fstat can still see the descriptor.
    if (RegularFile(fd, &inode)) Calling(EndCall::Close, nullptr, nullptr, inode);
    return int(syscall(SYS_close, fd));
}

extern "C" int ftruncate(int fd, off_t length) {
    ino_t inode = 0;
    if (RegularFile(fd, &inode)) Calling(EndCall::Ftruncate, nullptr, nullptr, inode);
    return int(syscall(SYS_ftruncate, fd, length));
}
