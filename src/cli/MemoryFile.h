#pragma once
// A file in memory behind the record-file interface: the format halves write into it what they would write
// into a save or an exchange file, so the command line can see the bytes before any reach the disk (a dry
// run, a write that would change nothing, an exchange file for standard output), and read an exchange file
// that came on standard input.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/RecordFile.h"

namespace tarvel::cli {

class MemoryFiles final : public FileSystem {
public:
    // exists: whether the one file there is opens before it is created.
    explicit MemoryFiles(std::vector<uint8_t> bytes = {}, bool exists = true)
        : bytes_(std::move(bytes)), exists_(exists) {}

    // Every file variable made here is bound to the one file, whatever path it is given.
    std::unique_ptr<RecordFile> NewFile() override;

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // Each byte written, by its offset; a later write to the same offset replaces the earlier one.
    const std::map<uint32_t, uint8_t>& Written() const { return written_; }

private:
    friend class MemoryFile;
    std::vector<uint8_t> bytes_;
    std::map<uint32_t, uint8_t> written_;
    bool exists_;
};

}  // namespace tarvel::cli
