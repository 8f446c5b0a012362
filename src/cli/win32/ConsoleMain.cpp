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
#include "platform/files/RecordFile.h"
#include "platform/text/win32/Utf16.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(tarvel::Utf8FromWide(argv[i]));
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
    int status = tarvel::cli::RunTarvel(args, tarvel::PlatformFiles(), tarvel::PlatformReadOnlyFiles(), std::cin, out,
                                        err, outBuffer.Console(), inConsole);
    out.flush();
    err.flush();
    std::cout.rdbuf(coutBuffer);
    return status;
}
