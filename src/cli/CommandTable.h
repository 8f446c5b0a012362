#pragma once
// The table of the command line's options and commands, from which the parsing, the checks of a command
// line, the helps, the manual page and the bash completion are all made. A new option is a row of
// kOptionRows (with its Option and the CommandLine member it sets); a new command is a row of kCommands and
// its function.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/Commands.h"

namespace tarvel::cli {

// The member of CommandLine an option sets: a flag it makes true, a list a value is added to, a text, or a
// whole number.
using OptionMember = std::variant<bool CommandLine::*, std::vector<std::string> CommandLine::*,
                                  std::optional<std::string> CommandLine::*, std::optional<int64_t> CommandLine::*>;

struct OptionRow {
    Option option;
    std::string_view name;
    std::string_view shortName;  // empty for none
    std::string_view value;      // what the option takes, as the usage lines name it: "DIR"; empty for none
    OptionMember sets;
    // For an option with a value: what the value must be, for the refusal of another ("a folder", "whole
    // seconds"); a whole number runs from 0 to most.
    std::string_view valueIs;
    int64_t most = 0;
    // The general help's description, lines joined by '\n'. "{game folder}" stands for the default game
    // folder.
    std::string_view help;
};

struct Command {
    std::string_view name;
    std::string_view operands;  // as the usage line gives them, with any option that stands for one
    size_t least = 0;           // operands
    size_t most = 0;
    Options options;           // the command's own, beside those of every command
    std::string_view summary;  // the general help's line
    std::string_view help;     // what follows the usage line
    CommandRun run = nullptr;  // none for the help, which Dispatch answers itself
};

// The options in the order the usage lines and the help give them.
std::span<const OptionRow> OptionRows();
// The commands in the order the help gives them.
std::span<const Command> CommandRows();

// The name of the command that prints the help; it touches no file.
inline constexpr std::string_view kHelpCommand = "help";

// Every option of the table.
Options AllOptions();
// The options a command takes: its own and those of every command; the help, which touches no file, only
// --help.
Options Takes(const Command& command);
// The names of the options, long and short, of a set.
std::vector<std::string> OptionWords(Options options);
// The names of the commands, in the table's order.
std::vector<std::string> CommandNames();
// The command of that name; null for none.
const Command* CommandNamed(std::string_view name);

}  // namespace tarvel::cli
