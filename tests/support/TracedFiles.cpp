/*
 * Wraps another files layer so that every file and path operation can be counted, logged and, on
 * request, failed. Each TracedFile wraps one inner RecordFile, and every TracedFiles made from a
 * sibling shares the same State by shared_ptr. A counted file operation asks State::Next whether
 * to fail, runs through Pass, and is logged by Note if Keeps allows. A path operation asks
 * NextPath first; those that return a code then store it with Result. Bytes touched are gathered
 * in per-path FileRange entries, which TracedFile finds by an index checked against State's
 * generation.
 */
#include "TracedFiles.h"

#include <algorithm>

#include "platform/files/IoError.h"

namespace tarvel::fixtures {

struct TracedFiles::State {
    int count = 0;
    // With failKind empty this is an absolute value of count, set by FailAt relative to the count
    // at that time; with failKind set it is the n-th operation of that kind.
    int failAt = 0;
    int failCode = 0;
    std::optional<FileOpKind> failKind;  // failAt counts operations of this kind only
    int ofKind = 0;
    // Set once the chosen failure has fired, so later operations pass until FailAt arms a new one.
    bool failed = false;
    TracedFiles::Logging logging = TracedFiles::Logging::All;
    std::vector<FileOp> log;
    OpCounts counts;
    // Not cleared by Restart: files left open stay counted here.
    int openNow = 0;
    // The bytes touched, per path; generation tells the variables when these were forgotten.
    std::vector<FileRange> ranges;
    // Starts at 1 and only grows, so a TracedFile's rangeGeneration_ of 0 never matches it.
    uint64_t generation = 1;
    // The operations on paths, apart from the file operations.
    std::vector<PathOp> pathLog;
    int pathFailAt = 0;
    int pathFailCode = 0;
    PathOpKind pathFailKind = PathOpKind::Kind;
    int pathOfKind = 0;

    // Notes one operation on a path and tells whether it is the one to fail.
    bool NextPath(PathOpKind kind, const std::string& path, const std::string& to = {}) {
        bool fail = false;
        // pathOfKind counts only operations of the chosen kind, and pathFailAt goes back to 0 when
        // it fires, so a path failure happens once: FailPathAt(2, c, Remove) fails the second
        // Remove and no later one.
        if (pathFailAt != 0 && kind == pathFailKind && ++pathOfKind == pathFailAt) {
            fail = true;
            pathFailAt = 0;
        }
        // fileOps records how many file operations came before this one, placing it among them.
        pathLog.push_back({.kind = kind, .path = path, .to = to, .failed = fail, .fileOps = count});
        return fail;
    }
    int Result(int code) {
        // Writes into the entry NextPath just added, so it must follow that call directly.
        pathLog.back().result = code;
        return code;
    }

    // Counts one operation and tells the code to fail it with, or 0.
    int Next(FileOpKind kind) {
        // The count grows even for the operation that fails, so it keeps its number in the log.
        ++count;
        if (failAt == 0 || failed) return 0;
        if (failKind) {
            if (kind != *failKind || ++ofKind != failAt) return 0;
        } else if (count != failAt) {
            return 0;
        }
        failed = true;
        return failCode;
    }
    // Whether an operation is noted: all of them, or only those that change files and the failed one.
    bool Keeps(FileOpKind kind, int code) const {
        switch (logging) {
            case TracedFiles::Logging::All:
                return true;
            case TracedFiles::Logging::Changes:
                // Changes keeps the opens and writes that Patched replays, plus any operation this
                // layer failed.
                return code != 0 || kind == FileOpKind::Write || kind == FileOpKind::Open;
            case TracedFiles::Logging::None:
                return code != 0;
        }
        // Reached only by a value outside the enum.
        return true;
    }
};

namespace {

class TracedFile final : public RecordFile {
public:
    TracedFile(std::shared_ptr<TracedFiles::State> state, std::unique_ptr<RecordFile> inner)
        : state_(std::move(state)), inner_(std::move(inner)) {}
    // Only removes the file from OpenNow's count; nothing is logged here.
    ~TracedFile() override { Forget(); }

