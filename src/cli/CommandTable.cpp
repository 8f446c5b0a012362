// The table of the command line's options and commands.

#include "cli/CommandTable.h"

#include <array>

namespace tarvel::cli {
namespace {

// The longest wait for the lock that --wait takes: a day.
constexpr int64_t kLongestWait = int64_t(24) * 60 * 60;

// In the order the usage lines give them.
const std::array kOptionRows = std::to_array<OptionRow>({
    {.option = Option::Set,
     .name = "--set",
     .value = "FIELD=VALUE",
     .sets = &CommandLine::sets,
     .help = "hero, item: a field and its new value; one --set for each field"},
    {.option = Option::Original,
     .name = "--original",
     .sets = &CommandLine::original,
     .help = "diff, restore: the original copy, the save as the editor first found it"},
    {.option = Option::Overwrite,
     .name = "--overwrite",
     .sets = &CommandLine::overwrite,
     .help = "export: write over a FILE that is there"},
    {.option = Option::DryRun,
     .name = "--dry-run",
     .sets = &CommandLine::dryRun,
     .help = "a write command does everything but the write: the same report, nothing written\n"
             "and no backup taken"},
    {.option = Option::Force,
     .name = "--force",
     .sets = &CommandLine::force,
     .help = "hero, item, apply, import: write over a save that another program changed since it\n"
             "was read"},
    {.option = Option::ExitCode,
     .name = "--exit-code",
     .sets = &CommandLine::exitCode,
     .help = "diff: exit status 1 when something differs"},
    {.option = Option::Wide,
     .name = "--wide",
     .sets = &CommandLine::wide,
     .help = "heroes: every field, not only those that fit 120 columns"},
    {.option = Option::Quiet,
     .name = "--quiet",
     .shortName = "-q",
     .sets = &CommandLine::quiet,
     .help = "nothing but what was asked for: no \"Game folder\" line, and a write command prints\n"
             "nothing when it succeeds; errors still go to standard error"},
    {.option = Option::Json,
     .name = "--json",
     .sets = &CommandLine::json,
     .help = "print one JSON document (\"format\": 1) instead of text"},
    {.option = Option::Game,
     .name = "--game",
     .value = "DIR",
     .sets = &CommandLine::game,
     .valueIs = "a folder",
     .help = "the game folder (default: $TARVEL_GAME when it is set, else the game's own folder:\n"
             "{game folder})"},
    {.option = Option::Wait,
     .name = "--wait",
     .value = "SECONDS",
     .sets = &CommandLine::waitSeconds,
     .valueIs = "whole seconds",
     .most = kLongestWait,
     .help = "a write waits that long for another writer to finish (default 5; 0: not at all)"},
    {.option = Option::Help,
     .name = "--help",
     .shortName = "-h",
     .sets = &CommandLine::help,
     .help = "help for a command: tarvel COMMAND --help, or tarvel help COMMAND"},
    {.option = Option::Version,
     .name = "--version",
     .shortName = "-V",
     .sets = &CommandLine::version,
     .help = "the program's version"},
});

// The options every command takes besides its own.
constexpr Options kEveryCommand = {Option::Game, Option::Quiet, Option::Help};

// The options that a command which writes takes besides those of kEveryCommand. hero and item add
// --set to them, while apply and import take them as they are. export and restore list their own,
// so restore takes no --force and export takes no --wait. Because --dry-run is among them,
// CheckCommandLine refuses --quiet together with --json for each of these commands.
constexpr Options kWriteOptions = {Option::DryRun, Option::Force, Option::Wait, Option::Json};

// In the order that CommandNames gives them, so the list an unknown command is shown against
// follows this order. CommandNamed returns the first row whose name matches, so a second row of
// the same name could never be reached. ReadsTheGame goes by whether operands begins with "SLOT",
// so hero's "SLOT HERO [--set ...]" and diff's "SLOT [COPY|...]" count as commands that read the
// game. For restore, least and most are both 2, but --original stands for COPY, so
// CheckCommandLine then asks for exactly 1 operand. The help row has no run, because Dispatch
// answers it before any command runs.
const std::array kCommands = std::to_array<Command>({
    {.name = "slots",
     .options = {Option::Json},
     .summary = "the ten save slots",
     .help = "The ten save slots: number, save file, whether it opens, and the name the game saved it under\n"
             "(\"- пусто -\" for an empty slot; null in JSON). With --game or TARVEL_GAME the folder is told on "
             "standard\n"
             "error, unless -q is given.\n",
     .run = RunSlots},
    {.name = "heroes",
     .operands = "SLOT",
     .least = 1,
     .most = 1,
     .options = {Option::Wide, Option::Json},
     .summary = "the heroes of a save",
     .help = "The heroes of the slot's save, 1 up to the first record not in use, with the fields of the hero\n"
             "editor that fit a 120-column terminal (scaled fields as their exact values: 11.34); --wide shows\n"
             "every field, and --json every field with {raw fields}.\n",
     .run = RunHeroes},
    {.name = "hero",
     .operands = "SLOT HERO [--set FIELD=VALUE ...]",
     .least = 2,
     .most = 2,
     .options = kWriteOptions.With(Option::Set),
     .summary = "one hero, a field a line; with --set, change a hero and save the heroes",
     .help = "Without --set: the hero's fields, one a line. With --set: changes the hero's fields and saves every\n"
             "hero of the save, as the hero editor's Save does, and prints each change and the backup's path.\n"
             "Fields and their values:\n"
             "{hero fields}"
             "A scaled field takes a fraction the save holds exactly (Fencing=11.5); a whole number goes as the hero\n"
             "editor takes it, and one left alone or given its own whole units keeps its hundredths or sixteenths.\n",
     .run = RunHero},
    {.name = "items",
     .operands = "SLOT HERO",
     .least = 2,
     .most = 2,
     .options = {Option::Json},
     .summary = "a hero's equipment and inventory",
     .help = "The hero's twelve equipment slots and inventory entries 1 to the entries in use: FileOffset, {bytes},\n"
             "{values} (floats for the weapon and armour kinds), {words}.\n",
     .run = RunItems},
    {.name = "item",
     .operands = "SLOT HERO ROW --set FIELD=VALUE [--set ...]",
     .least = 3,
     .most = 3,
     .options = kWriteOptions.With(Option::Set),
     .summary = "change an item and save the hero's items",
     .help = "Changes the item in ROW and saves the hero's items, as the item editor's Save does.\n"
             "ROW: amulet helm plate shield sword axe bow arrows ring1 ring2 bracelet1 bracelet2, or inventory:N.\n"
             "Fields: {bytes} 0..255; {words} 0..65535; {values} a decimal number for the weapon and\n"
             "armour kinds (an inventory entry by its Byte1, 0..5), else -2147483648..2147483647. The bytes are taken\n"
             "first; a Byte1 that changes an entry's kind reads its other values again as the new kind, from the\n"
             "numbers that showed them, as the item editor does. When two rows share one record, the later one\n"
             "decides its bytes; a change that leaves them as they were is told so.\n",
     .run = RunItem},
    {.name = "apply",
     .operands = "SLOT FILE",
     .least = 2,
     .most = 2,
     .options = kWriteOptions,
     .summary = "change the save from a JSON document of heroes or items",
     .help = "Changes the save from a JSON document of the shape tarvel heroes SLOT --json or tarvel items SLOT\n"
             "HERO --json prints (\"format\": 1), read from FILE or, with FILE -, from standard input: what differs\n"
             "from the save is written, in one write with one backup, by the rules of hero --set and item --set.\n"
             "A hero or an item left out, or a field left out, stays as it is; a field that is shown but not\n"
             "stored (HeroCount, ClassName beside ClassID, a second value, a Raw field, FileOffset, HoldsItem,\n"
             "Kind) must be as the save holds it. A document of another slot, save or format is refused. A UTF-8\n"
             "byte-order mark in front of the document is left out.\n"
             "  tarvel heroes 2 --json | jq '.Heroes[].Money = 10000' | tarvel apply 2 -\n",
     .run = RunApply},
    {.name = "export",
     .operands = "SLOT HERO ROW FILE",
     .least = 4,
     .most = 4,
     .options = {Option::Overwrite, Option::DryRun, Option::Json},
     .summary = "write an item into an exchange file (.tvx)",
     .help = "Writes the item in ROW into the exchange file FILE, for the slot's kind (an inventory entry: the kind "
             "of\n"
             "its type code). An existing FILE is kept unless --overwrite is given. FILE - writes it to standard\n"
             "output, which must not be a terminal (redirect it into a file or a pipe), and the report to standard\n"
             "error.\n",
     .run = RunExport},
    {.name = "import",
     .operands = "SLOT HERO ROW FILE",
     .least = 4,
     .most = 4,
     .options = kWriteOptions,
     .summary = "take an item from an exchange file and save it",
     .help = "Takes the item of the exchange file FILE into ROW, where ROW's item lies in the save, and saves the\n"
             "hero's items. A slot takes only its own kind and only when it holds an item; the inventory takes any.\n"
             "FILE - reads it from standard input, which must not be a terminal.\n",
     .run = RunImport},
    {.name = "diff",
     .operands = "SLOT [COPY|--original|FILE]",
     .least = 1,
     .most = 2,
     .options = {Option::Original, Option::ExitCode, Option::Json},
     .summary = "a save against its newest backup, a backup or another save",
     .help = "The heroes and items of the slot's save against a copy of it in the game folder's Backup folder\n"
             "(COPY, a copy's name or number as tarvel backups lists them; --original, the original; without\n"
             "either, the newest copy) or against another save FILE, field by field:\n"
             "\"slot 1 hero 1: Money 1007 -> 5000\" is 1007 in the copy and 5000 in the save. Rows without an item\n"
             "are left out. With --exit-code the exit status is 1 when they differ.\n",
     .run = RunDiff},
    {.name = "backups",
     .operands = "SLOT",
     .least = 1,
     .most = 1,
     .options = {Option::Json},
     .summary = "the copies of a save in the Backup folder",
     .help = "The copies of the slot's save in the Backup folder: the original (the save as the editor first found "
             "it)\n"
             "first, then the others newest first, each with its number, the local time it was taken and its size.\n"
             "In JSON the original's Number is null, and Taken is in ISO 8601 with the offset from UTC:\n"
             "\"2026-12-16T09:30:15+01:00\".\n",
     .run = RunBackups},
    {.name = "restore",
     .operands = "SLOT COPY|--original",
     .least = 2,
     .most = 2,
     .options = {Option::Original, Option::DryRun, Option::Wait, Option::Json},
     .summary = "put a copy back as the save",
     .help = "Puts a copy from the Backup folder back as the slot's save. COPY is a copy's name or number (see\n"
             "tarvel backups); --original takes the original. The copy must read as a save (the index names the\n"
             "slot, its heroes read); the save as it is now is copied first. Marks of interrupted writes into the\n"
             "save are removed. With --dry-run: what the restore would change, each field from the save's value now\n"
             "to the copy's; nothing written.\n",
     .run = RunRestore},
    {.name = "schema",
     .summary = "the JSON Schema of the documents tarvel prints and takes",
     .help = "Prints the JSON Schema (draft 2020-12) of every document that a command prints with --json and of\n"
             "those that apply takes; it is installed as tarvel.schema.json (see FILES in man tarvel).\n",
     .run = RunSchema},
    {.name = kHelpCommand,
     .operands = "[COMMAND]",
     .least = 0,
     .most = 1,
     .summary = "this help, or a command's own",
     .help = "Without COMMAND: the help of the program, as tarvel --help prints it. With COMMAND: that command's\n"
             "help, as tarvel COMMAND --help prints it.\n"},
});

}  // namespace

// A view of the namespace-scope array, so it stays valid for the life of the program. OptionOf
// walks it in order and takes the first row whose long or short name matches.
std::span<const OptionRow> OptionRows() { return kOptionRows; }
// Also a view of the namespace-scope array, in the same order as kCommands.
std::span<const Command> CommandRows() { return kCommands; }

// Folds the option of each row into one set by way of With. The result is the set in which a
// mistyped option is looked for, so a slip that names another command's option is told as such.
Options AllOptions() {
    // Starts empty, and each row adds one member.
    Options all;
    for (const OptionRow& o : kOptionRows) all = all.With(o.option);
    // The order of the rows does not matter here, since only membership is kept.
    return all;
}

// The options a command accepts. The help command accepts only --help, so "tarvel help --game x"
// is refused by CheckCommandLine.
Options Takes(const Command& command) {
    // Any other command accepts its own options joined with Game, Quiet and Help. For heroes that
    // gives Wide, Json, Game, Quiet and Help, so "tarvel heroes 1 --force" is refused with "heroes
    // has no --force".
    return command.name == kHelpCommand ? Options{Option::Help} : command.options.With(kEveryCommand);
}

// The words by which the given options can be written, in the order of the table. For each option
// its long name comes first, then its short name when it has one. For example, {Quiet, Help} gives
// "--quiet", "-q", "--help", "-h".
std::vector<std::string> OptionWords(Options options) {
    std::vector<std::string> words;
    // The walk goes over the table, not over the set, so the words come out in table order
    // whatever order the set was built in.
    for (const OptionRow& o : kOptionRows) {
        // Rows whose option is not in the set add no word.
        if (!options.Has(o.option)) continue;
        words.emplace_back(o.name);
        // Options without a short form, such as --json, add only their long name.
        if (!o.shortName.empty()) words.emplace_back(o.shortName);
    }
    // An empty set gives an empty list.
    return words;
}

// The names of all the commands in table order. These are the candidates against which an unknown
// command word is matched and listed.
std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    // One name for each row, so the vector is sized once up front.
    names.reserve(kCommands.size());
    for (const Command& c : kCommands) names.emplace_back(c.name);
    // The strings are copied into the vector, so the caller owns them and they do not depend on
    // the table.
    return names;
}

// The row whose name equals the word exactly, with no prefix and no case folding. The result
// points into the static table and stays valid.
const Command* CommandNamed(std::string_view name) {
    // Each row is tried in table order, so the first row with an equal name is the one returned.
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    // A null result means no row has that name. This covers a mistyped command word and a line
    // with no command word at all; Dispatch checks for the empty command before it treats a null
    // result as an unknown command.
    return nullptr;
}

}  // namespace tarvel::cli
