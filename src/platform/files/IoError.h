#pragma once
// The run-time I/O error: every file operation but an open raises it when it fails.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tarvel {

// The codes the program tells apart; any other code comes from the platform.
enum IoCode : int {
    kIoFileNotFound = 2,
    kIoInvalidFilename = 3,  // also a missing folder
    kIoTooManyOpenFiles = 4,
    kIoAccessDenied = 5,
    kIoSharingViolation = 32,  // also a lock that another holds
    kIoFileExists = 80,
    kIoReadBeyondEnd = 100,
    kIoDiskFull = 101,
    kIoFileNotOpen = 103,
};

// "File not found", ..., "I/O error %d" for the codes without a text of their own.
std::string IoErrorText(int code);

class IoError : public std::runtime_error {
public:
    explicit IoError(int code) : std::runtime_error(IoErrorText(code)), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

}  // namespace tarvel