    void Assign(const std::string& path) override {
        path_ = path;
        inner_->Assign(path);
        // Makes Range look the new path up again rather than reuse the entry of the previous path.
        rangeGeneration_ = 0;
    }
    void Reset(uint32_t recordSize) override { Open(recordSize, false); }
    void ResetForReading(uint32_t recordSize) override { Open(recordSize, false, false, true); }
    void Rewrite(uint32_t recordSize) override { Open(recordSize, true); }
    void CreateNew(uint32_t recordSize) override { Open(recordSize, true, true); }
    // The tests do not make the disk wait for a flush, and the platform's own is tested on its own: it is
    // noted, and fails when chosen, but goes no further.
    void Flush() override {
        // A flush goes through NextPath, not Next, so it never moves the file-operation count, and
        // it is never passed to the inner file.
        if (!inner_->IsOpen()) throw IoError(kIoFileNotOpen);
        if (state_->NextPath(PathOpKind::Flush, path_)) throw IoError(state_->Result(state_->pathFailCode));
    }

    void Seek(uint32_t record) override {
        // Counted before Pass, so seeks that fail are counted too; position_ moves only when Pass
        // returns.
        ++state_->counts.seeks;
        // The byte a seek reaches is record times the record size: record 3 of 256-byte records is
        // byte 768.
        const uint64_t to = uint64_t(record) * recordSize_;
        Pass(FileOpKind::Seek, to, {}, [&] { inner_->Seek(record); });
        position_ = to;
    }
    void Read(std::span<uint8_t> record) override {
        ++state_->counts.reads;
        Pass(FileOpKind::Read, position_, {record.data(), record.size()}, [&] { inner_->Read(record); });
        // Only reached when Pass returned, so bytesRead and the range hold reads that worked; a
        // 28-byte read at 100 widens the range to at least [100, 128).
        state_->counts.bytesRead += int64_t(record.size());
        FileRange& r = Range();
        r.readLo = std::min(r.readLo, position_);
        position_ += record.size();
        r.readHi = std::max(r.readHi, position_);
    }
    void Write(std::span<const uint8_t> record) override {
        ++state_->counts.writes;
        Pass(FileOpKind::Write, position_, record, [&] { inner_->Write(record); });
        state_->counts.bytesWritten += int64_t(record.size());
        FileRange& r = Range();
        r.writeLo = std::min(r.writeLo, position_);
        position_ += record.size();
        r.writeHi = std::max(r.writeHi, position_);
    }
    void Close() override {
        ++state_->counts.closes;
        Pass(FileOpKind::Close, position_, {}, [&] {
            // Forget runs inside the operation, so a close this layer fails leaves the file
            // counted among those open now.
            Forget();
            inner_->Close();
        });
    }
    bool IsOpen() const override { return inner_->IsOpen(); }
    std::optional<FileId> Id() const override { return inner_->Id(); }
    std::optional<uint32_t> Links() const override { return inner_->Links(); }
    std::optional<OpenFacts> Facts() const override { return inner_->Facts(); }
    std::optional<OpenMode> Mode() const override { return inner_->Mode(); }
    void GuardOpens(OpenGuard guard) override { inner_->GuardOpens(std::move(guard)); }

private:
    // Runs the operation unless it is the one to fail, and notes it either way. The note is made only
    // when it is kept, so that long walks stay fast.
    template <class F>
    void Pass(FileOpKind kind, uint64_t position, std::span<const uint8_t> bytes, F&& operation) {
        // Next decides before anything runs, so a failed operation never reaches the inner file.
        const int code = state_->Next(kind);
        bool raised = false;
        if (code == 0) {
            try {
                // An IoError from the inner file is logged as raised with code 0 and passed on to
                // the caller unchanged.
                operation();
            } catch (const IoError&) {
                raised = true;
                Note(kind, position, bytes, code, raised);
                throw;
            }
        }
        Note(kind, position, bytes, code, raised);
        // An operation this layer failed is logged with its code and then raised as IoError, so
        // the file's state never changes.
        if (code != 0) throw IoError(code);
    }

