// Record files over open(2), lseek(2), read(2) and write(2).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/IoError.h"
#include "platform/files/RecordFile.h"

namespace tarvel {
namespace {

// errno to the program's codes. Errors without a Windows twin get 1000 + errno, so that none of them
// poses as one of the codes that have a text of their own.
int CodeOf(int err) {
    switch (err) {
        case ENOENT: return kIoFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG: return kIoInvalidFilename;
        case EMFILE:
        case ENFILE: return kIoTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY: return kIoAccessDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return kIoDiskFull;
        case EBADF: return kIoFileNotOpen;
        default: return 1000 + err;
    }
}

// A missing folder reads as ENOENT here; Windows says "path not found" for it, and so do we.
int OpenFailureCode(const std::string& path, int err) {
    if (err == ENOENT) {
        auto slash = path.find_last_of('/');
        std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
        struct stat st{};
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kIoInvalidFilename;
    }
    return CodeOf(err);
}

class PosixFile final : public RecordFile {
public:
    explicit PosixFile(bool readOnly) : readOnly_(readOnly) {}
    ~PosixFile() override { CloseQuietly(); }

    void Assign(const std::string& path) override { path_ = path; }

    void Reset(uint32_t recordSize) override { OpenWith(readOnly_ ? O_RDONLY : O_RDWR, recordSize); }
    void Rewrite(uint32_t recordSize) override {
        if (readOnly_) {
            CloseQuietly();
            lastOpen_ = kIoAccessDenied;
            return;
        }
        OpenWith(O_RDWR | O_CREAT | O_TRUNC, recordSize);
    }

    void Seek(uint32_t record) override {
        RequireOpen();
        if (lseek(fd_, off_t(record) * recordSize_, SEEK_SET) < 0) throw IoError(CodeOf(errno));
    }

    void Read(std::span<uint8_t> record) override {
        RequireOpen();
        size_t done = 0;
        while (done < record.size()) {
            ssize_t n = read(fd_, record.data() + done, record.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw IoError(CodeOf(errno));
            if (n == 0) throw IoError(kIoReadBeyondEnd);
            done += size_t(n);
        }
    }

    void Write(std::span<const uint8_t> record) override {
        RequireOpen();
        // write(2) on a descriptor opened for reading says EBADF; the program's word for it is access denied.
        if (readOnly_) throw IoError(kIoAccessDenied);
        size_t done = 0;
        while (done < record.size()) {
            ssize_t n = write(fd_, record.data() + done, record.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw IoError(CodeOf(errno));
            if (n == 0) throw IoError(kIoDiskFull);
            done += size_t(n);
        }
    }

    void Close() override {
        RequireOpen();
        int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0) throw IoError(CodeOf(errno));
    }

    bool IsOpen() const override { return fd_ >= 0; }

private:
    void OpenWith(int flags, uint32_t recordSize) {
        CloseQuietly();
        recordSize_ = recordSize == 0 ? 1 : recordSize;
        fd_ = open(path_.c_str(), flags | O_CLOEXEC, 0666);
        lastOpen_ = fd_ >= 0 ? 0 : OpenFailureCode(path_, errno);
    }

    void RequireOpen() const {
        if (fd_ < 0) throw IoError(kIoFileNotOpen);
    }

    void CloseQuietly() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    bool readOnly_;
    int fd_ = -1;
    uint32_t recordSize_ = 1;
};

class PosixFiles final : public FileSystem {
public:
    explicit PosixFiles(bool readOnly) : readOnly_(readOnly) {}
    std::unique_ptr<RecordFile> NewFile() override { return std::make_unique<PosixFile>(readOnly_); }

private:
    bool readOnly_;
};

}  // namespace

FileSystem& PlatformFiles() {
    static PosixFiles files(false);
    return files;
}

FileSystem& PlatformReadOnlyFiles() {
    static PosixFiles files(true);
    return files;
}

}  // namespace tarvel
