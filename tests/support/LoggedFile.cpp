/*
 * Forwards each record call to a platform file after noting it as a line in log. Opens copy the
 * inner file's LastOpenResult, and Seeks reads the seek lines back as numbers.
 */
#include "LoggedFile.h"

#include "platform/files/IoError.h"

namespace tarvel::fixtures {

LoggedFile::LoggedFile() : inner_(PlatformFiles().NewFile()) {}

std::vector<uint32_t> LoggedFile::Seeks() const {
    std::vector<uint32_t> at;
    for (const std::string& line : log)
        if (line.rfind("seek ", 0) == 0) at.push_back(uint32_t(std::stoul(line.substr(5))));
    return at;
}

void LoggedFile::Assign(const std::string& path) {
    path_ = path;
    inner_->Assign(path);
}

void LoggedFile::Reset(uint32_t recordSize) {
    // The note goes in before the call, so an open that raises is still in the log.
    log.push_back("reset " + std::to_string(recordSize));
    inner_->Reset(recordSize);
    lastOpen_ = inner_->LastOpenResult();
}

void LoggedFile::Rewrite(uint32_t recordSize) {
    log.push_back("rewrite " + std::to_string(recordSize));
    inner_->Rewrite(recordSize);
    lastOpen_ = inner_->LastOpenResult();
}

void LoggedFile::CreateNew(uint32_t recordSize) {
    log.push_back("createnew " + std::to_string(recordSize));
    inner_->CreateNew(recordSize);
    lastOpen_ = inner_->LastOpenResult();
}

// Noted only: the tests do not make the disk wait for a flush.
void LoggedFile::Flush() { log.push_back("flush"); }

void LoggedFile::Seek(uint32_t record) {
    log.push_back("seek " + std::to_string(record));
    inner_->Seek(record);
}

void LoggedFile::Read(std::span<uint8_t> record) {
    log.push_back("read " + std::to_string(record.size()));
    inner_->Read(record);
}

void LoggedFile::Write(std::span<const uint8_t> record) {
    log.push_back("write " + std::to_string(record.size()) + ": " + std::to_string(record.empty() ? 0 : record[0]));
    // The write is noted even when it fails. With failWrite at 2, the first write brings it to 1
    // and passes, the second brings it to 0 and raises, and later writes see 0 and pass.
    if (failWrite > 0 && --failWrite == 0) throw IoError(kIoDiskFull);
    inner_->Write(record);
}

void LoggedFile::Close() {
    log.push_back("close");
    inner_->Close();
}

bool LoggedFile::IsOpen() const {
    return inner_->IsOpen();
}

}  // namespace tarvel::fixtures
