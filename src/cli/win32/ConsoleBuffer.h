#pragma once
// The Windows command line's standard output and error: UTF-8 text to a console as UTF-16 through
// WriteConsoleW, so Cyrillic shows right whatever the console's code page; to a file or a pipe as the
// UTF-8 bytes.

#include <windows.h>

#include <streambuf>
#include <string>

namespace tarvel::cli {

// Collects a line at a time, so that a line's UTF-8 sequences are whole when it is converted and written.
// A write that the system refuses or cuts short (a full disk, a closed pipe) fails the stream: flush and
// sync say so, and every later write fails too, so nothing is told as written that was not.
class ConsoleBuffer : public std::streambuf {
public:
    // handle is a standard handle as GetStdHandle gives it: a console, a file or a pipe, or none at all.
    explicit ConsoleBuffer(HANDLE handle) : handle_(handle) {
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
        if (pending_.empty()) return true;
        // A process started without this standard handle has nowhere to put the text: that is a failed
        // write, not one that went through.
        if (handle_ == INVALID_HANDLE_VALUE || handle_ == nullptr) {
            failed_ = true;
        } else if (console_) {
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

}  // namespace tarvel::cli
