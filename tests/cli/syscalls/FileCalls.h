#pragma once
// open(2), openat(2), fsync(2), link(2), rename(2) and unlink(2) of this test program, defined in front of the C
// library's as read(2) and write(2) are (WatchedSave.h): while a CallTrace lives, each of them, and each
// write(2) into a regular file, is noted in the order they came, so that a test sees which file went to
// the disk before which name changed. Nothing else is changed: every call goes to the system as it was
// asked.

#include <string>
#include <vector>

namespace tarvel::syscalls {

enum class Call { Open, Write, Fsync, Link, Rename, Unlink };

struct FileCall {
    Call call = Call::Open;
    // The file's path: as it was given, or for a call on a descriptor as the system names its file then.
    std::string path;
    std::string to;           // link and rename: the new name
    bool forWriting = false;  // an open for writing, or one that creates or empties its file
    int error = 0;            // the errno of a call that failed; 0 when it worked
};

class CallTrace {
public:
    CallTrace();
    ~CallTrace();
    CallTrace(const CallTrace&) = delete;
    CallTrace& operator=(const CallTrace&) = delete;

    // The calls noted since the trace began.
    const std::vector<FileCall>& Calls() const;
};

// "fsync TARVEL.SA0", "rename TARVEL.SA0.1f….partial TARVEL.SA0", "open for writing tarvel.lock": the call by
// the names of its files, for messages.
std::string Shown(const FileCall& call);
// Every call of the trace, one a line.
std::string Shown(const std::vector<FileCall>& calls);

// Runs before each open(2), open64(2) and openat(2) of the test program with the path it was given, until
// set again (nullptr: nothing runs): a test moves files under a command at the moment of one of its opens.
void SetBeforeOpen(void (*hook)(const char* path));

// Notes a write(2) into fd, when a trace runs and fd is a regular file; WatchedSave's write(2) calls it.
void NoteWrite(int fd);

}  // namespace tarvel::syscalls
