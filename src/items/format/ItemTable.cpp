#include "items/format/ItemTable.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

#include "app/ParseInteger.h"
#include "hero/format/HeroBlock.h"
#include "items/format/ItemFields.h"

namespace tarvel {
namespace {

// The lists are read as two runs of words without seeking in between; this keeps the offsets above honest
// about that.
constexpr EquipmentSlot kWeaponRun[] = {EquipmentSlot::Axe,   EquipmentSlot::Bow,  EquipmentSlot::Sword,
                                        EquipmentSlot::Plate, EquipmentSlot::Helm, EquipmentSlot::Shield};
constexpr EquipmentSlot kJewelleryRun[] = {EquipmentSlot::Amulet, EquipmentSlot::Bracelet1, EquipmentSlot::Bracelet2,
                                           EquipmentSlot::Ring1, EquipmentSlot::Ring2};
constexpr uint32_t kListsStart = kSlotHeroOffsets[size_t(EquipmentSlot::Axe)];
constexpr uint32_t kArrowsAt = kSlotHeroOffsets[size_t(EquipmentSlot::Arrows)];

constexpr bool ListsWithoutGaps() {
    uint32_t next = kListsStart;
    for (EquipmentSlot s : kWeaponRun) {
        if (kSlotHeroOffsets[size_t(s)] != next) return false;
        next += 2;
    }
    for (int k = 1; k <= kInventorySize; ++k) {
        if (InventoryHeroOffset(k) != next) return false;
        next += 2;
    }
    for (EquipmentSlot s : kJewelleryRun) {
        if (kSlotHeroOffsets[size_t(s)] != next) return false;
        next += 2;
    }
    return next <= kArrowsAt;
}
static_assert(ListsWithoutGaps());

// A record from its position in the save, field by field, so an error leaves the fields before it read.
void ReadRecord(RecordFile& f, ItemRecord& item) {
    FieldWalk walk(f, uint32_t(item.FileOffset));
    for (const ItemField& field : kItemFields) field.member.Set(item, walk.Read(field.offset, field.width));
}
void WriteRecord(RecordFile& f, const ItemRecord& item) {
    FieldWalk walk(f, uint32_t(item.FileOffset));
    for (const ItemField& field : kItemFields) walk.Write(field.offset, field.width, field.member.Get(item));
}

// Where the read and the write-back refill the item window: after these three, held or empty.
bool RefillsAfter(EquipmentSlot slot) {
    return slot == EquipmentSlot::Helm || slot == EquipmentSlot::Plate || slot == EquipmentSlot::Shield;
}

void Call(const std::function<void()>& f) {
    if (f) f();
}

// The model's records as they stand once the read ends, well or not.
void KeepAsRead(ItemModel& model) {
    model.equipmentAsRead = model.equipment;
    model.inventoryAsRead = model.inventory;
}

void ReadInto(RecordFile& save, int hero, ItemModel& model, const std::function<void()>& refill) {
    model.equipmentRead.fill(false);
    model.inventoryRead.fill(false);
    model.equipment.fill(kEmptyRecord);

    const uint32_t at = HeroOffset(hero);
    save.Seek(at + kListsStart);
    for (EquipmentSlot s : kWeaponRun) model[s].FileOffset = FileOffsetOf(save.ReadWord());

    // A filled entry followed by an empty one ends the entries in use; the last such pair decides.
    model.inventoryMax = kInventorySize;
    for (int i = 1; i <= kInventorySize; ++i) {
        ItemRecord& entry = model.inventory[size_t(i)];
        entry = kEmptyRecord;
        uint16_t index = save.ReadWord();
        entry.FileOffset = FileOffsetOf(index);
        if (i >= 2 && index == 0 && HoldsItem(model.inventory[size_t(i - 1)].FileOffset)) model.inventoryMax = i - 1;
    }

    for (EquipmentSlot s : kJewelleryRun) model[s].FileOffset = FileOffsetOf(save.ReadWord());
    save.Seek(at + kArrowsAt);
    model[EquipmentSlot::Arrows].FileOffset = FileOffsetOf(save.ReadWord());

    for (EquipmentSlot s : kRecordOrder) {
        ItemRecord& item = model[s];
        if (HoldsItem(item.FileOffset)) {
            ReadRecord(save, item);
            model.equipmentRead[size_t(s)] = true;
        }
        if (RefillsAfter(s)) Call(refill);
    }

    for (int i = 1; i <= model.inventoryMax; ++i) {
        ItemRecord& entry = model.inventory[size_t(i)];
        ReadRecord(save, entry);
        model.inventoryRead[size_t(i)] = true;
    }

    KeepAsRead(model);
    Call(refill);
}

}  // namespace

ItemState& ItemsModel() {
    static ItemState state;
    return state;
}

void ResetItems() { ItemsModel() = ItemState{}; }

bool SameData(const ItemRecord& a, const ItemRecord& b) {
    return std::ranges::all_of(kItemFields, [&](const ItemField& f) { return f.member.Get(a) == f.member.Get(b); });
}

void ReadItems(RecordFile& save, int hero, ItemModel& model, const std::function<void()>& refill) {
    try {
        ReadInto(save, hero, model, refill);
    } catch (...) {
        KeepAsRead(model);
        throw;
    }
}

// After a read that an I/O error ended, the records it did not reach hold zeros beside their real
// positions. Writing them would wipe those items from the save, so the write-back leaves out every record
// that the read did not take whole from the file; the records that were read, edited or not, go back.
bool SaveWritesSlot(const ItemModel& model, EquipmentSlot slot) {
    return HoldsItem(model[slot].FileOffset) && model.equipmentRead[size_t(slot)];
}

bool SaveWritesEntry(const ItemModel& model, int entry) {
    return model.inventoryRead[size_t(entry)] && HoldsItem(model.inventory[size_t(entry)].FileOffset);
}

void SaveItems(RecordFile& save, const ItemModel& model, int inventoryMax, const std::function<void()>& refill) {
    for (EquipmentSlot s : kRecordOrder) {
        if (SaveWritesSlot(model, s)) WriteRecord(save, model[s]);
        if (RefillsAfter(s)) Call(refill);
    }
    for (int i = 1; i <= std::clamp(inventoryMax, 0, kInventorySize); ++i)
        if (SaveWritesEntry(model, i)) WriteRecord(save, model.inventory[size_t(i)]);
}

std::vector<ModelRow> RowsWritten(const ItemModel& model, int inventoryMax) {
    std::vector<ModelRow> rows;
    for (EquipmentSlot s : kRecordOrder)
        if (SaveWritesSlot(model, s)) rows.push_back({.slot = s});
    for (int i = 1; i <= std::clamp(inventoryMax, 0, kInventorySize); ++i)
        if (SaveWritesEntry(model, i)) rows.push_back({.entry = i});
    return rows;
}

std::vector<UnsavedRow> RowsNotSaved(const ItemModel& model, int inventoryMax) {
    const int last = std::clamp(inventoryMax, 0, kInventorySize);
    std::vector<UnsavedRow> empty, unread;
    for (EquipmentSlot s : kRecordOrder) {
        const ItemRecord& item = model[s];
        if (SameData(item, model.equipmentAsRead[size_t(s)])) continue;
        if (!HoldsItem(item.FileOffset))
            empty.push_back({.slot = s, .empty = true});
        else if (!model.equipmentRead[size_t(s)])
            unread.push_back({.slot = s});
    }
    for (int i = 1; i <= last; ++i) {
        const ItemRecord& entry = model.inventory[size_t(i)];
        if (SameData(entry, model.inventoryAsRead[size_t(i)])) continue;
        if (!HoldsItem(entry.FileOffset))
            empty.push_back({.entry = i, .empty = true});
        else if (!model.inventoryRead[size_t(i)])
            unread.push_back({.entry = i});
    }
    empty.insert(empty.end(), unread.begin(), unread.end());
    return empty;
}

// ---- Rules ----------------------------------------------------------------------------------------------

ValueKind KindOfSlot(EquipmentSlot slot) {
    switch (slot) {
        case EquipmentSlot::Axe:
        case EquipmentSlot::Bow:
        case EquipmentSlot::Sword:
        case EquipmentSlot::Plate:
        case EquipmentSlot::Helm:
        case EquipmentSlot::Shield:
            return ValueKind::Float;
        default:
            return ValueKind::Integer;
    }
}

ValueKind KindOfEntry(uint8_t byte1) { return byte1 <= 5 ? ValueKind::Float : ValueKind::Integer; }

std::string ByteText(uint8_t value) { return DecimalText(value); }

std::string WordText(uint16_t value) { return DecimalText(value); }

std::string IntegerText(uint32_t bits) { return DecimalText(int32_t(bits)); }

std::optional<int32_t> FloatWhole(uint32_t bits) {
    const double v = std::bit_cast<float>(bits);  // exact: every float is a double
    if (!std::isfinite(v)) return std::nullopt;
    const double whole = std::trunc(v);
    if (whole < -2147483648.0 || whole > 2147483647.0) return std::nullopt;
    return int32_t(whole);
}

std::string FloatText(uint32_t bits) {
    if (std::optional<int32_t> whole = FloatWhole(bits)) return DecimalText(*whole);
    const float v = std::bit_cast<float>(bits);
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    // Beyond ±2.1e+09 and below ±3.5e+38: one decimal and a two-digit exponent, 8 characters at most.
    // to_chars, unlike printf, writes the same on every C library and in every locale.
    char text[16];
    auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 1).ptr;
    return std::string(text, end);
}

