#pragma once
// The items of a save file. Each hero's record holds a run of 16-bit item indices from offset 98 on: the
// six weapon and armour slots, the 32 inventory entries, the five jewellery slots, and apart from them at
// offset 200 the arrows. The items themselves are 16-byte records in one table shared by the whole save,
// item index k at 4424 + 16 × k; index 0 means no item, so its position 4424 marks an empty slot. The
// editor reads the slot lists and never writes them; it reads and writes the item records in place.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/RecordFile.h"

namespace tarvel {

// ---- The slot lists inside a hero's record ------------------------------------------------------------

// The equipment slots in the order of the slot lists; the values index ItemModel::equipment.
enum class EquipmentSlot : int {
    Axe,
    Bow,
    Sword,
    Plate,
    Helm,
    Shield,
    Amulet,
    Bracelet1,
    Bracelet2,
    Ring1,
    Ring2,
    Arrows,
};
inline constexpr int kEquipmentCount = 12;
inline constexpr int kInventorySize = 32;

// Where each slot's item index lies inside the hero's record, by EquipmentSlot; 2 bytes each.
inline constexpr std::array<uint32_t, kEquipmentCount> kSlotHeroOffsets = {
    98,   // axe
    100,  // bow
    102,  // sword
    104,  // plate armour
    106,  // helm
    108,  // shield
    174,  // amulet
    176,  // bracelet 1
    178,  // bracelet 2
    180,  // ring 1
    182,  // ring 2
    200,  // arrows
};
// Inventory entry k (1..32); the entries lie between the shield and the amulet.
constexpr uint32_t InventoryHeroOffset(int k) { return 110 + 2 * uint32_t(k - 1); }

// ---- The item table -----------------------------------------------------------------------------------

inline constexpr int32_t kItemTableBase = 4424;
inline constexpr int32_t kItemRecordSize = 16;
// The position of item index 0: a slot whose record lies here holds no item.
inline constexpr int32_t kNoItem = kItemTableBase;

// The position of an item index's record.
constexpr int32_t FileOffsetOf(uint16_t index) { return kItemTableBase + kItemRecordSize * int32_t(index); }
// Only a record above the marker is an item.
constexpr bool HoldsItem(int32_t fileOffset) { return fileOffset > kNoItem; }

// One item as the editor holds it: where its record lies, and its 16 bytes, whose layout is the table in
// ItemFields.h. Value5 and Value6 keep the stored bits unchanged, a float's or a signed integer's. A default
// record is the empty one: no item, every data field 0.
struct ItemRecord {
    int32_t FileOffset = kNoItem;
    uint8_t Byte1 = 0;
    uint8_t Byte2 = 0;
    uint8_t Byte3 = 0;
    uint8_t Byte4 = 0;
    uint32_t Value5 = 0;
    uint32_t Value6 = 0;
    uint16_t Word7 = 0;
    uint16_t Word8 = 0;

    bool operator==(const ItemRecord&) const = default;
};

inline constexpr ItemRecord kEmptyRecord{};

// Whether two records hold the same 16 data bytes, wherever they lie.
bool SameData(const ItemRecord& a, const ItemRecord& b);

// The items of the current hero as of the last read.
struct ItemModel {
    std::array<ItemRecord, kEquipmentCount> equipment{};     // by EquipmentSlot
    std::array<ItemRecord, kInventorySize + 1> inventory{};  // entries 1..32; entry 0 is not used
    // The number of inventory entries in use, 1..32: the item window's selector goes no further, and the
    // write-back writes entries 1 to it.
    int inventoryMax = kInventorySize;

    // Which records the last read took from the file whole. A read that an I/O error ended leaves the
    // records it did not reach with zeros and their real positions; the write-back writes only the records
    // marked here, so it never puts those zeros over the items in the file. Copying an item into a slot
    // (an import) leaves the mark as it is.
    std::array<bool, kEquipmentCount> equipmentRead{};
    std::array<bool, kInventorySize + 1> inventoryRead{};
    // The records as the last read left them (zeros for those it did not reach), to tell what the player
    // has changed since.
    std::array<ItemRecord, kEquipmentCount> equipmentAsRead{};
    std::array<ItemRecord, kInventorySize + 1> inventoryAsRead{};

