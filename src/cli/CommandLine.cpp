// The command line: its parsing, the help texts and the dispatch to the commands.

#include "cli/RunTarvel.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "TarvelVersion.h"
#include "app/Backup.h"
#include "app/OwnTexts.h"
#include "app/SaveGuard.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/SaveOpen.h"
#include "cli/ShownFields.h"
#include "cli/TextTables.h"
#include "cli/Texts.h"
#include "cli/Values.h"
#include "platform/text/ReportText.h"

namespace tarvel::cli {
namespace {

constexpr const char* kGeneralHelp =
    "Usage: tarvel COMMAND [OPTIONS]\n"
    "Lists and changes the heroes and items of Tarvel's saved games, in place.\n"
    "\n"
    "Commands:\n"
    "  slots                              the ten save slots\n"
    "  heroes SLOT                        the heroes of a save\n"
    "  hero SLOT HERO                     one hero, a field a line\n"
    "  hero SLOT HERO --set FIELD=VALUE   change a hero and save the heroes\n"
    "  items SLOT HERO                    a hero's equipment and inventory\n"
    "  item SLOT HERO ROW --set FIELD=VALUE\n"
    "                                     change an item and save the hero's items\n"
    "  apply SLOT FILE                    change the save from a JSON document of heroes or items\n"
    "  export SLOT HERO ROW FILE          write an item into an exchange file (.tvx)\n"
    "  import SLOT HERO ROW FILE          take an item from an exchange file and save it\n"
    "  diff SLOT [COPY|FILE]              a save against its newest backup, a backup or another save\n"
    "  backups SLOT                       the copies of a save in the Backup folder\n"
    "  restore SLOT COPY|--original       put a copy back as the save\n"
    "  help [COMMAND]                     this help, or a command's own\n"
    "\n"
    "Options:\n"
    "  --game DIR     the game folder (default: $TARVEL_GAME when it is set, else the game's own folder";
constexpr const char* kGeneralHelpEnd =
    ")\n"
    "  --json         print one JSON document (\"format\": 1) instead of text\n"
    "  --dry-run      a write command does everything but the write: the same report, nothing written\n"
    "                 and no backup taken\n"
    "  --force        hero, item, apply, import: write over a save that another program changed since it\n"
    "                 was read\n"
    "  --wait SECONDS a write waits that long for another writer to finish (default 5; 0: not at all)\n"
    "  -q, --quiet    nothing but what was asked for: no \"Game folder\" line, and a write command prints\n"
    "                 nothing when it succeeds; errors still go to standard error\n"
    "  --exit-code    diff: exit status 1 when something differs\n"
    "  --wide         heroes: every field, not only those that fit 120 columns\n"
    "  -h, --help     help for a command: tarvel COMMAND --help, or tarvel help COMMAND\n"
    "  -V, --version  the program's version\n"
    "  --             ends the options: what follows is the command and its operands\n"
    "\n"
    "SLOT is 1 to 10, HERO 1 to the save's hero count. FILE - is standard output for export and standard\n"
    "input for import and apply. A write prints each field it changes and the backup it took into the game\n"
    "folder's Backup folder.\n"
    "Exit status: 0 done; 1 diff --exit-code found a difference (never a failure); 2 a wrong command\n"
    "line, found before any file was touched; 3 a file could not be read or written, or the files refused\n"
    "the command (nothing was written, unless the message says the save may be partly written: it then\n"
    "names the backup); 4 a reading command told all it read, but a write into the save was cut short; 75\n"
    "busy: another writer kept the lock, or the save changed while the command had it: try again. With\n"
    "--json a failure is also one JSON document on standard output.\n";

// ---- The options ---------------------------------------------------------------------------------------------

struct OptionName {
    Option option;
    std::string_view name;
    std::string_view shortName;  // empty for none
    std::string_view value;      // what the option takes: "DIR"; empty for none
};

// In the order the usage lines give them.
constexpr std::array<OptionName, 13> kOptionNames = {{
    {.option = Option::Set, .name = "--set", .value = "FIELD=VALUE"},
    {.option = Option::Original, .name = "--original"},
    {.option = Option::Overwrite, .name = "--overwrite"},
    {.option = Option::DryRun, .name = "--dry-run"},
    {.option = Option::Force, .name = "--force"},
    {.option = Option::ExitCode, .name = "--exit-code"},
    {.option = Option::Wide, .name = "--wide"},
    {.option = Option::Quiet, .name = "--quiet", .shortName = "-q"},
    {.option = Option::Json, .name = "--json"},
    {.option = Option::Game, .name = "--game", .value = "DIR"},
    {.option = Option::Wait, .name = "--wait", .value = "SECONDS"},
    {.option = Option::Help, .name = "--help", .shortName = "-h"},
    {.option = Option::Version, .name = "--version", .shortName = "-V"},
}};

// The options every command takes besides its own.
constexpr Options kEveryCommand = {Option::Game, Option::Quiet, Option::Help};
constexpr Options kAllOptions = {Option::Set,      Option::Original, Option::Overwrite, Option::DryRun, Option::Force,
                                 Option::ExitCode, Option::Wide,     Option::Quiet,     Option::Json,   Option::Game,
                                 Option::Wait,     Option::Help,     Option::Version};
// The longest wait for the lock that --wait takes: a day.
constexpr int64_t kLongestWait = int64_t(24) * 60 * 60;

// The names of the options, long and short, of a set.
std::vector<std::string> OptionWords(Options options) {
    std::vector<std::string> words;
    for (const OptionName& o : kOptionNames) {
        if (!options.Has(o.option)) continue;
        words.emplace_back(o.name);
        if (!o.shortName.empty()) words.emplace_back(o.shortName);
    }
    return words;
}

// The option a word gives, with the word as given (up to an "="); for an option that takes a value, the
// value too, from behind the "=" or from the next word.
struct Given {
    const OptionName* option = nullptr;
    std::string word;
    std::string value;
};

Given OptionOf(const std::vector<std::string>& args, size_t& i) {
    const std::string& a = args[i];
    const std::string word = a.substr(0, a.find('='));
    for (const OptionName& o : kOptionNames) {
        if (a == o.name || (!o.shortName.empty() && a == o.shortName)) {
            Given given{.option = &o, .word = a};
            if (!o.value.empty()) {
                if (i + 1 >= args.size()) throw UsageError(std::string(o.name) + " needs a value");
                given.value = args[++i];
            }
            return given;
        }
        if (!o.value.empty() && word == o.name) return {.option = &o, .word = word, .value = a.substr(word.size() + 1)};
    }
    return {.word = word};
}

struct Parsed {
    CommandLine line;
    std::string unknownOption;  // the first word that is no option of the program
};

Parsed Parse(const std::vector<std::string>& args) {
    Parsed parsed;
    CommandLine& line = parsed.line;
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!options) {
            (line.command.empty() ? line.command : line.operands.emplace_back()) = a;
            continue;
        }
        if (a == "--") {
            options = false;
            continue;
        }
        // "-" is standard input or output, and "-5" a number.
        if (a.size() < 2 || a[0] != '-' || WholeNumber(a)) {
            (line.command.empty() ? line.command : line.operands.emplace_back()) = a;
            continue;
        }
        const Given given = OptionOf(args, i);
        if (given.option == nullptr) {
            if (parsed.unknownOption.empty()) parsed.unknownOption = given.word;
            continue;
        }
        line.given.emplace_back(given.option->option, given.word);
        switch (given.option->option) {
            case Option::Set:
                line.sets.push_back(given.value);
                break;
            case Option::Game:
                if (given.value.empty()) throw UsageError("--game needs a folder, not an empty text");
                line.game = given.value;
                break;
            case Option::Wait:
                line.waitSeconds = WholeNumberIn(given.value, 0, kLongestWait);
                if (!line.waitSeconds)
                    throw UsageError("--wait takes whole seconds from 0 to " + std::to_string(kLongestWait) +
                                     ", not \"" + given.value + "\"");
                break;
            case Option::Original:
                line.original = true;
                break;
            case Option::Overwrite:
                line.overwrite = true;
                break;
            case Option::DryRun:
                line.dryRun = true;
                break;
            case Option::Force:
                line.force = true;
                break;
            case Option::ExitCode:
                line.exitCode = true;
                break;
            case Option::Wide:
                line.wide = true;
                break;
            case Option::Quiet:
                line.quiet = true;
                break;
            case Option::Json:
                line.json = true;
                break;
            case Option::Help:
                line.help = true;
                break;
            case Option::Version:
                line.version = true;
                break;
        }
    }
    return parsed;
}