std::string ValueText(uint32_t bits, ValueKind kind) {
    return kind == ValueKind::Float ? FloatText(bits) : IntegerText(bits);
}

uint8_t ByteOf(int32_t number) { return number > 255 ? 255 : uint8_t(uint32_t(number)); }

uint16_t WordOf(int32_t number) { return number > 65535 ? 65535 : uint16_t(uint32_t(number)); }

uint32_t FloatBitsOf(int32_t number) {
    // The conversion rounds to nearest, ties to even, under the default rounding mode the program keeps.
    return std::bit_cast<uint32_t>(static_cast<float>(number));
}

uint32_t ValueOf(int32_t number, ValueKind kind) {
    return kind == ValueKind::Float ? FloatBitsOf(number) : uint32_t(number);
}

std::string FieldText(const ItemField& field, const ItemRecord& item, ValueKind kind) {
    const uint32_t bits = field.member.Get(item);
    return field.width == 1   ? ByteText(uint8_t(bits))
           : field.width == 2 ? WordText(uint16_t(bits))
                              : ValueText(bits, kind);
}

void TakeFieldText(const ItemField& field, ItemRecord& item, ValueKind kind, std::string_view text) {
    const uint32_t bits = field.width == 1   ? ByteFromText(text)
                          : field.width == 2 ? WordFromText(text)
                                             : ValueFromText(text, kind);
    field.member.Set(item, bits);
}

uint32_t CarriedValue(uint32_t bits, ValueKind from, ValueKind to) {
    if (from == to) return bits;
    if (from == ValueKind::Float && !FloatWhole(bits)) return bits;
    return ValueFromText(ValueText(bits, from), to);
}

uint8_t ByteFromText(std::string_view text) { return ByteOf(ParseInteger(text)); }

uint16_t WordFromText(std::string_view text) { return WordOf(ParseInteger(text)); }

uint32_t ValueFromText(std::string_view text, ValueKind kind) { return ValueOf(ParseInteger(text), kind); }

}  // namespace tarvel
