// Record files over CreateFileW, SetFilePointerEx, ReadFile and WriteFile.

#include <windows.h>
#include <winioctl.h>
#include <winternl.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/files/IoError.h"
#include "platform/files/RecordFile.h"
#include "platform/text/win32/Utf16.h"

namespace tarvel {
namespace {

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

// The volume serial and file index; where Windows gives no volume for the handle (Wine's for a file that a
// shell's redirection handed the program: GetFileInformationByHandle fails with error 6 there), the file's
// number from FileIdInfo, with the volume it names, 0 when none.
std::optional<FileId> IdOfHandle(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info))
        return FileId{.volume = info.dwVolumeSerialNumber,
                      .file = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    FILE_ID_INFO id{};
    if (!GetFileInformationByHandleEx(h, FileIdInfo, &id, sizeof id)) return std::nullopt;
    uint64_t file = 0;
    for (int i = 7; i >= 0; --i) file = file << 8 | id.FileId.Identifier[i];
    return FileId{.volume = id.VolumeSerialNumber, .file = file};
}

// The file's number on its volume alone, without the volume's serial, which Wine asks its mount manager
// for at every call (milliseconds each); none where the system does not tell it.
std::optional<uint64_t> FileNumberOfHandle(HANDLE h) {
    using Query = LONG(WINAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, FILE_INFORMATION_CLASS);
    static const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    if (query == nullptr) return std::nullopt;
    IO_STATUS_BLOCK io{};
    FILE_INTERNAL_INFORMATION info{};
    if (query(h, &io, &info, sizeof info, FileInternalInformation) < 0) return std::nullopt;
    return uint64_t(info.IndexNumber.QuadPart);
}

std::optional<uint32_t> LinksOfHandle(HANDLE h) {
    FILE_STANDARD_INFO info{};
    if (!GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info)) return std::nullopt;
    return uint32_t(info.NumberOfLinks);
}

// The path of the open file as the system names it, links followed ("\\?\C:\...\TARVEL.SA0"); empty
// when it cannot tell.
std::string FinalPathOf(HANDLE h) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(h, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED);
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return Utf8FromWide(path.c_str());
        }
        path.resize(n + 1);
    }
}

std::optional<FileId> IdOfPath(const std::string& path) {
    HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileId> id = IdOfHandle(h);
    CloseHandle(h);
    return id;
}

// The folder of a final path, openable: a drive's root keeps its separator.
std::string FolderOfFinal(const std::string& final) {
    std::string folder = FolderOf(final);
    if (!folder.empty() && folder.back() == ':') folder += '\\';
    return folder;
}