// ---- The commands --------------------------------------------------------------------------------------------

struct Command {
    std::string_view name;
    std::string_view operands;  // as the usage line gives them, with any option that stands for one
    size_t least = 0;           // operands
    size_t most = 0;
    Options options;        // the command's own, beside kEveryCommand
    std::string_view help;  // what follows the usage line
    CommandRun run = nullptr;
};

constexpr Options kWriteOptions = {Option::DryRun, Option::Force, Option::Wait, Option::Json};

// The name of the command that prints the help; it touches no file.
constexpr std::string_view kHelpCommand = "help";

const std::array<Command, 12> kCommands = {{
    {.name = "slots",
     .options = {Option::Json},
     .help =
         "The ten save slots: number, save file, whether it opens, and the name the game saved it under\n"
         "(\"- пусто -\" for an empty slot; null in JSON). With --game or TARVEL_GAME the folder is told on standard\n"
         "error, unless -q is given.\n",
     .run = RunSlots},
    {.name = "heroes",
     .operands = "SLOT",
     .least = 1,
     .most = 1,
     .options = {Option::Wide, Option::Json},
     .help = "The heroes of the slot's save, 1 up to the first record not in use, with the fields of the hero\n"
             "editor that fit a 120-column terminal (scaled fields as their exact values: 11.34); --wide shows\n"
             "every field, and --json every field with {raw fields}.\n",
     .run = RunHeroes},
    {.name = "hero",
     .operands = "SLOT HERO [--set FIELD=VALUE ...]",
     .least = 2,
     .most = 2,
     .options = kWriteOptions.With(Option::Set),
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
     .help = "The hero's twelve equipment slots and inventory entries 1 to the entries in use: FileOffset, {bytes},\n"
             "{values} (floats for the weapon and armour kinds), {words}.\n",
     .run = RunItems},
    {.name = "item",
     .operands = "SLOT HERO ROW --set FIELD=VALUE [--set ...]",
     .least = 3,
     .most = 3,
     .options = kWriteOptions.With(Option::Set),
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
     .help =
         "Writes the item in ROW into the exchange file FILE, for the slot's kind (an inventory entry: the kind of\n"
         "its type code). An existing FILE is kept unless --overwrite is given. FILE - writes it to standard\n"
         "output, which must not be a terminal (redirect it into a file or a pipe), and the report to standard\n"
         "error.\n",
     .run = RunExport},
    {.name = "import",
     .operands = "SLOT HERO ROW FILE",
     .least = 4,
     .most = 4,
     .options = kWriteOptions,
     .help = "Takes the item of the exchange file FILE into ROW, where ROW's item lies in the save, and saves the\n"
             "hero's items. A slot takes only its own kind and only when it holds an item; the inventory takes any.\n"
             "FILE - reads it from standard input, which must not be a terminal.\n",
     .run = RunImport},
    {.name = "diff",
     .operands = "SLOT [COPY|--original|FILE]",
     .least = 1,
     .most = 2,
     .options = {Option::Original, Option::ExitCode, Option::Json},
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
     .help =
         "The copies of the slot's save in the Backup folder: the original (the save as the editor first found it)\n"
         "first, then the others newest first, each with its number, the local time it was taken and its size.\n"
         "In JSON the original's Number is null, and Taken is in ISO 8601 with the offset from UTC:\n"
         "\"2026-12-16T09:30:15+01:00\".\n",
     .run = RunBackups},
    {.name = "restore",
     .operands = "SLOT COPY|--original",
     .least = 2,
     .most = 2,
     .options = {Option::Original, Option::DryRun, Option::Wait, Option::Json},
     .help = "Puts a copy from the Backup folder back as the slot's save. COPY is a copy's name or number (see\n"
             "tarvel backups); --original takes the original. The copy must read as a save (the index names the\n"
             "slot, its heroes read); the save as it is now is copied first. Marks of interrupted writes into the\n"
             "save are removed. With --dry-run: what the restore would change, each field from the save's value now\n"
             "to the copy's; nothing written.\n",
     .run = RunRestore},
    {.name = kHelpCommand,
     .operands = "[COMMAND]",
     .least = 0,
     .most = 1,
     .help = "Without COMMAND: the help of the program, as tarvel --help prints it. With COMMAND: that command's\n"
             "help, as tarvel COMMAND --help prints it.\n"},
}};

