/*
 * Files are held as a map from path to Entry (bytes, a log of written offsets, an identity and a
 * write count), and folders as a set of bare names. Every MemoryFile shares that map, the next
 * identity and the changed-byte count with its MemoryFiles by reference, so a write through one
 * variable is seen at once by the others and by the owner. An open runs Open, which resets the
 * variable, and then Take, which shows the guard the entry before anything is emptied. Locks live
 * in a shared set that each MemoryLock leaves on destruction.
 */
#include "platform/files/MemoryFiles.h"

#include <algorithm>

#include "platform/files/IoError.h"

namespace tarvel {
namespace {

// No input grows a file beyond this; a write that would is a full disk.
constexpr uint64_t kMaxFileSize = uint64_t(64) << 20;
// The volume of every file in memory.
constexpr uint64_t kMemoryVolume = 0x6d656d;

// The entry of path, made with the next identity when there is none yet.
MemoryFiles::Entry& EntryIn(std::map<std::string, MemoryFiles::Entry>& files, uint64_t& nextId,
                            const std::string& path) {
    // files[path] inserts a default Entry for a new path, and its id of 0 marks it as new. nextId
    // starts at 1, so no entry keeps 0.
    MemoryFiles::Entry& e = files[path];
    if (e.id == 0) e.id = nextId++;
    return e;
}

class MemoryFile final : public RecordFile {
public:
    MemoryFile(std::map<std::string, MemoryFiles::Entry>& files, uint64_t& nextId, size_t& changed)
        : files_(files), nextId_(nextId), changed_(changed) {}

    void Assign(const std::string& path) override { path_ = path; }

    // A missing path makes no entry and leaves the variable closed with code 2.
    void Reset(uint32_t recordSize) override {
        Open(recordSize);
        auto it = files_.find(path_);
        if (it == files_.end()) {
            lastOpen_ = kIoFileNotFound;
            return;
        }
        Take(it->second, false);
    }

    // Made creates the entry before the guard sees it, so the guard is always given an identity.
    void Rewrite(uint32_t recordSize) override {
        Open(recordSize);
        Take(Made(), true);
    }

    void CreateNew(uint32_t recordSize) override {
        Open(recordSize);
        if (files_.count(path_) != 0) {
            lastOpen_ = kIoFileExists;
            return;
        }
        Take(Made(), true);
    }

    // The product is taken in 64 bits, so record 0xFFFFFFFF at any record size cannot wrap. The
    // position may lie past the end.
    void Seek(uint32_t record) override {
        RequireOpen();
        pos_ = uint64_t(record) * recordSize_;
    }

    // For a 3-byte file at position 2, a 4-byte read copies 1 byte, moves to 3, then raises code
    // 100.
    void Read(std::span<uint8_t> record) override {
        RequireOpen();
        const MemoryFiles::Bytes& bytes = file_->bytes;
        const uint64_t available = pos_ < bytes.size() ? bytes.size() - pos_ : 0;
        const size_t n = size_t(std::min<uint64_t>(available, record.size()));
        if (n > 0) std::copy_n(bytes.data() + pos_, n, record.data());
        pos_ += n;
        if (n < record.size()) throw IoError(kIoReadBeyondEnd);
    }

    // An empty record writes nothing and counts no write. The limit is checked before any change,
    // so a full disk leaves the file as it was.
    void Write(std::span<const uint8_t> record) override {
        RequireOpen();
        if (record.empty()) return;
        if (pos_ + record.size() > kMaxFileSize) throw IoError(kIoDiskFull);
        MemoryFiles::Bytes& bytes = file_->bytes;
        if (pos_ + record.size() > bytes.size()) {
            // This counts only the bytes beyond the old end. Size 10, position 8, 4 bytes: the
            // file grows to 12 and 12 − 10 = 2 is added.
            changed_ += size_t(pos_ + record.size() - std::max<uint64_t>(pos_, bytes.size()));
            bytes.resize(size_t(pos_ + record.size()));
        }
        // StampOf reports this count as the last-write time, so every non-empty write changes the
        // stamp, even one that changes no byte value.
        ++file_->writes;
        for (uint8_t b : record) {
            // Each offset is logged, even when the value stays the same.
            file_->written[pos_] = b;
            uint8_t& at = bytes[size_t(pos_++)];
            if (at != b) ++changed_;
            at = b;
        }
    }

    // The entry stays in the map. Closing twice raises code 103.
    void Close() override {
        RequireOpen();
        file_ = nullptr;
    }

    bool IsOpen() const override { return file_ != nullptr; }

    std::optional<FileId> Id() const override {
        if (file_ == nullptr) return std::nullopt;
        return FileId{.volume = kMemoryVolume, .file = file_->id};
    }
    std::optional<OpenMode> Mode() const override {
        if (file_ == nullptr) return std::nullopt;
        // Memory files always open for writing, whatever open made them.
        return OpenMode{.recordSize = recordSize_, .writes = true};
    }

private:
    // A variable that is open is closed first.
    void Open(uint32_t recordSize) {
        // Dropping the pointer is the close. A record size of 0 is taken as 1, so Seek still moves
        // by whole bytes.
        file_ = nullptr;
        pos_ = 0;
        recordSize_ = recordSize == 0 ? 1 : recordSize;
        lastOpen_ = 0;
    }

    MemoryFiles::Entry& Made() { return EntryIn(files_, nextId_, path_); }

