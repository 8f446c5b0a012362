/*
 * Keeps files as byte vectors in a map shared by every file that a MemoryFiles makes, so one
 * file's writes are what another's reads see. changed_ adds up, across all files, what each write
 * grows and alters.
 */
#include "MemoryFiles.h"

#include <algorithm>

#include "platform/files/IoError.h"

namespace tarvel::fixtures {
namespace {

// No input grows a file beyond this; a write that would is a full disk.
constexpr uint64_t kMaxFileSize = uint64_t(64) << 20;

class MemoryFile final : public RecordFile {
public:
    MemoryFile(std::map<std::string, Bytes>& files, size_t& changed) : files_(files), changed_(changed) {}

    void Assign(const std::string& path) override { path_ = path; }

    void Reset(uint32_t recordSize) override {
        Open(recordSize);
        auto it = files_.find(path_);
        if (it == files_.end()) {
            // A missing path leaves the file closed, with kIoFileNotFound for LastOpenResult, and
            // does not raise.
            lastOpen_ = kIoFileNotFound;
            return;
        }
        file_ = &it->second;
    }

    void Rewrite(uint32_t recordSize) override {
        Open(recordSize);
        // operator[] makes the entry when it is missing, and an existing one is emptied.
        file_ = &files_[path_];
        file_->clear();
    }

    void Seek(uint32_t record) override {
        RequireOpen();
        pos_ = uint64_t(record) * recordSize_;
    }

    void Read(std::span<uint8_t> record) override {
        RequireOpen();
        const uint64_t available = pos_ < file_->size() ? file_->size() - pos_ : 0;
        const size_t n = size_t(std::min<uint64_t>(available, record.size()));
        if (n > 0) std::copy_n(file_->data() + pos_, n, record.data());
        pos_ += n;
        // A short read keeps the bytes it found before it raises: reading 4 bytes from byte 8 of a
        // 10-byte file copies 2 and leaves pos_ at 10.
        if (n < record.size()) throw IoError(kIoReadBeyondEnd);
    }

    void Write(std::span<const uint8_t> record) override {
        RequireOpen();
        if (record.empty()) return;
        // The limit is checked before anything changes, so a write that would pass 64 MiB leaves
        // the file as it was.
        if (pos_ + record.size() > kMaxFileSize) throw IoError(kIoDiskFull);
        if (pos_ + record.size() > file_->size()) {
            changed_ += size_t(pos_ + record.size() - std::max<uint64_t>(pos_, file_->size()));
            // Growing fills any gap between the old end and pos_ with zeros.
            file_->resize(size_t(pos_ + record.size()));
        }
        for (uint8_t b : record) {
            uint8_t& at = (*file_)[size_t(pos_++)];
            if (at != b) ++changed_;
            at = b;
        }
    }

    void Close() override {
        RequireOpen();
        file_ = nullptr;
    }

    bool IsOpen() const override { return file_ != nullptr; }

private:
    // A variable that is open is closed first.
    void Open(uint32_t recordSize) {
        file_ = nullptr;
        pos_ = 0;
        recordSize_ = recordSize == 0 ? 1 : recordSize;
        lastOpen_ = 0;
    }

    void RequireOpen() const {
        if (file_ == nullptr) throw IoError(kIoFileNotOpen);
    }

    std::map<std::string, Bytes>& files_;
    size_t& changed_;
    Bytes* file_ = nullptr;  // a map's elements stay where they are
    uint64_t pos_ = 0;
    uint32_t recordSize_ = 1;
};

}  // namespace

std::unique_ptr<RecordFile> MemoryFiles::NewFile() { return std::make_unique<MemoryFile>(files_, changed_); }

void LayOver(Bytes& bytes, size_t size, size_t at, std::span<const uint8_t> data) {
    bytes.assign(size, 0);
    if (at < size) {
        const size_t n = std::min(data.size(), size - at);
        std::copy_n(data.begin(), n, bytes.begin() + ptrdiff_t(at));
    }
}

}  // namespace tarvel::fixtures
