// The command-line program's entry on Windows. The arguments come as UTF-16 and become UTF-8; output goes
// through ConsoleBuffer.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "cli/RunTarvel.h"
#include "cli/win32/ConsoleBuffer.h"

namespace {

std::string Utf8Of(const wchar_t* text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string utf8(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), n, nullptr, nullptr);
    utf8.resize(size_t(n - 1));
    return utf8;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(Utf8Of(argv[i]));
    tarvel::cli::ConsoleBuffer outBuffer(GetStdHandle(STD_OUTPUT_HANDLE)), errBuffer(GetStdHandle(STD_ERROR_HANDLE));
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
    int status = tarvel::cli::RunTarvel(args, std::cin, out, err, outBuffer.Console(), inConsole);
    out.flush();
    err.flush();
    std::cout.rdbuf(coutBuffer);
    return status;
}
