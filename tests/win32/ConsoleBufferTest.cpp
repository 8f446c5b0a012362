// The Windows command line's output stream on the handles a process can be started with: a file takes the
// UTF-8 bytes as they are; no handle, an invalid one, or a pipe nobody reads fails the stream, so that the
// program tells a failed write instead of a success.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "cli/win32/ConsoleBuffer.h"

namespace {

using tarvel::cli::ConsoleBuffer;

// A file of the test's own, deleted when the handle closes.
HANDLE TempFile() {
    wchar_t folder[MAX_PATH], name[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"tcb", 0, name);
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

std::string ContentsOf(HANDLE file) {
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    std::string bytes(4096, '\0');
    DWORD got = 0;
    ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr);
    bytes.resize(got);
    return bytes;
}

// The write end of a pipe whose read end is closed already.
HANDLE PipeNobodyReads() {
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, nullptr, 0)) return INVALID_HANDLE_VALUE;
    CloseHandle(read);
    return write;
}

TEST(ConsoleBuffer, AWriteThatGoesNowhereFailsTheStream) {
    struct Case {
        const char* name;
        std::function<HANDLE()> handle;
        bool owned;  // the test closes it
        std::string text;
        bool whole;  // the stream stays good after the flush
    };
    const Case cases[] = {
        {"no standard handle", [] { return HANDLE(nullptr); }, false, "Slot 1\n", false},
        {"an invalid handle", [] { return INVALID_HANDLE_VALUE; }, false, "Slot 1\n", false},
        {"a text without its line's end, on no handle", [] { return HANDLE(nullptr); }, false, "Slot 1", false},
        {"nothing written, on no handle", [] { return HANDLE(nullptr); }, false, "", true},
        {"a pipe nobody reads", PipeNobodyReads, true, "Slot 1\n", false},
        {"a file", TempFile, true, "Ёлки у Северного брода\nSlot 2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HANDLE handle = c.handle();
        if (c.owned) {
            ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
        }
        {
            ConsoleBuffer buffer(handle);
            EXPECT_FALSE(buffer.Console());
            std::ostream out(&buffer);
            out << c.text;
            out.flush();
            EXPECT_EQ(bool(out), c.whole);
            // A later line is not taken either once a write failed.
            if (!c.whole) {
                out.clear();
                out << "more\n" << std::flush;
                EXPECT_FALSE(out);
            }
        }
        if (c.whole && c.owned) {
            EXPECT_EQ(ContentsOf(handle), c.text) << "the UTF-8 bytes as they are";
        }
        if (c.owned) CloseHandle(handle);
    }
}

}  // namespace
