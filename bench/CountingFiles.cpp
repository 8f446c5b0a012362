/*
 * Counts and records every operation that the editor's file variables ask for, so that a benchmark
 * can compare them with the least needed and replay them without the program. Each CountingFile
 * passes its calls to a platform file and reports each one to its CountingFiles owner. The owner
 * updates the counts, optionally logs the operation, and updates a byte range in a Track that the
 * variable and the owner share. Touched merges those ranges by path for BufferedReplay, and Log
 * feeds BareReplay. Both replays need Prepare before each Run.
 */
#include "CountingFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace tarvel::bench {

// What one file variable did to the file it was bound to since the last Begin.
struct CountingFiles::Track {
    // Starts with an empty read range and an empty write range (lo above hi). Begin empties it
    // again but keeps the path.
    FileRange range;
};

// Holds a reference to its owner, so the CountingFiles must outlive every variable it hands out.
class CountingFile final : public RecordFile {
public:
    explicit CountingFile(CountingFiles& owner) : owner_(owner), inner_(PlatformFiles().NewFile()) {}

    // Each binding makes a fresh Track, so a variable bound to two paths leaves one track per
    // path. The old track stays in the owner's list until Begin finds that only the owner holds
    // it.
    void Assign(const std::string& path) override {
        path_ = path;
        inner_->Assign(path);
        track_ = std::make_shared<CountingFiles::Track>();
        track_->range.path = path;
        owner_.tracks_.push_back(track_);
    }
    void Reset(uint32_t recordSize) override { Open(recordSize, false); }
    void Rewrite(uint32_t recordSize) override { Open(recordSize, true); }
    void CreateNew(uint32_t recordSize) override { Open(recordSize, true, true); }
    void Flush() override { inner_->Flush(); }
    // position_ is a byte offset: with a record size of 16, Seek(3) gives 48, and only Seek
    // records a position in the log.
    void Seek(uint32_t record) override {
        ++owner_.counts_.seeks;
        inner_->Seek(record);
        position_ = uint64_t(record) * recordSize_;
        owner_.Note(FileOp::Seek, path_, position_, {});
    }
    // Widens the read range to cover the bytes just read: 50 bytes from position 0 give [0, 50).
    // The range is updated after the inner read and the counts.
    void Read(std::span<uint8_t> record) override {
        ++owner_.counts_.reads;
        inner_->Read(record);
        owner_.counts_.bytesRead += int64_t(record.size());
        owner_.Note(FileOp::Read, path_, 0, record);
        FileRange& r = Range();
        r.readLo = std::min(r.readLo, position_);
        position_ += record.size();
        r.readHi = std::max(r.readHi, position_);
    }
    void Write(std::span<const uint8_t> record) override {
        ++owner_.counts_.writes;
        inner_->Write(record);
        owner_.counts_.bytesWritten += int64_t(record.size());
        owner_.Note(FileOp::Write, path_, 0, record);
        FileRange& r = Range();
        r.writeLo = std::min(r.writeLo, position_);
        position_ += record.size();
        r.writeHi = std::max(r.writeHi, position_);
    }
    void Close() override {
        ++owner_.counts_.closes;
        inner_->Close();
        owner_.Note(FileOp::Close, path_, 0, {});
    }
    bool IsOpen() const override { return inner_->IsOpen(); }

private:
    // Counts an open even when it fails, and counts the implicit close of a variable that is still
    // open. A record size of 0 is kept as 1 so that Seek still gives a byte offset.
    void Open(uint32_t recordSize, bool create, bool createNew = false) {
        if (inner_->IsOpen()) {
            ++owner_.counts_.closes;
            owner_.Note(FileOp::Close, path_, 0, {});
        }
        ++owner_.counts_.opens;
        owner_.Note(create ? FileOp::Create : FileOp::Open, path_, 0, {});
        if (createNew) {
            inner_->CreateNew(recordSize);
        } else if (create) {
            inner_->Rewrite(recordSize);
        } else {
            inner_->Reset(recordSize);
        }
        lastOpen_ = inner_->LastOpenResult();
        recordSize_ = recordSize == 0 ? 1 : recordSize;
        position_ = 0;
        // Only a successful create or rewrite marks the file, so that BufferedReplay truncates it
        // and Prepare removes it.
        if (create && lastOpen_ == 0) Range().created = true;
    }
    FileRange& Range() {
        if (!track_) throw std::logic_error("a file operation on a variable that was never bound");
        return track_->range;
    }

