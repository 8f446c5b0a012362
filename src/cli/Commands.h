#pragma once
// What the commands of the command-line program share: how a command ends other than with success, the
// parsed command line and what a command runs with. What they share beside that lies by what it does:
// SaveOpen.h (the game's files, a save opened, the operands and item rows), ShownFields.h (fields as the
// commands show them and their changes), WriteReport.h (the write into a save and its report) and
// TextTables.h (the text tables and the JSON documents' openings). Inside the command line only.

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/RunTarvel.h"

namespace tarvel::cli {

// ---- How a command ends other than with success -----------------------------------------------------------

// A wrong command line, found before any file is touched: exit status 2. The text is UTF-8.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A file that could not be read or written, or files that refused the command: exit status 1. The text is
// UTF-8 and is told as it is; it names the file.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program's own texts are Windows-1251; the console's are UTF-8.
std::string U8(std::string_view win);
std::string W(std::string_view utf8);

// ---- The command line -------------------------------------------------------------------------------------

struct CommandLine {
    std::string command;
    std::vector<std::string> operands;
    std::vector<std::string> sets;  // FIELD=VALUE, in order
    std::optional<std::string> game;
    bool json = false;
    bool help = false;
    bool version = false;
    bool overwrite = false;
    bool dryRun = false;
    bool force = false;     // write over a save that changed since it was read
    bool original = false;  // restore: the original copy
};

// What a command runs with.
struct Context {
    const CommandLine& line;
    std::string gameFolder;  // with a path separator at its end
    bool defaultFolder;      // no --game was given
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool outIsTerminal = false;  // out is a terminal or a console
};

using CommandRun = int (*)(const Context& context);

// The read commands.
int RunSlots(const Context& context);
int RunHeroes(const Context& context);
int RunShowHero(const Context& context);
int RunItems(const Context& context);
int RunDiff(const Context& context);
// The write commands.
int RunHero(const Context& context);
int RunItem(const Context& context);
int RunExport(const Context& context);
int RunImport(const Context& context);
// The copies in the Backup folder.
int RunBackups(const Context& context);
int RunRestore(const Context& context);

// FIELD=VALUE of a --set, split at its first "=".
std::pair<std::string, std::string> SplitSet(const std::string& set);
// A whole number in [low, high] for the field name, or a UsageError that says so.
uint32_t CheckedWhole(const std::string& name, const std::string& value, int64_t low, int64_t high);
// "unknown WHAT "typed" (did you mean NAME?)" with the nearest of the names when one is near, else
// "unknown WHAT "typed" (LISTNAME: the names)".
std::string UnknownName(const std::string& what, const std::string& typed, const std::vector<std::string>& names,
                        const std::string& listName, const std::string& listSeparator);

}  // namespace tarvel::cli
