#pragma once
// A hero's items as the commands walk them: read once, row by row in the order the items command shows
// them, the changes between two states of them, and the rows whose change the write-back cannot keep.
// Inside the command line only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/SaveOpen.h"
#include "cli/ShownFields.h"
#include "items/format/ItemTable.h"

namespace tarvel::cli {

// The items of a hero of the open save, read as the item editor reads them; a hero the save does not hold
// is refused.
ItemModel ItemsOf(const Context& context, const OpenSave& save, int hero);

// The command line's row of a row of the model.
RowRef RowRefOf(const ModelRow& row);

// Every row of the model as items shows them, top to bottom: the twelve slots, then inventory entries 1 to
// the maximum; each with its record and the kind its values are read by.
using RowVisit = std::function<void(const RowRef& row, const ItemRecord& record, ValueKind kind)>;
void ForEachRow(const ItemModel& model, const RowVisit& visit);

// The fields of the same names that differ between two states of a hero's items, row by row as ForEachRow
// walks them, up to the smaller maximum of the two; skip names fields left out. A row that holds no item
// in either state has no bytes of its own to tell.
void AddItemChanges(std::vector<Change>& changes, int hero, const ItemModel& before, const ItemModel& after,
                    const std::vector<std::string>& skip = {});

// The first row, as the item editor's Save finds them, whose change the write-back cannot keep: a row
// without an item of its own (an empty slot, or an empty inventory entry, which shares the record at 4424
// with all others); none when every change has its place.
std::optional<std::string> RowWithoutItem(const ItemModel& model);
// Why a change of that row is refused: "inventory:3 of hero 1 in PATH holds no item, so a change of it
// has no place in the save"; in names the save or is empty.
std::string NoPlaceForChange(const std::string& row, int hero, const std::string& in);

// The row that the write-back writes after row onto the record at offset, and that so decides its bytes;
// empty when there is none.
std::string LaterRowOnRecord(const ItemModel& model, const RowRef& row, int32_t offset);

}  // namespace tarvel::cli
