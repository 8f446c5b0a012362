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
        pending_ += char(c);
        if (c == '\n') Flush();
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) overflow(traits_type::to_int_type(s[i]));
        return n;
    }
    int sync() override {
        Flush();
        return 0;
    }

private:
    void Flush() {
        if (pending_.empty() || handle_ == INVALID_HANDLE_VALUE || handle_ == nullptr) {
            pending_.clear();
            return;
        }
        if (console_) {
            int n = MultiByteToWideChar(CP_UTF8, 0, pending_.data(), int(pending_.size()), nullptr, 0);
            std::wstring wide(size_t(n), L'\0');
            MultiByteToWideChar(CP_UTF8, 0, pending_.data(), int(pending_.size()), wide.data(), n);
            DWORD written = 0;
            WriteConsoleW(handle_, wide.data(), DWORD(wide.size()), &written, nullptr);
        } else {
            DWORD written = 0;
            WriteFile(handle_, pending_.data(), DWORD(pending_.size()), &written, nullptr);
        }
        pending_.clear();
    }

    HANDLE handle_;
    bool console_ = false;
    std::string pending_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(Utf8Of(argv[i]));
    ConsoleBuffer outBuffer(STD_OUTPUT_HANDLE), errBuffer(STD_ERROR_HANDLE);
    std::ostream out(&outBuffer), err(&errBuffer);
    // Standard input carries the bytes of an exchange file for "import ... -": no text-mode translation.
    _setmode(_fileno(stdin), _O_BINARY);
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD inMode = 0;
    const bool inConsole = in != INVALID_HANDLE_VALUE && in != nullptr && GetConsoleMode(in, &inMode);
    int status = tarvel::cli::RunTarvel(args, std::cin, out, err, outBuffer.Console(), inConsole);
    out.flush();
    err.flush();
    return status;
}
