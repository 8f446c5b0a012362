#pragma once
// What the commands of the command-line program share: how a command ends other than with success, the
// parsed command line, a save opened as the slot chooser and the hero editor open it, the operands and the
// item rows, and the text tables. Inside the command line only.

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/RunTarvel.h"
#include "hero/format/HeroBlock.h"
#include "items/format/ItemTable.h"
#include "platform/files/RecordFile.h"

namespace tarvel::cli {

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
    bool overwrite = false;
};

// One command: gameFolder ends with a path separator.
using CommandRun = int (*)(const CommandLine& line, const std::string& gameFolder, std::ostream& out,
                           std::ostream& err);

// The read commands.
int RunSlots(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream& err);
int RunHeroes(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream& err);
int RunItems(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream& err);
// The write commands.
int RunHero(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream& err);
int RunItem(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream& err);
int RunExport(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream& err);
int RunImport(const CommandLine& line, const std::string& gameFolder, std::ostream& out, std::ostream& err);

// FIELD=VALUE of a --set, split at its first "=".
std::pair<std::string, std::string> SplitSet(const std::string& set);
// A whole number in [low, high] for the field name, or a UsageError that says so.
uint32_t CheckedWhole(const std::string& name, const std::string& value, int64_t low, int64_t high);

// ---- Opening a save as the slot chooser and the hero editor do ----------------------------------------------

FileSystem& Files();

// The name as the slot chooser's button shows it: up to its first NUL byte; Windows-1251.
std::string ShownName(const std::string& name);
bool SlotEmpty(const std::string& name);

struct OpenSave {
    int slot = 0;
    std::string saveName;
    std::unique_ptr<RecordFile> file;
    HeroTable heroes{};
    int count = 0;  // heroes 1..count are in use
};

// Only a slot the index names holds a save the editor opens; its heroes are read up to the first record
// not in use. A hero read that fails ends the command, so no partly read hero is ever written back.
OpenSave Open(const std::string& gameFolder, int slot);

int SlotOperand(const std::string& text);
int HeroOperand(const std::string& text);
void CheckHero(const OpenSave& save, int hero);
void BackUp(const std::string& gameFolder, const OpenSave& save);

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

struct HeroItems {
    OpenSave save;
    int hero = 0;
    ItemModel model;
};

HeroItems OpenItems(const std::string& gameFolder, const CommandLine& line);
// The record a row shows; an inventory entry only within the entries in use, as the item editor's selector.
ItemRecord& RecordOf(HeroItems& items, const RowRef& row);
ValueKind KindOf(const RowRef& row, const ItemRecord& record);
const char* LabelOf(EquipmentSlot slot);
void SaveBack(const std::string& gameFolder, HeroItems& items);

// ---- Text tables --------------------------------------------------------------------------------------------

size_t Width(const std::string& utf8);
void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows);

}  // namespace tarvel::cli
