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

// The standard error report's text: the error's text, followed by a full stop when it ends in a character
// whose code is above that of the full stop (as the editor's error box shows it).
std::string ReportText(std::string_view message);

}  // namespace tarvel::cli