// The options a command takes: its own and those of every command; the help, which touches no file, only
// --help.
Options Takes(const Command& command) {
    return command.name == kHelpCommand ? Options{Option::Help} : command.options.With(kEveryCommand);
}

// "Usage: tarvel NAME OPERANDS [OPTION] ...": every option the command takes, wrapped at 100 columns.
std::string UsageOf(const Command& command) {
    std::vector<std::string> words = {"Usage: tarvel " + std::string(command.name)};
    if (!command.operands.empty()) words.back() += " " + std::string(command.operands);
    for (const OptionName& o : kOptionNames) {
        if (o.option == Option::Help || !Takes(command).Has(o.option)) continue;
        if (command.operands.find(o.name) != std::string_view::npos) continue;
        std::string word = std::string(o.shortName.empty() ? o.name : o.shortName);
        if (!o.value.empty()) word += " " + std::string(o.value);
        words.push_back("[" + word + "]");
    }
    std::string usage, line;
    for (const std::string& w : words) {
        if (!line.empty() && line.size() + 1 + w.size() > 100) {
            usage += line + "\n";
            line = "      ";
        }
        line += (line.empty() ? "" : " ") + w;
    }
    return usage + line + "\n";
}

// ---- The fields in the help texts -------------------------------------------------------------------------