    void Note(FileOpKind kind, uint64_t position, std::span<const uint8_t> bytes, int code, bool raised,
              bool create = false, bool closedFirst = false, int openResult = 0, bool createNew = false) {
        if (!state_->Keeps(kind, code)) return;
        FileOp op;
        // Next has already counted this operation, so count is its own number.
        op.number = state_->count;
        op.kind = kind;
        op.path = path_;
        op.create = create;
        op.createNew = createNew;
        op.closedFirst = closedFirst;
        op.position = position;
        op.size = uint32_t(bytes.size());
        // Only writes keep their bytes, which Patched replays.
        if (kind == FileOpKind::Write) op.written.assign(bytes.begin(), bytes.end());
        op.failedWith = code;
        op.openResult = openResult;
        op.raised = raised;
        state_->log.push_back(std::move(op));
    }

    void Open(uint32_t recordSize, bool create, bool createNew = false, bool forReading = false) {
        // Next runs first so every open, failed or not, gets a number, and a still-open file
        // counts a close as well.
        const int code = state_->Next(FileOpKind::Open);
        const bool closedFirst = inner_->IsOpen();
        ++state_->counts.opens;
        if (closedFirst) ++state_->counts.closes;
        Forget();
        if (code != 0) {
            // As a locked file: whatever was open is closed, and nothing opens.
            if (closedFirst) {
                // An error from the inner close is swallowed so the chosen open failure is what
                // the caller sees.
                try {
                    inner_->Close();
                } catch (const IoError&) {
                }
            }
            lastOpen_ = code;
        } else {
            if (createNew)
                inner_->CreateNew(recordSize);
            else if (create)
                inner_->Rewrite(recordSize);
            else if (forReading)
                inner_->ResetForReading(recordSize);
            else
                inner_->Reset(recordSize);
            lastOpen_ = inner_->LastOpenResult();
        }
        // A record size of 0 is taken as 1 for position arithmetic, making a seek's record number
        // its byte.
        recordSize_ = recordSize == 0 ? 1 : recordSize;
        position_ = 0;
        // Counted by whether the inner file ended up open, so an open that reports a failure does
        // not count in opened or openNow.
        counted_ = inner_->IsOpen();
        if (counted_) {
            ++state_->openNow;
            ++state_->counts.opened;
        }
        // Only a Rewrite or CreateNew that succeeded marks the path as created.
        if (create && lastOpen_ == 0) Range().created = true;
        Note(FileOpKind::Open, 0, {}, code, false, create, closedFirst, lastOpen_, createNew);
    }

    void Forget() {
        if (counted_) --state_->openNow;
        counted_ = false;
    }

    FileRange& Range() {
        // The index is kept rather than a reference, since another file's push_back can move the
        // vector; after a Restart clears ranges, the generation changes and the lookup runs again.
        if (rangeGeneration_ != state_->generation) {
            auto& ranges = state_->ranges;
            auto same = std::find_if(ranges.begin(), ranges.end(), [&](const FileRange& r) { return r.path == path_; });
            if (same == ranges.end()) {
                ranges.push_back(FileRange{.path = path_});
                same = ranges.end() - 1;
            }
            rangeIndex_ = size_t(same - ranges.begin());
            rangeGeneration_ = state_->generation;
        }
        return state_->ranges[rangeIndex_];
    }

