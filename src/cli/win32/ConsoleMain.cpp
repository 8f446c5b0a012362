// The command-line program's entry on Windows. The arguments come as UTF-16 and become UTF-8. Output is
// UTF-8 text: to a console it goes as UTF-16 through WriteConsoleW, so Cyrillic shows right whatever the
// console's code page; to a file or a pipe it goes as the UTF-8 bytes.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/RunTarvel.h"
#include "platform/files/RecordFile.h"

namespace {

std::string Utf8Of(const wchar_t* text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string utf8(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), n, nullptr, nullptr);
    utf8.resize(size_t(n - 1));
    return utf8;
}

// Collects a line at a time, so that a line's UTF-8 sequences are whole when it is converted and written.
// A write that the system refuses or cuts short (a full disk, a closed pipe) fails the stream: flush and
// sync say so, and every later write fails too, so nothing is told as written that was not.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(DWORD which) : handle_(GetStdHandle(which)) {
        DWORD mode = 0;
        console_ = handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr && GetConsoleMode(handle_, &mode);
    }
    ~ConsoleBuffer() override { Flush(); }
    bool Console() const { return console_; }

protected:
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        if (failed_) return traits_type::eof();
        pending_ += char(c);
        if (c == '\n' && !Flush()) return traits_type::eof();
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i)
            if (overflow(traits_type::to_int_type(s[i])) == traits_type::eof()) return i;
        return n;
    }
    int sync() override { return Flush() ? 0 : -1; }

private:
    // Writes what is pending; false once a write failed.
    bool Flush() {
        if (failed_) {
            pending_.clear();
            return false;
        }
        if (pending_.empty() || handle_ == INVALID_HANDLE_VALUE || handle_ == nullptr) {
            pending_.clear();
            return true;
        }
        if (console_) {
            int n = MultiByteToWideChar(CP_UTF8, 0, pending_.data(), int(pending_.size()), nullptr, 0);
            std::wstring wide(size_t(n), L'\0');
            MultiByteToWideChar(CP_UTF8, 0, pending_.data(), int(pending_.size()), wide.data(), n);
            DWORD written = 0;
            failed_ =
                !WriteConsoleW(handle_, wide.data(), DWORD(wide.size()), &written, nullptr) || written != wide.size();
        } else {
            // A pipe or a file may take less than it was given at once: the rest goes after it.
            for (size_t done = 0; done < pending_.size() && !failed_;) {
                DWORD written = 0;
                failed_ =
                    !WriteFile(handle_, pending_.data() + done, DWORD(pending_.size() - done), &written, nullptr) ||
                    written == 0;
                done += written;
            }
        }
        pending_.clear();
        return !failed_;
    }

    HANDLE handle_;
    bool console_ = false;
    bool failed_ = false;
    std::string pending_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(Utf8Of(argv[i]));
    ConsoleBuffer outBuffer(STD_OUTPUT_HANDLE), errBuffer(STD_ERROR_HANDLE);
    // std::cout is standard output's stream, as elsewhere: what asks whether a stream is the process's
    // standard output (the export's check of the file a shell redirected it into) finds it so.
    std::streambuf* const coutBuffer = std::cout.rdbuf(&outBuffer);
    std::ostream& out = std::cout;
    std::ostream err(&errBuffer);
    // Standard input carries the bytes of an exchange file for "import ... -": no text-mode translation.
    _setmode(_fileno(stdin), _O_BINARY);
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD inMode = 0;
    const bool inConsole = in != INVALID_HANDLE_VALUE && in != nullptr && GetConsoleMode(in, &inMode);
    int status = tarvel::cli::RunTarvel(args, tarvel::PlatformFiles(), tarvel::PlatformReadOnlyFiles(), std::cin, out,
                                        err, outBuffer.Console(), inConsole);
    out.flush();
    err.flush();
    std::cout.rdbuf(coutBuffer);
    return status;
}