// The names joined by ", ", the last by last.
std::string NameList(const std::vector<std::string>& names, std::string_view last = ", ") {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? std::string(last) : ", ") + names[i];
    return text;
}

// The item fields of one width: "Byte1..Byte4" for more than two that follow each other in the record,
// else "Word7, Word8".
std::string ItemFieldNames(uint32_t width) {
    std::vector<std::string> names;
    size_t first = 0, last = 0;
    for (size_t i = 0; i < kItemFields.size(); ++i) {
        if (kItemFields[i].width != width) continue;
        if (names.empty()) first = i;
        last = i;
        names.emplace_back(kItemFields[i].name);
    }
    if (names.size() > 2 && last - first + 1 == names.size()) return names.front() + ".." + names.back();
    return NameList(names);
}

// "FencingRaw, AccuracyRaw and DamageRaw": the save's own values of the scaled fields.
std::string RawFieldNames() {
    std::vector<std::string> names;
    for (const HeroField& f : kHeroFields)
        if (f.raw) names.push_back(std::string(f.name) + std::string(kRawSuffix));
    return NameList(names, " and ");
}

// The hero fields that hero --set takes, with their numbers, one line each of two spaces and groups: the
// class first, then the others gathered by the numbers they take in the order they are shown, as many
// groups to a line as fit in 100 columns.
std::string HeroFieldsHelp() {
    struct Group {
        bool paired;
        std::pair<int64_t, int64_t> range;
        std::vector<std::string> names;
    };
    std::string help;
    std::vector<Group> groups;
    for (const HeroField* f : ShownHeroFields(false)) {
        const std::pair<int64_t, int64_t> range = NumbersTakenAsTheyAre(*f);
        if (f->edit == HeroEdit::ClassName) {
            help += "  " + std::string(f->name) + " " + std::to_string(range.first) + ".." +
                    std::to_string(range.second) + ", or " + kClassNameField + "=NAME (" + ClassList() +
                    "; any case)\n";
            continue;
        }
        const bool paired = f->edit == HeroEdit::Paired;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group& g) { return g.paired == paired && g.range == range; });
        if (group == groups.end()) {
            groups.push_back({paired, range, {std::string(f->name)}});
        } else {
            group->names.emplace_back(f->name);
        }
    }
    std::string line;
    for (const Group& g : groups) {
        std::string text =
            NameList(g.names) + " " + std::to_string(g.range.first) + ".." + std::to_string(g.range.second);
        if (g.paired) text += " (the second value moves by as much)";
        if (!line.empty() && Width(line) + 2 + Width(text) > 100) {
            help += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "  " : "; ") + text;
    }
    return help + line + "\n";
}

// A command's help with the field lists filled in.
std::string HelpOf(const Command& command) {
    std::string help = UsageOf(command) + std::string(command.help);
    const std::pair<std::string_view, std::string> marks[] = {
        {"{hero fields}", HeroFieldsHelp()}, {"{raw fields}", RawFieldNames()}, {"{bytes}", ItemFieldNames(1)},
        {"{words}", ItemFieldNames(2)},      {"{values}", ItemFieldNames(4)},
    };
    for (const auto& [mark, text] : marks)
        for (size_t at = help.find(mark); at != std::string::npos; at = help.find(mark, at + text.size()))
            help.replace(at, mark.size(), text);
    return help;
}