    // The guard sees the file before it is emptied.
    void Take(MemoryFiles::Entry& entry, bool empty) {
        // A refusal leaves the variable closed, stores its code for LastOpenResult and touches no
        // byte.
        if (guard_) {
            if (int code = guard_({.id = FileId{.volume = kMemoryVolume, .file = entry.id}}); code != 0) {
                lastOpen_ = code;
                return;
            }
        }
        if (empty) {
            entry.bytes.clear();
            entry.written.clear();
        }
        file_ = &entry;
    }

    void RequireOpen() const {
        if (file_ == nullptr) throw IoError(kIoFileNotOpen);
    }

    std::map<std::string, MemoryFiles::Entry>& files_;
    uint64_t& nextId_;
    size_t& changed_;
    MemoryFiles::Entry* file_ = nullptr;  // a map's elements stay where they are
    uint64_t pos_ = 0;
    uint32_t recordSize_ = 1;
};

class MemoryLock final : public FileLock {
public:
    MemoryLock(std::shared_ptr<std::set<std::string>> locked, std::string path)
        : locked_(std::move(locked)), path_(std::move(path)) {}
    // The shared set outlives the MemoryFiles if the lock does, so releasing stays valid.
    ~MemoryLock() override { locked_->erase(path_); }

private:
    std::shared_ptr<std::set<std::string>> locked_;
    std::string path_;
};

// "a/b" and "a/b/" name one folder.
std::string Bare(std::string folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    // The size > 1 test keeps a lone "/" as the root's name.
    return folder;
}

}  // namespace

MemoryFiles::Entry& MemoryFiles::EntryOf(const std::string& path) { return EntryIn(files_, nextId_, path); }

MemoryFiles::Bytes& MemoryFiles::File(const std::string& path) { return EntryOf(path).bytes; }

// A missing path gets a static empty map, so the returned reference stays valid.
const std::map<uint64_t, uint8_t>& MemoryFiles::Written(const std::string& path) const {
    static const std::map<uint64_t, uint8_t> none;
    auto it = files_.find(path);
    return it == files_.end() ? none : it->second.written;
}

std::unique_ptr<RecordFile> MemoryFiles::NewFile() { return std::make_unique<MemoryFile>(files_, nextId_, changed_); }

PathKind MemoryFiles::KindOf(const std::string& path) {
    if (files_.count(path) != 0) return PathKind::File;
    if (folders_.count(Bare(path)) != 0) return PathKind::Folder;
    return PathKind::Missing;
}

FileStamp MemoryFiles::StampOf(const std::string& path) {
    auto it = files_.find(path);
    if (it == files_.end()) return {};
    return {.exists = true, .size = it->second.bytes.size(), .lastWrite = it->second.writes};
}

std::optional<FileId> MemoryFiles::IdOf(const std::string& path) {
    auto it = files_.find(path);
    if (it != files_.end()) return FileId{.volume = kMemoryVolume, .file = it->second.id};
    if (folders_.count(Bare(path)) != 0)
        return FileId{.volume = kMemoryVolume, .file = std::hash<std::string>{}(Bare(path)) | (uint64_t(1) << 63)};
    return std::nullopt;
}

// Scans every file and then every folder, keeping those whose FolderOf is this folder. A folder
// never made lists nothing.
std::vector<std::string> MemoryFiles::NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    const std::string bare = Bare(folder);
    if (folders_.count(bare) == 0) return names;
    auto add = [&](const std::string& path) {
        if (FolderOf(path) == bare && path != bare) names.push_back(FileNameOf(path));
    };
    for (const auto& [path, entry] : files_) add(path);
    for (const std::string& path : folders_) add(path);
    return names;
}

// No parent folder is needed. An existing file or folder fails with code 80.
int MemoryFiles::MakeFolder(const std::string& path) {
    if (KindOf(path) != PathKind::Missing) return kIoFileExists;
    folders_.insert(Bare(path));
    return 0;
}

// Folders are never removed: naming one gives code 5.
int MemoryFiles::Remove(const std::string& path) {
    if (files_.erase(path) != 0) return 0;
    return folders_.count(Bare(path)) != 0 ? kIoAccessDenied : kIoFileNotFound;
}

int MemoryFiles::RenameNew(const std::string& from, const std::string& to) {
    if (files_.count(from) == 0) return kIoFileNotFound;
    if (KindOf(to) != PathKind::Missing) return kIoFileExists;
    return RenameOver(from, to);
}

// The entry moves whole, so its identity, log and write count follow the file. An entry already at
// `to` is replaced.
int MemoryFiles::RenameOver(const std::string& from, const std::string& to) {
    auto it = files_.find(from);
    if (it == files_.end()) return kIoFileNotFound;
    if (folders_.count(Bare(to)) != 0) return kIoAccessDenied;
    if (from == to) return 0;
    Entry moved = std::move(it->second);
    files_.erase(it);
    files_[to] = std::move(moved);
    return 0;
}

// A folder gives code 5 and a held path gives code 32. EntryOf creates the lock file, as the
// contract asks.
int MemoryFiles::TryLock(const std::string& path, std::unique_ptr<FileLock>& held) {
    if (folders_.count(Bare(path)) != 0) return kIoAccessDenied;
    if (!locked_->insert(path).second) return kIoSharingViolation;
    EntryOf(path);
    held = std::make_unique<MemoryLock>(locked_, path);
    return 0;
}

bool MemoryFiles::LockHeld(const std::string& path) { return locked_->count(path) != 0; }

}  // namespace tarvel
