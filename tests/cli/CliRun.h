#pragma once
// Runs the command-line program in-process on a game folder of the test's own.

#include <cstdio>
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
// A scaled field's exact value as the commands show it: 1134 hundredths "11.34", 665 sixteenths "41.5625".
inline std::string Exact(uint32_t stored, uint32_t scale) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", double(stored) / double(scale));
    std::string shown = text;
    while (shown.back() == '0') shown.pop_back();
    if (shown.back() == '.') shown.pop_back();
    return shown;
}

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