    ItemRecord& operator[](EquipmentSlot slot) { return equipment[size_t(slot)]; }
    const ItemRecord& operator[](EquipmentSlot slot) const { return equipment[size_t(slot)]; }

    // Two models are the same when they hold the same items, maximum and read marks; the copies as read
    // only serve to tell the changes.
    bool operator==(const ItemModel& other) const {
        return equipment == other.equipment && inventory == other.inventory && inventoryMax == other.inventoryMax &&
               equipmentRead == other.equipmentRead && inventoryRead == other.inventoryRead;
    }
};

// The item unit's part of the program's state: the equipment, the inventory and its maximum live for the
// whole run.
using ItemState = ItemModel;
// The state of this run.
ItemState& ItemsModel();
// Starts the item state afresh.
void ResetItems();

// The order in which the read and the write-back visit the equipment slots.
inline constexpr std::array<EquipmentSlot, kEquipmentCount> kRecordOrder = {
    EquipmentSlot::Helm,      EquipmentSlot::Plate, EquipmentSlot::Shield, EquipmentSlot::Sword,
    EquipmentSlot::Axe,       EquipmentSlot::Bow,   EquipmentSlot::Amulet, EquipmentSlot::Bracelet1,
    EquipmentSlot::Bracelet2, EquipmentSlot::Ring1, EquipmentSlot::Ring2,  EquipmentSlot::Arrows,
};

// Fills model from the slot lists of hero (1..10) and the records they point to, one byte per read:
//  1. every equipment slot becomes empty;
//  2. the six weapon and armour indices, from 186542 + 256 × hero;
//  3. the 32 inventory indices; the maximum starts at 32, and every filled entry followed by an empty one
//     sets it to that filled entry's number, so the last such pair decides;
//  4. the five jewellery indices, which follow directly;
//  5. the arrows index, from 186644 + 256 × hero;
//  6. the equipment records in kRecordOrder, each only when its slot holds an item; refill() runs after the
//     helm, the plate armour and the shield, read or not;
//  7. the inventory records of entries 1 to the maximum, each from its position whatever it is (an empty
//     entry within the maximum is read from 4424); the entries above keep zeros;
//  8. refill().
// An IoError ends the read where it happens: what was read stays, the records not read yet hold zeros with
// their positions from the lists, and no further refill() runs. The read marks are cleared at the start and
// set for each record as soon as all its 16 bytes are in; the records as read are kept on the way out, an
// error's way too. refill may be empty.
void ReadItems(RecordFile& save, int hero, ItemModel& model, const std::function<void()>& refill);

// Writes the records of model back to their positions, one byte per write, the values as their exact bits:
// the equipment in kRecordOrder, each only when its slot holds an item, refill() after the helm, the plate
// armour and the shield, written or not; then inventory entries 1 to inventoryMax (the maximum the window's
// selector holds now, kept to 0..32), each at its position, the later of two entries on one position
// deciding; an empty entry is not written, so the record at 4424 that every empty entry shares stays as it
// was. Only the records that the last read marked as read are written. An IoError ends the write-back where
// it happens; the bytes written stay. The slot lists and the model are not changed. refill may be empty.
void SaveItems(RecordFile& save, const ItemModel& model, int inventoryMax, const std::function<void()>& refill);

// Whether SaveItems writes the record of a slot, or of inventory entry 1..32 within its maximum: only a
// record that holds an item and that the last read took whole.
bool SaveWritesSlot(const ItemModel& model, EquipmentSlot slot);
bool SaveWritesEntry(const ItemModel& model, int entry);

// A row of the model: an equipment slot, or inventory entry `entry` (1..32).
struct ModelRow {
    std::optional<EquipmentSlot> slot;  // none: inventory entry `entry`
    int entry = 0;

    bool operator==(const ModelRow&) const = default;
};
// The rows whose records SaveItems writes, in the order it writes them: the later of two rows on one
// record decides its bytes.
std::vector<ModelRow> RowsWritten(const ItemModel& model, int inventoryMax);

// A row whose changes the write-back cannot bring to the hero: a slot (entry 0) or an inventory entry.
struct UnsavedRow {
    std::optional<EquipmentSlot> slot;  // none: inventory entry `entry`
    int entry = 0;
    // True for a row without an item (its record at 4424); false for a row whose record the last read did
    // not reach.
    bool empty = false;

