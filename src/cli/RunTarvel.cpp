/*
 * Parses the tarvel command line, picks one of the seven entries of kCommands and runs it against
 * the save files of a game folder, turning each outcome into an exit status. Parse fills a
 * CommandLine. RunTarvel checks the operand count and the options against the Command entry,
 * resets the backups and calls the entry's run function with the folder ending in a separator. The
 * read commands (slots, heroes, items) print a text table or one JSON document. hero, item and
 * import change records in memory, call the backup and write through the file Open left open.
 * export writes an exchange file. UsageError, Refusal and any other std::exception are caught in
 * RunTarvel and become kExitUsage or kExitFailed.
 */
#include "cli/RunTarvel.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "app/Backup.h"
#include "app/Dialogs.h"
#include "app/ParseInteger.h"
#include "cli/Json.h"
#include "cli/Values.h"
#include "exchange/format/ItemExchange.h"
#include "hero/format/HeroBlock.h"
#include "items/format/ItemTable.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"
#include "platform/text/ReportText.h"
#include "shell/format/SlotIndex.h"

namespace tarvel::cli {
namespace {

// ---- How a command ends other than with success -----------------------------------------------------------

// A wrong command line; the text is UTF-8.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The files refused the command; the text is UTF-8 and is told as it is.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program's own texts are Windows-1251; the console's are UTF-8.
std::string U8(std::string_view win) {
    return Utf8FromWin1251(win);
}
// Applied to user text, such as a ClassName value, before it is matched against the game's own
// tables.
std::string W(std::string_view utf8) {
    return Win1251FromUtf8(utf8);
}

// ---- The command line -------------------------------------------------------------------------------------

struct CommandLine {
    // The first argument that is not an option, wherever it stands among the options; the later
    // ones go to operands in order.
    std::string command;
    std::vector<std::string> operands;
    // Each --set is kept, so the same field may appear twice and the later one is applied last.
    std::vector<std::string> sets;  // FIELD=VALUE, in order
    // Unset means RunTarvel uses DefaultGameFolder; a repeated --game keeps the last value.
    std::optional<std::string> game;
    bool json = false;
    bool help = false;
    // Accepted only by the command whose Command entry allows it (export); elsewhere it is a usage
    // error.
    bool overwrite = false;
};

// Options may stand anywhere among the operands. A value option takes either the attached form,
// --game=DIR, or the next argument, so "--set A=1" and "--set=A=1" give the same entry. A value
// option at the end with nothing after it is a UsageError.
CommandLine Parse(const std::vector<std::string>& args) {
    CommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The attached form is tried first. Otherwise the following argument is consumed by
        // advancing i, so it is never also read as the command or an operand.
        auto valueOf = [&](std::string_view option) -> std::string {
            if (a.size() > option.size() && a.compare(0, option.size(), option) == 0 && a[option.size()] == '=')
                return a.substr(option.size() + 1);
            if (i + 1 >= args.size()) throw UsageError(std::string(option) + " needs a value");
            return args[++i];
        };
        // Matches the bare option or option=..., but not a longer name: "--gamex" is neither,
        // since the character after "--game" is not '='.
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

// The help is split around the default game folder; GeneralHelp puts the folder for this system
// between this text and kGeneralHelpEnd.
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

// One row of kCommands. operands is the exact count RunTarvel demands. json, sets and overwrite
// say which of those options the command accepts, and any other option is refused before the game
// folder is touched.
struct Command {
    const char* name;
    size_t operands;
    bool json;
    bool sets;
    bool overwrite;
    const char* help;
    // Receives the folder already ending in a separator, so file names are appended directly.
    int (*run)(const CommandLine&, const std::string& gameFolder, std::ostream& out, std::ostream& err);
};

// ---- Opening a save as the slot chooser and the hero editor do ----------------------------------------------

FileSystem& Files() {
    return PlatformFiles();
}

// The name as the slot chooser's button shows it: up to its first NUL byte; Windows-1251.
std::string ShownName(const std::string& name) {
    return name.substr(0, name.find('\0'));
}
// Used both for listing slots and by Open, so a slot listed as empty is also one that Open
// refuses.
bool SlotEmpty(const std::string& name) {
    return name.empty() || name[0] == '\0';
}

// file stays open after Open returns, and hero, item and import write heroes and items back
// through it.
struct OpenSave {
    int slot = 0;
    std::string saveName;
    std::unique_ptr<RecordFile> file;
    HeroTable heroes{};
    int count = 0;  // heroes 1..count are in use
};

// Only a slot the index names holds a save the editor opens; its heroes are read up to the first record
// not in use. A hero read that fails ends the command, so no partly read hero is ever written back.
OpenSave Open(const std::string& gameFolder, int slot) {
    SlotNameTable names;
    // A missing or unreadable index refuses every slot, even one whose save file is present.
    if (!ReadSlotIndex(Files(), gameFolder + kSlotIndexName, names))
        throw Refusal(std::string("The slot index ") + kSlotIndexName + " does not open: no slot holds a save.");
    // The name table is indexed from 1; slot has already been checked to lie within 1..kSlotCount
    // by SlotOperand.
    if (SlotEmpty(names[size_t(slot)].Str()))
        throw Refusal("Slot " + std::to_string(slot) + " is empty: the index names no save there.");

    OpenSave save;
    save.slot = slot;
    save.saveName = SaveFileName(slot);
    save.file = Files().NewFile();
    save.file->Assign(gameFolder + save.saveName);
    save.file->Reset(1);
    // A failed open shows up as a nonzero open result, not an exception. Its code is turned into
    // the game's report text and converted to UTF-8.
    if (int code = save.file->LastOpenResult(); code != 0)
        throw Refusal(save.saveName + ": " + U8(ReportText(IoErrorText(code))));
    for (int n = 1; n <= kHeroCount; ++n) {
        ReadCharacter(*save.file, n, save.heroes[size_t(n)]);
        // Counting stops at the first hero whose ClassID InUse rejects. With heroes 1 and 2 in use
        // and 3 not, count is 2 even if hero 4 is in use, and hero 4 is never written back.
        if (!InUse(save.heroes[size_t(n)].ClassID)) break;
        save.count = n;
    }
    return save;
}

// The slot is checked before any file is opened, so a wrong slot gives exit status 2 with nothing
// read.
int SlotOperand(const std::string& text) {
    std::optional<int64_t> slot = WholeNumberIn(text, 1, kSlotCount);
    if (!slot) throw UsageError("SLOT must be a number from 1 to 10, not \"" + text + "\"");
    return int(*slot);
}

// Only the bounds 1..kHeroCount are checked here; CheckHero compares against the save's own count
// once it has been read.
int HeroOperand(const std::string& text) {
    std::optional<int64_t> hero = WholeNumberIn(text, 1, kHeroCount);
    if (!hero) throw UsageError("HERO must be a number from 1 to 10, not \"" + text + "\"");
    return int(*hero);
}

// Reported as a usage error, so exit status 2, although the save has already been read; nothing
// has been written at this point.
void CheckHero(const OpenSave& save, int hero) {
    if (save.count == 0) throw UsageError("slot " + std::to_string(save.slot) + " holds no heroes");
    if (hero > save.count)
        throw UsageError("slot " + std::to_string(save.slot) + " holds heroes 1 to " + std::to_string(save.count) +
                         ", not hero " + std::to_string(hero));
}

// Every write path below calls this just before writing, so the backup is taken while the save
// still holds its old contents.
void BackUp(const std::string& gameFolder, const OpenSave& save) {
    BackUpBeforeFirstWrite(gameFolder, save.saveName);
}

// ---- Text tables --------------------------------------------------------------------------------------------

size_t Width(const std::string& utf8) {
    // Counts UTF-8 code points by skipping continuation bytes of the form 10xxxxxx: "Шлем" is 8
    // bytes but has width 4. A wide or combining character still counts as one.
    return size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

// Each column's width is its widest cell across all rows, header included. Every cell but the last
// is padded to that width plus two spaces, and the last is not padded, so lines carry no trailing
// blanks.
void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            // Rows may differ in length; the widths grow as longer rows are met.
            if (widths.size() <= c) widths.push_back(0);
            widths[c] = std::max(widths[c], Width(row[c]));
        }
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // With width 4, a cell "ab" is followed by 4 - 2 + 2 = 4 spaces.
            if (c + 1 < row.size()) line.append(widths[c] - Width(row[c]) + 2, ' ');
        }
        out << line << '\n';
    }
}

