// Record files over CreateFileW, SetFilePointerEx, ReadFile and WriteFile.

#include <windows.h>

#include "platform/files/IoError.h"
#include "platform/files/RecordFile.h"

namespace tarvel {
namespace {

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}

std::string Utf8(const wchar_t* wide) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string s(size_t(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, s.data(), n, nullptr, nullptr);
    return s;
}

// The system's error codes are the program's, but for a full disk, which has a code of its own, and an
// existing name, which has two.
int CodeOf(DWORD err) {
    switch (err) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return kIoDiskFull;
        case ERROR_INVALID_HANDLE:
            return kIoFileNotOpen;
        case ERROR_ALREADY_EXISTS:
            return kIoFileExists;
        default:
            return int(err);
    }
}

std::optional<FileId> IdOfHandle(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
    return FileId{.volume = info.dwVolumeSerialNumber,
                  .file = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

class Win32File final : public RecordFile {
public:
    explicit Win32File(bool readOnly) : readOnly_(readOnly) {}
    ~Win32File() override { CloseQuietly(); }

    void Assign(const std::string& path) override { path_ = path; }

    void Reset(uint32_t recordSize) override { OpenWith(OPEN_EXISTING, recordSize, readOnly_); }
    void ResetForReading(uint32_t recordSize) override { OpenWith(OPEN_EXISTING, recordSize, true); }
    void Rewrite(uint32_t recordSize) override {
        if (Refused()) return;
        OpenWith(CREATE_ALWAYS, recordSize, false);
    }
    // CREATE_NEW fails for any existing name, a link's included, and follows none.
    void CreateNew(uint32_t recordSize) override {
        if (Refused()) return;
        OpenWith(CREATE_NEW, recordSize, false);
    }

    void Seek(uint32_t record) override {
        RequireOpen();
        LARGE_INTEGER to;
        to.QuadPart = LONGLONG(record) * recordSize_;
        if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) throw IoError(CodeOf(GetLastError()));
    }

    // ReadFile at or past the end succeeds with fewer bytes; that is our "read beyond end".
    void Read(std::span<uint8_t> record) override {
        RequireOpen();
        DWORD got = 0;
        if (!ReadFile(handle_, record.data(), DWORD(record.size()), &got, nullptr))
            throw IoError(CodeOf(GetLastError()));
        if (got != record.size()) throw IoError(kIoReadBeyondEnd);
    }

    void Write(std::span<const uint8_t> record) override {
        RequireOpen();
        DWORD put = 0;
        if (!WriteFile(handle_, record.data(), DWORD(record.size()), &put, nullptr))
            throw IoError(CodeOf(GetLastError()));
        if (put != record.size()) throw IoError(kIoDiskFull);
    }

    void Close() override {
        RequireOpen();
        HANDLE h = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        if (!CloseHandle(h)) throw IoError(CodeOf(GetLastError()));
    }

    void Flush() override {
        RequireOpen();
        if (!FlushFileBuffers(handle_)) throw IoError(CodeOf(GetLastError()));
    }

    bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

    std::optional<FileId> Id() const override {
        if (handle_ == INVALID_HANDLE_VALUE) return std::nullopt;
        return IdOfHandle(handle_);
    }

private:
    // Only files on a disk are taken: a pipe, a console or another device is closed again at once. With
    // a guard the file is emptied only after the guard has seen it.
    void OpenWith(DWORD disposition, uint32_t recordSize, bool forReading) {
        CloseQuietly();
        recordSize_ = recordSize == 0 ? 1 : recordSize;
        const DWORD access = forReading ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        const bool empties = disposition == CREATE_ALWAYS;
        if (guard_ && empties) disposition = OPEN_ALWAYS;
        handle_ = CreateFileW(Wide(path_).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) {
            lastOpen_ = CodeOf(GetLastError());
            return;
        }
        if (GetFileType(handle_) != FILE_TYPE_DISK) {
            CloseQuietly();
            lastOpen_ = kIoAccessDenied;
            return;
        }
        if (guard_) {
            const std::optional<FileId> id = IdOfHandle(handle_);
            const int code = id ? guard_(*id) : kIoAccessDenied;
            if (code != 0) {
                CloseQuietly();
                lastOpen_ = code;
                return;
            }
            if (empties && !SetEndOfFile(handle_)) {
                lastOpen_ = CodeOf(GetLastError());
                CloseQuietly();
                return;
            }
        }
        lastOpen_ = 0;
    }

    // The read-only files create and truncate nothing.
    bool Refused() {
        if (!readOnly_) return false;
        CloseQuietly();
        lastOpen_ = kIoAccessDenied;
        return true;
    }

    void RequireOpen() const {
        if (handle_ == INVALID_HANDLE_VALUE) throw IoError(kIoFileNotOpen);
    }

    void CloseQuietly() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

    bool readOnly_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    uint32_t recordSize_ = 1;
};

// The lock of the saves: the lock file's first byte, locked with LockFileEx, which Wine maps to a POSIX
// record lock that the native build sees. Closing the handle releases it.
class Win32Lock final : public FileLock {
public:
    explicit Win32Lock(HANDLE handle) : handle_(handle) {}
    ~Win32Lock() override {
        OVERLAPPED at{};
        UnlockFileEx(handle_, 0, 1, 0, &at);
        CloseHandle(handle_);
    }

private:
    HANDLE handle_;
};

int Done(BOOL ok) { return ok ? 0 : CodeOf(GetLastError()); }

int64_t Ticks(FILETIME t) { return int64_t((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime); }

class Win32Files final : public FileSystem {
public:
    explicit Win32Files(bool readOnly) : readOnly_(readOnly) {}
    std::unique_ptr<RecordFile> NewFile() override { return std::make_unique<Win32File>(readOnly_); }

    PathKind KindOf(const std::string& path) override {
        DWORD attributes = GetFileAttributesW(Wide(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            DWORD err = GetLastError();
            return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? PathKind::Missing : PathKind::Other;
        }
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::Link;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
        if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::Other;
        return PathKind::File;
    }

    FileStamp StampOf(const std::string& path) override {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return {};
        return {.exists = true,
                .size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                .lastWrite = Ticks(data.ftLastWriteTime)};
    }

    std::optional<FileId> IdOf(const std::string& path) override {
        HANDLE h = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return std::nullopt;
        std::optional<FileId> id = IdOfHandle(h);
        CloseHandle(h);
        return id;
    }

    std::vector<std::string> NamesIn(const std::string& folder) override {
        std::vector<std::string> names;
        std::string pattern = folder;
        if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
        WIN32_FIND_DATAW found{};
        HANDLE find = FindFirstFileW(Wide(pattern + "*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) return names;
        do {
            std::string name = Utf8(found.cFileName);
            if (name != "." && name != "..") names.push_back(name);
        } while (FindNextFileW(find, &found));
        FindClose(find);
        return names;
    }

    // The read-only files change no name and take no lock.
    int MakeFolder(const std::string& path) override {
        return readOnly_ ? kIoAccessDenied : Done(CreateDirectoryW(Wide(path).c_str(), nullptr));
    }
    int Remove(const std::string& path) override {
        return readOnly_ ? kIoAccessDenied : Done(DeleteFileW(Wide(path).c_str()));
    }
    // Without MOVEFILE_REPLACE_EXISTING an existing name stays and the move fails.
    int RenameNew(const std::string& from, const std::string& to) override {
        if (readOnly_) return kIoAccessDenied;
        return Done(MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH));
    }

    // In one step, a file or a link at `to` replaced rather than followed.
    int RenameOver(const std::string& from, const std::string& to) override {
        if (readOnly_) return kIoAccessDenied;
        return Done(
            MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    }

    // A link at the lock file's name is not opened: its own handle would lock what it leads to.
    int TryLock(const std::string& path, std::unique_ptr<FileLock>& held) override {
        if (readOnly_) return kIoAccessDenied;
        HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) return CodeOf(GetLastError());
        if (GetFileType(h) != FILE_TYPE_DISK || KindOf(path) != PathKind::File) {
            CloseHandle(h);
            return kIoAccessDenied;
        }
        OVERLAPPED at{};
        if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            const DWORD err = GetLastError();
            CloseHandle(h);
            return err == ERROR_LOCK_VIOLATION || err == ERROR_SHARING_VIOLATION || err == ERROR_IO_PENDING
                       ? int(kIoSharingViolation)
                       : CodeOf(err);
        }
        held = std::make_unique<Win32Lock>(h);
        return 0;
    }

    // A shared lock of the same byte is refused while another holds the exclusive one.
    bool LockHeld(const std::string& path) override {
        if (KindOf(path) != PathKind::File) return false;
        HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
        OVERLAPPED at{};
        const bool free = LockFileEx(h, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
        if (free) UnlockFileEx(h, 0, 1, 0, &at);
        CloseHandle(h);
        return !free;
    }

private:
    bool readOnly_;
};

}  // namespace

FileSystem& PlatformFiles() {
    static Win32Files files(false);
    return files;
}

FileSystem& PlatformReadOnlyFiles() {
    static Win32Files files(true);
    return files;
}

std::optional<FileId> StandardOutputId() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE || GetFileType(out) != FILE_TYPE_DISK) return std::nullopt;
    return IdOfHandle(out);
}

}  // namespace tarvel
