// The command line: its parsing, the help texts and the dispatch to the commands.

#include "cli/RunTarvel.h"

#include <array>
#include <cstdlib>
#include <optional>

#include "app/Backup.h"
#include "cli/Commands.h"
#include "cli/Values.h"
#include "platform/text/ReportText.h"

namespace tarvel::cli {
namespace {

CommandLine Parse(const std::vector<std::string>& args) {
    CommandLine line;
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
        if (a == "--help" || a == "-h") {
            line.help = true;
        } else if (a == "--json") {
            line.json = true;
        } else if (a == "--overwrite") {
            line.overwrite = true;
        } else if (is("--game")) {
            line.game = valueOf("--game");
        } else if (is("--set")) {
            line.sets.push_back(valueOf("--set"));
        } else if (a.size() > 1 && a[0] == '-' && !WholeNumber(a)) {
            throw UsageError("unknown option " + a);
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
    "  hero SLOT HERO --set FIELD=VALUE   change a hero and save the heroes\n"
    "  items SLOT HERO                    a hero's equipment and inventory\n"
    "  item SLOT HERO ROW --set FIELD=VALUE\n"
    "                                     change an item and save the hero's items\n"
    "  export SLOT HERO ROW FILE          write an item into an exchange file (.tvx)\n"
    "  import SLOT HERO ROW FILE          take an item from an exchange file and save it\n"
    "\n"
    "Options:\n"
    "  --game DIR   the game folder (default: the game's own folder";
constexpr const char* kGeneralHelpEnd =
    ")\n"
    "  --json       reading commands print one JSON document\n"
    "  --help       help for a command: tarvel COMMAND --help\n"
    "\n"
    "SLOT is 1 to 10, HERO 1 to the save's hero count. Exit status: 0 done, 1 a file operation failed or the\n"
    "files refused the command (nothing was written), 2 a wrong command line (nothing was read or written).\n";

struct Command {
    const char* name;
    size_t operands;
    bool json;
    bool sets;
    bool overwrite;
    const char* help;
    CommandRun run;
};

// ---- The commands --------------------------------------------------------------------------------------------

const std::array<Command, 7> kCommands = {{
    {"slots", 0, true, false, false,
     "Usage: tarvel slots [--json] [--game DIR]\n"
     "The ten save slots: number, save file, whether it opens, and the name the game saved it under\n"
     "(\"- пусто -\" for an empty slot).\n",
     RunSlots},
    {"heroes", 1, true, false, false,
     "Usage: tarvel heroes SLOT [--json] [--game DIR]\n"
     "The heroes of the slot's save, 1 up to the first record not in use, with every field of the hero\n"
     "editor (scaled fields in whole units; --json adds FencingRaw, AccuracyRaw and DamageRaw).\n",
     RunHeroes},
    {"hero", 2, false, true, false,
     "Usage: tarvel hero SLOT HERO --set FIELD=VALUE [--set ...] [--game DIR]\n"
     "Changes the hero's fields and saves every hero of the save, as the hero editor's Save does.\n"
     "Fields and their values:\n"
     "  ClassID 1..5, or ClassName=NAME (Храбрец, Купец, Охотник, Вождь, Воин)\n"
     "  Level 0..13; Money, XP, FreeXP -2147483648..2147483647\n"
     "  Charisma, Strength, Dexterity, Endurance 0..65535 (the second value moves by as much)\n"
     "  Accuracy, Fencing 0..655; Identification, Bargain, Damage 0..100\n"
     "  Sorcery, Smithy, Construction, BaseSH, Poisoning 0..65535\n"
     "A scaled field left alone keeps its hundredths or sixteenths.\n",
     RunHero},
    {"items", 2, true, false, false,
     "Usage: tarvel items SLOT HERO [--json] [--game DIR]\n"
     "The hero's twelve equipment slots and inventory entries 1 to the entries in use: FileOffset, Byte1..Byte4,\n"
     "Value5, Value6 (floats for the weapon and armour kinds), Word7, Word8.\n",
     RunItems},
    {"item", 3, false, true, false,
     "Usage: tarvel item SLOT HERO ROW --set FIELD=VALUE [--set ...] [--game DIR]\n"
     "Changes the item in ROW and saves the hero's items, as the item editor's Save does.\n"
     "ROW: amulet helm plate shield sword axe bow arrows ring1 ring2 bracelet1 bracelet2, or inventory:N.\n"
     "Fields: Byte1..Byte4 0..255; Word7, Word8 0..65535; Value5, Value6 a decimal number for the weapon and\n"
     "armour kinds (an inventory entry by its Byte1, 0..5), else -2147483648..2147483647. The bytes are taken\n"
     "first; a Byte1 that changes an entry's kind reads its other values again as the new kind, from the\n"
     "numbers that showed them, as the item editor does.\n",
     RunItem},
    {"export", 4, false, false, true,
     "Usage: tarvel export SLOT HERO ROW FILE [--overwrite] [--game DIR]\n"
     "Writes the item in ROW into the exchange file FILE, for the slot's kind (an inventory entry: the kind of\n"
     "its type code). An existing FILE is kept unless --overwrite is given.\n",
     RunExport},
    {"import", 4, false, false, false,
     "Usage: tarvel import SLOT HERO ROW FILE [--game DIR]\n"
     "Takes the item of the exchange file FILE into ROW, where ROW's item lies in the save, and saves the\n"
     "hero's items. A slot takes only its own kind and only when it holds an item; the inventory takes any.\n",
     RunImport},
}};

std::string GeneralHelp() {
    return std::string(kGeneralHelp) + ": " + DefaultGameFolder() + kGeneralHelpEnd;
}

std::string WithSeparator(std::string folder) {
    if (folder.empty()) return "./";
    if (folder.back() != '/' && folder.back() != '\\') {
#ifdef _WIN32
        folder += '\\';
#else
        folder += '/';
#endif
    }
    return folder;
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

int RunTarvel(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const Command* command = nullptr;
    try {
        CommandLine line = Parse(args);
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
        if (command == nullptr) throw UsageError("unknown command \"" + line.command + "\"");
        if (line.help) {
            out << command->help;
            return kExitOk;
        }
        if (line.operands.size() != command->operands)
            throw UsageError(std::string(command->name) + " takes " + std::to_string(command->operands) + " operand" +
                             (command->operands == 1 ? "" : "s") + ", not " + std::to_string(line.operands.size()));
        if (line.json && !command->json) throw UsageError(std::string(command->name) + " has no --json");
        if (!line.sets.empty() && !command->sets) throw UsageError(std::string(command->name) + " has no --set");
        if (line.overwrite && !command->overwrite) throw UsageError(std::string(command->name) + " has no --overwrite");

        // Every command is a run of its own: its first write into a save is backed up.
        ResetBackups();
        const std::string folder = WithSeparator(line.game ? *line.game : DefaultGameFolder());
        return command->run(line, folder, out, err);
    } catch (const UsageError& e) {
        err << "tarvel: " << e.what() << "\n";
        err << (command != nullptr ? "See: tarvel " + std::string(command->name) + " --help\n"
                                   : std::string("See: tarvel --help\n"));
        return kExitUsage;
    } catch (const Refusal& e) {
        err << e.what() << "\n";
        return kExitFailed;
    } catch (const std::exception& e) {
        // The I/O error and the backup's error: the standard error report. Their texts are Windows-1251.
        err << U8(ReportText(e.what())) << "\n";
        return kExitFailed;
    }
}

}  // namespace tarvel::cli