// ---- slots --------------------------------------------------------------------------------------------------

int RunSlots(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream& err) {
    SlotNameTable names;
    // A failed index read is not fatal here: every slot then shows as empty, and the note goes to
    // err after the listing.
    const bool indexOpens = ReadSlotIndex(Files(), gameFolder + kSlotIndexName, names);
    struct Slot {
        std::string saveFile, name;
        bool empty, opens;
    };
    std::vector<Slot> slots;
    for (int k = 1; k <= kSlotCount; ++k) {
        const std::string& name = names[size_t(k)].Str();
        Slot s{.saveFile = SaveFileName(k), .empty = SlotEmpty(name)};
        s.name = s.empty ? "- пусто -" : U8(ShownName(name));
        // Every save file is tried whatever the index says, so Opens can be yes for a slot shown
        // as empty.
        auto save = Files().NewFile();
        save->Assign(gameFolder + s.saveFile);
        save->Reset(1);
        s.opens = save->LastOpenResult() == 0;
        // Only a file that opened is closed.
        if (s.opens) save->Close();
        slots.push_back(s);
    }
    if (line.json) {
        JsonWriter json(out);
        json.BeginObject();
        json.Field("GameFolder", gameFolder);
        json.Field("IndexOpens", indexOpens);
        json.Key("Slots");
        json.BeginArray();
        for (size_t i = 0; i < slots.size(); ++i) {
            json.BeginObject();
            json.Field("Slot", int64_t(i + 1));
            json.Field("SaveFile", slots[i].saveFile);
            // For an empty slot, Name holds the placeholder text, so a reader of the JSON should
            // test Empty instead.
            json.Field("Name", slots[i].name);
            json.Field("Empty", slots[i].empty);
            json.Field("Opens", slots[i].opens);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
        json.Finish();
    } else {
        std::vector<std::vector<std::string>> rows = {{"Slot", "Save file", "Opens", "Name"}};
        for (size_t i = 0; i < slots.size(); ++i)
            rows.push_back({std::to_string(i + 1), slots[i].saveFile, slots[i].opens ? "yes" : "no", slots[i].name});
        PrintTable(out, rows);
    }
    if (!indexOpens) err << "The slot index " << kSlotIndexName << " does not open: every slot shows as empty.\n";
    return kExitOk;
}

// ---- heroes and hero ----------------------------------------------------------------------------------------

// How a hero field takes a number, by the hero editor's rule for it. The command line is strict: a number
// outside the field's range is refused instead of being brought into it.
enum class HeroRule { Class, Level, Whole32, Paired, Capped, Plain16 };

// Which member pointer is set depends on rule. whole32 is set for Whole32. value16 is set for
// Paired, Capped and Plain16, plus second for Paired and cap for Capped. Class and Level use none
// and write ClassID and Level directly.
struct HeroField {
    const char* name;
    HeroRule rule;
    int32_t HeroRecord::*whole32 = nullptr;
    uint16_t HeroRecord::*value16 = nullptr;
    uint16_t HeroRecord::*second = nullptr;  // a paired field's second value
    // The highest value accepted for a Capped field, and the cap handed to Capped16.
    uint16_t cap = 0;
};

// The names are both the --set field names and the list printed for an unknown field. ClassName
// and the second values of paired fields are handled before this table is searched.
const std::array<HeroField, 19> kHeroFields = {{
    {"ClassID", HeroRule::Class},
    {"Level", HeroRule::Level},
    {"Money", HeroRule::Whole32, &HeroRecord::Money},
    {"XP", HeroRule::Whole32, &HeroRecord::XP},
    {"FreeXP", HeroRule::Whole32, &HeroRecord::FreeXP},
    {"Charisma", HeroRule::Paired, nullptr, &HeroRecord::Charisma, &HeroRecord::Charisma2},
    {"Strength", HeroRule::Paired, nullptr, &HeroRecord::Strength, &HeroRecord::Strength2},
    {"Dexterity", HeroRule::Paired, nullptr, &HeroRecord::Dexterity, &HeroRecord::Dexterity2},
    {"Endurance", HeroRule::Paired, nullptr, &HeroRecord::Endurance, &HeroRecord::Endurance2},
    {"Accuracy", HeroRule::Capped, nullptr, &HeroRecord::Accuracy, nullptr, kScaledCap},
    {"Fencing", HeroRule::Capped, nullptr, &HeroRecord::Fencing, nullptr, kScaledCap},
    {"Identification", HeroRule::Capped, nullptr, &HeroRecord::Identification, nullptr, kValueCap},
    {"Bargain", HeroRule::Capped, nullptr, &HeroRecord::Bargain, nullptr, kValueCap},
    {"Sorcery", HeroRule::Plain16, nullptr, &HeroRecord::Sorcery},
    {"Smithy", HeroRule::Plain16, nullptr, &HeroRecord::Smithy},
    {"Construction", HeroRule::Plain16, nullptr, &HeroRecord::Construction},
    {"BaseSH", HeroRule::Plain16, nullptr, &HeroRecord::BaseSH},
    {"Poisoning", HeroRule::Plain16, nullptr, &HeroRecord::Poisoning},
    {"Damage", HeroRule::Capped, nullptr, &HeroRecord::Damage, nullptr, kValueCap},
}};

// One checked change of a hero: applying it is the hero editor's change handler for the field.
using HeroChange = std::function<void(HeroRecord&)>;

// Splits at the first '=', so "Money=1=2" gives "Money" and "1=2", which then fails as a number.
// An empty value passes here and is left to the field's own check.
std::pair<std::string, std::string> SplitSet(const std::string& set) {
    size_t eq = set.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError("--set wants FIELD=VALUE, not \"" + set + "\"");
    return {set.substr(0, eq), set.substr(eq + 1)};
}

// Classes 1 to 5 of HeroClassNames, converted to UTF-8 for the error message.
std::string ClassList() {
    std::string list;
    for (int k = 1; k <= 5; ++k) list += (k > 1 ? ", " : "") + U8(HeroClassNames()[size_t(k)]);
    return list;
}

// Every value is parsed and range-checked here, before the save is opened, so a bad --set stops
// the command with nothing read or written. The returned closure only applies an already checked
// number.
HeroChange HeroChangeOf(const std::string& set) {
    auto [name, value] = SplitSet(set);
    if (name == "ClassName") {
        const std::string win = W(value);
        // ClassByName is given 0, and a result of 0 is taken as no match.
        const uint8_t id = ClassByName(win, 0);
        if (id == 0) throw UsageError("ClassName: no class is named \"" + value + "\" (" + ClassList() + ")");
        return [id](HeroRecord& h) { h.ClassID = id; };
    }
    // The second values are refused by name, since the Paired rule moves each with its first
    // value.
    if (name == "Charisma2" || name == "Strength2" || name == "Dexterity2" || name == "Endurance2")
        throw UsageError(name + " is not set: it moves with " + name.substr(0, name.size() - 1));
    auto field =
        std::find_if(kHeroFields.begin(), kHeroFields.end(), [&](const HeroField& f) { return f.name == name; });
    if (field == kHeroFields.end()) {
        std::string known = "ClassName";
        for (const HeroField& f : kHeroFields) known += std::string(", ") + f.name;
        throw UsageError("unknown hero field \"" + name + "\" (fields: " + known + ")");
    }
    const HeroField f = *field;
    // Narrows to int32_t only after the range check; the widest range asked for is
    // INT32_MIN..INT32_MAX, so the narrowing never loses a value.
    auto number = [&](int64_t low, int64_t high) {
        std::optional<int64_t> v = WholeNumberIn(value, low, high);
        if (!v)
            throw UsageError(name + ": \"" + value + "\" is not a whole number from " + std::to_string(low) + " to " +
                             std::to_string(high));
        return int32_t(*v);
    };
    switch (f.rule) {
        case HeroRule::Class: {
            const int32_t v = number(1, 5);
            return [v](HeroRecord& h) { h.ClassID = uint8_t(v); };
        }
        case HeroRule::Level: {
            const int32_t v = number(0, kLevelCap);
            return [v](HeroRecord& h) { h.Level = LevelOf(v); };
        }
        case HeroRule::Whole32: {
            const int32_t v = number(INT32_MIN, INT32_MAX);
            // f is captured by value, so the closure stays valid after HeroChangeOf returns and
            // the member pointer goes with it.
            return [v, f](HeroRecord& h) { h.*f.whole32 = v; };
        }
        case HeroRule::Paired: {
            const int32_t v = number(0, 65535);
            // MovePaired gets both members so the second value can follow the first, as the hero
            // command's help describes.
            return [v, f](HeroRecord& h) { MovePaired(h.*f.value16, h.*f.second, v); };
        }
        case HeroRule::Capped: {
            const int32_t v = number(0, f.cap);
            // The range check has already held v within 0..cap, so Capped16 receives an in-range
            // number.
            return [v, f](HeroRecord& h) { h.*f.value16 = Capped16(v, f.cap); };
        }
        case HeroRule::Plain16: {
            const int32_t v = number(0, 65535);
            // v lies within 0..65535 here, so Low16 keeps it as it is.
            return [v, f](HeroRecord& h) { h.*f.value16 = Low16(v); };
        }
    }
    // Reached only if f.rule holds a value outside the six enumerators.
    throw std::logic_error("hero rule");
}

struct HeroColumn {
    const char* name;
    std::function<int64_t(const HeroRecord&)> value;
};

// Built on the first call and shared by the heroes table and its JSON, in this order. Unlike
// kHeroFields it includes the second values, which are shown but cannot be set.
const std::vector<HeroColumn>& HeroColumns() {
    static const std::vector<HeroColumn> columns = {
        {"ClassID", [](const HeroRecord& h) { return h.ClassID; }},
        {"Level", [](const HeroRecord& h) { return h.Level; }},
        {"Money", [](const HeroRecord& h) { return h.Money; }},
        {"XP", [](const HeroRecord& h) { return h.XP; }},
        {"FreeXP", [](const HeroRecord& h) { return h.FreeXP; }},
        {"Charisma", [](const HeroRecord& h) { return h.Charisma; }},
        {"Charisma2", [](const HeroRecord& h) { return h.Charisma2; }},
        {"Strength", [](const HeroRecord& h) { return h.Strength; }},
        {"Strength2", [](const HeroRecord& h) { return h.Strength2; }},
        {"Dexterity", [](const HeroRecord& h) { return h.Dexterity; }},
        {"Dexterity2", [](const HeroRecord& h) { return h.Dexterity2; }},
        {"Endurance", [](const HeroRecord& h) { return h.Endurance; }},
        {"Endurance2", [](const HeroRecord& h) { return h.Endurance2; }},
        {"Accuracy", [](const HeroRecord& h) { return h.Accuracy; }},
        {"Fencing", [](const HeroRecord& h) { return h.Fencing; }},
        {"Identification", [](const HeroRecord& h) { return h.Identification; }},
        {"Bargain", [](const HeroRecord& h) { return h.Bargain; }},
        {"Sorcery", [](const HeroRecord& h) { return h.Sorcery; }},
        {"Smithy", [](const HeroRecord& h) { return h.Smithy; }},
        {"Construction", [](const HeroRecord& h) { return h.Construction; }},
        {"BaseSH", [](const HeroRecord& h) { return h.BaseSH; }},
        {"Poisoning", [](const HeroRecord& h) { return h.Poisoning; }},
        {"Damage", [](const HeroRecord& h) { return h.Damage; }},
    };
    return columns;
}

// Open turns an unreadable index or an empty slot into a Refusal. A slot with no heroes prints the
// header row followed by the note.
int RunHeroes(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream&) {
    const int slot = SlotOperand(line.operands[0]);
    const OpenSave save = Open(gameFolder, slot);
    if (line.json) {
        JsonWriter json(out);
        json.BeginObject();
        json.Field("Slot", int64_t(slot));
        json.Field("SaveFile", save.saveName);
        json.Field("HeroCount", int64_t(save.count));
        json.Key("Heroes");
        json.BeginArray();
        for (int n = 1; n <= save.count; ++n) {
            const HeroRecord& h = save.heroes[size_t(n)];
            json.BeginObject();
            json.Field("Hero", int64_t(n));
            // ClassName is derived from ClassID at display time and written ahead of the columns.
            json.Field("ClassName", U8(ClassNameOf(h.ClassID)));
            for (const HeroColumn& c : HeroColumns()) json.Field(c.name, c.value(h));
            // The save's own hundredths and sixteenths, kept when the field is not changed.
            json.Field("FencingRaw", int64_t(h.FencingRaw));
            json.Field("AccuracyRaw", int64_t(h.AccuracyRaw));
            json.Field("DamageRaw", int64_t(h.DamageRaw));
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
        json.Finish();
        return kExitOk;
    }
    // The table and the JSON share HeroColumns, so a new column appears in both; the Raw fields
    // appear in the JSON only.
    std::vector<std::vector<std::string>> rows(1, {"Hero", "ClassName"});
    for (const HeroColumn& c : HeroColumns()) rows[0].push_back(c.name);
    for (int n = 1; n <= save.count; ++n) {
        const HeroRecord& h = save.heroes[size_t(n)];
        std::vector<std::string> row = {std::to_string(n), U8(ClassNameOf(h.ClassID))};
        for (const HeroColumn& c : HeroColumns()) row.push_back(DecimalText(c.value(h)));
        rows.push_back(row);
    }
    PrintTable(out, rows);
    if (save.count == 0) out << "(no heroes)\n";
    return kExitOk;
}

int RunHero(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream&) {
    const int slot = SlotOperand(line.operands[0]);
    const int hero = HeroOperand(line.operands[1]);
    // Checked before the save is opened, like every --set value below.
    if (line.sets.empty()) throw UsageError("hero needs at least one --set FIELD=VALUE");
    std::vector<HeroChange> changes;
    for (const std::string& set : line.sets) changes.push_back(HeroChangeOf(set));

    // The save is opened only after every change has been built, so a usage error leaves it
    // unread.
    OpenSave save = Open(gameFolder, slot);
    CheckHero(save, hero);
    // Changes apply in command-line order: "--set Level=3 --set Level=5" leaves the hero at level
    // 5.
    for (const HeroChange& change : changes) change(save.heroes[size_t(hero)]);
    // As the hero editor's Save: every hero of the save goes back, each with the save opened anew.
    BackUp(gameFolder, save);
    // Heroes 1..count are all written, not just the changed one, through the file that Open left
    // open.
    for (int n = 1; n <= save.count; ++n) SaveCharacter(*save.file, n, save.heroes[size_t(n)]);
    out << "Saved heroes 1 to " << save.count << " of slot " << slot << " (" << save.saveName << ").\n";
    return kExitOk;
}

// ---- items, item, export, import ----------------------------------------------------------------------------

struct ItemRow {
    const char* name;
    EquipmentSlot slot;
    const char* label;  // the item editor's row label, UTF-8
};

// In the item editor's order.
const std::array<ItemRow, kEquipmentCount> kItemRows = {{
    {"amulet", EquipmentSlot::Amulet, "Амулет"},
    {"helm", EquipmentSlot::Helm, "Шлем"},
    {"plate", EquipmentSlot::Plate, "Доспехи"},
    {"shield", EquipmentSlot::Shield, "Щит"},
    {"sword", EquipmentSlot::Sword, "Меч"},
    {"axe", EquipmentSlot::Axe, "Топор"},
    {"bow", EquipmentSlot::Bow, "Лук"},
    {"arrows", EquipmentSlot::Arrows, "Стрелы"},
    {"ring1", EquipmentSlot::Ring1, "Кольцо 1"},
    {"ring2", EquipmentSlot::Ring2, "Кольцо 2"},
    {"bracelet1", EquipmentSlot::Bracelet1, "Браслет 1"},
    {"bracelet2", EquipmentSlot::Bracelet2, "Браслет 2"},
}};

// A row of the command line: an equipment slot, or an inventory entry.
struct RowRef {
    // Exactly one form is meaningful. For an equipment row slot is set and entry stays 0; for
    // inventory:N slot is empty and entry holds N.
    std::string name;
    std::optional<EquipmentSlot> slot;
    int entry = 0;
};

// Row names must match exactly. N in inventory:N is checked against 1..kInventorySize here, and
// RecordOf later narrows it to the entries in use.
RowRef RowOperand(const std::string& text) {
    for (const ItemRow& r : kItemRows)
        if (text == r.name) return {.name = text, .slot = r.slot};
    const std::string prefix = "inventory:";
    if (text.compare(0, prefix.size(), prefix) == 0) {
        std::optional<int64_t> k = WholeNumberIn(text.substr(prefix.size()), 1, kInventorySize);
        if (!k) throw UsageError("the inventory entry must be 1 to 32, as in inventory:1, not \"" + text + "\"");
        return {.name = text, .entry = int(*k)};
    }
    std::string names;
    for (const ItemRow& r : kItemRows) names += std::string(r.name) + " ";
    throw UsageError("unknown row \"" + text + "\" (rows: " + names + "inventory:N)");
}

// Keeps the open save with the hero's item model, so SaveBack writes through the same file the
// items were read from.
struct HeroItems {
    OpenSave save;
    int hero = 0;
    ItemModel model;
};

// Parses the slot and hero operands again; the commands that take a row have checked them already,
// so their errors come in operand order.
HeroItems OpenItems(const std::string& gameFolder, const CommandLine& line) {
    const int slot = SlotOperand(line.operands[0]);
    const int hero = HeroOperand(line.operands[1]);
    HeroItems items{.save = Open(gameFolder, slot), .hero = hero};
    CheckHero(items.save, hero);
    ReadItems(*items.save.file, hero, items.model, {});
    return items;
}

// The record a row shows; an inventory entry only within the entries in use, as the item editor's selector.
ItemRecord& RecordOf(HeroItems& items, const RowRef& row) {
    // Returns a reference into the model, so assigning through it changes what SaveBack writes.
    if (row.slot) return items.model[*row.slot];
    // With inventoryMax 3, inventory:5 is a usage error even though RowOperand accepted it.
    if (row.entry > items.model.inventoryMax)
        throw UsageError("hero " + std::to_string(items.hero) + " has inventory entries 1 to " +
                         std::to_string(items.model.inventoryMax) + ", not " + row.name);
    return items.model.inventory[size_t(row.entry)];
}

// A slot's kind is fixed by the slot, while an entry's follows its Byte1, so changing Byte1 can
// change how Value5 and Value6 are read.
ValueKind KindOf(const RowRef& row, const ItemRecord& record) {
    return row.slot ? KindOfSlot(*row.slot) : KindOfEntry(record.Byte1);
}

const char* LabelOf(EquipmentSlot slot) {
    for (const ItemRow& r : kItemRows)
        if (r.slot == slot) return r.label;
    // A slot missing from kItemRows gives an empty label.
    return "";
}

void SaveBack(const std::string& gameFolder, HeroItems& items) {
    BackUp(gameFolder, items.save);
    // Writes the equipment and the entries up to inventoryMax, after the backup.
    SaveItems(*items.save.file, items.model, items.model.inventoryMax, {});
}

std::string ValueShown(uint32_t bits, ValueKind kind) {
    return kind == ValueKind::Float ? FloatBitsText(bits) : IntegerText(bits);
}

// Value5 and Value6 are JSON numbers for the integer kind and for finite float bits. Infinity or
// NaN bits become a string, since JSON has no number for them.
void ItemJson(JsonWriter& json, const std::string& row, const ItemRecord& r, ValueKind kind) {
    json.BeginObject();
    json.Field("Row", row);
    json.Field("FileOffset", int64_t(r.FileOffset));
    json.Field("HoldsItem", HoldsItem(r.FileOffset));
    json.Field("Kind", kind == ValueKind::Float ? "float" : "integer");
    json.Field("Byte1", int64_t(r.Byte1));
    json.Field("Byte2", int64_t(r.Byte2));
    json.Field("Byte3", int64_t(r.Byte3));
    json.Field("Byte4", int64_t(r.Byte4));
    for (auto [name, bits] : {std::pair{"Value5", r.Value5}, std::pair{"Value6", r.Value6}}) {
        json.Key(name);
        if (kind == ValueKind::Integer)
            json.Integer(int32_t(bits));
        else if (IsFiniteFloat(bits))
            json.Number(FloatBitsText(bits));
        else
            json.String(FloatBitsText(bits));
    }
    json.Field("Word7", int64_t(r.Word7));
    json.Field("Word8", int64_t(r.Word8));
    json.EndObject();
}

// The cell order must match the header row in RunItems.
std::vector<std::string> ItemCells(const std::string& row, const ItemRecord& r, ValueKind kind) {
    return {row,
            std::to_string(r.FileOffset),
            std::to_string(r.Byte1),
            std::to_string(r.Byte2),
            std::to_string(r.Byte3),
            std::to_string(r.Byte4),
            ValueShown(r.Value5, kind),
            ValueShown(r.Value6, kind),
            std::to_string(r.Word7),
            std::to_string(r.Word8)};
}

// Equipment rows come first in kItemRows order, then inventory entries 1..inventoryMax. Entries
// past inventoryMax are read but not shown.
int RunItems(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream&) {
    HeroItems items = OpenItems(gameFolder, line);
    const ItemModel& m = items.model;
    if (line.json) {
        JsonWriter json(out);
        json.BeginObject();
        json.Field("Slot", int64_t(items.save.slot));
        json.Field("SaveFile", items.save.saveName);
        json.Field("Hero", int64_t(items.hero));
        json.Field("InventoryMax", int64_t(m.inventoryMax));
        json.Key("Equipment");
        json.BeginArray();
        for (const ItemRow& r : kItemRows) ItemJson(json, r.name, m[r.slot], KindOfSlot(r.slot));
        json.EndArray();
        json.Key("Inventory");
        json.BeginArray();
        for (int k = 1; k <= m.inventoryMax; ++k) {
            const ItemRecord& e = m.inventory[size_t(k)];
            ItemJson(json, "inventory:" + std::to_string(k), e, KindOfEntry(e.Byte1));
        }
        json.EndArray();
        json.EndObject();
        json.Finish();
        return kExitOk;
    }
    std::vector<std::vector<std::string>> rows = {
        {"Row", "FileOffset", "Byte1", "Byte2", "Byte3", "Byte4", "Value5", "Value6", "Word7", "Word8"}};
    for (const ItemRow& r : kItemRows) rows.push_back(ItemCells(r.name, m[r.slot], KindOfSlot(r.slot)));
    for (int k = 1; k <= m.inventoryMax; ++k) {
        const ItemRecord& e = m.inventory[size_t(k)];
        rows.push_back(ItemCells("inventory:" + std::to_string(k), e, KindOfEntry(e.Byte1)));
    }
    out << "Slot " << items.save.slot << " (" << items.save.saveName << "), hero " << items.hero
        << ": inventory entries 1 to " << m.inventoryMax << "; a FileOffset of " << kNoItem << " holds no item.\n";
    PrintTable(out, rows);
    return kExitOk;
}

// The fields of an item by name; Value5 and Value6 are taken by the row's kind.
enum class ItemField { Byte1, Byte2, Byte3, Byte4, Value5, Value6, Word7, Word8 };

// The match is exact and case-sensitive: "byte1" is an unknown field.
ItemField ItemFieldOf(const std::string& name) {
    static const std::array<std::pair<const char*, ItemField>, 8> kFields = {{
        {"Byte1", ItemField::Byte1},
        {"Byte2", ItemField::Byte2},
        {"Byte3", ItemField::Byte3},
        {"Byte4", ItemField::Byte4},
        {"Value5", ItemField::Value5},
        {"Value6", ItemField::Value6},
        {"Word7", ItemField::Word7},
        {"Word8", ItemField::Word8},
    }};
    for (auto [n, f] : kFields)
        if (name == n) return f;
    throw UsageError("unknown item field \"" + name + "\" (fields: Byte1 Byte2 Byte3 Byte4 Value5 Value6 Word7 Word8)");
}

// Returned as uint32_t, so a negative number keeps its two's-complement bits: -1 becomes
// 0xFFFFFFFF, the form in which Value5 and Value6 are stored.
uint32_t CheckedWhole(const std::string& name, const std::string& value, int64_t low, int64_t high) {
    std::optional<int64_t> v = WholeNumberIn(value, low, high);
    if (!v)
        throw UsageError(name + ": \"" + value + "\" is not a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high));
    return uint32_t(*v);
}

int RunItem(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream&) {
    // Checked only so that slot and hero errors come before the row's; OpenItems parses them
    // again.
    SlotOperand(line.operands[0]);
    HeroOperand(line.operands[1]);
    const RowRef row = RowOperand(line.operands[2]);
    if (line.sets.empty()) throw UsageError("item needs at least one --set FIELD=VALUE");
    struct Set {
        std::string name, value;
        ItemField field;
    };
    // Bytes and words are checked before the save is read; the values once the row's kind is known.
    std::vector<Set> sets;
    for (const std::string& s : line.sets) {
        auto [name, value] = SplitSet(s);
        const ItemField field = ItemFieldOf(name);
        if (field != ItemField::Value5 && field != ItemField::Value6)
            CheckedWhole(name, value, 0, field == ItemField::Word7 || field == ItemField::Word8 ? 65535 : 255);
        sets.push_back({name, value, field});
    }

    HeroItems items = OpenItems(gameFolder, line);
    // A copy: the model is left as it was until every --set has succeeded, so a refused value
    // leaves nothing changed.
    ItemRecord changed = RecordOf(items, row);
    // An inventory entry's type code, taken first, decides how its values are read, as in the item editor.
    for (const Set& s : sets) {
        auto byte = [&s] { return uint8_t(CheckedWhole(s.name, s.value, 0, 255)); };
        switch (s.field) {
            case ItemField::Byte1:
                changed.Byte1 = byte();
                break;
            case ItemField::Byte2:
                changed.Byte2 = byte();
                break;
            case ItemField::Byte3:
                changed.Byte3 = byte();
                break;
            case ItemField::Byte4:
                changed.Byte4 = byte();
                break;
            default:
                break;
        }
    }
    // A new type code that changes the kind makes the values left alone be read again as the new kind, from
    // the texts that showed them, as the item editor does with the texts still in its edits.
    const ValueKind kind = KindOf(row, changed);
    // Read from the model, which still holds the old record, so before is the kind the values were
    // shown with.
    const ValueKind before = KindOf(row, RecordOf(items, row));
    if (kind != before) {
        // Take an inventory entry whose new Byte1 turns it from integer to float. Value5 with bits
        // 3 shows "3" as an integer but other text as a float, so it becomes the float parsed from
        // "3". A value whose text is the same under both kinds keeps its bits.
        for (uint32_t* bits : {&changed.Value5, &changed.Value6}) {
            const std::string shown = ValueText(*bits, before);
            if (shown != ValueText(*bits, kind)) *bits = ValueFromText(shown, kind);
        }
    }
    // Runs after the re-reading, so a --set of Value5 replaces the re-read value wherever it
    // stands on the command line.
    for (const Set& s : sets) {
        uint32_t bits = 0;
        switch (s.field) {
            case ItemField::Value5:
            case ItemField::Value6:
                // A float must parse as a decimal within the float range; an integer may be any
                // int32 and is stored as its bits.
                if (kind == ValueKind::Float) {
                    std::optional<uint32_t> f = DecimalFloatBits(s.value);
                    if (!f)
                        throw UsageError(s.name + ": \"" + s.value + "\" is not a decimal number within the floats");
                    bits = *f;
                } else {
                    bits = CheckedWhole(s.name, s.value, INT32_MIN, INT32_MAX);
                }
                (s.field == ItemField::Value5 ? changed.Value5 : changed.Value6) = bits;
                break;
            case ItemField::Word7:
                changed.Word7 = uint16_t(CheckedWhole(s.name, s.value, 0, 65535));
                break;
            case ItemField::Word8:
                changed.Word8 = uint16_t(CheckedWhole(s.name, s.value, 0, 65535));
                break;
            default:
                break;
        }
    }
    // The item editor's Save writes no equipment slot without an item: its fields have no place in the save.
    if (row.slot && !HoldsItem(changed.FileOffset))
        throw Refusal(U8(W("Пустые слоты не сохранены: ") + W(LabelOf(*row.slot))) + " (" + row.name +
                      " holds no item; nothing written)");
    // Only now is the model changed, once every check has passed.
    RecordOf(items, row) = changed;
    SaveBack(gameFolder, items);
    out << "Saved the items of hero " << items.hero << " of slot " << items.save.slot << " (" << row.name << " at "
        << changed.FileOffset << ").\n";
    return kExitOk;
}

// The format half tells and asks through this: its texts go to standard error, and the question whether
// to overwrite an exchange file is answered by --overwrite.
class ConsoleDialogs : public Dialogs {
public:
    ConsoleDialogs(std::ostream& err, bool overwrite) : err_(err), overwrite_(overwrite) {}
    void ShowInfo(std::string_view text) override {
        err_ << U8(text) << '\n';
        told_ = true;
    }
    bool AskYesNo(std::string_view text) override {
        // The answer is printed after the question, so err shows what was decided.
        err_ << U8(text) << (overwrite_ ? " Yes" : " No (--overwrite replaces it)") << '\n';
        // Once a question is refused, the flag stays set through any later question.
        refused_ = refused_ || !overwrite_;
        return overwrite_;
    }
    bool Told() const { return told_; }
    bool Refused() const { return refused_; }

private:
    std::ostream& err_;
    bool overwrite_;
    bool told_ = false;
    bool refused_ = false;
};

// Only reads the save and never writes it back. An info text from WriteItemFile or a declined
// overwrite gives kExitFailed, with the texts already on err.
int RunExport(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream& err) {
    SlotOperand(line.operands[0]);
    HeroOperand(line.operands[1]);
    const RowRef row = RowOperand(line.operands[2]);
    const std::string& path = line.operands[3];
    HeroItems items = OpenItems(gameFolder, line);
    const ItemRecord& record = RecordOf(items, row);
    // A slot writes its own kind; an inventory entry the kind of its type code, and nothing without one.
    std::optional<std::string> kind = row.slot ? std::string(KindNameOfSlot(*row.slot)) : KindOfTypeCode(record.Byte1);
    if (!kind)
        throw Refusal(row.name + ": type code " + std::to_string(record.Byte1) +
                      " has no exchange kind; nothing written.");
    ConsoleDialogs dialogs(err, line.overwrite);
    WriteItemFile(Files(), dialogs, record, *kind, path);
    if (dialogs.Refused() || dialogs.Told()) return kExitFailed;
    out << "Exported " << row.name << " of hero " << items.hero << " as " << *kind << " to " << path << ".\n";
    return kExitOk;
}

int RunImport(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream& err) {
    SlotOperand(line.operands[0]);
    HeroOperand(line.operands[1]);
    const RowRef row = RowOperand(line.operands[2]);
    const std::string& path = line.operands[3];
    HeroItems items = OpenItems(gameFolder, line);
    // A reference into the model, so the assignment below changes what SaveBack writes.
    ItemRecord& record = RecordOf(items, row);
    // Refused before the exchange file is touched: a slot must already hold an item.
    if (row.slot && !HoldsItem(record.FileOffset)) throw Refusal("Слот пуст: сюда нельзя импортировать предмет");

    // The format half passes over a file that does not open without a word; the command line says why.
    {
        // Opened with the exchange record size and closed again, only to get the open result;
        // ReadItemFile opens the file itself.
        auto probe = Files().NewFile();
        probe->Assign(path);
        probe->Reset(kExchangeRecordSize);
        if (int code = probe->LastOpenResult(); code != 0)
            throw Refusal(path + ": " + U8(ReportText(IoErrorText(code))));
        probe->Close();
    }
    ConsoleDialogs dialogs(err, false);
    // A slot takes only its own kind; an inventory entry takes kAnyKind.
    const std::string_view wanted = row.slot ? KindNameOfSlot(*row.slot) : kAnyKind;
    // The row's FileOffset is passed so the taken item lies where the row's item lies in the save,
    // as the import help says.
    ItemRecord taken = ReadItemFile(Files(), dialogs, wanted, path, record.FileOffset);
    if (dialogs.Told()) return kExitFailed;
    // As the item editor: a record without a type or any of its first bytes brings no item.
    if (taken.Byte1 == 0 && taken.Byte2 == 0 && taken.Byte3 == 0 && taken.Byte4 == 0)
        throw Refusal(path + " holds an empty item (its first four bytes are 0); nothing imported.");
    // Assigned only after the empty-item check, so a refused file leaves the model and the save
    // untouched.
    record = taken;
    SaveBack(gameFolder, items);
    out << "Imported " << path << " into " << row.name << " of hero " << items.hero << " (at " << record.FileOffset
        << ") and saved the hero's items.\n";
    return kExitOk;
}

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

// An empty folder becomes "./". A folder already ending in either separator is kept, so "/games/"
// and "C:\Games\" pass unchanged, while "/games" becomes "/games/" outside Windows.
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

// Outside Windows the folder lies in a Wine prefix: WINEPREFIX when set and non-empty, else
// $HOME/.wine, or "/.wine" with HOME unset. Trailing slashes are trimmed, so "/home/u/.wine/"
// still gives "/home/u/.wine/drive_c/Program Files/Ulmarc/Tarvel/".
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

// Checks run in order: help without a command, an unknown command, per-command help, the operand
// count, then options the command does not take. Each failure is a usage error raised before any
// file is opened.
int RunTarvel(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Declared outside the try so the usage handler can point to the command's own help once it is
    // known.
    const Command* command = nullptr;
    try {
        CommandLine line = Parse(args);
        // With no command, --help prints the general help to out with status 0; otherwise the help
        // goes to err with the usage status.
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
        // --help with a command wins over the operand check, so "tarvel hero --help" works with no
        // operands.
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
        // A Refusal's text is printed as it is, without the "tarvel:" prefix or a help pointer.
        err << e.what() << "\n";
        return kExitFailed;
    } catch (const std::exception& e) {
        // The I/O error and the backup's error: the standard error report. Their texts are Windows-1251.
        err << U8(ReportText(e.what())) << "\n";
        return kExitFailed;
    }
}

}  // namespace tarvel::cli
