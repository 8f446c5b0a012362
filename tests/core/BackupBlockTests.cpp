// A save of any size is copied block by block: no read or write of the copy is larger than a block, so a
// save larger than the memory would allow is copied all the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "GameFolder.h"
#include "app/Backup.h"
#include "platform/files/RecordFile.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

// The sizes of the reads and writes that the file variables made, by the path each was bound to.
struct Sizes {
    std::map<std::string, std::vector<size_t>> reads, writes;
};

// A file variable of the platform that notes the size of each read and write.
class NotingFile : public RecordFile {
public:
    NotingFile(std::unique_ptr<RecordFile> file, Sizes& sizes) : file_(std::move(file)), sizes_(sizes) {}
    void Assign(const std::string& path) override {
        path_ = path;
        file_->Assign(path);
    }
    void Reset(uint32_t recordSize) override {
        file_->Reset(recordSize);
        lastOpen_ = file_->LastOpenResult();
    }
    void Rewrite(uint32_t recordSize) override {
        file_->Rewrite(recordSize);
        lastOpen_ = file_->LastOpenResult();
    }
    void CreateNew(uint32_t recordSize) override {
        file_->CreateNew(recordSize);
        lastOpen_ = file_->LastOpenResult();
    }
    void Seek(uint32_t record) override { file_->Seek(record); }
    void Read(std::span<uint8_t> record) override {
        sizes_.reads[path_].push_back(record.size());
        file_->Read(record);
    }
    void Write(std::span<const uint8_t> record) override {
        sizes_.writes[path_].push_back(record.size());
        file_->Write(record);
    }
    void Close() override { file_->Close(); }
    void Flush() override { file_->Flush(); }
    bool IsOpen() const override { return file_->IsOpen(); }

private:
    std::unique_ptr<RecordFile> file_;
    Sizes& sizes_;
};

class NotingFiles : public FilesOver {
public:
    NotingFiles() : FilesOver(PlatformFiles()) {}
    std::unique_ptr<RecordFile> NewFile() override {
        return std::make_unique<NotingFile>(PlatformFiles().NewFile(), sizes);
    }
    Sizes sizes;
};

// The reads of a block copy of size bytes: whole blocks, then what is left.
std::vector<size_t> Blocks(uint64_t size) {
    std::vector<size_t> blocks(size_t(size / kCopyBlock), kCopyBlock);
    if (size % kCopyBlock != 0) blocks.push_back(size_t(size % kCopyBlock));
    return blocks;
}

size_t Largest(const std::vector<size_t>& sizes) {
    return sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
}

bool SameBytes(const std::string& a, const std::string& b) {
    if (fs::file_size(fs::path(a)) != fs::file_size(fs::path(b))) return false;
    std::ifstream fa(fs::path(a), std::ios::binary), fb(fs::path(b), std::ios::binary);
    std::vector<char> ba(1 << 20), bb(1 << 20);
    while (fa.read(ba.data(), std::streamsize(ba.size())) || fa.gcount() > 0) {
        fb.read(bb.data(), std::streamsize(bb.size()));
        if (fb.gcount() != fa.gcount() || std::memcmp(ba.data(), bb.data(), size_t(fa.gcount())) != 0) return false;
    }
    return true;
}

// A save of the size: a hole, as a sparse file holds it, with a few bytes of its own at its ends and
// across a block's border, so that a block copied out of place shows.
void MakeSave(const std::string& path, uint64_t size) {
    fixtures::WriteAll(path, {});
    fs::resize_file(fs::path(path), size);
    std::fstream f(fs::path(path), std::ios::in | std::ios::out | std::ios::binary);
    for (uint64_t at : {uint64_t(0), uint64_t(kCopyBlock) - 1, uint64_t(kCopyBlock), size / 2, size - 1}) {
        if (at >= size) continue;
        f.seekp(std::streamoff(at));
        f.put(char(0x41 + at % 26));
    }
}

TEST(BackupBlocks, ASaveOfAnySizeIsCopiedInBlocksAndComparedInBlocks) {
    const uint64_t sizes[] = {1,
                              kCopyBlock - 1,
                              kCopyBlock,
                              kCopyBlock + 1,
                              fixtures::kSaveFileSize,
                              uint64_t(256) * kCopyBlock + 17};  // 16 MB and more
    for (uint64_t size : sizes) {
        SCOPED_TRACE(size);
        fixtures::TempFolder game;
        const std::string save = game / "TARVEL.SA0";
        MakeSave(save, size);

        // The first copy: the save read block by block, the copy written so.
        ResetBackups();
        NotingFiles first;
        const std::string original = BackUpSave(first, game.Path(), "TARVEL.SA0");
        EXPECT_EQ(first.sizes.reads[save], Blocks(size));
        for (const auto& [path, writes] : first.sizes.writes) {
            EXPECT_LE(Largest(writes), size_t(kCopyBlock)) << path;
        }
        EXPECT_TRUE(SameBytes(BackupFolderOf(game.Path()) + original, save));

        // A new run on the same bytes: the save and the newest copy are compared block by block, and no
        // second copy is kept.
        ResetBackups();
        NotingFiles second;
        EXPECT_EQ(BackUpSave(second, game.Path(), "TARVEL.SA0"), original);
        EXPECT_EQ(second.sizes.reads[save], Blocks(size));
        EXPECT_EQ(second.sizes.reads[BackupFolderOf(game.Path()) + original], Blocks(size));
        EXPECT_EQ(ListBackups(PlatformFiles(), game.Path(), "TARVEL.SA0").size(), 1u);
    }
    ResetBackups();
}

}  // namespace
}  // namespace tarvel
