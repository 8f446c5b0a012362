/*
 * Wraps each record file of an inner files layer so that every counted operation goes through one
 * shared State. Next numbers the operation and says whether it is the one chosen to fail, Keeps
 * decides whether it is noted, and the note goes into one log for all files. FaultyFiles gives the
 * same State to every file it makes, so numbers run on across files, and FailAt, Restart and Log
 * act on all of them at once.
 */
#include "FaultyFiles.h"

#include "platform/files/IoError.h"

namespace tarvel::fixtures {

// The layer and each file it made hold this by shared_ptr, so a file that outlives the layer still
// counts into it.
struct FaultyFiles::State {
    int count = 0;
    int failAt = 0;
    int failCode = 0;
    bool failed = false;
    FaultyFiles::Logging logging = FaultyFiles::Logging::All;
    std::vector<FileOp> log;

    // Counts one operation and tells the code to fail it with, or 0.
    int Next() {
        // The count grows before the check, so the operation's own number is count when it is
        // noted; a failAt of 0 fails none.
        ++count;
        if (failAt == 0 || count != failAt) return 0;
        failed = true;
        return failCode;
    }
    // Whether an operation is noted: all of them, or only those that change files and the failed one.
    bool Keeps(FileOpKind kind, int code) const {
        switch (logging) {
            case FaultyFiles::Logging::All: return true;
            // Changes keeps just what Patched reads: opens, writes, and any failed operation.
            case FaultyFiles::Logging::Changes: return code != 0 || kind == FileOpKind::Write || kind == FileOpKind::Open;
            case FaultyFiles::Logging::None: return code != 0;
        }
        return true;
    }
};

namespace {

class FaultyFile final : public RecordFile {
public:
    FaultyFile(std::shared_ptr<FaultyFiles::State> state, std::unique_ptr<RecordFile> inner)
        : state_(std::move(state)), inner_(std::move(inner)) {}

    void Assign(const std::string& path) override {
        path_ = path;
        inner_->Assign(path);
    }
    // Rewrite and CreateNew both note create as true, so Patched treats either one as emptying the
    // file.
    void Reset(uint32_t recordSize) override { Open(recordSize, false); }
    void Rewrite(uint32_t recordSize) override { Open(recordSize, true); }
    void CreateNew(uint32_t recordSize) override { Open(recordSize, true, true); }
    // The tests do not make the disk wait for a flush; the platform's own is tested on its own.
    void Flush() override {}

    void Seek(uint32_t record) override {
        // A seek's position is in bytes: record 5 with records of 16 bytes is byte 80.
        const uint64_t to = uint64_t(record) * recordSize_;
        Pass(FileOpKind::Seek, to, {}, [&] { inner_->Seek(record); });
        // The position moves only when Pass returns, so a failed seek, read or write leaves it
        // where it was.
        position_ = to;
    }
    void Read(std::span<uint8_t> record) override {
        Pass(FileOpKind::Read, position_, {record.data(), record.size()}, [&] { inner_->Read(record); });
        position_ += record.size();
    }
    void Write(std::span<const uint8_t> record) override {
        Pass(FileOpKind::Write, position_, record, [&] { inner_->Write(record); });
        position_ += record.size();
    }
    void Close() override {
        Pass(FileOpKind::Close, position_, {}, [&] { inner_->Close(); });
    }
    bool IsOpen() const override { return inner_->IsOpen(); }

private:
    // Runs the operation unless it is the one to fail, and notes it either way. The note is made only
    // when it is kept, so that long walks stay fast.
    template <class F>
    void Pass(FileOpKind kind, uint64_t position, std::span<const uint8_t> bytes, F&& operation) {
        // With a nonzero code the inner file is never called and the note carries failedWith;
        // otherwise the inner call runs, and an IoError from it is noted with raised and passed on
        // unchanged.
        const int code = state_->Next();
        bool raised = false;
        if (code == 0) {
            try {
                operation();
            } catch (const IoError&) {
                raised = true;
                Note(kind, position, bytes, code, raised);
                throw;
            }
        }
        Note(kind, position, bytes, code, raised);
        if (code != 0) throw IoError(code);
    }

