#pragma once
// Files in memory behind the record-file interface: named byte buffers and folders, served as the
// platform's files serve theirs, with the same contract (tests/core/FilesTests.cpp checks both). The
// command line writes into them what a write would do to a save or an exchange file before any byte
// reaches the disk (a dry run, a write that would change nothing, an exchange file for standard output)
// and reads an exchange file that came on standard input; the tests and the fuzz targets run the readers
// and writers on them without a disk.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/files/RecordFile.h"

namespace tarvel {

// Reset on a name that is not there fails with code 2, as for a missing file; Rewrite and CreateNew
// create one. A read past the end takes what there is and then raises IoError 100, a seek may go past the
// end, a write past the end grows the file, and a file that would grow beyond 64 MB is a full disk.
// Folders are names made by MakeFolder; a file needs none. A target that runs many inputs may keep one
// instead of building a large file anew for every input.
class MemoryFiles final : public FileSystem {
public:
    using Bytes = std::vector<uint8_t>;

    // The buffer of a file, made empty when there is none; it stays where it is while the file exists.
    Bytes& File(const std::string& path);
    bool Holds(const std::string& path) const { return files_.count(path) != 0; }
    // Each byte written into the file at path, by its offset; a later write to the same offset replaces the
    // earlier one. Empty for a file that is not there.
    const std::map<uint64_t, uint8_t>& Written(const std::string& path) const;

    // How many bytes the writes since the last ClearChanges gave a new value; a write past the end counts
    // every byte it adds.
    size_t ChangedBytes() const { return changed_; }
    void ClearChanges() { changed_ = 0; }

    std::unique_ptr<RecordFile> NewFile() override;

    PathKind KindOf(const std::string& path) override;
    FileStamp StampOf(const std::string& path) override;
    std::optional<FileId> IdOf(const std::string& path) override;
    std::vector<std::string> NamesIn(const std::string& folder) override;
    int MakeFolder(const std::string& path) override;
    int Remove(const std::string& path) override;
    int RenameNew(const std::string& from, const std::string& to) override;
    int RenameOver(const std::string& from, const std::string& to) override;
    int TryLock(const std::string& path, std::unique_ptr<FileLock>& held) override;
    bool LockHeld(const std::string& path) override;

    struct Entry {
        Bytes bytes;
        std::map<uint64_t, uint8_t> written;
        uint64_t id = 0;
        int64_t writes = 0;  // the last-write time: a count of the writes
    };

private:
    Entry& EntryOf(const std::string& path);

    std::map<std::string, Entry> files_;
    std::set<std::string> folders_;
    std::shared_ptr<std::set<std::string>> locked_ = std::make_shared<std::set<std::string>>();
    uint64_t nextId_ = 1;
    size_t changed_ = 0;
};

}  // namespace tarvel
