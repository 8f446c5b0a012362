// The test program's own open(2), openat(2), fsync(2), link(2), rename(2) and unlink(2), in front of the C library's:
// each one goes straight to the system, and is noted while a trace runs. The C library's fortified open
// is an inline wrapper of the same name; this file defines the function itself.
#undef _FORTIFY_SOURCE

#include "FileCalls.h"

#include "WatchedSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace tarvel::syscalls {
namespace {

// Held in a function-local static, so it is built on first use by whichever wrapper needs it
// first.
struct Trace {
    bool on = false;
    bool noting = false;  // while a call is noted: what the note itself does is not
    std::vector<FileCall> calls;
};

Trace& TheTrace() {
    static Trace trace;
    return trace;
}

// Asks /proc for the name the system gives the descriptor's file now, or an empty string when the
// link can't be read. readlink does not end the text, so exactly n bytes are taken, and a name
// longer than 4095 bytes comes back cut.
std::string PathOfDescriptor(int fd) {
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    return n < 0 ? std::string() : std::string(target, size_t(n));
}

// Notes one call, keeping errno as the call left it.
template <class Fill>
void Note(Fill&& fill) {
    Trace& t = TheTrace();
    if (!t.on || t.noting) return;
    const int saved = errno;
    t.noting = true;
    FileCall call;
    fill(call);
    t.calls.push_back(std::move(call));
    t.noting = false;
    errno = saved;
}

// syscall() returns -1 and sets errno on failure, so a negative result gives that errno and any
// other result gives 0.
int Result(long result) { return result < 0 ? errno : 0; }

// Set by SetBeforeOpen and called by Open ahead of each open, with the path as the caller gave it;
// for openat that path may be relative to its folder.
void (*beforeOpen)(const char* path) = nullptr;

// open and open64 arrive here with AT_FDCWD and openat with its folder, so each kind runs the hook
// and is noted the same way. A descriptor that opened is noted by its /proc name, and an open that
// failed by the path as given.
int Open(int folder, const char* path, int flags, mode_t mode) {
    if (beforeOpen != nullptr) beforeOpen(path);
    const long fd = syscall(SYS_openat, folder, path, flags, mode);
    const int error = Result(fd);
    Note([&](FileCall& c) {
        c.call = Call::Open;
        c.path = fd >= 0 ? PathOfDescriptor(int(fd)) : std::string(path);
        // A read-only open with O_CREAT or O_TRUNC still counts as writing, since it can create or
        // empty the file.
        c.forWriting = (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
        c.error = error;
    });
    return int(fd);
}

// The variadic mode is read only when O_CREAT or O_TMPFILE is set, because otherwise no such
// argument was passed. O_TMPFILE is compared as a whole mask so that a flag sharing only some of
// its bits doesn't count.
mode_t ModeOf(int flags, va_list args) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, unsigned)) : 0;
}

// For example, "/g/TARVEL.SA0" gives "TARVEL.SA0", and a path without a slash comes back whole.
std::string NameOf(const std::string& path) {
    const size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// Starting a trace drops any old calls and turns noting on. Ending it clears the calls, so a test
// must copy Calls() before the trace goes.
CallTrace::CallTrace() { TheTrace() = Trace{.on = true}; }
CallTrace::~CallTrace() { TheTrace() = Trace{}; }
const std::vector<FileCall>& CallTrace::Calls() const { return TheTrace().calls; }

void SetBeforeOpen(void (*hook)(const char* path)) { beforeOpen = hook; }

void NoteWrite(int fd) {
    struct stat st {};
    // The trace is checked before fstat, and only regular files are noted, so writes to pipes or
    // terminals are left out.
    if (!TheTrace().on || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    Note([&](FileCall& c) {
        c.call = Call::Write;
        c.path = PathOfDescriptor(fd);
    });
}

std::string Shown(const FileCall& call) {
    switch (call.call) {
        case Call::Open:
            return std::string(call.forWriting ? "open for writing " : "open ") + NameOf(call.path);
        case Call::Write:
            return "write " + NameOf(call.path);
        case Call::Fsync:
            return "fsync " + NameOf(call.path);
        case Call::Link:
            return "link " + NameOf(call.path) + " " + NameOf(call.to);
        case Call::Rename:
            return "rename " + NameOf(call.path) + " " + NameOf(call.to);
        case Call::Unlink:
            return "unlink " + NameOf(call.path);
    }
    // Reached only for a value outside the enum.
    return "?";
}

std::string Shown(const std::vector<FileCall>& calls) {
    std::string text;
    for (const FileCall& c : calls) text += Shown(c) + (c.error != 0 ? " (failed)\n" : "\n");
    return text;
}

}  // namespace tarvel::syscalls

using tarvel::syscalls::Call;
using tarvel::syscalls::FileCall;
using tarvel::syscalls::Note;

// open and open64 both lead to Open, so a caller reaching either name is seen.
extern "C" int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = tarvel::syscalls::ModeOf(flags, args);
    va_end(args);
    return tarvel::syscalls::Open(AT_FDCWD, path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = tarvel::syscalls::ModeOf(flags, args);
    va_end(args);
    return tarvel::syscalls::Open(AT_FDCWD, path, flags, mode);
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = tarvel::syscalls::ModeOf(flags, args);
    va_end(args);
    return tarvel::syscalls::Open(folder, path, flags, mode);
}

extern "C" int fsync(int fd) {
    // BeforeCallOn gets the call's kind and its descriptor before the system call is made, so
    // whatever it does comes ahead of the fsync.
    tarvel::syscalls::BeforeCallOn(tarvel::syscalls::EndCall::Fsync, fd);
    const long r = syscall(SYS_fsync, fd);
    const int error = tarvel::syscalls::Result(r);
    Note([&](FileCall& c) {
        c.call = Call::Fsync;
        c.path = tarvel::syscalls::PathOfDescriptor(fd);
        c.error = error;
    });
    return int(r);
}

extern "C" int link(const char* from, const char* to) noexcept {
    // Both paths are noted as given, not resolved through a descriptor.
    const long r = syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0);
    const int error = tarvel::syscalls::Result(r);
    Note([&](FileCall& c) {
        c.call = Call::Link;
        c.path = from;
        c.to = to;
        c.error = error;
    });
    return int(r);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    tarvel::syscalls::BeforeCallOn(tarvel::syscalls::EndCall::Rename, from, to);
    // With flags 0, renameat2 acts as rename(2).
    const long r = syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0);
    const int error = tarvel::syscalls::Result(r);
    Note([&](FileCall& c) {
        c.call = Call::Rename;
        c.path = from;
        c.to = to;
        c.error = error;
    });
    return int(r);
}

extern "C" int unlink(const char* path) noexcept {
    // Unlink has one path, so nullptr goes in the place of the second.
    tarvel::syscalls::BeforeCallOn(tarvel::syscalls::EndCall::Unlink, path, nullptr);
    const long r = syscall(SYS_unlinkat, AT_FDCWD, path, 0);
    const int error = tarvel::syscalls::Result(r);
    Note([&](FileCall& c) {
        c.call = Call::Unlink;
        c.path = path;
        c.error = error;
    });
    return int(r);
}