    // The note is built only when Keeps asks for it, and only a write copies its bytes.
    void Note(FileOpKind kind, uint64_t position, std::span<const uint8_t> bytes, int code, bool raised,
              bool create = false, int openResult = 0) {
        if (!state_->Keeps(kind, code)) return;
        FileOp op;
        op.number = state_->count;
        op.kind = kind;
        op.path = path_;
        op.create = create;
        op.position = position;
        op.size = uint32_t(bytes.size());
        if (kind == FileOpKind::Write) op.written.assign(bytes.begin(), bytes.end());
        op.failedWith = code;
        op.openResult = openResult;
        op.raised = raised;
        state_->log.push_back(std::move(op));
    }

    // A failed open does not raise: it closes the inner file if open, swallowing an error from
    // that close, and reports the code through LastOpenResult. Either way the record size and
    // position are reset and the open is noted.
    void Open(uint32_t recordSize, bool create, bool createNew = false) {
        const int code = state_->Next();
        if (code != 0) {
            // As a locked file: whatever was open is closed, and nothing opens.
            if (inner_->IsOpen()) {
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
            else
                inner_->Reset(recordSize);
            lastOpen_ = inner_->LastOpenResult();
        }
        // A record size of 0 counts as 1, so seeks then move by single bytes.
        recordSize_ = recordSize == 0 ? 1 : recordSize;
        position_ = 0;
        Note(FileOpKind::Open, 0, {}, code, false, create, lastOpen_);
    }

    std::shared_ptr<FaultyFiles::State> state_;
    std::unique_ptr<RecordFile> inner_;
    uint32_t recordSize_ = 1;
    uint64_t position_ = 0;
};

}  // namespace

FaultyFiles::FaultyFiles(FileSystem& inner) : state_(std::make_shared<State>()), inner_(&inner) {}

std::unique_ptr<RecordFile> FaultyFiles::NewFile() { return std::make_unique<FaultyFile>(state_, inner_->NewFile()); }

int FaultyFiles::Count() const { return state_->count; }

void FaultyFiles::Restart() {
    state_->count = 0;
    state_->failAt = 0;
    state_->failCode = 0;
    state_->failed = false;
    state_->log.clear();
}

void FaultyFiles::FailAt(int n, int code) {
    // n counts from now: with 7 operations done, FailAt(3, code) fails the tenth overall, the
    // third to come.
    state_->failAt = n == 0 ? 0 : state_->count + n;
    state_->failCode = code;
    state_->failed = false;
}

bool FaultyFiles::Failed() const { return state_->failed; }

const std::vector<FileOp>& FaultyFiles::Log() const { return state_->log; }

void FaultyFiles::SetLogging(Logging logging) { state_->logging = logging; }

// Replays the path's kept notes in order: a create open that succeeded empties the bytes, and each
// write lays its bytes at its position, zero-filling any gap. With 8 bytes before, a write of 4 at
// byte 10 gives 14 bytes, with bytes 8 and 9 zero. Under Logging::None no writes are kept, so
// nothing is replayed.
Bytes FaultyFiles::Patched(Bytes before, const std::string& path) const {
    for (const FileOp& op : state_->log) {
        if (op.path != path || op.failedWith != 0 || op.raised) continue;
        if (op.kind == FileOpKind::Open && op.create && op.openResult == 0) before.clear();
        if (op.kind != FileOpKind::Write) continue;
        if (before.size() < op.position + op.size) before.resize(size_t(op.position + op.size), 0);
        std::copy(op.written.begin(), op.written.end(), before.begin() + long(op.position));
    }
    return before;
}

const char* KindName(FileOpKind kind) {
    switch (kind) {
        case FileOpKind::Open: return "open";
        case FileOpKind::Seek: return "seek";
        case FileOpKind::Read: return "read";
        case FileOpKind::Write: return "write";
        case FileOpKind::Close: return "close";
    }
    return "?";
}

std::string Describe(const FileOp& op) {
    // With no separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    std::string name = op.path.substr(op.path.find_last_of("/\\") + 1);
    std::string text = "#" + std::to_string(op.number) + " " + KindName(op.kind);
    if (op.kind == FileOpKind::Open && op.create) text += " (create)";
    text += " " + name + " @" + std::to_string(op.position);
    // Opens, seeks, closes and empty moves leave the size out.
    if (op.size != 0) text += " " + std::to_string(op.size);
    return text;
}

}  // namespace tarvel::fixtures
