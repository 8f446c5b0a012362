// Record files over open(2), lseek(2), read(2) and write(2).

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/IoError.h"
#include "platform/files/RecordFile.h"

namespace tarvel {
namespace {

// A file's identity: its device and inode.
FileId IdOfStat(const struct stat& st) { return {.volume = uint64_t(st.st_dev), .file = uint64_t(st.st_ino)}; }

// errno to the program's codes. Errors without a Windows twin get 1000 + errno, so that none of them
// poses as one of the codes that have a text of their own.
int CodeOf(int err) {
    switch (err) {
        case ENOENT:
            return kIoFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
            return kIoInvalidFilename;
        case EMFILE:
        case ENFILE:
            return kIoTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return kIoAccessDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kIoDiskFull;
        case EBADF:
            return kIoFileNotOpen;
        case EEXIST:
            return kIoFileExists;
        case EWOULDBLOCK:
            return kIoSharingViolation;
        default:
            return 1000 + err;
    }
}

// A missing folder reads as ENOENT here; Windows says "path not found" for it, and so do we.
int OpenFailureCode(const std::string& path, int err) {
    if (err == ENOENT) {
        auto slash = path.find_last_of('/');
        std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
        struct stat st {};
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
    void ResetForReading(uint32_t recordSize) override { OpenWith(O_RDONLY, recordSize); }
    void Rewrite(uint32_t recordSize) override {
        if (Refused()) return;
        OpenWith(O_RDWR | O_CREAT | O_TRUNC, recordSize);
    }
    void CreateNew(uint32_t recordSize) override {
        if (Refused()) return;
        OpenWith(O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, recordSize);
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
        if (readingOnly_) throw IoError(kIoAccessDenied);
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

    void Flush() override {
        RequireOpen();
        if (fsync(fd_) != 0) throw IoError(CodeOf(errno));
    }

    bool IsOpen() const override { return fd_ >= 0; }

    std::optional<FileId> Id() const override {
        struct stat st {};
        if (fd_ < 0 || fstat(fd_, &st) != 0) return std::nullopt;
        return IdOfStat(st);
    }

    std::optional<uint32_t> Links() const override {
        struct stat st {};
        if (fd_ < 0 || fstat(fd_, &st) != 0) return std::nullopt;
        return uint32_t(st.st_nlink);
    }

    // One fstat(2) for both.
    std::optional<OpenFacts> Facts() const override {
        struct stat st {};
        if (fd_ < 0 || fstat(fd_, &st) != 0) return std::nullopt;
        return OpenFacts{IdOfStat(st), uint32_t(st.st_nlink)};
    }

    std::optional<OpenMode> Mode() const override {
        if (fd_ < 0) return std::nullopt;
        return OpenMode{.recordSize = recordSize_, .writes = !readingOnly_};
    }

private:
    // Opened without waiting, so that a pipe with nobody at its other end does not hold the program;
    // anything but a regular file is closed again at once. With a guard the file is emptied only after
    // the guard has seen it.
    void OpenWith(int flags, uint32_t recordSize) {
        CloseQuietly();
        recordSize_ = recordSize == 0 ? 1 : recordSize;
        if (guard_) {
            OpenGuarded(flags);
        } else {
            fd_ = open(path_.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
            if (fd_ < 0) {
                lastOpen_ = OpenFailureCode(path_, errno);
                return;
            }
            struct stat st {};
            if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
                CloseQuietly();
                lastOpen_ = kIoAccessDenied;
                return;
            }
        }
        if (fd_ < 0) return;
        // The file's status flags are known: it was opened with none but O_NONBLOCK, which goes again.
        fcntl(fd_, F_SETFL, 0);
        readingOnly_ = (flags & O_ACCMODE) == O_RDONLY;
        lastOpen_ = 0;
    }

    // The folder is opened once and the file opened or made in it, so that the folder the guard is told
    // of is the one the file is in, whatever is laid at the folder's path meanwhile. A file is made only
    // where no name stands (O_EXCL, which follows no link): a link that leads to no file makes none.
    void OpenGuarded(int flags) {
        const std::string name = FileNameOf(path_);
        const int folder = open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 || name.empty() || name == "." || name == "..") {
            lastOpen_ = folder < 0 ? OpenFailureCode(path_, errno == ENOTDIR ? ENOENT : errno) : kIoInvalidFilename;
            if (folder >= 0) close(folder);
            return;
        }
        const bool empties = (flags & O_TRUNC) != 0;
        flags &= ~O_TRUNC;
        bool created = false;
        if ((flags & O_CREAT) != 0) {
            fd_ = openat(folder, name.c_str(), flags | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
            created = fd_ >= 0;
            if (fd_ < 0 && errno == EEXIST && (flags & O_EXCL) == 0)
                fd_ = openat(folder, name.c_str(), (flags & ~O_CREAT) | O_CLOEXEC | O_NONBLOCK);
        } else {
            fd_ = openat(folder, name.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
        }
        struct stat st {
        }, where{};
        int code = 0;
        if (fd_ < 0)
            code = OpenFailureCode(path_, errno);
        else if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || fstat(folder, &where) != 0)
            code = kIoAccessDenied;
        else
            code = guard_({.id = IdOfStat(st),
                           .links = uint32_t(st.st_nlink),
                           .folder = IdOfStat(where),
                           .name = name,
                           .created = created});
        if (code == 0 && empties && ftruncate(fd_, 0) != 0) code = CodeOf(errno);
        if (code != 0) {
            // What this open made goes again, and only it: the name must still lead to the same file.
            struct stat there {};
            if (created && fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                IdOfStat(there) == IdOfStat(st))
                unlinkat(folder, name.c_str(), 0);
            CloseQuietly();
            lastOpen_ = code;
        }
        close(folder);
    }

    void RequireOpen() const {
        if (fd_ < 0) throw IoError(kIoFileNotOpen);
    }

    void CloseQuietly() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    // The read-only files create and truncate nothing.
    bool Refused() {
        if (!readOnly_) return false;
        CloseQuietly();
        lastOpen_ = kIoAccessDenied;
        return true;
    }

    bool readOnly_;
    bool readingOnly_ = false;  // the open file was opened for reading only
    int fd_ = -1;
    uint32_t recordSize_ = 1;
};

// The lock of the saves: a write lock of the lock file's first byte, owned by the open file itself (an
// open file description lock), so that two holders in one process exclude each other as two processes
// do, and Wine's server, which takes POSIX record locks for LockFileEx, sees it.
struct flock FirstByte(short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    return range;
}

class PosixLock final : public FileLock {
public:
    explicit PosixLock(int fd) : fd_(fd) {}
    ~PosixLock() override { close(fd_); }

private:
    int fd_;
};

int Done(int result) { return result == 0 ? 0 : CodeOf(errno); }

class PosixFiles final : public FileSystem {
public:
    explicit PosixFiles(bool readOnly) : readOnly_(readOnly) {}
    std::unique_ptr<RecordFile> NewFile() override { return std::make_unique<PosixFile>(readOnly_); }

    PathKind KindOf(const std::string& path) override {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0)
            return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Other;
        if (S_ISLNK(st.st_mode)) return PathKind::Link;
        if (S_ISREG(st.st_mode)) return PathKind::File;
        if (S_ISDIR(st.st_mode)) return PathKind::Folder;
        return PathKind::Other;
    }

    FileStamp StampOf(const std::string& path) override {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) return {};
        return {.exists = true,
                .size = uint64_t(st.st_size),
                .lastWrite = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }

    std::optional<FileId> IdOf(const std::string& path) override {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) return std::nullopt;
        return IdOfStat(st);
    }

    std::vector<std::string> NamesIn(const std::string& folder) override {
        std::vector<std::string> names;
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) return names;
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
        return names;
    }