bool SameName(const std::string& a, const std::string& b) {
    return CompareStringOrdinal(WideFromUtf8(a).c_str(), -1, WideFromUtf8(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Whether the open file is the one that stands at path itself, not one that a link there leads to: Wine
// follows a link of the Unix file system without a word (the link shows as the file it leads to), but
// the open file's final path then names the file led to, in its own folder.
bool OpensItself(HANDLE h, const std::string& path) {
    const std::string final = FinalPathOf(h);
    if (final.empty()) return false;
    // A drive's root is itself.
    if (FileNameOf(final).empty()) return true;
    wchar_t full[MAX_PATH * 4];
    const DWORD n = GetFullPathNameW(WideFromUtf8(path).c_str(), DWORD(std::size(full)), full, nullptr);
    if (n == 0 || n >= std::size(full)) return false;
    // A folder's path may end in a separator.
    std::string whole = Utf8FromWide(full);
    while (whole.size() > 3 && (whole.back() == '\\' || whole.back() == '/')) whole.pop_back();
    // The name as the folder lists it: a short name's long one.
    std::string name = FileNameOf(whole);
    WIN32_FIND_DATAW found{};
    if (HANDLE find = FindFirstFileW(WideFromUtf8(whole).c_str(), &found); find != INVALID_HANDLE_VALUE) {
        FindClose(find);
        name = Utf8FromWide(found.cFileName);
    }
    if (!SameName(FileNameOf(final), name)) return false;
    const std::optional<FileId> folder = IdOfPath(FolderOfFinal(whole));
    return folder && folder == IdOfPath(FolderOfFinal(final));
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

    std::optional<uint32_t> Links() const override {
        if (handle_ == INVALID_HANDLE_VALUE) return std::nullopt;
        return LinksOfHandle(handle_);
    }

    std::optional<OpenMode> Mode() const override {
        if (handle_ == INVALID_HANDLE_VALUE) return std::nullopt;
        return OpenMode{.recordSize = recordSize_, .writes = writes_};
    }

private:
    // Only files on a disk are taken: a pipe, a console or another device is closed again at once. With
    // a guard the file is emptied only after the guard has seen it.
    void OpenWith(DWORD disposition, uint32_t recordSize, bool forReading) {
        CloseQuietly();
        recordSize_ = recordSize == 0 ? 1 : recordSize;
        const DWORD access = forReading ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        writes_ = !forReading;
        if (guard_) return OpenGuarded(disposition, access);
        handle_ = CreateFileW(WideFromUtf8(path_).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) {
            lastOpen_ = CodeOf(GetLastError());
            return;
        }
        if (GetFileType(handle_) != FILE_TYPE_DISK) {
            CloseQuietly();
            lastOpen_ = kIoAccessDenied;
            return;
        }
        lastOpen_ = 0;
    }

    // A file is made only where no name stands (CREATE_NEW, which Wine refuses for a link that leads to no
    // file as well), so that such a link makes none. The guard is told the folder and the name the file
    // has now, as the system made them of the path; a file the open made and the guard refuses is removed
    // through its own handle, so nothing else at its name goes.
    void OpenGuarded(DWORD disposition, DWORD access) {
        const bool empties = disposition == CREATE_ALWAYS;
        const bool creates = disposition == CREATE_ALWAYS || disposition == CREATE_NEW;
        bool created = false;
        DWORD err = 0;
        if (creates) {
            handle_ = CreateFileW(WideFromUtf8(path_).c_str(), access | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            created = handle_ != INVALID_HANDLE_VALUE;
            err = GetLastError();
        }
        if (!created &&
            (!creates || (disposition == CREATE_ALWAYS && (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS)))) {
            handle_ = CreateFileW(WideFromUtf8(path_).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            err = GetLastError();
        }
        if (handle_ == INVALID_HANDLE_VALUE) {
            lastOpen_ = CodeOf(err);
            return;
        }
        int code = 0;
        const std::optional<FileId> id = IdOfHandle(handle_);
        const std::string final = FinalPathOf(handle_);
        const std::optional<FileId> folder = final.empty() ? std::nullopt : IdOfPath(FolderOfFinal(final));
        // What cannot be told is not let through.
        if (GetFileType(handle_) != FILE_TYPE_DISK || !id || !folder)
            code = kIoAccessDenied;
        else
            code = guard_({.id = *id,
                           .links = LinksOfHandle(handle_).value_or(1),
                           .folder = folder,
                           .name = FileNameOf(final),
                           .created = created});
        if (code == 0 && empties && !created && !SetEndOfFile(handle_)) code = CodeOf(GetLastError());
        if (code != 0) {
            if (created) {
                FILE_DISPOSITION_INFO gone{TRUE};
                SetFileInformationByHandle(handle_, FileDispositionInfo, &gone, sizeof gone);
            }
            CloseQuietly();
            lastOpen_ = code;
            return;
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
    bool writes_ = false;  // the open file was opened for writing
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

// Whether the reparse point at path stands for another name: a symbolic link, or a junction to a folder
// rather than the mount point of a volume ("\\??\\Volume{...}\\"). Wine's mount points carry no tag.
bool StandsForAnotherName(const std::string& path) {
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(WideFromUtf8(path).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return true;
    FindClose(find);
    if (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK) return true;
    if (found.dwReserved0 != IO_REPARSE_TAG_MOUNT_POINT) return IsReparseTagNameSurrogate(found.dwReserved0);
    HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return true;
    // REPARSE_DATA_BUFFER's mount point part: tag, lengths, then the substitute name's offset and length.
    std::vector<BYTE> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    const BOOL read =
        DeviceIoControl(h, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(), DWORD(data.size()), &got, nullptr);
    CloseHandle(h);
    if (!read || got < 16) return true;
    auto word = [&](size_t at) { return size_t(data[at] | data[at + 1] << 8); };
    const size_t offset = 16 + word(8), length = word(10);
    if (offset + length > got) return true;
    const std::wstring target(reinterpret_cast<const wchar_t*>(data.data() + offset), length / 2);
    return target.rfind(L"\\??\\Volume{", 0) != 0;
}

int64_t Ticks(FILETIME t) { return int64_t((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime); }

class Win32Files final : public FileSystem {
public:
    explicit Win32Files(bool readOnly) : readOnly_(readOnly) {}
    std::unique_ptr<RecordFile> NewFile() override { return std::make_unique<Win32File>(readOnly_); }

    // A reparse point is a link only when it stands for another name (a symbolic link, a junction); a
    // mount point of a volume, which Wine makes of a Unix mount point too, is the folder it shows. A Unix
    // link that Wine follows silently is found by the name of the file it opens.
    PathKind KindOf(const std::string& path) override {
        DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            DWORD err = GetLastError();
            return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? PathKind::Missing : PathKind::Other;
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && StandsForAnotherName(path)) return PathKind::Link;
        if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::Other;
        HANDLE h =
            CreateFileW(WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            const bool itself = OpensItself(h, path);
            CloseHandle(h);
            if (!itself) return PathKind::Link;
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
        return PathKind::File;
    }

    FileStamp StampOf(const std::string& path) override {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(WideFromUtf8(path).c_str(), GetFileExInfoStandard, &data)) return {};
        return {.exists = true,
                .size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                .lastWrite = Ticks(data.ftLastWriteTime)};
    }

    std::optional<FileId> IdOf(const std::string& path) override { return IdOfPath(path); }

    std::string FullPathOf(const std::string& path) override {
        if (path.empty()) return path;
        const std::wstring wide = WideFromUtf8(path);
        const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
        if (n == 0) return path;
        std::wstring full(n, L'\0');
        const DWORD got = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
        if (got == 0 || got >= n) return path;
        full.resize(got);
        return Utf8FromWide(full.c_str());
    }

    std::vector<std::string> NamesIn(const std::string& folder) override {
        std::vector<std::string> names;
        std::string pattern = folder;
        if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
        WIN32_FIND_DATAW found{};
        HANDLE find = FindFirstFileW(WideFromUtf8(pattern + "*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) return names;
        do {
            std::string name = Utf8FromWide(found.cFileName);
            if (name != "." && name != "..") names.push_back(name);
        } while (FindNextFileW(find, &found));
        FindClose(find);
        return names;
    }

    // One listing, whose own data tell the size, and one handle per name looked at for its identity and
    // whether it is the file at that name itself: its final path must be the listed name in the folder's
    // own final path, taken once. A reparse point among them is judged as KindOf judges it.
    std::vector<FolderEntry> EntriesIn(const std::string& folder,
                                       const std::function<bool(const std::string&)>& look) override {
        std::vector<FolderEntry> entries;
        std::string within = folder;
        if (!within.empty() && within.back() != '\\' && within.back() != '/') within += '\\';
        WIN32_FIND_DATAW found{};
        HANDLE find = FindFirstFileW(WideFromUtf8(within + "*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) return entries;
        std::optional<std::string> folderFinal;
        std::optional<FileId> folderId;
        do {
            std::string name = Utf8FromWide(found.cFileName);
            if (name == "." || name == ".." || !look(name)) continue;
            FolderEntry entry{.name = std::move(name)};
            if (!folderFinal) {
                HANDLE at =
                    CreateFileW(WideFromUtf8(within).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
                folderFinal = at == INVALID_HANDLE_VALUE ? std::string() : FinalPathOf(at);
                if (at != INVALID_HANDLE_VALUE) {
                    folderId = IdOfHandle(at);
                    CloseHandle(at);
                }
            }
            Look(entry, within + entry.name, found, *folderFinal, folderId);
            entries.push_back(std::move(entry));
        } while (FindNextFileW(find, &found));
        FindClose(find);
        return entries;
    }

    // The read-only files change no name and take no lock.
    int MakeFolder(const std::string& path) override {
        return readOnly_ ? kIoAccessDenied : Done(CreateDirectoryW(WideFromUtf8(path).c_str(), nullptr));
    }
    // Through a handle of its own, once the handle shows the file is the one at path itself: Wine opens
    // the file that a Unix link leads to, and a delete by the name would take that file, wherever it lies,
    // and leave the link. Such a link is not removed (access denied); a Windows link opens as itself.
    int Remove(const std::string& path) override {
        if (readOnly_) return kIoAccessDenied;
        HANDLE h =
            CreateFileW(WideFromUtf8(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) return CodeOf(GetLastError());
        int code = kIoAccessDenied;
        if (OpensItself(h, path)) {
            FILE_DISPOSITION_INFO gone{.DeleteFile = TRUE};
            code = Done(SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone));
        }
        CloseHandle(h);
        return code;
    }
    // Without MOVEFILE_REPLACE_EXISTING an existing name stays and the move fails.
    int RenameNew(const std::string& from, const std::string& to) override {
        if (readOnly_) return kIoAccessDenied;
        return Done(MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(), MOVEFILE_WRITE_THROUGH));
    }

    // In one step, a file or a link at `to` replaced rather than followed. A file that another program
    // holds open without letting it be deleted is not replaced, and the system says "access denied" for
    // it: that is told as the sharing violation it is.
    int RenameOver(const std::string& from, const std::string& to) override {
        if (readOnly_) return kIoAccessDenied;
        const int code = Done(MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(),
                                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
        if (code != kIoAccessDenied) return code;
        HANDLE h = CreateFileW(WideFromUtf8(to).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return code;
        }
        return GetLastError() == ERROR_SHARING_VIOLATION ? int(kIoSharingViolation) : code;
    }

    // A link at the lock file's name is not opened: its own handle would lock what it leads to, and one
    // that leads to no file would make one where it leads. The file is made only where no name stands;
    // one that stands is taken only when it is the lock file itself.
    int TryLock(const std::string& path, std::unique_ptr<FileLock>& held) override {
        if (readOnly_) return kIoAccessDenied;
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
        HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, CREATE_NEW,
                               flags, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD err = GetLastError();
            if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return CodeOf(err);
            h = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                            flags, nullptr);
            // A name that stands but opens no file, a link that leads nowhere, is told as the name that stands.
            if (h == INVALID_HANDLE_VALUE)
                return GetLastError() == ERROR_FILE_NOT_FOUND ? int(kIoFileExists) : CodeOf(GetLastError());
        }
        if (GetFileType(h) != FILE_TYPE_DISK || !OpensItself(h, path) || KindOf(path) != PathKind::File) {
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
        HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
        OVERLAPPED at{};
        const bool free = LockFileEx(h, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
        if (free) UnlockFileEx(h, 0, 1, 0, &at);
        CloseHandle(h);
        return !free;
    }

private:
    // A file that is the one at its name lies on the folder's volume: its identity is the folder's volume
    // and its own number, asked of its handle without the volume. One that a link leads to is asked whole.
    void Look(FolderEntry& entry, const std::string& path, const WIN32_FIND_DATAW& found,
              const std::string& folderFinal, const std::optional<FileId>& folderId) {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || folderFinal.empty()) {
            entry.kind = KindOf(path);
            if (entry.kind != PathKind::Missing) {
                entry.size = StampOf(path).size;
                entry.id = IdOfPath(path);
            }
            return;
        }
        entry.size = (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
            entry.kind = PathKind::Other;
            return;
        }
        entry.kind = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
        HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD err = GetLastError();
            if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) entry.kind = PathKind::Missing;
            return;
        }
        // A Unix link that Wine follows opens the file it leads to, whose final path lies elsewhere.
        const std::string final = FinalPathOf(h);
        const bool itself =
            !final.empty() && SameName(FileNameOf(final), entry.name) && SameName(FolderOf(final), folderFinal);
        const std::optional<uint64_t> number = itself && folderId ? FileNumberOfHandle(h) : std::nullopt;
        entry.id = number ? FileId{.volume = folderId->volume, .file = *number} : IdOfHandle(h);
        CloseHandle(h);
        if (!itself) entry.kind = PathKind::Link;
    }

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

bool StandardOutputIsFile() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    return out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) == FILE_TYPE_DISK;
}

std::optional<FileId> StandardOutputId() {
    if (!StandardOutputIsFile()) return std::nullopt;
    return IdOfHandle(GetStdHandle(STD_OUTPUT_HANDLE));
}

}  // namespace tarvel
