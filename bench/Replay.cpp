#include "Replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace tarvel::bench {

namespace {

int OpenForReplay(const FileRange& r) {
    int fd = open(r.path.c_str(), O_RDWR | O_CLOEXEC | (r.created ? O_CREAT | O_TRUNC : 0), 0666);
    if (fd < 0) throw std::runtime_error("replay: cannot open " + r.path);
    return fd;
}

void ReadRange(int fd, std::vector<uint8_t>& buffer, uint64_t at) {
    if (pread(fd, buffer.data(), buffer.size(), off_t(at)) != ssize_t(buffer.size()))
        throw std::runtime_error("replay: short read");
}

}  // namespace

BareReplay::BareReplay(const std::vector<FileOp>& log) {
    size_t most = 0;
    for (const FileOp& op : log) {
        auto known = std::find(paths_.begin(), paths_.end(), op.path);
        const size_t file = size_t(known - paths_.begin());
        if (known == paths_.end()) paths_.push_back(op.path);
        switch (op.kind) {
            case fixtures::FileOpKind::Open:
                if (op.closedFirst) log_.push_back({.kind = Op::Close, .file = file});
                log_.push_back({.kind = op.create ? Op::Create : Op::Open, .file = file});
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
    fds_.assign(paths_.size(), -1);
    scratch_.resize(most);
}

// Opens that fail, as the export's look for an existing file does, fail here the same way.
void BareReplay::Run() {
    for (const Op& op : log_) {
        int& fd = fds_[op.file];
        switch (op.kind) {
            case Op::Open:
            case Op::Create:
                fd = open(paths_[op.file].c_str(), O_RDWR | O_CLOEXEC | (op.kind == Op::Create ? O_CREAT | O_TRUNC : 0),
                          0666);
                break;
            case Op::Close:
                close(fd);
                fd = -1;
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
    }
}

BareReplay::~BareReplay() {
    for (int fd : fds_)
        if (fd >= 0) close(fd);
}

void BareReplay::Prepare() {
    for (int& fd : fds_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    std::vector<bool> seen(paths_.size());
    for (const Op& op : log_) {
        if (seen[op.file]) continue;
        seen[op.file] = true;
        if (op.kind == Op::Open || op.kind == Op::Create) continue;
        fds_[op.file] = open(paths_[op.file].c_str(), O_RDWR | O_CLOEXEC);
    }
}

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
    for (const Item& item : items_) ops += 2 + int(item.range.Reads()) + int(item.range.Writes());
    return ops;
}

}  // namespace tarvel::bench
