#pragma once
// What the commands of the command-line program share: how a command ends other than with success, the
// parsed command line, the game's files found and a save opened as the slot chooser and the hero editor
// open it, the operands and the item rows, fields as the commands show them, the report of a write, and
// the text tables. Inside the command line only.

#include <array>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/SaveGuard.h"
#include "cli/RunTarvel.h"
#include "hero/format/HeroBlock.h"
#include "hero/format/HeroFields.h"
#include "items/format/ItemFields.h"
#include "items/format/ItemTable.h"
#include "platform/files/RecordFile.h"

namespace tarvel::cli {

class JsonWriter;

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

// ---- The game's files ------------------------------------------------------------------------------------

// The path of the game's file `name` in the game folder. Elsewhere than on Windows the name is found
// whatever the case of its letters, as Wine finds it ("tarvel.sav" for "TARVEL.SAV").
std::string GamePath(const Context& context, const std::string& name);
// Refuses a game folder that is not there, before any of its files is read.
void RequireGameFolder(const Context& context);
// "PATH: Reason." and, on the next line, what to do about it.
// Standard output took not all that was written into it.
std::string OutputFailed();
// PATH is a folder, a pipe or a device, where a file should be.
std::string NotAFileMessage(const std::string& path);
std::string FileMessage(const Context& context, const std::string& path, int ioCode);
// Runs f; an IoError it raises becomes a Refusal that names the file.
void OnFile(const Context& context, const std::string& path, const std::function<void()>& f);

// The name as the slot chooser's button shows it: up to its first NUL byte; Windows-1251.
std::string ShownName(const std::string& name);
bool SlotEmpty(const std::string& name);

struct OpenSave {
    int slot = 0;
    std::string saveName;  // as the game folder holds it
    std::string path;
    std::unique_ptr<WriteLock> lock;  // held from the read to the last byte written, by the write commands
    FileStamp stamp;                  // the save as it was read
    std::unique_ptr<RecordFile> file;
    HeroTable heroes{};
    int count = 0;  // heroes 1..count are in use
};

// Only a slot the index names holds a save the editor opens; its heroes are read up to the first record
// not in use. A hero read that fails ends the command, so no partly read hero is ever written back. The
// read commands open through the read-only files, the write commands through the platform's. For a write
// that is no dry run, the writers' lock is taken before anything is read: two commands never interleave
// their read-modify-writes of one game folder.
OpenSave Open(const Context& context, int slot, FileSystem& files, bool forWriting = false);
// The heroes of a save file at any path, read as Open reads them, without the index: for comparing.
OpenSave OpenFile(const Context& context, const std::string& path, FileSystem& files);

int SlotOperand(const std::string& text);
int HeroOperand(const std::string& text);
// Refuses a hero the save does not hold.
void CheckHero(const OpenSave& save, int hero);

// ---- Item rows ----------------------------------------------------------------------------------------------

struct ItemRow {
    const char* name;
    EquipmentSlot slot;
    const char* label;  // the item editor's row label, UTF-8
};

// In the item editor's order.
extern const std::array<ItemRow, kEquipmentCount> kItemRows;

// A row of the command line: an equipment slot, or an inventory entry.
struct RowRef {
    std::string name;
    std::optional<EquipmentSlot> slot;
    int entry = 0;
};

RowRef RowOperand(const std::string& text);
std::string InventoryRowName(int entry);

struct HeroItems {
    OpenSave save;
    int hero = 0;
    ItemModel model;
};

// The save of SLOT and the items of HERO, from the first two operands.
HeroItems OpenItems(const Context& context, FileSystem& files, bool forWriting = false);
// The record a row shows; an inventory entry only within the entries in use, as the item editor's selector.
ItemRecord& RecordOf(HeroItems& items, const RowRef& row);
ValueKind KindOf(const RowRef& row, const ItemRecord& record);
const char* LabelOf(EquipmentSlot slot);

// ---- Fields as the command line names them ------------------------------------------------------------

// The fields the commands show besides the records' own: the class by its name, the place of an item's
// record in the save, and the save's own value of a scaled hero field, named by the field and this.
inline constexpr const char* kClassNameField = "ClassName";
inline constexpr const char* kFileOffsetField = "FileOffset";
inline constexpr std::string_view kRawSuffix = "Raw";

// The hero fields the commands show, in the hero editor's order (the order HeroRecord declares them): the
// fields an edit changes, and with seconds each second value right behind the field it moves with.
const std::vector<const HeroField*>& ShownHeroFields(bool withSeconds);
// The field whose second value the named one is; none when it is not a second value.
const HeroField* BaseOfSecond(std::string_view name);
// The numbers the command line takes for a hero field it sets: those the field's edit rule takes as they
// are, so that none is brought into the field's range.
std::pair<int64_t, int64_t> RangeOf(const HeroField& field);
// The class names in class order, UTF-8: "Храбрец, Купец, ...".
std::string ClassList();
// The highest number of a field that many bytes wide.
int64_t HighestOfWidth(uint32_t width);

// ---- Fields as the commands show them ------------------------------------------------------------------

// One field's value: its text, and whether that text is a JSON number (else it is written as a string).
struct FieldValue {
    std::string name;
    std::string text;
    bool number = true;
};
using FieldValues = std::vector<FieldValue>;

// ClassName, the hero editor's fields with the scaled ones in whole units, and the save's own hundredths
// and sixteenths of the scaled fields (FencingRaw, ...).
FieldValues HeroFieldsOf(const HeroRecord& hero);
// FileOffset and the item's fields, its 4-byte values as the kind shows them.
FieldValues ItemFieldsOf(const ItemRecord& item, ValueKind kind);
void JsonValue(JsonWriter& json, const FieldValue& value);

// A field that differs between two states of a hero or an item.
struct Change {
    int hero = 0;
    std::string row;  // empty for a hero's field
    std::string field;
    FieldValue before, after;
};
// The fields of the same names whose texts differ; skip names a field left out.
void AddChanges(std::vector<Change>& changes, int hero, const std::string& row, const FieldValues& before,
                const FieldValues& after, const std::vector<std::string>& skip = {});
// "Money 1007 -> 5000".
std::string ChangeText(const Change& change);
// {"Hero": 1, "Row": "sword", "Field": ..., "Before": ..., "After": ...}; no Row for a hero's field.
void ChangeJson(JsonWriter& json, const Change& change);

// ---- The report of a write ----------------------------------------------------------------------------------

// A write into a save: what it changes, and the format half's write that does it.
struct SaveWrite {
    std::string command;  // "hero", "item", "import"
    std::string what;     // "heroes 1 to 3", "the items of hero 2"
    std::vector<Change> changes;
    std::function<void(RecordFile&)> write;
    // Why the save's bytes may stay as they were although a field changed (a later row writes the record).
    std::string unchangedWhy;
};

// Runs the write first into memory, to see whether any byte of the save would change. Then, unless this is
// a dry run or nothing would change, backs the save up and writes it for real. Prints the report: each
// change ("hero 1 2: Money 1007 -> 5000"), the backup's path, and what became of the save; as one JSON
// document with --json. A write that fails part-way says so, with the backup to go back to.
int FinishSaveWrite(const Context& context, OpenSave& save, const SaveWrite& write);

// ---- Text tables --------------------------------------------------------------------------------------------

size_t Width(const std::string& utf8);
// Columns two spaces apart; every cell shown as a terminal should get it.
void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows);
// "format": 1, the first key of every JSON document.
void FormatKey(JsonWriter& json);
// Opens the document of one save: the format key, then "Slot" and "SaveFile".
void BeginSaveDocument(JsonWriter& json, int slot, const std::string& saveName);

}  // namespace tarvel::cli