    std::shared_ptr<TracedFiles::State> state_;
    std::unique_ptr<RecordFile> inner_;
    uint32_t recordSize_ = 1;
    uint64_t position_ = 0;
    bool counted_ = false;  // counted among the files open now
    size_t rangeIndex_ = 0;
    uint64_t rangeGeneration_ = 0;  // 0: no range looked up for the path bound now
};

}  // namespace

TracedFiles::TracedFiles(FileSystem& inner) : state_(std::make_shared<State>()), inner_(&inner) {}
// Shares sibling's State, so both layers number operations in one sequence and fill the same log,
// counts and ranges.
TracedFiles::TracedFiles(const TracedFiles& sibling, FileSystem& inner) : state_(sibling.state_), inner_(&inner) {}

std::unique_ptr<RecordFile> TracedFiles::NewFile() { return std::make_unique<TracedFile>(state_, inner_->NewFile()); }

std::string TracedFiles::FullPathOf(const std::string& path) { return inner_->FullPathOf(path); }

PathKind TracedFiles::KindOf(const std::string& path) {
    // A failed question asks the inner layer nothing and gives the answer for a path that cannot
    // be read.
    return state_->NextPath(PathOpKind::Kind, path) ? PathKind::Other : inner_->KindOf(path);
}
FileStamp TracedFiles::StampOf(const std::string& path) {
    return state_->NextPath(PathOpKind::Stamp, path) ? FileStamp{} : inner_->StampOf(path);
}
std::optional<FileId> TracedFiles::IdOf(const std::string& path) {
    if (state_->NextPath(PathOpKind::Id, path)) return std::nullopt;
    return inner_->IdOf(path);
}
std::vector<std::string> TracedFiles::NamesIn(const std::string& folder) {
    if (state_->NextPath(PathOpKind::Names, folder)) return {};
    return inner_->NamesIn(folder);
}
// One listing, noted and failed as NamesIn is: what it looks at is the listing's.
std::vector<FolderEntry> TracedFiles::EntriesIn(const std::string& folder,
                                                const std::function<bool(const std::string&)>& look) {
    // A listing is noted and failed under the Names kind, the same as NamesIn.
    if (state_->NextPath(PathOpKind::Names, folder)) return {};
    return inner_->EntriesIn(folder, look);
}
int TracedFiles::MakeFolder(const std::string& path) {
    // A failed change returns the chosen code without calling the inner layer; either way Result
    // records the code.
    return state_->Result(state_->NextPath(PathOpKind::MakeFolder, path) ? state_->pathFailCode
                                                                         : inner_->MakeFolder(path));
}
int TracedFiles::Remove(const std::string& path) {
    return state_->Result(state_->NextPath(PathOpKind::Remove, path) ? state_->pathFailCode : inner_->Remove(path));
}
int TracedFiles::RenameNew(const std::string& from, const std::string& to) {
    return state_->Result(state_->NextPath(PathOpKind::RenameNew, from, to) ? state_->pathFailCode
                                                                            : inner_->RenameNew(from, to));
}
int TracedFiles::RenameOver(const std::string& from, const std::string& to) {
    return state_->Result(state_->NextPath(PathOpKind::RenameOver, from, to) ? state_->pathFailCode
                                                                             : inner_->RenameOver(from, to));
}
int TracedFiles::TryLock(const std::string& path, std::unique_ptr<FileLock>& held) {
    return state_->Result(state_->NextPath(PathOpKind::TryLock, path) ? state_->pathFailCode
                                                                      : inner_->TryLock(path, held));
}
bool TracedFiles::LockHeld(const std::string& path) {
    // When failed, it answers false without asking the inner layer.
    return !state_->NextPath(PathOpKind::LockHeld, path) && inner_->LockHeld(path);
}

const std::vector<PathOp>& TracedFiles::PathLog() const { return state_->pathLog; }

int TracedFiles::PathCount(PathOpKind kind) const {
    return int(std::count_if(state_->pathLog.begin(), state_->pathLog.end(),
                             [&](const PathOp& op) { return op.kind == kind; }));
}

void TracedFiles::FailPathAt(int n, int code, PathOpKind kind) {
    state_->pathFailAt = n;
    state_->pathFailCode = code;
    state_->pathFailKind = kind;
    // pathOfKind is reset so n counts from this call.
    state_->pathOfKind = 0;
}

int TracedFiles::Count() const { return state_->count; }

// The logging mode, the open-file count and the path failure code remain; raising generation makes
// every TracedFile look its range up afresh.
void TracedFiles::Restart() {
    state_->count = 0;
    state_->failAt = 0;
    state_->failCode = 0;
    state_->failKind.reset();
    state_->failed = false;
    state_->log.clear();
    state_->counts = {};
    state_->ranges.clear();
    ++state_->generation;
    state_->pathLog.clear();
    state_->pathFailAt = 0;
}

void TracedFiles::FailAt(int n, int code) {
    // n is taken relative to the current count, and 0 disarms any failure.
    state_->failAt = n == 0 ? 0 : state_->count + n;
    state_->failCode = code;
    state_->failKind.reset();
    state_->failed = false;
}

void TracedFiles::FailAt(int n, int code, FileOpKind only) {
    state_->failAt = n;
    state_->failCode = code;
    state_->failKind = only;
    // With a kind chosen, n counts only operations of that kind from this call.
    state_->ofKind = 0;
    state_->failed = false;
}

bool TracedFiles::Failed() const { return state_->failed; }

const std::vector<FileOp>& TracedFiles::Log() const { return state_->log; }

void TracedFiles::SetLogging(Logging logging) { state_->logging = logging; }

Bytes TracedFiles::Patched(Bytes before, const std::string& path) const {
    for (const FileOp& op : state_->log) {
        if (op.path != path || op.failedWith != 0 || op.raised) continue;
        // A successful Rewrite or CreateNew of the path empties the image before later writes
        // apply.
        if (op.kind == FileOpKind::Open && op.create && op.openResult == 0) before.clear();
        if (op.kind != FileOpKind::Write) continue;
        // A write past the end grows the image with zeros: size 10 and a 4-byte write at 8 gives
        // size 12 with bytes 8 to 11 replaced.
        if (before.size() < op.position + op.size) before.resize(size_t(op.position + op.size), 0);
        std::copy(op.written.begin(), op.written.end(), before.begin() + long(op.position));
    }
    // With Logging None only failed operations are kept, and those are skipped, so before comes
    // back unchanged.
    return before;
}

const OpCounts& TracedFiles::Counts() const { return state_->counts; }

int TracedFiles::OpenNow() const { return state_->openNow; }

std::vector<uint64_t> TracedFiles::Seeks() const {
    std::vector<uint64_t> at;
    // Built from the log, so seeks appear here only when Logging is All.
    for (const FileOp& op : state_->log)
        if (op.kind == FileOpKind::Seek) at.push_back(op.position);
    return at;
}

// Returns a copy, so later operations do not change what the caller holds.
std::vector<FileRange> TracedFiles::Touched() const { return state_->ranges; }

const char* KindName(FileOpKind kind) {
    switch (kind) {
        case FileOpKind::Open:
            return "open";
        case FileOpKind::Seek:
            return "seek";
        case FileOpKind::Read:
            return "read";
        case FileOpKind::Write:
            return "write";
        case FileOpKind::Close:
            return "close";
    }
    return "?";
}

const char* KindName(PathOpKind kind) {
    switch (kind) {
        case PathOpKind::Kind:
            return "kind";
        case PathOpKind::Stamp:
            return "stamp";
        case PathOpKind::Id:
            return "identity";
        case PathOpKind::Names:
            return "names";
        case PathOpKind::MakeFolder:
            return "make folder";
        case PathOpKind::Remove:
            return "remove";
        case PathOpKind::RenameNew:
            return "rename";
        case PathOpKind::RenameOver:
            return "rename over";
        case PathOpKind::TryLock:
            return "lock";
        case PathOpKind::LockHeld:
            return "lock held";
        case PathOpKind::Flush:
            return "flush";
    }
    return "?";
}

// Built by appending only: g++ 12 sees a false overlap in the inlined inserts of "#" + text (-Wrestrict).
std::string Describe(const FileOp& op) {
    std::string text = "#";
    text += std::to_string(op.number);
    text += ' ';
    text += KindName(op.kind);
    if (op.kind == FileOpKind::Open && op.create) text += " (create)";
    text += ' ';
    // find_last_of gives npos with no separator, and npos + 1 wraps to 0, so a bare name is kept
    // whole.
    text += std::string_view(op.path).substr(op.path.find_last_of("/\\") + 1);
    text += " @";
    text += std::to_string(op.position);
    // A seek, open or close moves no bytes, so no size is written for it.
    if (op.size != 0) {
        text += ' ';
        text += std::to_string(op.size);
    }
    return text;
}

}  // namespace tarvel::fixtures
