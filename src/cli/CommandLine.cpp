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
#include "cli/SaveOpen.h"
#include "cli/ShownFields.h"
#include "cli/TextTables.h"
#include "cli/Texts.h"
#include "cli/Values.h"
#include "platform/text/ReportText.h"

namespace tarvel::cli {
namespace {

const std::vector<std::string> kOptions = {"--game",  "--json",     "--set",  "--dry-run", "--overwrite",
                                           "--force", "--original", "--help", "--version"};

CommandLine Parse(const std::vector<std::string>& args) {
    CommandLine line;
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto valueOf = [&](std::string_view option) -> std::string {
            if (a.size() > option.size() && a.compare(0, option.size(), option) == 0 && a[option.size()] == '=')
                return a.substr(option.size() + 1);
            if (i + 1 >= args.size()) throw UsageError(std::string(option) + " needs a value");
            return args[++i];
        };
        auto is = [&](std::string_view option) {
            return a == option ||
                   (a.size() > option.size() && a.compare(0, option.size(), option) == 0 && a[option.size()] == '=');
        };
        if (!options) {
            (line.command.empty() ? line.command : line.operands.emplace_back()) = a;
        } else if (a == "--") {
            options = false;
        } else if (a == "--help" || a == "-h") {
            line.help = true;
        } else if (a == "--version" || a == "-V") {
            line.version = true;
        } else if (a == "--json") {
            line.json = true;
        } else if (a == "--overwrite") {
            line.overwrite = true;
        } else if (a == "--dry-run") {
            line.dryRun = true;
        } else if (a == "--force") {
            line.force = true;
        } else if (a == "--original") {
            line.original = true;
        } else if (is("--game")) {
            line.game = valueOf("--game");
            if (line.game->empty()) throw UsageError("--game needs a folder, not an empty text");
        } else if (is("--set")) {
            line.sets.push_back(valueOf("--set"));
        } else if (a.size() > 1 && a[0] == '-' && !WholeNumber(a)) {
            throw UsageError(UnknownName("option", a.substr(0, a.find('=')), kOptions, "options", " "));
        } else if (line.command.empty()) {
            line.command = a;
        } else {
            line.operands.push_back(a);
        }
    }
    return line;
}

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
    "  export SLOT HERO ROW FILE          write an item into an exchange file (.tvx)\n"
    "  import SLOT HERO ROW FILE          take an item from an exchange file and save it\n"
    "  diff SLOT [COPY|FILE]              a save against its newest backup, a backup or another save\n"
    "  backups SLOT                       the copies of a save in the Backup folder\n"
    "  restore SLOT COPY|--original       put a copy back as the save\n"
    "\n"
    "Options:\n"
    "  --game DIR     the game folder (default: the game's own folder";
constexpr const char* kGeneralHelpEnd =
    ")\n"
    "  --json         print one JSON document (\"format\": 1) instead of text\n"
    "  --dry-run      a write command does everything but the write: the same report, nothing written\n"
    "                 and no backup taken\n"
    "  --force        hero, item, import: write over a save that another program changed since it was read\n"
    "  -h, --help     help for a command: tarvel COMMAND --help\n"
    "  -V, --version  the program's version\n"
    "  --             ends the options: what follows is the command and its operands\n"
    "\n"
    "SLOT is 1 to 10, HERO 1 to the save's hero count. FILE - is standard output for export and standard\n"
    "input for import. A write prints each field it changes and the backup it took into the game folder's\n"
    "Backup folder.\n"
    "Exit status: 0 done; 1 a file could not be read or written, or the files refused the command (nothing\n"
    "was written, unless the message says the save may be partly written: it then names the backup); 2 a\n"
    "wrong command line, found before any file was touched.\n";

struct Command {
    const char* name;
    size_t operands;     // at least
    size_t operandsMax;  // at most
    bool sets;
    bool overwrite;
    bool dryRun;
    const char* help;
    CommandRun run;
};

// ---- The commands --------------------------------------------------------------------------------------------

const std::array<Command, 10> kCommands = {{
    {"slots", 0, 0, false, false, false,
     "Usage: tarvel slots [--json] [--game DIR]\n"
     "The ten save slots: number, save file, whether it opens, and the name the game saved it under\n"
     "(\"- пусто -\" for an empty slot). With --game the folder is told on standard error.\n",
     RunSlots},
    {"heroes", 1, 1, false, false, false,
     "Usage: tarvel heroes SLOT [--json] [--game DIR]\n"
     "The heroes of the slot's save, 1 up to the first record not in use, with every field of the hero\n"
     "editor (scaled fields in whole units; --json adds {raw fields}).\n",
     RunHeroes},
    {"hero", 2, 2, true, false, true,
     "Usage: tarvel hero SLOT HERO [--json] [--game DIR]\n"
     "       tarvel hero SLOT HERO --set FIELD=VALUE [--set ...] [--dry-run] [--json] [--game DIR]\n"
     "Without --set: the hero's fields, one a line. With --set: changes the hero's fields and saves every\n"
     "hero of the save, as the hero editor's Save does, and prints each change and the backup's path.\n"
     "Fields and their values:\n"
     "{hero fields}"
     "A scaled field left alone keeps its hundredths or sixteenths.\n",
     RunHero},
    {"items", 2, 2, false, false, false,
     "Usage: tarvel items SLOT HERO [--json] [--game DIR]\n"
     "The hero's twelve equipment slots and inventory entries 1 to the entries in use: FileOffset, {bytes},\n"
     "{values} (floats for the weapon and armour kinds), {words}.\n",
     RunItems},
    {"item", 3, 3, true, false, true,
     "Usage: tarvel item SLOT HERO ROW --set FIELD=VALUE [--set ...] [--dry-run] [--json] [--game DIR]\n"
     "Changes the item in ROW and saves the hero's items, as the item editor's Save does.\n"
     "ROW: amulet helm plate shield sword axe bow arrows ring1 ring2 bracelet1 bracelet2, or inventory:N.\n"
     "Fields: {bytes} 0..255; {words} 0..65535; {values} a decimal number for the weapon and\n"
     "armour kinds (an inventory entry by its Byte1, 0..5), else -2147483648..2147483647. The bytes are taken\n"
     "first; a Byte1 that changes an entry's kind reads its other values again as the new kind, from the\n"
     "numbers that showed them, as the item editor does. When two rows share one record, the later one\n"
     "decides its bytes; a change that leaves them as they were is told so.\n",
     RunItem},
    {"export", 4, 4, false, true, true,
     "Usage: tarvel export SLOT HERO ROW FILE [--overwrite] [--dry-run] [--json] [--game DIR]\n"
     "Writes the item in ROW into the exchange file FILE, for the slot's kind (an inventory entry: the kind of\n"
     "its type code). An existing FILE is kept unless --overwrite is given. FILE - writes it to standard\n"
     "output, which must not be a terminal (redirect it into a file or a pipe), and the report to standard\n"
     "error.\n",
     RunExport},
    {"import", 4, 4, false, false, true,
     "Usage: tarvel import SLOT HERO ROW FILE [--dry-run] [--json] [--game DIR]\n"
     "Takes the item of the exchange file FILE into ROW, where ROW's item lies in the save, and saves the\n"
     "hero's items. A slot takes only its own kind and only when it holds an item; the inventory takes any.\n"
     "FILE - reads it from standard input.\n",
     RunImport},
    {"diff", 1, 2, false, false, false,
     "Usage: tarvel diff SLOT [COPY|FILE] [--json] [--game DIR]\n"
     "The heroes and items of the slot's save against a copy of it in the game folder's Backup folder\n"
     "(COPY, such as TARVEL.SA0.0007-20261216-093015; without it, the newest copy) or against another save\n"
     "FILE, field by field: \"hero 1: Money 1007 -> 5000\" is 1007 in the copy and 5000 in the save.\n",
     RunDiff},
    {"backups", 1, 1, false, false, false,
     "Usage: tarvel backups SLOT [--json] [--game DIR]\n"
     "The copies of the slot's save in the Backup folder: the original (the save as the editor first found it)\n"
     "first, then the others newest first, each with its number, the time it was taken and its size.\n",
     RunBackups},
    {"restore", 2, 2, false, false, false,
     "Usage: tarvel restore SLOT COPY|--original [--json] [--game DIR]\n"
     "Puts a copy from the Backup folder back as the slot's save. COPY is a copy's name or number (see\n"
     "tarvel backups); --original takes the original. The copy must read as a save (the index names the\n"
     "slot, its heroes read); the save as it is now is copied first. Marks of interrupted writes into the\n"
     "save are removed.\n",
     RunRestore},
}};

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
    std::string help = command.help;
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

// The commands that write into a save take --force.
bool TakesForce(std::string_view command) { return command == "hero" || command == "item" || command == "import"; }

// Writes that a stop in the middle left unfinished, told before every command.
void TellInterruptedWrites(const std::string& gameFolder, std::ostream& err) {
    for (const InterruptedWrite& w : InterruptedWrites(PlatformReadOnlyFiles(), gameFolder)) {
        const int slot = w.saveName.back() - '0' + 1;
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

int Dispatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
             bool outIsTerminal) {
    const Command* command = nullptr;
    try {
        CheckArguments(args);
        CommandLine line = Parse(args);
        if (line.version) {
            out << "tarvel " << TARVEL_VERSION << '\n';
            return kExitOk;
        }
        if (line.command.empty()) {
            if (line.help) {
                out << GeneralHelp();
                return kExitOk;
            }
            err << GeneralHelp();
            return kExitUsage;
        }
        for (const Command& c : kCommands)
            if (line.command == c.name) command = &c;
        if (command == nullptr) {
            std::vector<std::string> names;
            names.reserve(kCommands.size());
            for (const Command& c : kCommands) names.push_back(c.name);
            throw UsageError(UnknownName("command", line.command, names, "commands", " "));
        }
        if (line.help) {
            out << HelpOf(*command);
            return kExitOk;
        }
        size_t least = command->operands, most = command->operandsMax;
        if (line.original) {
            // restore --original names its copy by the option.
            if (command->run != RunRestore) throw UsageError(std::string(command->name) + " has no --original");
            least = most = 1;
        }
        const size_t n = line.operands.size();
        if (n < least || n > most) {
            const std::string count =
                least == most ? std::to_string(least) : std::to_string(least) + " or " + std::to_string(most);
            throw UsageError(std::string(command->name) + " takes " + count + " operand" + (most == 1 ? "" : "s") +
                             ", not " + std::to_string(n));
        }
        if (!line.sets.empty() && !command->sets) throw UsageError(std::string(command->name) + " has no --set");
        if (line.overwrite && !command->overwrite) throw UsageError(std::string(command->name) + " has no --overwrite");
        if (line.dryRun && !command->dryRun)
            throw UsageError(std::string(command->name) + " has no --dry-run: it writes nothing");
        if (line.force && !TakesForce(command->name)) throw UsageError(std::string(command->name) + " has no --force");

        // Every command is a run of its own: its first write into a save is backed up.
        ResetBackups();
        const Context context{.line = line,
                              .gameFolder = WithSeparator(line.game ? *line.game : DefaultGameFolder()),
                              .defaultFolder = !line.game,
                              .in = in,
                              .out = out,
                              .err = err,
                              .outIsTerminal = outIsTerminal};
        TellInterruptedWrites(context.gameFolder, err);
        return command->run(context);
    } catch (const UsageError& e) {
        err << "tarvel: " << TerminalLines(e.what()) << "\n";
        err << (command != nullptr ? "See: tarvel " + std::string(command->name) + " --help\n"
                                   : std::string("See: tarvel --help\n"));
        return kExitUsage;
    } catch (const Refusal& e) {
        err << TerminalLines(e.what()) << "\n";
        return kExitFailed;
    } catch (const GuardFailure& e) {
        err << TerminalLines(ReportText(e.English())) << "\n";
        return kExitFailed;
    } catch (const std::exception& e) {
        // The I/O error: the standard error report. Its texts are Windows-1251.
        err << TerminalLines(U8(ReportText(e.what()))) << "\n";
        return kExitFailed;
    }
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

int RunTarvel(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
              bool outIsTerminal) {
    const int status = Dispatch(args, in, out, err, outIsTerminal);
    // Output that did not all reach its place is a failure, whatever the command did; a command that
    // failed has told why already.
    if (!out.flush() && status == kExitOk) {
        err << "tarvel: " << OutputFailed() << "\n";
        return kExitFailed;
    }
    return status;
}

int RunTarvel(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::istringstream nothing;
    return RunTarvel(args, nothing, out, err, false);
}

}  // namespace tarvel::cli
