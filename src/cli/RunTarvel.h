#pragma once
// The command-line program: the slots, heroes and items of the game's saves listed and changed by the
// same format halves and rules as the editor's windows, and the item exchange files.

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/RecordFile.h"

namespace tarvel::cli {

// Exit statuses: each outcome a script may want to act on has its own.
inline constexpr int kExitOk = 0;
inline constexpr int kExitDiffers = 1;   // diff --exit-code: the two differ; never a failure
inline constexpr int kExitUsage = 2;     // a wrong command line, found before any file was touched
inline constexpr int kExitFailed = 3;    // a file could not be read or written, or the files refused the command
inline constexpr int kExitCutShort = 4;  // a reading command told all it read, of a save a write left cut short
inline constexpr int kExitBusy = 75;     // another writer kept the lock, or the save changed underneath: try again

// Runs one command. args are the command line without the program's name, in UTF-8; files are the files it
// writes through, readFiles the same files opened for reading only, which it reads through; in gives the
// bytes of "import ... -"; out and err take UTF-8 text (and the bytes of "export ... -", unless
// outIsTerminal says that out is a terminal or a console, which takes no binary bytes; inIsTerminal says
// the same of in, which then gives no file). Returns the exit status.
int RunTarvel(const std::vector<std::string>& args, FileSystem& files, FileSystem& readFiles, std::istream& in,
              std::ostream& out, std::ostream& err, bool outIsTerminal = false, bool inIsTerminal = false);
// The same over the platform's own files, for writing and for reading only.
int RunTarvel(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
              bool outIsTerminal = false, bool inIsTerminal = false);
// The same with nothing on standard input.
int RunTarvel(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The game folder without --game, with a path separator at the end: the game's fixed folder on Windows;
// elsewhere the same folder inside the Wine prefix $WINEPREFIX (by default ~/.wine).
std::string DefaultGameFolder();

}  // namespace tarvel::cli
