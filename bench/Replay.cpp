/*
 * Replays a traced action's file operations in two ways. BareReplay turns the log into one Op per
 * system call over an index of distinct paths. It also notes which files the action found absent
 * and how many descriptors it found open on each, so that Prepare can restore that state before
 * each timed Run. BufferedReplay fills each file's range buffers up front, so that its Run does
 * only one open, read, write and close per file.
 */
#include "Replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace tarvel::bench {

namespace {

int OpenForReplay(const FileRange& r) {
    // O_CREAT | O_TRUNC is used only for a file the action created, which Prepare has just
    // unlinked; any other file must already exist or this throws.
    int fd = open(r.path.c_str(), O_RDWR | O_CLOEXEC | (r.created ? O_CREAT | O_TRUNC : 0), 0666);
    if (fd < 0) throw std::runtime_error("replay: cannot open " + r.path);
    return fd;
}

void ReadRange(int fd, std::vector<uint8_t>& buffer, uint64_t at) {
    // Any count other than the whole buffer throws, including -1 on error; the buffer's size is
    // the range's length.
    if (pread(fd, buffer.data(), buffer.size(), off_t(at)) != ssize_t(buffer.size()))
        throw std::runtime_error("replay: short read");
}

}  // namespace

BareReplay::BareReplay(const std::vector<FileOp>& log) {
    size_t most = 0;
    for (const FileOp& op : log) {
        auto known = std::find(paths_.begin(), paths_.end(), op.path);
        const size_t file = size_t(known - paths_.begin());
        const bool first = known == paths_.end();
        if (first) paths_.push_back(op.path);
        // A file whose first logged operation is not an open was already there before the action.
        if (first && op.kind != fixtures::FileOpKind::Open) made_.push_back(false);
        switch (op.kind) {
            case fixtures::FileOpKind::Open:
                // The first open of a file tells whether it was there before the action: not when a
                // CreateNew of it worked, nor when an open of it failed.
                if (first) made_.push_back(op.createNew ? op.openResult == 0 : !op.create && op.openResult != 0);
                // The close that an open of an open variable implies is logged as its own Close,
                // placed before the open.
                if (op.closedFirst) log_.push_back({.kind = Op::Close, .file = file});
                log_.push_back({.kind = op.createNew ? Op::CreateNew
                                        : op.create  ? Op::Create
                                                     : Op::Open,
                                .file = file});
                break;
            case fixtures::FileOpKind::Close:
                log_.push_back({.kind = Op::Close, .file = file});
                break;
            case fixtures::FileOpKind::Seek:
                log_.push_back({.kind = Op::Seek, .file = file, .at = op.position});
                break;
            case fixtures::FileOpKind::Read:
                log_.push_back({.kind = Op::Read, .file = file, .size = op.size});
                break;
            case fixtures::FileOpKind::Write:
                log_.push_back({.kind = Op::Write, .file = file, .bytes = op.written});
                break;
        }
        most = std::max(most, size_t(op.size));
    }
    // The variables open on each file when the action began: those its operations use or close before
    // opening one.
    found_.assign(paths_.size(), 0);
    // Counts, per file, the variables opened during the action; an op that finds none open must
    // use or close one that was open from the start. Example: for Seek, Read, Close, Open, the
    // Seek counts one found and sets depth 1, the Close drops it to 0 and the Open raises it to 1,
    // so found is 1.
    std::vector<int> depth(paths_.size());
    for (const Op& op : log_) {
        int& d = depth[op.file];
        if (op.kind == Op::Open || op.kind == Op::Create || op.kind == Op::CreateNew)
            ++d;
        else if (d > 0 && op.kind == Op::Close)
            --d;
        else if (d == 0) {
            ++found_[op.file];
            // A found variable used by a Seek, Read or Write stays open for the ops after it; a
            // Close at depth 0 counts one found and leaves none open.
            d = op.kind == Op::Close ? 0 : 1;
        }
    }
    open_.resize(paths_.size());
    scratch_.resize(most);
}

