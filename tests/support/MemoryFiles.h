#pragma once
// Files in memory, for the fuzz targets and any test that wants no disk: named byte buffers served through
// the same record-file interface as the platform's files, so the readers run unchanged on them. They keep
// the same contract as the platform's files (tests/core/FilesTests.cpp checks both).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/files/RecordFile.h"

namespace tarvel::fixtures {

using Bytes = std::vector<uint8_t>;

// A file system of named buffers. Reset on a name that is not there fails with code 2, as for a missing
// file; Rewrite creates or empties one. As with the platform's files, a read past the end takes what there
// is and then raises IoError 100, a seek may go past the end, and a write past the end grows the file.
// A target that runs many inputs may keep one instead of building a large file anew for every input.
class MemoryFiles final : public FileSystem {
public:
    // The buffer of a file, made empty when there is none; it stays where it is while the file exists.
    Bytes& File(const std::string& path) { return files_[path]; }

    // How many bytes the writes since the last ClearChanges gave a new value; a write past the end counts
    // every byte it adds.
    size_t ChangedBytes() const { return changed_; }
    void ClearChanges() { changed_ = 0; }

    std::unique_ptr<RecordFile> NewFile() override;

private:
    std::map<std::string, Bytes> files_;
    size_t changed_ = 0;
};

// Makes bytes size zeros with data laid in from offset at; what would lie past the end is dropped. Keeps
// the buffer's storage.
void LayOver(Bytes& bytes, size_t size, size_t at, std::span<const uint8_t> data);

}  // namespace tarvel::fixtures
