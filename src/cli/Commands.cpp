// What the commands share: opening a save, the operands and item rows, the text tables.

#include "cli/Commands.h"

#include <algorithm>

#include "app/Backup.h"
#include "cli/Values.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"
#include "platform/text/ReportText.h"
#include "shell/format/SlotIndex.h"

namespace tarvel::cli {

std::string U8(std::string_view win) {
    return Utf8FromWin1251(win);
}
std::string W(std::string_view utf8) {
    return Win1251FromUtf8(utf8);
}

std::pair<std::string, std::string> SplitSet(const std::string& set) {
    size_t eq = set.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError("--set wants FIELD=VALUE, not \"" + set + "\"");
    return {set.substr(0, eq), set.substr(eq + 1)};
}

uint32_t CheckedWhole(const std::string& name, const std::string& value, int64_t low, int64_t high) {
    std::optional<int64_t> v = WholeNumberIn(value, low, high);
    if (!v)
        throw UsageError(name + ": \"" + value + "\" is not a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high));
    return uint32_t(*v);
}

// ---- Opening a save as the slot chooser and the hero editor do ----------------------------------------------

FileSystem& Files() {
    return PlatformFiles();
}

// The name as the slot chooser's button shows it: up to its first NUL byte; Windows-1251.
std::string ShownName(const std::string& name) {
    return name.substr(0, name.find('\0'));
}
bool SlotEmpty(const std::string& name) {
    return name.empty() || name[0] == '\0';
}

OpenSave Open(const std::string& gameFolder, int slot) {
    SlotNameTable names;
    if (!ReadSlotIndex(Files(), gameFolder + kSlotIndexName, names))
        throw Refusal(std::string("The slot index ") + kSlotIndexName + " does not open: no slot holds a save.");
    if (SlotEmpty(names[size_t(slot)].Str()))
        throw Refusal("Slot " + std::to_string(slot) + " is empty: the index names no save there.");

    OpenSave save;
    save.slot = slot;
    save.saveName = SaveFileName(slot);
    save.file = Files().NewFile();
    save.file->Assign(gameFolder + save.saveName);
    save.file->Reset(1);
    if (int code = save.file->LastOpenResult(); code != 0)
        throw Refusal(save.saveName + ": " + U8(ReportText(IoErrorText(code))));
    for (int n = 1; n <= kHeroCount; ++n) {
        ReadCharacter(*save.file, n, save.heroes[size_t(n)]);
        if (!InUse(save.heroes[size_t(n)].ClassID)) break;
        save.count = n;
    }
    return save;
}

int SlotOperand(const std::string& text) {
    std::optional<int64_t> slot = WholeNumberIn(text, 1, kSlotCount);
    if (!slot) throw UsageError("SLOT must be a number from 1 to 10, not \"" + text + "\"");
    return int(*slot);
}

int HeroOperand(const std::string& text) {
    std::optional<int64_t> hero = WholeNumberIn(text, 1, kHeroCount);
    if (!hero) throw UsageError("HERO must be a number from 1 to 10, not \"" + text + "\"");
    return int(*hero);
}

void CheckHero(const OpenSave& save, int hero) {
    if (save.count == 0) throw UsageError("slot " + std::to_string(save.slot) + " holds no heroes");
    if (hero > save.count)
        throw UsageError("slot " + std::to_string(save.slot) + " holds heroes 1 to " + std::to_string(save.count) +
                         ", not hero " + std::to_string(hero));
}

void BackUp(const std::string& gameFolder, const OpenSave& save) {
    BackUpBeforeFirstWrite(gameFolder, save.saveName);
}

// ---- Item rows ----------------------------------------------------------------------------------------------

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

HeroItems OpenItems(const std::string& gameFolder, const CommandLine& line) {
    const int slot = SlotOperand(line.operands[0]);
    const int hero = HeroOperand(line.operands[1]);
    HeroItems items{.save = Open(gameFolder, slot), .hero = hero};
    CheckHero(items.save, hero);
    ReadItems(*items.save.file, hero, items.model, {});
    return items;
}

ItemRecord& RecordOf(HeroItems& items, const RowRef& row) {
    if (row.slot) return items.model[*row.slot];
    if (row.entry > items.model.inventoryMax)
        throw UsageError("hero " + std::to_string(items.hero) + " has inventory entries 1 to " +
                         std::to_string(items.model.inventoryMax) + ", not " + row.name);
    return items.model.inventory[size_t(row.entry)];
}

ValueKind KindOf(const RowRef& row, const ItemRecord& record) {
    return row.slot ? KindOfSlot(*row.slot) : KindOfEntry(record.Byte1);
}

const char* LabelOf(EquipmentSlot slot) {
    for (const ItemRow& r : kItemRows)
        if (r.slot == slot) return r.label;
    return "";
}

void SaveBack(const std::string& gameFolder, HeroItems& items) {
    BackUp(gameFolder, items.save);
    SaveItems(*items.save.file, items.model, items.model.inventoryMax, {});
}

// ---- Text tables --------------------------------------------------------------------------------------------

size_t Width(const std::string& utf8) {
    return size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            if (widths.size() <= c) widths.push_back(0);
            widths[c] = std::max(widths[c], Width(row[c]));
        }
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) line.append(widths[c] - Width(row[c]) + 2, ' ');
        }
        out << line << '\n';
    }
}

}  // namespace tarvel::cli
