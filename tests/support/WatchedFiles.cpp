/*
 * Wraps each file from the platform's files layer so that the Counts shared with its WatchedFiles
 * tally opens. A Reset, Rewrite or CreateNew that leaves the inner file open adds one to both the
 * open and the total count, and Close or destruction takes one back from the open count. Counts is
 * held by shared pointer, so a file kept after its layer still updates the same counters.
 */
#include "WatchedFiles.h"

namespace tarvel::fixtures {
namespace {

class WatchedFile final : public RecordFile {
public:
    explicit WatchedFile(std::shared_ptr<WatchedFiles::Counts> counts)
        : counts_(std::move(counts)), inner_(PlatformFiles().NewFile()) {}
    ~WatchedFile() override { Forget(); }

    void Assign(const std::string& path) override {
        path_ = path;
        inner_->Assign(path);
    }
    // Each opening call goes through Opened, so a failed open or a reopen keeps the count right.
    void Reset(uint32_t recordSize) override { Opened([&] { inner_->Reset(recordSize); }); }
    void Rewrite(uint32_t recordSize) override { Opened([&] { inner_->Rewrite(recordSize); }); }
    void CreateNew(uint32_t recordSize) override { Opened([&] { inner_->CreateNew(recordSize); }); }
    // The tests do not make the disk wait for a flush; the platform's own is tested on its own.
    void Flush() override {}
    void Seek(uint32_t record) override { inner_->Seek(record); }
    void Read(std::span<uint8_t> record) override { inner_->Read(record); }
    void Write(std::span<const uint8_t> record) override { inner_->Write(record); }
    void Close() override {
        Forget();
        inner_->Close();
    }
    bool IsOpen() const override { return inner_->IsOpen(); }

private:
    template <class F>
    void Opened(F&& open) {
        // A reopen of a file already counted first gives back its open count, so the count is not
        // raised twice.
        Forget();
        open();
        lastOpen_ = inner_->LastOpenResult();
        // Counting follows IsOpen after the attempt, so an open that failed adds nothing.
        counted_ = inner_->IsOpen();
        if (counted_) {
            ++counts_->open;
            ++counts_->opens;
        }
    }
    // Clearing counted_ makes a second Close, or Close followed by the destructor, take back only
    // once.
    void Forget() {
        if (counted_) --counts_->open;
        counted_ = false;
    }

    std::shared_ptr<WatchedFiles::Counts> counts_;
    std::unique_ptr<RecordFile> inner_;
    bool counted_ = false;
};

}  // namespace

std::unique_ptr<RecordFile> WatchedFiles::NewFile() { return std::make_unique<WatchedFile>(counts_); }

}  // namespace tarvel::fixtures
