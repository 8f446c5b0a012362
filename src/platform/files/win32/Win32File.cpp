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

// The system's error codes are the program's, but for a full disk, which has a code of its own.
int CodeOf(DWORD err) {
    switch (err) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return kIoDiskFull;
        case ERROR_INVALID_HANDLE: return kIoFileNotOpen;
        default: return int(err);
    }
}

class Win32File final : public RecordFile {
public:
    explicit Win32File(bool readOnly) : readOnly_(readOnly) {}
    ~Win32File() override { CloseQuietly(); }

    void Assign(const std::string& path) override { path_ = path; }

    void Reset(uint32_t recordSize) override { OpenWith(OPEN_EXISTING, recordSize); }
    void Rewrite(uint32_t recordSize) override {
        if (readOnly_) {
            CloseQuietly();
            lastOpen_ = kIoAccessDenied;
            return;
        }
        OpenWith(CREATE_ALWAYS, recordSize);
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

    bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

private:
    void OpenWith(DWORD disposition, uint32_t recordSize) {
        CloseQuietly();
        recordSize_ = recordSize == 0 ? 1 : recordSize;
        const DWORD access = readOnly_ ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
        handle_ = CreateFileW(Wide(path_).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        lastOpen_ = handle_ != INVALID_HANDLE_VALUE ? 0 : CodeOf(GetLastError());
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

class Win32Files final : public FileSystem {
public:
    explicit Win32Files(bool readOnly) : readOnly_(readOnly) {}
    std::unique_ptr<RecordFile> NewFile() override { return std::make_unique<Win32File>(readOnly_); }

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

}  // namespace tarvel
