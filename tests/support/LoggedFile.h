#pragma once
// A record file over the platform's that notes every operation asked of it, so a test can see where a
// format half seeks, how many bytes each read and write moves, and what it writes; it can also fail a
// chosen write the way a full disk does.

#include <memory>
#include <string>
#include <vector>

#include "platform/files/RecordFile.h"

namespace tarvel::fixtures {

class LoggedFile final : public RecordFile {
public:
    LoggedFile();

    // The notes, in order: "reset 1", "rewrite 1", "createnew 1", "seek 4440", "read 1", "write 1: 255", "flush", "close".
    std::vector<std::string> log;
    // The positions of the seeks in the log, in order.
    std::vector<uint32_t> Seeks() const;
    // When set to n > 0, the n-th write from now raises IoError 101 and writes nothing; later ones work.
    int failWrite = 0;

    void Assign(const std::string& path) override;
    void Reset(uint32_t recordSize) override;
    void Rewrite(uint32_t recordSize) override;
    void CreateNew(uint32_t recordSize) override;
    void Flush() override;
    void Seek(uint32_t record) override;
    void Read(std::span<uint8_t> record) override;
    void Write(std::span<const uint8_t> record) override;
    void Close() override;
    bool IsOpen() const override;

private:
    std::unique_ptr<RecordFile> inner_;
};

}  // namespace tarvel::fixtures
