#pragma once
// The fields of heroes and items as the commands name and show them, and the changes between two states
// of one. Inside the command line only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hero/format/HeroBlock.h"
#include "hero/format/HeroFields.h"
#include "items/format/ItemFields.h"
#include "items/format/ItemTable.h"

namespace tarvel::cli {

class JsonWriter;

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
// The class of a name, its letters compared without case; 0 for none.
uint8_t ClassOfName(const std::string& utf8);
// The class names in class order, UTF-8: "Храбрец, Купец, ...".
std::string ClassList();

// A scaled hero field's value with a fraction, as the save is to store it: within the field's limit and
// held exactly by its scale; else nothing.
std::optional<uint32_t> ScaledValue(const HeroField& field, const std::string& value);
// Why it is not: "Fencing: "11.345" is not a number from 0 to 655 in hundredths, as the save holds it".
std::string ScaledProblem(const HeroField& field, const std::string& value);

// ---- An item's fields as the commands set them -------------------------------------------------------------

// A 4-byte field is a value, taken by the row's kind; the others are bytes and words.
inline bool IsValue(const ItemField& field) { return field.width == 4; }
// A value's text read once, as each kind takes it: its bits for the kinds that take it.
struct ValueReading {
    std::optional<uint32_t> integer, decimal;

    std::optional<uint32_t> Bits(ValueKind kind) const { return kind == ValueKind::Float ? decimal : integer; }
    bool AnyKind() const { return integer || decimal; }
};
ValueReading ReadValue(const std::string& value);
// Why the kind does not take the value: "Value5: "x" is not a decimal number within the floats".
std::string ValueProblem(const std::string& name, const std::string& value, ValueKind kind);

// ---- Fields as the commands show them ------------------------------------------------------------------

// One field's value: its text, and whether that text is a JSON number (else it is written as a string).
struct FieldValue {
    std::string name;
    std::string text;
    bool number = true;
};
using FieldValues = std::vector<FieldValue>;
// The value of that name among values, which hold it.
const FieldValue& ValueNamed(const FieldValues& values, std::string_view name);

// ClassName, the hero editor's fields with the scaled ones as their exact values (11.34), and what the save
// stores of the scaled fields, in hundredths and sixteenths (FencingRaw, ...).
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
    // For a scaled field, what the save stores (its Raw field), when that differs.
    std::optional<std::pair<FieldValue, FieldValue>> stored;
};
// The fields of the same names whose texts differ; skip names a field left out.
void AddChanges(std::vector<Change>& changes, int hero, const std::string& row, const FieldValues& before,
                const FieldValues& after, const std::vector<std::string>& skip = {});
// A hero's changes from two states of the hero as a save holds them, one for each field: a scaled field's
// stored value goes with the field ("Fencing 11 -> 12 (stored 1134 -> 1200)"). skip names fields left out.
void AddHeroChanges(std::vector<Change>& changes, int hero, const FieldValues& before, const FieldValues& after,
                    const std::vector<std::string>& skip = {});
// The one name of a hero or a row of its items in every report: "slot 2 hero 1", "slot 2 hero 1 sword".
std::string LabelOf(int slot, int hero, const std::string& row = {});
// "Money 1007 -> 5000".
std::string ChangeText(const Change& change);
// {"Hero": 1, "Row": "sword", "Field": ..., "Before": ..., "After": ...}; no Row for a hero's field; a
// scaled field's stored values as StoredBefore and StoredAfter when they differ.
void ChangeJson(JsonWriter& json, const Change& change);
// The same change from after back to before.
Change Reversed(Change change);

}  // namespace tarvel::cli
