/*
 * Turns item rows into the texts the item editor shows and applies edits to an item record.
 * EditRow applies the given one-byte fields first, since they can change the row's value kind; if
 * the kind changed, it carries each four-byte field not being edited from the old kind to the new
 * through CarriedValue, and only then applies the wider given fields with the new kind.
 * RowsNotSavedText sorts unsaved rows into editor order and lists them under empty and unread.
 */
#include "items/format/ItemEdit.h"

#include <algorithm>
#include <utility>

#include "platform/text/CodePage.h"

namespace tarvel {

// A slot with no equipment row falls back to the inventory row.
const ItemRow& RowOfSlot(EquipmentSlot slot) {
    for (const ItemRow& r : kEquipmentRows)
        if (r.slot == slot) return r;
    return kInventoryRow;
}

std::string LabelOfRow(std::optional<EquipmentSlot> slot, int entry) {
    if (slot) return Win1251FromUtf8(RowOfSlot(*slot).label);
    return Win1251FromUtf8(kInventoryRow.label) + " " + std::to_string(entry);
}

ValueKind KindOfRow(std::optional<EquipmentSlot> slot, const ItemRecord& record) {
    return slot ? KindOfSlot(*slot) : KindOfEntry(record.Byte1);
}

void EditRow(ItemRecord& record, std::optional<EquipmentSlot> slot, std::span<const FieldTake> given) {
    // For an inventory entry the kind follows Byte1, which a one-byte field may have just set.
    const ValueKind before = KindOfRow(slot, record);
    for (const FieldTake& f : given)
        if (f.field->width == 1) f.take(record, before);
    const ValueKind kind = KindOfRow(slot, record);
    if (kind != before) {
        for (const ItemField& field : kItemFields) {
            if (field.width != 4) continue;
            bool leftAlone = true;
            for (const FieldTake& f : given) leftAlone = leftAlone && f.field != &field;
            if (leftAlone) field.member.Set(record, CarriedValue(field.member.Get(record), before, kind));
        }
    }
    // The wider fields are taken last, with the kind as it now stands.
    for (const FieldTake& f : given)
        if (f.field->width != 1) f.take(record, kind);
}

bool TakesImport(const ItemRecord& record) { return HoldsItem(record.FileOffset); }

std::string UnexportableText(uint8_t typeCode) {
    return Win1251FromUtf8("Этот предмет нельзя экспортировать: код типа ") + ByteText(typeCode);
}

std::string RowsNotSavedText(std::vector<UnsavedRow> rows) {
    // Named as the item editor shows them, top to bottom, the inventory entries last.
    auto place = [](const UnsavedRow& r) {
        // The sort key is the row's position in kItemRows; an entry without a slot gets
        // kItemRows.size(), so inventory entries sort after every slot row, by entry number.
        const size_t row = r.slot ? size_t(&RowOfSlot(*r.slot) - kItemRows.data()) : kItemRows.size();
        return std::pair(row, r.entry);
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const UnsavedRow& a, const UnsavedRow& b) { return place(a) < place(b); });
    std::string empty, unread;
    for (const UnsavedRow& row : rows) {
        std::string& list = row.empty ? empty : unread;
        if (!list.empty()) list += ", ";
        list += LabelOfRow(row.slot, row.entry);
    }
    std::string text;
    // Either part may be missing; with both, "; " joins them, and with no rows the text is empty.
    if (!empty.empty()) text = Win1251FromUtf8("Пустые слоты не сохранены: ") + empty;
    if (!unread.empty()) {
        if (!text.empty()) text += "; ";
        text += Win1251FromUtf8("Непрочитанные слоты не сохранены: ") + unread;
    }
    return text;
}

}  // namespace tarvel