    CountingFiles& owner_;
    std::unique_ptr<RecordFile> inner_;
    std::shared_ptr<CountingFiles::Track> track_;
    uint32_t recordSize_ = 1;
    uint64_t position_ = 0;
};

std::unique_ptr<RecordFile> CountingFiles::NewFile() {
    return std::make_unique<CountingFile>(*this);
}

// The index is taken before the path is pushed, so a new path gets the old list length: with [a,
// b] logged, c gets 2.
void CountingFiles::Note(FileOp::Kind kind, const std::string& path, uint64_t at, std::span<const uint8_t> bytes) {
    if (!logging_) return;
    auto known = std::find(logPaths_.begin(), logPaths_.end(), path);
    int file = int(known - logPaths_.begin());
    if (known == logPaths_.end()) logPaths_.push_back(path);
    log_.push_back({.kind = kind, .file = file, .at = at, .bytes = {bytes.begin(), bytes.end()}});
}

void CountingFiles::Begin(bool log) {
    counts_ = {};
    logging_ = log;
    log_.clear();
    logPaths_.clear();
    // Tracks only this layer still holds belong to variables that are gone.
    std::erase_if(tracks_, [](const auto& t) { return t.use_count() == 1; });
    // Keeps the path so that a variable still bound goes on reporting under it.
    for (auto& t : tracks_) t->range = FileRange{.path = t->range.path};
}

// Skips tracks that did nothing and merges the rest by min and max per path. Reads [0, 10) and
// [20, 30) of one file become [0, 30), which also covers the gap between them.
std::vector<FileRange> CountingFiles::Touched() const {
    std::vector<FileRange> files;
    for (const auto& t : tracks_) {
        const FileRange& r = t->range;
        if (!r.Reads() && !r.Writes() && !r.created) continue;
        auto same = std::find_if(files.begin(), files.end(), [&](const FileRange& f) { return f.path == r.path; });
        if (same == files.end()) {
            files.push_back(r);
            continue;
        }
        same->readLo = std::min(same->readLo, r.readLo);
        same->readHi = std::max(same->readHi, r.readHi);
        same->writeLo = std::min(same->writeLo, r.writeLo);
        same->writeHi = std::max(same->writeHi, r.writeHi);
        same->created = same->created || r.created;
    }
    return files;
}

namespace {

int OpenForReplay(const FileRange& r) {
    // A created file is truncated, so the replay writes into a file as new as the action's.
    int fd = open(r.path.c_str(), O_RDWR | O_CLOEXEC | (r.created ? O_CREAT | O_TRUNC : 0), 0666);
    if (fd < 0) throw std::runtime_error("replay: cannot open " + r.path);
    return fd;
}

// One pread at an absolute offset that must return the whole buffer.
void ReadRange(int fd, std::vector<uint8_t>& buffer, uint64_t at) {
    if (pread(fd, buffer.data(), buffer.size(), off_t(at)) != ssize_t(buffer.size()))
        throw std::runtime_error("replay: short read");
}

}  // namespace

// The scratch buffer is sized to the largest logged operation so that every read fits; each
// descriptor starts at -1.
BareReplay::BareReplay(std::vector<FileOp> log, std::vector<std::string> paths)
    : log_(std::move(log)), paths_(std::move(paths)), fds_(paths_.size(), -1) {
    size_t most = 0;
    for (const FileOp& op : log_) most = std::max(most, op.bytes.size());
    scratch_.resize(most);
}

