#pragma once
// A files layer over the platform's that counts every operation on all of its files, one after another
// (an open, that is Reset or Rewrite, a seek, a read, a write, a close), notes each one, and can make a
// chosen one fail with a chosen code: an open by its LastOpenResult, with the file left closed; any other
// by raising IoError, with nothing done to the file. Binding a path, asking whether a file is open and
// reading the result of an open are not counted.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameFolder.h"
#include "platform/files/RecordFile.h"

namespace tarvel::fixtures {

enum class FileOpKind { Open, Seek, Read, Write, Close };

struct FileOp {
    int number = 0;  // 1 for the first counted operation
    FileOpKind kind = FileOpKind::Open;
    std::string path;
    bool create = false;    // an open: Rewrite rather than Reset
    uint64_t position = 0;  // the byte where a seek, read or write begins (a seek: the byte it goes to)
    uint32_t size = 0;      // bytes a read or write moves
    Bytes written;          // what a write asked to write
    int failedWith = 0;     // the code this layer failed the operation with; 0 when it was passed on
    int openResult = 0;     // an open: what LastOpenResult then told
    bool raised = false;    // the platform raised IoError for it
};

class FaultyFiles : public FileSystem {
public:
    explicit FaultyFiles(FileSystem& inner = PlatformFiles());

    std::unique_ptr<RecordFile> NewFile() override;

    // Operations counted since the start or the last Restart.
    int Count() const;
    // Counts afresh from 0 and forgets the notes; the chosen failure goes too.
    void Restart();
    // The n-th operation counted from now on (n ≥ 1; counted after those already noted) fails with code.
    // 0 fails none.
    void FailAt(int n, int code);
    // Whether the chosen failure has happened.
    bool Failed() const;

    // The notes, in order, of the operations kept: all of them (the default); only the opens, the writes
    // and the failed one, which is all that Patched needs; or only the failed one.
    enum class Logging { All, Changes, None };
    const std::vector<FileOp>& Log() const;
    void SetLogging(Logging logging);

    // The bytes that writes moved into the file at path, in order, applied to before: the file as it must
    // be when nothing else touched it. Writes that failed are left out.
    Bytes Patched(Bytes before, const std::string& path) const;

    struct State;

private:
    std::shared_ptr<State> state_;
    FileSystem* inner_;
};

const char* KindName(FileOpKind kind);
// "write TARVEL.SA0 @186700 1" and the like, for messages.
std::string Describe(const FileOp& op);

}  // namespace tarvel::fixtures
