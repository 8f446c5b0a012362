#pragma once
// Runs the command-line program in-process on a game folder of the test's own.

#include <sstream>
#include <string>
#include <vector>

#include "GameFolder.h"
#include "cli/RunTarvel.h"

namespace tarvel {

struct CliResult {
    int status = -1;
    std::string out, err;
};

// input is what the command finds on its standard input.
inline CliResult RunCliWithInput(const std::vector<std::string>& args, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out, err;
    CliResult r;
    r.status = cli::RunTarvel(args, in, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// The same with nothing on standard input.
inline CliResult RunCli(const std::vector<std::string>& args) { return RunCliWithInput(args, {}); }

// The same on a game folder: "--game" and the folder come first.
inline CliResult RunCliOn(const std::string& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {"--game", folder});
    return RunCli(args);
}

inline std::string SaveOf(const fixtures::TempFolder& folder, int slot) {
    return folder / (std::string("TARVEL.SA") + char('0' + slot - 1));
}

}  // namespace tarvel
