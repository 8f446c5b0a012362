// The fields as the commands name and show them, and the changes between two states of a hero or an item.

#include "cli/ShownFields.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <stdexcept>

#include "app/ParseInteger.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/Texts.h"
#include "cli/Values.h"
#include "platform/text/CodePage.h"

namespace tarvel::cli {

// ---- Fields as the command line names them ------------------------------------------------------------

namespace {

// The member's place in a HeroRecord, counted in bytes from its start: the order the record declares it.
ptrdiff_t DeclaredAt(const FieldMember<HeroRecord>& member) {
    // A default HeroRecord that exists only to be measured: the offset is the address `In` gives
    // for the probe minus the probe's own address. Two `FieldMember`s therefore compare equal by
    // place alone, even when they are different objects.
    static const HeroRecord probe{};
    return static_cast<const char*>(member.In(probe)) - reinterpret_cast<const char*>(&probe);
}

// The hero field that fills the member.
const HeroField& FieldOfMember(const FieldMember<HeroRecord>& member) {
    // This is a linear scan that matches by offset, so a second member is found even where the
    // table names it by a different `FieldMember`. Fields without a member are passed over.
    // Throwing means no field of `kHeroFields` fills that place.
    for (const HeroField& f : kHeroFields)
        if (f.member && DeclaredAt(f.member) == DeclaredAt(member)) return f;
    throw std::logic_error("a hero member without a field");
}

// Only fields whose edit is not `None` are kept, ordered by offset. `stable_sort` keeps table
// order for equal offsets. With seconds, each field that has a second is followed at once by the
// field filling that second member. For example, A at offset 8 with a second at offset 12 filled
// by B gives A, B.
std::vector<const HeroField*> HeroFieldsShown(bool withSeconds) {
    std::vector<const HeroField*> edited;
    for (const HeroField& f : kHeroFields)
        if (f.edit != HeroEdit::None) edited.push_back(&f);
    std::stable_sort(edited.begin(), edited.end(), [](const HeroField* a, const HeroField* b) {
        return DeclaredAt(a->member) < DeclaredAt(b->member);
    });
    std::vector<const HeroField*> shown;
    for (const HeroField* f : edited) {
        shown.push_back(f);
        if (withSeconds && f->second) shown.push_back(&FieldOfMember(f->second));
    }
    return shown;
}

// A field's bits as the number they are: signed where the member is.
int64_t NumberOf(const FieldMember<HeroRecord>& member, const HeroRecord& hero) {
    // `Get` yields raw 32-bit bits, so a signed member must be reinterpreted before widening:
    // 0xFFFFFFFF shows as -1 rather than 4294967295.
    const uint32_t bits = member.Get(hero);
    return member.Signed() ? int64_t(int32_t(bits)) : int64_t(bits);
}

}  // namespace

const std::vector<const HeroField*>& ShownHeroFields(bool withSeconds) {
    // Both lists are built once, on the first call, and returned by reference, so callers may keep
    // the reference for the life of the program.
    static const std::vector<const HeroField*> withThem = HeroFieldsShown(true);
    static const std::vector<const HeroField*> without = HeroFieldsShown(false);
    return withSeconds ? withThem : without;
}

const HeroField* BaseOfSecond(std::string_view name) {
    // The first field whose second member's field carries the name wins. Each test calls
    // `FieldOfMember`, itself a scan, so the cost grows with the square of the table.
    for (const HeroField& f : kHeroFields)
        if (f.second && FieldOfMember(f.second).name == name) return &f;
    return nullptr;
}

uint8_t ClassOfName(const std::string& utf8) {
    // The UTF-8 text is turned into the save's code page with `W` and lowered the same way as
    // every class name, so both sides are compared as lowered Windows-1251 bytes.
    const std::string wanted = LowerWin1251(W(utf8));
    for (uint8_t k = kFirstClass; k <= kLastClass; ++k)
        if (LowerWin1251(HeroClassNames()[k]) == wanted) return k;
    return 0;
}

std::string ClassList() {
    std::string list;
    // The separator goes before every name but the first, so there is no trailing comma. Each name
    // is turned back into UTF-8 with `U8`.
    for (uint8_t k = kFirstClass; k <= kLastClass; ++k) list += (k > kFirstClass ? ", " : "") + U8(HeroClassNames()[k]);
    return list;
}

// ---- An item's fields as the commands set them -------------------------------------------------------------

ValueReading ReadValue(const std::string& value) {
    ValueReading reading{.decimal = DecimalFloatBits(value)};
    // The text is read both ways at once. An integer is kept only if it is whole and within int32,
    // stored as its two's-complement bits ("-1" gives 0xFFFFFFFF). A text may read as both, one,
    // or neither, which `AnyKind` tells.
    if (std::optional<int64_t> v = WholeNumberIn(value, INT32_MIN, INT32_MAX)) reading.integer = uint32_t(int32_t(*v));
    return reading;
}

std::optional<uint32_t> ScaledValue(const HeroField& field, const std::string& value) {
    const std::optional<uint32_t> stored = ScaledNumber(value, field.scale);
    // The number `ScaledNumber` gives is checked against limit × scale. With limit 655 in
    // hundredths the bound is 65500, so 1134 passes and 70000 fails.
    if (!stored || *stored > uint32_t(field.limit) * field.scale) return std::nullopt;
    return stored;
}

std::string ScaledProblem(const HeroField& field, const std::string& value) {
    // `kSkillScale` is named hundredths; any other scale is named sixteenths.
    return std::string(field.name) + ": \"" + value + "\" is not a number from 0 to " + std::to_string(field.limit) +
           " in " + (field.scale == kSkillScale ? "hundredths" : "sixteenths") + ", as the save holds it";
}

std::string ValueProblem(const std::string& name, const std::string& value, ValueKind kind) {
    return name + ": \"" + value + "\" is not " + std::string(RuleOf(kind).one);
}

// ---- Fields as the commands show them ------------------------------------------------------------------

FieldValues HeroFieldsOf(const HeroRecord& h) {
    // `ClassName` comes first and is written as a JSON string, since its number flag is false.
    // Then come the shown fields with their seconds, each scaled through its stored value and
    // scale, or printed signed-aware.
    FieldValues values = {{kClassNameField, U8(ClassNameOf(h.ClassID)), false}};
    // A scaled field as its exact value, which its Raw field holds × the scale.
    for (const HeroField* f : ShownHeroFields(true))
        values.push_back({std::string(f->name),
                          f->raw ? ScaledText(StoredValue(*f, h), f->scale) : DecimalText(NumberOf(f->member, h))});
    // The Raw entries follow in table order rather than shown order, one for every field with a
    // raw value, whether edited or not.
    for (const HeroField& f : kHeroFields)
        if (f.raw) values.push_back({std::string(f.name) + std::string(kRawSuffix), DecimalText(StoredValue(f, h))});
    return values;
}

FieldValues ItemFieldsOf(const ItemRecord& r, ValueKind kind) {
    // Fields that are not 4 bytes wide are written as unsigned decimal. Under `Float`, the number
    // flag is `IsFiniteFloat`, so text for a non-finite value goes to JSON as a string rather than
    // an invalid number.
    FieldValues values = {{kFileOffsetField, DecimalText(r.FileOffset)}};
    for (const ItemField& f : kItemFields) {
        const std::string name(f.name);
        const uint32_t bits = f.member.Get(r);
        if (f.width != 4)
            values.push_back({name, DecimalText(bits)});
        else if (kind == ValueKind::Integer)
            values.push_back({name, IntegerText(bits)});
        else
            values.push_back({name, FloatBitsText(bits), IsFiniteFloat(bits)});
    }
    return values;
}

const FieldValue& ValueNamed(const FieldValues& values, std::string_view name) {
    // Returns the first value of that name. The name must be present, or a `logic_error` is
    // thrown.
    for (const FieldValue& v : values)
        if (v.name == name) return v;
    throw std::logic_error("no shown value of that name");
}

void JsonValue(JsonWriter& json, const FieldValue& value) {
    // With the number flag set, the text is written as-is as a JSON number.
    if (value.number)
        json.Number(value.text);
    else
        json.String(value.text);
}

void AddChanges(std::vector<Change>& changes, int hero, const std::string& row, const FieldValues& before,
                const FieldValues& after, const std::vector<std::string>& skip) {
    // The output follows the order of `after`. A name present on only one side yields no change. A
    // differing number flag alone also counts as a change.
    for (const FieldValue& a : after) {
        if (std::find(skip.begin(), skip.end(), a.name) != skip.end()) continue;
        for (const FieldValue& b : before)
            if (b.name == a.name && (b.text != a.text || b.number != a.number))
                changes.push_back({.hero = hero, .row = row, .field = a.name, .before = b, .after = a});
    }
}

void AddHeroChanges(std::vector<Change>& changes, int hero, const FieldValues& before, const FieldValues& after,
                    const std::vector<std::string>& skip) {
    std::vector<Change> all, fields;
    // All changes are gathered first, then split into field lines and Raw lines. Each Raw change
    // is joined to its field's line: Fencing 11.34 → 12 with FencingRaw 1134 → 1200 becomes one
    // change.
    AddChanges(all, hero, "", before, after, skip);
    std::copy_if(all.begin(), all.end(), std::back_inserter(fields),
                 [](const Change& c) { return !std::string_view(c.field).ends_with(kRawSuffix); });
    for (const Change& c : all) {
        if (!std::string_view(c.field).ends_with(kRawSuffix)) continue;
        // The stored value of a scaled field: on the field's own line, or on a line of the field's own.
        const std::string field = c.field.substr(0, c.field.size() - kRawSuffix.size());
        auto line = std::find_if(fields.begin(), fields.end(), [&](const Change& d) { return d.field == field; });
        // A field can be absent while its Raw changed, for example when `skip` names the field but
        // not its Raw. A line is then appended with the field's two values, which must be present
        // in both lists or `ValueNamed` throws.
        if (line == fields.end())
            line = fields.insert(
                fields.end(),
                {.hero = hero, .field = field, .before = ValueNamed(before, field), .after = ValueNamed(after, field)});
        line->stored = std::pair(c.before, c.after);
    }
    changes.insert(changes.end(), fields.begin(), fields.end());
}

std::string LabelOf(int slot, int hero, const std::string& row) {
    // The row is added, with a space, only when it is not empty: slot 2, hero 1 and "sword" give
    // "slot 2 hero 1 sword".
    return "slot " + std::to_string(slot) + " hero " + std::to_string(hero) + (row.empty() ? "" : " " + row);
}

std::string ChangeText(const Change& c) {
    // Every value passes through `TerminalText`, so control bytes in a save's text show as `\x`
    // escapes rather than acting on the terminal.
    std::string text = c.field + " " + TerminalText(c.before.text) + " -> " + TerminalText(c.after.text);
    if (c.stored)
        text += " (stored " + TerminalText(c.stored->first.text) + " -> " + TerminalText(c.stored->second.text) + ")";
    return text;
}

Change Reversed(Change change) {
    // Taken by value, so the caller's change is untouched. The stored pair is swapped too, so a
    // reversed line reads consistently.
    std::swap(change.before, change.after);
    if (change.stored) std::swap(change.stored->first, change.stored->second);
    return change;
}

void ChangeJson(JsonWriter& json, const Change& c) {
    json.BeginObject();
    json.Field("Hero", int64_t(c.hero));
    // `Row` is written only for item rows; hero fields have an empty row.
    if (!c.row.empty()) json.Field("Row", c.row);
    json.Field("Field", c.field);
    json.Key("Before");
    JsonValue(json, c.before);
    json.Key("After");
    JsonValue(json, c.after);
    if (c.stored) {
        json.Key("StoredBefore");
        JsonValue(json, c.stored->first);
        json.Key("StoredAfter");
        JsonValue(json, c.stored->second);
    }
    json.EndObject();
}

}  // namespace tarvel::cli
