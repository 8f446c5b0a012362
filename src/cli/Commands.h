#pragma once
// What the commands of the command-line program share: how a command ends other than with success, the
// parsed command line and what a command runs with. What they share beside that lies by what it does:
// SaveOpen.h (the game's files, a save opened, the operands and item rows), ShownFields.h (fields as the
// commands show them and their changes), WriteReport.h (the write into a save and its report) and
// TextTables.h (the text tables and the JSON documents' openings). Inside the command line only.

#include <cstdint>
#include <initializer_list>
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
    explicit UsageError(const std::string& text) : std::runtime_error(text), text_(text) {}
    // The whole text: a NUL byte in it (from a JSON text's \u0000) ends what() there.
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};
// A file that could not be read or written, or files that refused the command: exit status 1. The text is
// UTF-8 and is told as it is; it names the file.
class Refusal : public std::runtime_error {
public:
    explicit Refusal(const std::string& text) : std::runtime_error(text), text_(text) {}
    // The whole text, as UsageError's.
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// The program's own texts are Windows-1251; the console's are UTF-8.
std::string U8(std::string_view win);
std::string W(std::string_view utf8);

// ---- The command line -------------------------------------------------------------------------------------

// The options of the command line. Each command takes some of them; --game and --help every one.
enum class Option : uint8_t {
    Set,
    Original,
    Overwrite,
    DryRun,
    Force,
    ExitCode,
    Wide,
    Quiet,
    Json,
    Game,
    Wait,
    Help,
    Version
};

// A set of options, as a command takes them.
class Options {
public:
    constexpr Options() = default;
    constexpr Options(std::initializer_list<Option> options) {
        for (Option o : options) bits_ |= Bit(o);
    }
    constexpr bool Has(Option o) const { return (bits_ & Bit(o)) != 0; }
    constexpr Options With(Option o) const { return With(Options{o}); }
    constexpr Options With(Options others) const {
        Options more = *this;
        more.bits_ |= others.bits_;
        return more;
    }

private:
    static constexpr uint32_t Bit(Option o) { return uint32_t(1) << uint32_t(o); }
    uint32_t bits_ = 0;
};

struct CommandLine {
    std::string command;
    std::vector<std::string> operands;
    std::vector<std::string> sets;  // FIELD=VALUE, in order
    std::optional<std::string> game;
    std::optional<int64_t> waitSeconds;  // --wait: how long a write waits for another writer's lock
    // The options given, each by the word it was given as ("-q" or "--quiet"), in order.
    std::vector<std::pair<Option, std::string>> given;
    bool json = false;
    bool help = false;
    bool version = false;
    bool overwrite = false;
    bool dryRun = false;
    bool force = false;     // write over a save that changed since it was read
    bool original = false;  // restore, diff: the original copy
    bool quiet = false;     // nothing but what the command was asked for: no report of a write, no folder
    bool exitCode = false;  // diff: exit status 1 when the two differ
    bool wide = false;      // heroes: every field in the table
};

// What a command runs with.
struct Context {
    const CommandLine& line;
    std::string gameFolder;  // with a path separator at its end
    bool defaultFolder;      // neither --game nor TARVEL_GAME gave the folder
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool outIsTerminal = false;  // out is a terminal or a console
    bool inIsTerminal = false;   // in is a terminal or a console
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
int RunApply(const Context& context);
int RunExport(const Context& context);
int RunImport(const Context& context);
// The copies in the Backup folder.
int RunBackups(const Context& context);
int RunRestore(const Context& context);
// The JSON Schema of the documents.
int RunSchema(const Context& context);

// FIELD=VALUE of a --set, split at its first "=".
std::pair<std::string, std::string> SplitSet(const std::string& set);
// A whole number in [low, high] for the field name, or a UsageError that says so.
uint32_t CheckedWhole(const std::string& name, const std::string& value, int64_t low, int64_t high);
// "unknown WHAT "typed" (did you mean NAME?)" with the nearest of the names when one is near, else
// "unknown WHAT "typed" (LISTNAME: the names)".
std::string UnknownName(const std::string& what, const std::string& typed, const std::vector<std::string>& names,
                        const std::string& listName, const std::string& listSeparator);

}  // namespace tarvel::cli