// Opens that fail, as the export's look for an existing file does, fail here the same way.
void BareReplay::Run() {
    for (const FileOp& op : log_) {
        // A reference, so that Open and Close update the table that later operations use.
        int& fd = fds_[size_t(op.file)];
        switch (op.kind) {
            case FileOp::Open:
            case FileOp::Create:
                fd = open(paths_[size_t(op.file)].c_str(),
                          O_RDWR | O_CLOEXEC | (op.kind == FileOp::Create ? O_CREAT | O_TRUNC : 0), 0666);
                break;
            case FileOp::Close:
                close(fd);
                fd = -1;
                break;
            case FileOp::Seek:
                lseek(fd, off_t(op.at), SEEK_SET);
                break;
            case FileOp::Read:
                if (read(fd, scratch_.data(), op.bytes.size()) != ssize_t(op.bytes.size()))
                    throw std::runtime_error("bare replay: short read");
                break;
            case FileOp::Write:
                if (write(fd, op.bytes.data(), op.bytes.size()) != ssize_t(op.bytes.size()))
                    throw std::runtime_error("bare replay: short write");
                break;
        }
    }
}

// Closes whatever descriptors the last Run left open.
BareReplay::~BareReplay() {
    for (int fd : fds_)
        if (fd >= 0) close(fd);
}

// Opens every file whose first logged operation is not an open, since the action found those files
// already open.
void BareReplay::Prepare() {
    for (int& fd : fds_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    std::vector<bool> seen(paths_.size());
    for (const FileOp& op : log_) {
        if (seen[size_t(op.file)]) continue;
        seen[size_t(op.file)] = true;
        if (op.kind == FileOp::Open || op.kind == FileOp::Create) continue;
        fds_[size_t(op.file)] = open(paths_[size_t(op.file)].c_str(), O_RDWR | O_CLOEXEC);
    }
}

// Fills each write buffer from the file's current bytes, so that Run writes back exactly what the
// action left. The read buffer is only sized. A file with a write range must be readable now.
BufferedReplay::BufferedReplay(std::vector<FileRange> files) {
    for (FileRange& r : files) {
        Item item{.range = std::move(r)};
        const FileRange& f = item.range;
        int fd = open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (f.Reads()) item.readBuffer.resize(f.readHi - f.readLo);
        if (f.Writes()) {
            item.writeBuffer.resize(f.writeHi - f.writeLo);
            if (fd < 0) throw std::runtime_error("replay: cannot read " + f.path);
            ReadRange(fd, item.writeBuffer, f.writeLo);
        }
        if (fd >= 0) close(fd);
        items_.push_back(std::move(item));
    }
}

// Removes the files the action created, so that Run's O_CREAT makes them again.
void BufferedReplay::Prepare() {
    for (const Item& item : items_)
        if (item.range.created) unlink(item.range.path.c_str());
}

// Counts one open and one close per file, plus one read and one write where the range is not
// empty.
int BufferedReplay::Run() {
    int ops = 0;
    for (Item& item : items_) {
        const FileRange& f = item.range;
        int fd = OpenForReplay(f);
        ++ops;
        if (f.Reads()) {
            ReadRange(fd, item.readBuffer, f.readLo);
            ++ops;
        }
        if (f.Writes()) {
            if (pwrite(fd, item.writeBuffer.data(), item.writeBuffer.size(), off_t(f.writeLo)) !=
                ssize_t(item.writeBuffer.size()))
                throw std::runtime_error("replay: short write");
            ++ops;
        }
        close(fd);
        ++ops;
    }
    return ops;
}

// Gives the same count as Run without touching the files: a file both read and written counts 4.
int BufferedReplay::Ops() const {
    int ops = 0;
    for (const Item& item : items_) ops += 2 + int(item.range.Reads()) + int(item.range.Writes());
    return ops;
}

}  // namespace tarvel::bench