    // One listing, and one fstatat(2) per name looked at, relative to the listing's own folder; a link
    // among them is followed by a second one, for the file it leads to.
    std::vector<FolderEntry> EntriesIn(const std::string& folder,
                                       const std::function<bool(const std::string&)>& look) override {
        std::vector<FolderEntry> entries;
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) return entries;
        const int at = dirfd(dir);
        while (dirent* e = readdir(dir)) {
            const char* name = e->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || !look(name)) continue;
            FolderEntry entry{.name = name};
            struct stat st {};
            if (fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                entry.kind = errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Other;
            } else {
                entry.kind = S_ISLNK(st.st_mode)   ? PathKind::Link
                             : S_ISREG(st.st_mode) ? PathKind::File
                             : S_ISDIR(st.st_mode) ? PathKind::Folder
                                                   : PathKind::Other;
                if (!S_ISLNK(st.st_mode) || fstatat(at, name, &st, 0) == 0) {
                    entry.size = uint64_t(st.st_size);
                    entry.id = IdOfStat(st);
                }
            }
            entries.push_back(std::move(entry));
        }
        closedir(dir);
        return entries;
    }

    // The read-only files change no name and take no lock.
    int MakeFolder(const std::string& path) override {
        return readOnly_ ? kIoAccessDenied : Done(mkdir(path.c_str(), 0777));
    }
    int Remove(const std::string& path) override { return readOnly_ ? kIoAccessDenied : Done(unlink(path.c_str())); }

    // A second name, then the first one goes: link(2) never replaces an existing name.
    int RenameNew(const std::string& from, const std::string& to) override {
        if (readOnly_) return kIoAccessDenied;
        if (link(from.c_str(), to.c_str()) != 0) return CodeOf(errno);
        unlink(from.c_str());
        return 0;
    }

    // rename(2) replaces the name in one step, a link at it included.
    int RenameOver(const std::string& from, const std::string& to) override {
        if (readOnly_) return kIoAccessDenied;
        return Done(rename(from.c_str(), to.c_str()));
    }

    int TryLock(const std::string& path, std::unique_ptr<FileLock>& held) override {
        if (readOnly_) return kIoAccessDenied;
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) return CodeOf(errno);
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            return kIoAccessDenied;
        }
        struct flock range = FirstByte(F_WRLCK);
        if (fcntl(fd, F_OFD_SETLK, &range) != 0) {
            int code = errno == EAGAIN || errno == EACCES ? kIoSharingViolation : CodeOf(errno);
            close(fd);
            return code;
        }
        held = std::make_unique<PosixLock>(fd);
        return 0;
    }

    bool LockHeld(const std::string& path) override {
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        struct flock range = FirstByte(F_WRLCK);
        const bool held = fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
        close(fd);
        return held;
    }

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

bool StandardOutputIsFile() {
    struct stat st {};
    return fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<FileId> StandardOutputId() {
    struct stat st {};
    if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return IdOfStat(st);
}

}  // namespace tarvel