// Opens that fail, as the export's look for an existing file does, fail here the same way and leave
// nothing open.
void BareReplay::Run() {
    for (const Op& op : log_) {
        std::vector<int>& open = open_[op.file];
        // The descriptor opened last on the file is the one used. It is -1 when none is open, and
        // then a Read or Write fails at the call and throws as short.
        const int fd = open.empty() ? -1 : open.back();
        const char* path = paths_[op.file].c_str();
        int opened = -1;
        switch (op.kind) {
            case Op::Open:
                opened = ::open(path, O_RDWR | O_CLOEXEC);
                break;
            case Op::Create:
                opened = ::open(path, O_RDWR | O_CLOEXEC | O_CREAT | O_TRUNC, 0666);
                break;
            case Op::CreateNew:
                opened = ::open(path, O_RDWR | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
                break;
            case Op::Close:
                if (fd >= 0) close(fd);
                if (!open.empty()) open.pop_back();
                break;
            case Op::Seek:
                lseek(fd, off_t(op.at), SEEK_SET);
                break;
            case Op::Read:
                if (read(fd, scratch_.data(), op.size) != ssize_t(op.size))
                    throw std::runtime_error("bare replay: short read");
                break;
            case Op::Write:
                if (write(fd, op.bytes.data(), op.bytes.size()) != ssize_t(op.bytes.size()))
                    throw std::runtime_error("bare replay: short write");
                break;
        }
        // A failed open pushes nothing, so each file's stack holds only descriptors that really
        // are open.
        if (opened >= 0) open.push_back(opened);
    }
}

BareReplay::~BareReplay() { CloseAll(); }

void BareReplay::CloseAll() {
    for (std::vector<int>& open : open_) {
        for (int fd : open) close(fd);
        open.clear();
    }
}

void BareReplay::Prepare() {
    CloseAll();
    for (size_t file = 0; file < paths_.size(); ++file) {
        // Unlinked before the found variables are reopened; a failure on a file that is already
        // missing is ignored.
        if (made_[file]) unlink(paths_[file].c_str());
        for (int k = 0; k < found_[file]; ++k) {
            const int fd = open(paths_[file].c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) throw std::runtime_error("bare replay: cannot open " + paths_[file]);
            open_[file].push_back(fd);
        }
    }
}

BufferedReplay::BufferedReplay(std::vector<FileRange> files, const fixtures::TracedFiles& traced) {
    for (FileRange& r : files) {
        Item item{.range = std::move(r)};
        const FileRange& f = item.range;
        if (f.Reads()) item.readBuffer.resize(f.readHi - f.readLo);
        if (f.Writes() && f.created) {
            // For a created file, the bytes come from the traced writes applied to an empty start,
            // then sliced to the write range.
            const fixtures::Bytes made = traced.Patched({}, f.path);
            item.writeBuffer.assign(made.begin() + ptrdiff_t(f.writeLo), made.begin() + ptrdiff_t(f.writeHi));
        } else if (f.Writes()) {
            item.writeBuffer.resize(f.writeHi - f.writeLo);
            // For a file that already existed, the bytes are those now in it over the write range,
            // read once here, outside the timing.
            int fd = open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) throw std::runtime_error("replay: cannot read " + f.path);
            ReadRange(fd, item.writeBuffer, f.writeLo);
            close(fd);
        }
        items_.push_back(std::move(item));
    }
}

void BufferedReplay::Prepare() {
    for (const Item& item : items_)
        if (item.range.created) unlink(item.range.path.c_str());
}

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

int BufferedReplay::Ops() const {
    int ops = 0;
    // Counts the same calls as Run without making them: an open and a close per file, plus one for
    // a read and one for a write, so a file that is both read and written counts 4.
    for (const Item& item : items_) ops += 2 + int(item.range.Reads()) + int(item.range.Writes());
    return ops;
}

}  // namespace tarvel::bench
