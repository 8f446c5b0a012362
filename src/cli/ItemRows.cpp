// A hero's items as the commands walk them.

#include "cli/ItemRows.h"

#include <algorithm>

#include "items/format/ItemEdit.h"

namespace tarvel::cli {

// The hero is checked before anything is read; ReadItems then fills model from the save's file,
// run through OnFile with the save's path.
ItemModel ItemsOf(const Context& context, const OpenSave& save, int hero) {
    CheckHero(save, hero);
    ItemModel model;
    OnFile(context, save.path, [&] { ReadItems(*save.file, hero, model, {}); });
    return model;
}

// A row with a slot is named by its slot's row; any other row is an inventory entry, named by
// InventoryRowName from its number.
RowRef RowRefOf(const ModelRow& row) {
    if (row.slot) return {.name = RowOfSlot(*row.slot).name, .slot = row.slot};
    return {.name = InventoryRowName(row.entry), .entry = row.entry};
}

void ForEachRow(const ItemModel& model, const RowVisit& visit) {
    // Slots come in kEquipmentRows order and their kind comes from the slot; entries run from 1 to
    // inventoryMax inclusive, and their kind comes from the record's Byte1.
    for (const ItemRow& r : kEquipmentRows) visit(RowRefOf({.slot = r.slot}), model[*r.slot], KindOfSlot(*r.slot));
    for (int k = 1; k <= model.inventoryMax; ++k) {
        const ItemRecord& entry = model.inventory[size_t(k)];
        visit(RowRefOf({.entry = k}), entry, KindOfEntry(entry.Byte1));
    }
}

void AddItemChanges(std::vector<Change>& changes, int hero, const ItemModel& before, const ItemModel& after,
                    const std::vector<std::string>& skip) {
    // The walk runs over a copy of before whose maximum is the smaller one, so neither side is
    // read past its own maximum: maxima 5 and 3 compare entries 1 to 3 only.
    ItemModel common = before;
    common.inventoryMax = std::min(before.inventoryMax, after.inventoryMax);
    ForEachRow(common, [&](const RowRef& row, const ItemRecord& was, ValueKind kindBefore) {
        const ItemRecord& now = row.slot ? after[*row.slot] : after.inventory[size_t(row.entry)];
        // A row without an item on either side shows the record at 4424, which is no hero's item.
        if (!HoldsItem(was.FileOffset) && !HoldsItem(now.FileOffset)) return;
        // The after side's kind is taken from its own record, so a row whose item changed is read
        // by the new item's kind.
        AddChanges(changes, hero, row.name, ItemFieldsOf(was, kindBefore), ItemFieldsOf(now, KindOfRow(row.slot, now)),
                   skip);
    });
}

std::optional<std::string> RowWithoutItem(const ItemModel& model) {
    const std::vector<UnsavedRow> lost = RowsNotSaved(model, model.inventoryMax);
    if (lost.empty()) return std::nullopt;
    // Only the first row RowsNotSaved reports is named.
    return RowRefOf({.slot = lost[0].slot, .entry = lost[0].entry}).name;
}

std::string NoPlaceForChange(const std::string& row, int hero, const std::string& in) {
    return row + " of hero " + std::to_string(hero) + (in.empty() ? "" : " in " + in) +
           " holds no item, so a change of it has no place in the save";
}

std::string LaterRowOnRecord(const ItemModel& model, const RowRef& row, int32_t offset) {
    const std::vector<ModelRow> written = RowsWritten(model, model.inventoryMax);
    // Row is looked for in the order RowsWritten gives; only the rows after it are searched for
    // the same FileOffset. The result is empty when row is not written or no later row shares the
    // offset.
    auto at = std::find(written.begin(), written.end(), ModelRow{.slot = row.slot, .entry = row.entry});
    if (at == written.end()) return {};
    for (++at; at != written.end(); ++at) {
        const ItemRecord& record = at->slot ? model[*at->slot] : model.inventory[size_t(at->entry)];
        if (record.FileOffset == offset) return RowRefOf(*at).name;
    }
    return {};
}

}  // namespace tarvel::cli
