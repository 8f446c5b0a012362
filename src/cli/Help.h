#pragma once
// The helps of the command line, made from its table of options and commands: the general help, each
// command's help with its usage line, the short usage of a command line without a command, and the exit
// statuses. The manual page and the bash completion are made from the same pieces.

#include <span>
#include <string>
#include <string_view>

#include "cli/CommandTable.h"

namespace tarvel::cli {

// An exit status and what it means.
struct ExitStatus {
    int code;
    std::string_view meaning;
};
// The program's exit statuses, in the order of their numbers.
std::span<const ExitStatus> ExitStatuses();

// "Usage: tarvel NAME OPERANDS [OPTION] ...": every option the command takes, wrapped at 100 columns.
std::string UsageOf(const Command& command);
// What follows the usage line in the command's help, with the lists of fields filled in.
std::string DescriptionOf(const Command& command);
// The usage line and the description.
std::string HelpOf(const Command& command);
// "NAME OPERANDS", as the general help lists the command.
std::string CommandWithOperands(const Command& command);
// "-q, --quiet", "--game DIR": the option as the general help lists it.
std::string OptionLabel(const OptionRow& option);
// The option's description, its "{game folder}" made gameFolder.
std::string OptionHelp(const OptionRow& option, std::string_view gameFolder);

// tarvel --help: the commands, the options, the operands and the exit statuses.
std::string GeneralHelp();
// What a command line without a command gets: the usage, the commands' names and where the help is.
std::string ShortUsage();
// tarvel help [COMMAND], with the command line's operands.
std::string HelpAsked(const CommandLine& line);

}  // namespace tarvel::cli
