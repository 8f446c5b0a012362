#pragma once
// How a hero's items are edited, row by row, the same in the item editor and on the command line: the
// rows with their labels and names, the kind a row's values have, the order in which an edit takes the
// fields, which rows take an imported item, and the names of the rows whose changes no Save can keep.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "items/format/ItemFields.h"
#include "items/format/ItemTable.h"

namespace tarvel {

// ---- The rows ------------------------------------------------------------------------------------------

// One row of the item editor: an equipment slot, or the inventory entry that the selector picks.
struct ItemRow {
    std::optional<EquipmentSlot> slot;  // none: the inventory entry
    const char* label;                  // the item editor's row label, UTF-8
    const char* name;                   // the command line's name of the row
};

inline constexpr int kItemRowCount = kEquipmentCount + 1;

// The rows top to bottom as the item editor shows them: the twelve slots, then the inventory entry.
inline constexpr std::array<ItemRow, kItemRowCount> kItemRows = {{
    {EquipmentSlot::Amulet, "Амулет", "amulet"},
    {EquipmentSlot::Helm, "Шлем", "helm"},
    {EquipmentSlot::Plate, "Доспехи", "plate"},
    {EquipmentSlot::Shield, "Щит", "shield"},
    {EquipmentSlot::Sword, "Меч", "sword"},
    {EquipmentSlot::Axe, "Топор", "axe"},
    {EquipmentSlot::Bow, "Лук", "bow"},
    {EquipmentSlot::Arrows, "Стрелы", "arrows"},
    {EquipmentSlot::Ring1, "Кольцо 1", "ring1"},
    {EquipmentSlot::Ring2, "Кольцо 2", "ring2"},
    {EquipmentSlot::Bracelet1, "Браслет 1", "bracelet1"},
    {EquipmentSlot::Bracelet2, "Браслет 2", "bracelet2"},
    {std::nullopt, "Инвентарь", "inventory"},
}};
// The slots' rows, and the inventory entry's row after them.
inline constexpr std::span<const ItemRow, kEquipmentCount> kEquipmentRows{kItemRows.data(), kEquipmentCount};
inline constexpr const ItemRow& kInventoryRow = kItemRows.back();

// Every slot has one row, and the inventory entry the last one.
constexpr bool EachSlotOnce() {
    std::array<int, kEquipmentCount> rows{};
    for (const ItemRow& r : kEquipmentRows) {
        if (!r.slot) return false;
        ++rows[size_t(*r.slot)];
    }
    for (int n : rows)
        if (n != 1) return false;
    return !kInventoryRow.slot;
}
static_assert(EachSlotOnce());

// The row of a slot.
const ItemRow& RowOfSlot(EquipmentSlot slot);
// A row's label as the player reads it (Windows-1251): the slot's, or "Инвентарь 3" for inventory entry 3.
std::string LabelOfRow(std::optional<EquipmentSlot> slot, int entry);

// ---- Editing a row -------------------------------------------------------------------------------------

// How a row's Value5 and Value6 are read: by the slot, or for an inventory entry by its type code.
ValueKind KindOfRow(std::optional<EquipmentSlot> slot, const ItemRecord& record);

// One field that an edit gives: take puts the new value into the record, read by the row's kind.
struct FieldTake {
    const ItemField* field;
    std::function<void(ItemRecord& record, ValueKind kind)> take;
};
// Takes an edit into the record of a row. The bytes come first, the type code among them, since an inventory
// entry's type code decides how its values are read; when the new code changes that kind, the values the
// edit leaves alone are carried over into the new kind (CarriedValue: a float shown as 12 becomes the
// integer 12). Then the words and the values given, by the new kind. The fields given are taken in their
// order, a later take of one field over an earlier one.
void EditRow(ItemRecord& record, std::optional<EquipmentSlot> slot, std::span<const FieldTake> given);

// ---- Import ----------------------------------------------------------------------------------------------

// Whether a row takes an imported item: only one whose record is an item of its own. Every empty slot and
// every empty inventory entry points at the record at 4424, which is no item of any hero; an item put
// there would reach nobody.
bool TakesImport(const ItemRecord& record);
// What the player is told of an import into a row that TakesImport refuses, UTF-8.
inline constexpr const char* kEmptyRowImport = "Слот пуст: сюда нельзя импортировать предмет";
// What the player is told when an inventory entry's type code has no kind to export it as (Windows-1251).
std::string UnexportableText(uint8_t typeCode);

// ---- Rows not saved --------------------------------------------------------------------------------------

// The sentence that names the rows RowsNotSaved gives (Windows-1251), in the item editor's order, top to
// bottom, the inventory entries last: "Пустые слоты не сохранены: Амулет, Инвентарь 3" for the rows without
// an item, then after "; " the rows a read did not reach. Empty when there are none.
std::string RowsNotSavedText(std::vector<UnsavedRow> rows);

}  // namespace tarvel