    bool operator==(const UnsavedRow&) const = default;
};
// The rows, among the equipment in kRecordOrder and then inventory entries 1 to inventoryMax, whose data
// differ from what the last read left there and that SaveItems does not write: those without an item
// first, then those the read did not reach.
std::vector<UnsavedRow> RowsNotSaved(const ItemModel& model, int inventoryMax);

// ---- The rules of the edited fields --------------------------------------------------------------------

// How Value5 and Value6 of a row are shown and taken: the weapon and armour kinds keep floats.
enum class ValueKind { Integer, Float };

// Each kind once: its name in the command line's documents, and how its values are told (UTF-8).
struct ValueKindRule {
    ValueKind kind;
    std::string_view name;    // "float", "integer"
    std::string_view one;     // what one value of the kind is
    std::string_view values;  // what the kind's values are
};
inline constexpr std::array<ValueKindRule, 2> kValueKinds = {{
    {ValueKind::Integer, "integer", "a whole number from -2147483648 to 2147483647", "whole numbers"},
    {ValueKind::Float, "float", "a decimal number within the floats", "decimal numbers"},
}};
// The rule of a kind.
constexpr const ValueKindRule& RuleOf(ValueKind kind) {
    for (const ValueKindRule& r : kValueKinds)
        if (r.kind == kind) return r;
    return kValueKinds[0];
}
// The kind of a name; none for a name that is no kind's.
constexpr std::optional<ValueKind> ValueKindNamed(std::string_view name) {
    for (const ValueKindRule& r : kValueKinds)
        if (r.name == name) return r.kind;
    return std::nullopt;
}
// Each kind's name reads back as the kind.
static_assert(ValueKindNamed(RuleOf(ValueKind::Float).name) == ValueKind::Float &&
              ValueKindNamed(RuleOf(ValueKind::Integer).name) == ValueKind::Integer);

// Helm, plate armour, shield, sword, axe and bow: floats; amulet, bracelets, rings and arrows: integers.
ValueKind KindOfSlot(EquipmentSlot slot);
// An inventory entry by its type code: 0..5 are the weapon and armour kinds.
ValueKind KindOfEntry(uint8_t byte1);

// Value to text. Bytes and words unsigned, integers signed, all in plain decimal.
std::string ByteText(uint8_t value);
std::string WordText(uint16_t value);
std::string IntegerText(uint32_t bits);
// The whole part of the float in bits, truncated toward zero, when it is a finite number that fits in a
// signed 32-bit one.
std::optional<int32_t> FloatWhole(uint32_t bits);
// The whole part in signed decimal ("-0.5" shows 0). A float without a whole part that fits says what it
// is instead: "NaN", "+Inf", "-Inf", or a finite value in short scientific form such as "3.4e+38" (at most
// 8 characters, the width of the value columns). Those texts are for showing only.
std::string FloatText(uint32_t bits);
std::string ValueText(uint32_t bits, ValueKind kind);

// Number to field, for a number that ParseInteger gave.
// A byte: a number above 255 becomes 255, then the low 8 bits are kept (-1 gives 255).
uint8_t ByteOf(int32_t number);
// A word: a number above 65535 becomes 65535, then the low 16 bits are kept.
uint16_t WordOf(int32_t number);
// A float field: the nearest single-precision float (ties to even), as its bits.
uint32_t FloatBitsOf(int32_t number);
// A 32-bit field: the number's own bits for an integer, FloatBitsOf for a float.
uint32_t ValueOf(int32_t number, ValueKind kind);
// A value shown as `from` and taken as `to`, as when an inventory entry's type code changes its kind: the
// number shown is carried over (a float shown as 12 becomes the integer 12); a float shown in a form that
// is no number of the other kind ("NaN", "+Inf", "-Inf", scientific) keeps its bits.
uint32_t CarriedValue(uint32_t bits, ValueKind from, ValueKind to);

// Text to field: ParseInteger, then the rule above.
uint8_t ByteFromText(std::string_view text);
uint16_t WordFromText(std::string_view text);
uint32_t ValueFromText(std::string_view text, ValueKind kind);

}  // namespace tarvel
