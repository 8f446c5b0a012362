/*
 * Keeps one file in memory behind the RecordFile interface. Every MemoryFile made by
 * MemoryFiles::NewFile shares its owner's byte vector, written map and exists flag. A Rewrite
 * through one variable therefore clears what every other variable reads. Reset opens only if the
 * file exists, and Seek, Read, Write and Close each require an open variable.
 */
#include "cli/MemoryFile.h"

#include "platform/files/IoError.h"

namespace tarvel::cli {

class MemoryFile final : public RecordFile {
public:
    explicit MemoryFile(MemoryFiles& files) : files_(files) {}

    void Assign(const std::string& path) override { path_ = path; }
    void Reset(uint32_t recordSize) override {
        open_ = files_.exists_;
        // A missing file leaves the variable closed, with kIoFileNotFound as its open result.
        lastOpen_ = open_ ? 0 : kIoFileNotFound;
        Start(recordSize);
    }
    void Rewrite(uint32_t recordSize) override {
        // Rewrite empties the shared bytes but not the written map, so Written() still reports
        // bytes from earlier writes.
        files_.bytes_.clear();
        files_.exists_ = open_ = true;
        lastOpen_ = 0;
        Start(recordSize);
    }
    void Seek(uint32_t record) override {
        RequireOpen();
        at_ = uint64_t(record) * recordSize_;
    }
    void Read(std::span<uint8_t> record) override {
        RequireOpen();
        for (uint8_t& b : record) {
            // A read that runs past the end throws after filling the bytes that were present, and
            // at_ is left just past the last byte read.
            if (at_ >= files_.bytes_.size()) throw IoError(kIoReadBeyondEnd);
            b = files_.bytes_[size_t(at_++)];
        }
    }
    void Write(std::span<const uint8_t> record) override {
        RequireOpen();
        for (uint8_t b : record) {
            // Writing past the end pads with zeros. With record size 4, Seek(2) on 3 bytes and
            // then a one-byte write gives 9 bytes, zeros at offsets 3 to 7.
            if (at_ >= files_.bytes_.size()) files_.bytes_.resize(size_t(at_ + 1), 0);
            files_.bytes_[size_t(at_)] = b;
            files_.written_[uint32_t(at_)] = b;
            ++at_;
        }
    }
    void Close() override {
        RequireOpen();
        open_ = false;
    }
    bool IsOpen() const override { return open_; }

private:
    void Start(uint32_t recordSize) {
        // A record size of 0 is treated as 1, so Seek still advances by record.
        recordSize_ = recordSize == 0 ? 1 : recordSize;
        at_ = 0;
    }
    void RequireOpen() const {
        if (!open_) throw IoError(kIoFileNotOpen);
    }

    MemoryFiles& files_;
    bool open_ = false;
    uint32_t recordSize_ = 1;
    uint64_t at_ = 0;
};

std::unique_ptr<RecordFile> MemoryFiles::NewFile() { return std::make_unique<MemoryFile>(*this); }

}  // namespace tarvel::cli
