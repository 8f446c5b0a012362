#pragma once
// The fields of an item record, each once, in file order: its name, where it lies in the 16-byte record and
// how wide it is, and the ItemRecord member it fills. The read and the write-back of the items, the item
// exchange file, the item editor's grid and the command line all work from this table.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/RecordFields.h"
#include "items/format/ItemTable.h"

namespace tarvel {

// A 1-byte field is an unsigned byte and a 2-byte one an unsigned word; a 4-byte field holds a float for the
// weapon and armour kinds and a signed integer for the others (ValueKind).
struct ItemField {
    std::string_view name;
    uint32_t offset;  // inside the item record
    uint32_t width;   // bytes, little-endian
    FieldMember<ItemRecord> member;
};

inline constexpr std::array<ItemField, 8> kItemFields = {{
    {"Byte1", 0, 1, &ItemRecord::Byte1},  // the item's type code
    {"Byte2", 1, 1, &ItemRecord::Byte2},
    {"Byte3", 2, 1, &ItemRecord::Byte3},
    {"Byte4", 3, 1, &ItemRecord::Byte4},
    {"Value5", 4, 4, &ItemRecord::Value5},
    {"Value6", 8, 4, &ItemRecord::Value6},
    {"Word7", 12, 2, &ItemRecord::Word7},
    {"Word8", 14, 2, &ItemRecord::Word8},
}};
inline constexpr int kItemFieldCount = int(kItemFields.size());

static_assert(InFileOrder(kItemFields, uint32_t(kItemRecordSize)));
static_assert(EndOf(kItemFields) == uint32_t(kItemRecordSize));
// A record is read and written from one positioning at its start.
static_assert(SeeksOf(kItemFields) == 1);

// The field of that name; a name that is not in the table does not compile.
consteval const ItemField& ItemFieldNamed(std::string_view name) {
    for (const ItemField& f : kItemFields)
        if (f.name == name) return f;
    throw "no item field of that name";
}

// The field's value as text: a byte or a word unsigned, a 4-byte value by kind (ValueText).
std::string FieldText(const ItemField& field, const ItemRecord& item, ValueKind kind);
// Takes a text into the field: ParseInteger, then the rule of a byte, a word or a 4-byte value of kind.
void TakeFieldText(const ItemField& field, ItemRecord& item, ValueKind kind, std::string_view text);

}  // namespace tarvel