std::string GeneralHelp() { return std::string(kGeneralHelp) + ": " + DefaultGameFolder() + kGeneralHelpEnd; }

std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    names.reserve(kCommands.size());
    for (const Command& c : kCommands) names.emplace_back(c.name);
    return names;
}

const Command* CommandNamed(std::string_view name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// What a command line without a command gets: the usage, the commands' names and where the help is.
std::string ShortUsage() {
    std::string names;
    for (const std::string& name : CommandNames()) names += " " + name;
    return "Usage: tarvel COMMAND [OPTIONS]\nCommands:" + names +
           "\nSee: tarvel help (every command and option), tarvel help COMMAND (one command)\n";
}

// tarvel help [COMMAND].
std::string HelpAsked(const CommandLine& line) {
    if (line.operands.empty()) return GeneralHelp();
    const Command* command = CommandNamed(line.operands[0]);
    if (command == nullptr) throw UsageError(UnknownName("command", line.operands[0], CommandNames(), "commands", " "));
    return HelpOf(*command);
}

// The value of an environment variable as UTF-8; empty when it is not set.
std::string Environment(const char* name) {
#ifdef _WIN32
    // The variables are UTF-16 there; the narrow ones would be in the ANSI code page.
    std::wstring wide(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide.c_str());
    if (value == nullptr) return {};
    std::string utf8;
    for (size_t i = 0; value[i] != 0; ++i) {
        uint32_t c = uint16_t(value[i]);
        if (c >= 0xD800 && c < 0xDC00 && value[i + 1] >= 0xDC00 && value[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint16_t(value[i + 1]) - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        } else {
            utf8 += char(0xF0 | (c >> 18));
            utf8 += char(0x80 | ((c >> 12) & 0x3F));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return utf8;
#else
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
#endif
}

// Refuses an option the command does not take, and checks the count of its operands.
void CheckCommandLine(const Command& command, const CommandLine& line) {
    const Options takes = Takes(command);
    for (const auto& [option, word] : line.given)
        if (!takes.Has(option))
            // Every command that writes takes --dry-run: one that refuses it writes nothing.
            throw UsageError(std::string(command.name) + " has no " + word +
                             (option == Option::DryRun ? ": it writes nothing" : ""));
    // A command that writes prints its report or, with --quiet, nothing; the others print what they show.
    if (command.options.Has(Option::DryRun) && line.quiet && line.json)
        throw UsageError("--quiet and --json do not go together: --quiet prints nothing");
    // An option that stands for an operand (restore --original) takes its place.
    size_t least = command.least, most = command.most;
    if (line.original) least = most = most - 1;
    const size_t n = line.operands.size();
    if (n < least || n > most) {
        const std::string count =
            least == most ? std::to_string(least) : std::to_string(least) + " or " + std::to_string(most);
        throw UsageError(std::string(command.name) + " takes " + count + " operand" + (most == 1 ? "" : "s") +
                         ", not " + std::to_string(n));
    }
}

int SlotOfSave(const std::string& saveName) { return saveName.back() - '0' + 1; }

// Writes that a stop in the middle left unfinished, told before every command.
void TellInterruptedWrites(const std::vector<InterruptedWrite>& writes, const std::string& gameFolder,
                           std::ostream& err) {
    for (const InterruptedWrite& w : writes) {
        const int slot = SlotOfSave(w.saveName);
        if (w.writerAtWork) {
            // Perhaps the write that runs now: nothing to undo.
            err << "tarvel: a write into " << w.saveName << " (slot " << slot
                << ") may be in progress: another program holds "
                << TerminalText(BackupFolderOf(gameFolder) + kLockFileName) << ".\n";
            continue;
        }
        err << "tarvel: a write into " << w.saveName << " (slot " << slot
            << ") was cut short: the save may be half-written. The copy from before it is "
            << TerminalText(BackupFolderOf(gameFolder) + w.copyName) << "; tarvel restore " << slot << " " << w.copyName
            << " puts it back.\n";
    }
}

std::string WithSeparator(std::string folder) {
    if (folder.back() != '/' && folder.back() != '\\') {
#ifdef _WIN32
        folder += '\\';
#else
        folder += '/';
#endif
    }
    return folder;
}

// The arguments are UTF-8. An overlong form or an encoded surrogate would hide the character it stands
// for from every check made on the text, so such an argument is refused.
void CheckArguments(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i)
        if (HoldsOverlongUtf8(args[i]))
            throw UsageError("argument " + std::to_string(i + 1) +
                             " holds an overlong or surrogate UTF-8 form; give the characters themselves");
}

// Whether the command reads a save and writes nothing: its exit status tells a save found cut short.
bool ReadsOnly(const Command& command, const CommandLine& line) {
    return !command.options.Has(Option::DryRun) || (command.name == "hero" && line.sets.empty());
}

// Whether the words ask for JSON, for a command line that did not parse.
bool AsksForJson(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--") return false;
        if (a == "--json") return true;
    }
    return false;
}

// A command that did not succeed, as it is told.
struct Failed {
    int status = kExitFailed;
    std::string text;  // UTF-8, lines apart
    std::vector<Mistake> mistakes;
};

// Under --json a failure is also one document, where the command's own would have gone: {"format": 1,
// "Command", "Outcome": "usage", "failed" or "busy", "ExitStatus", "Message": the text, "Refusals": each
// mistake of a document, or the one refusal, with its "Path" in the document (null when it is not of a
// document), "Names" (what it belongs to, as the command line names it, or null) and "Message"}.
void FailureJson(std::ostream& out, const std::string& command, const Failed& failed) {
    JsonWriter json(out);
    json.BeginObject();
    FormatKey(json);
    json.Key("Command");
    if (command.empty())
        json.Null();
    else
        json.String(command);
    json.Field("Outcome", failed.status == kExitUsage ? "usage" : failed.status == kExitBusy ? "busy" : "failed");
    json.Field("ExitStatus", int64_t(failed.status));
    json.Field("Message", failed.text);
    json.Key("Refusals");
    json.BeginArray();
    auto orNull = [&](const std::string& text) {
        if (text.empty())
            json.Null();
        else
            json.String(text);
    };
    for (const Mistake& m : failed.mistakes) {
        json.BeginObject();
        json.Key("Path");
        orNull(m.path);
        json.Key("Names");
        orNull(m.names);
        json.Field("Message", m.why);
        json.EndObject();
    }
    if (failed.mistakes.empty()) {
        json.BeginObject();
        json.Key("Path");
        json.Null();
        json.Key("Names");
        json.Null();
        json.Field("Message", failed.text);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    json.Finish();
}

int Dispatch(const std::vector<std::string>& args, FileSystem& files, FileSystem& readFiles, std::istream& in,
             std::ostream& out, std::ostream& err, bool outIsTerminal, bool inIsTerminal) {
    const Command* command = nullptr;
    std::optional<CommandLine> parsedLine;
    Failed failed;
    try {
        CheckArguments(args);
        Parsed parsed = Parse(args);
        const CommandLine& line = parsedLine.emplace(std::move(parsed.line));
        command = CommandNamed(line.command);
        if (!parsed.unknownOption.empty()) {
            const Options known =
                command != nullptr ? Takes(*command) : Options{Option::Game, Option::Help, Option::Version};
            std::vector<std::string> names = OptionWords(known);
            // A slip is looked for among all the options, and told when it is one of another command's.
            const std::string near = NearestName(parsed.unknownOption, OptionWords(kAllOptions));
            if (!near.empty()) names = OptionWords(kAllOptions);
            throw UsageError(UnknownName("option", parsed.unknownOption, names, "options", " "));
        }
        if (line.version) {
            out << "tarvel " << TARVEL_VERSION << '\n';
            return kExitOk;
        }
        if (line.command.empty()) {
            if (line.help) {
                out << GeneralHelp();
                return kExitOk;
            }
            err << ShortUsage();
            return kExitUsage;
        }
        if (command == nullptr) throw UsageError(UnknownName("command", line.command, CommandNames(), "commands", " "));
        if (line.help) {
            out << HelpOf(*command);
            return kExitOk;
        }
        CheckCommandLine(*command, line);
        if (command->name == kHelpCommand) {
            // An unknown COMMAND is a slip in the operand, not in the help command.
            command = nullptr;
            out << HelpAsked(line);
            return kExitOk;
        }

        // The game folder: --game, else TARVEL_GAME, else the game's own.
        std::optional<std::string> folder = line.game;
        if (!folder) {
            const std::string set = Environment("TARVEL_GAME");
            if (!set.empty()) folder = set;
        }

        // Every command is a run of its own: its first write into a save is backed up.
        ResetBackups();
        Context context{.line = line,
                        .files = files,
                        .readFiles = readFiles,
                        .gameFolder = WithSeparator(folder ? *folder : DefaultGameFolder()),
                        .defaultFolder = !folder,
                        .in = in,
                        .out = out,
                        .err = err,
                        .outIsTerminal = outIsTerminal,
                        .inIsTerminal = inIsTerminal};
        const std::vector<InterruptedWrite> interrupted = InterruptedWrites(context.readFiles, context.gameFolder);
        TellInterruptedWrites(interrupted, context.gameFolder, err);
        for (const InterruptedWrite& w : interrupted)
            if (!w.writerAtWork)
                context.cutShort.push_back(
                    {.slot = SlotOfSave(w.saveName), .saveFile = w.saveName, .copy = w.copyName});
        const int status = command->run(context);
        // A reading command told all it read; that the save it read may be half-written is its outcome.
        if ((status == kExitOk || status == kExitDiffers) && ReadsOnly(*command, line) &&
            !CutShortOf(context, command->name == "slots" ? 0 : SlotOperand(line.operands[0])).empty())
            return kExitCutShort;
        return status;
    } catch (const UsageError& e) {
        err << "tarvel: " << TerminalLines(e.Text()) << "\n";
        err << (command != nullptr ? "See: tarvel " + std::string(command->name) + " --help\n"
                                   : std::string("See: tarvel --help\n"));
        failed = {.status = kExitUsage, .text = e.Text()};
    } catch (const Refusal& e) {
        failed = {
            .status = e.Kind() == Failure::Busy ? kExitBusy : kExitFailed, .text = e.Text(), .mistakes = e.Mistakes()};
        if (e.Mistakes().size() > 1) {
            // Each mistake on a line of its own.
            for (const Mistake& m : e.Mistakes()) err << "tarvel: " << TerminalLines(Refusal::MistakeText(m)) << "\n";
            err << "tarvel: " << e.Mistakes().size() << " mistakes in the document; nothing written.\n";
        } else {
            err << "tarvel: " << TerminalLines(e.Text()) << "\n";
        }
    } catch (const GuardFailure& e) {
        failed = {.status = e.Busy() ? kExitBusy : kExitFailed, .text = ReportText(e.English())};
        err << "tarvel: " << TerminalLines(failed.text) << "\n";
    } catch (const std::exception& e) {
        // The I/O error: the standard error report. Its texts are Windows-1251.
        failed = {.status = kExitFailed, .text = U8(ReportText(e.what()))};
        err << "tarvel: " << TerminalLines(failed.text) << "\n";
    }
    // A command that takes no --json was refused it: its failure is text alone.
    if ((parsedLine ? parsedLine->json : AsksForJson(args)) &&
        (command == nullptr || Takes(*command).Has(Option::Json))) {
        // Standard output is the exported file's for export ... -.
        const bool outTaken = parsedLine && parsedLine->command == "export" && parsedLine->operands.size() == 4 &&
                              parsedLine->operands[3] == "-";
        FailureJson(outTaken ? err : out, parsedLine && command != nullptr ? parsedLine->command : std::string(),
                    failed);
    }
    return failed.status;
}

}  // namespace

std::string DefaultGameFolder() {
#ifdef _WIN32
    return "c:\\Program Files\\Ulmarc\\Tarvel\\";
#else
    std::string prefix;
    if (const char* wine = std::getenv("WINEPREFIX"); wine != nullptr && *wine != '\0') {
        prefix = wine;
    } else {
        const char* home = std::getenv("HOME");
        prefix = std::string(home != nullptr ? home : "") + "/.wine";
    }
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    return prefix + "/drive_c/Program Files/Ulmarc/Tarvel/";
#endif
}

int RunTarvel(const std::vector<std::string>& args, FileSystem& files, FileSystem& readFiles, std::istream& in,
              std::ostream& out, std::ostream& err, bool outIsTerminal, bool inIsTerminal) {
    const int status = Dispatch(args, files, readFiles, in, out, err, outIsTerminal, inIsTerminal);
    // Output that did not all reach its place is a failure, whatever the command did; a command that
    // failed has told why already.
    if (!out.flush() && (status == kExitOk || status == kExitDiffers || status == kExitCutShort)) {
        err << "tarvel: " << OutputFailed() << "\n";
        return kExitFailed;
    }
    return status;
}

}  // namespace tarvel::cli
