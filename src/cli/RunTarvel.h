#pragma once
// The command-line program: the slots, heroes and items of the game's saves listed and changed by the
// same format halves and rules as the editor's windows, and the item exchange files.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a file operation failed, or the files refused the command
inline constexpr int kExitUsage = 2;   // a wrong command line: nothing was read or written

// Runs one command. args are the command line without the program's name, in UTF-8; out and err take
// UTF-8 text. Returns the exit status.
int RunTarvel(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The game folder without --game, with a path separator at the end: the game's fixed folder on Windows;
// elsewhere the same folder inside the Wine prefix $WINEPREFIX (by default ~/.wine).
std::string DefaultGameFolder();

}  // namespace tarvel::cli
