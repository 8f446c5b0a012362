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
#include "platform/files/RecordFile.h"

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
// How a command that is not done ends: with exit status kExitFailed, or kExitBusy when trying again later
// may well succeed.
enum class Failure : uint8_t {
    Failed,  // a file could not be read or written, or the files refused the command
    Busy,    // another writer kept the lock past the wait, or the save changed while the command had it
};

// One mistake in a document that apply reads: its place as a JSON path counts as JSON does, from 0
// ("Heroes[0].Level"); what it belongs to, as the command line names it ("hero 1", "hero 2 sword"; empty
// while that is not known); and what is wrong. UTF-8.
struct Mistake {
    std::string path;
    std::string names;
    std::string why;
};

// A file that could not be read or written, or files that refused the command: exit status 3 (or 75 for a
// Failure::Busy). The text is UTF-8 and is told as it is; it names the file.
class Refusal : public std::runtime_error {
public:
    explicit Refusal(const std::string& text, Failure failure = Failure::Failed)
        : std::runtime_error(text), text_(text), failure_(failure) {}
    // All the mistakes of a document at once; nothing is written. At least one.
    explicit Refusal(std::vector<Mistake> mistakes);
    // The whole text, as UsageError's: the mistakes of a document each on a line of its own.
    const std::string& Text() const { return text_; }
    Failure Kind() const { return failure_; }
    // A document's mistakes; empty for any other refusal.
    const std::vector<Mistake>& Mistakes() const { return mistakes_; }
    // "Heroes[0].Level (hero 1): 17 is above 13"
    static std::string MistakeText(const Mistake& mistake);

private:
    std::string text_;
    Failure failure_ = Failure::Failed;
    std::vector<Mistake> mistakes_;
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

// A save that a write into it left cut short: the write's mark is still beside the copies in Backup.
struct CutShortSave {
    int slot = 0;
    std::string saveFile;  // "TARVEL.SA0"
    std::string copy;      // the copy from before that write, in the Backup folder
};

// What a command runs with.
struct Context {
    const CommandLine& line;
    // The files the command writes through, and the ones it only reads through: the same files opened
    // for reading only, so that a file that may only be read still opens. Every file operation of a
    // command goes through one of the two.
    FileSystem& files;
    FileSystem& readFiles;
    std::string gameFolder;  // with a path separator at its end
    bool defaultFolder;      // neither --game nor TARVEL_GAME gave the folder
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool outIsTerminal = false;  // out is a terminal or a console
    bool inIsTerminal = false;   // in is a terminal or a console
    // The saves that writes left cut short, as the command began; a write that may still be running (its
    // writer holds the lock) is none of them.
    std::vector<CutShortSave> cutShort;
};

class JsonWriter;

// The saves of the slot (of every slot, for 0) that writes left cut short.
std::vector<CutShortSave> CutShortOf(const Context& context, int slot);
// "CutShort": the list of them, [] for none, in the open object of a reading command's document: the same
// key in each, so that a script looks in one place.
void CutShortJson(JsonWriter& json, const Context& context, int slot);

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
