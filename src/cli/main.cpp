// The command-line program's entry elsewhere than on Windows: arguments and output are UTF-8 already.

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/RunTarvel.h"
#include "platform/files/RecordFile.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = tarvel::cli::RunTarvel(args, tarvel::PlatformFiles(), tarvel::PlatformReadOnlyFiles(), std::cin,
                                        std::cout, std::cerr, isatty(STDOUT_FILENO) == 1, isatty(STDIN_FILENO) == 1);
    std::cout.flush();
    return status;
}
