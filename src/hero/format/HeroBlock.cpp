/*
 * Keeps one hero state for the whole process and moves heroes between it and the save's bytes.
 * ReadCharacter and SaveCharacter walk kHeroFields from HeroOffset(n) through FieldWalk. A scaled
 * field keeps its raw stored value beside the whole units shown, and StoredValue decides which of
 * the two goes back. EditField turns a player's text or number into a field's value by the field's
 * edit kind, and NumbersTakenAsTheyAre gives the range such a number keeps unchanged.
 */
#include "hero/format/HeroBlock.h"

#include "app/ParseInteger.h"
#include "hero/format/HeroFields.h"
#include "platform/text/CodePage.h"

namespace tarvel {

// A function-local static, built on first use and shared by every caller; ResetHeroes replaces it
// whole with a default HeroState.
HeroState& Heroes() {
    static HeroState state;
    return state;
}

void ResetHeroes() { Heroes() = HeroState{}; }

const std::array<std::string, kLastClass + 1>& HeroClassNames() {
    // Index 0 is the empty name that ClassNameOf gives for any id outside the classes. The names
    // are Windows-1251, so ClassByName matches only text in that encoding.
    static const std::array<std::string, kLastClass + 1> names = {
        "",
        Win1251FromUtf8("Храбрец"),
        Win1251FromUtf8("Купец"),
        Win1251FromUtf8("Охотник"),
        Win1251FromUtf8("Вождь"),
        Win1251FromUtf8("Воин"),
    };
    return names;
}

const std::string& ClassNameOf(int classId) {
    const auto& names = HeroClassNames();
    return IsClass(classId) ? names[size_t(classId)] : names[0];
}

void ReadCharacter(RecordFile& save, int n, HeroRecord& hero) {
    FieldWalk walk(save, HeroOffset(n));
    for (const HeroField& f : kHeroFields) {
        const uint32_t bits = walk.Read(f.offset, f.width);
        // A scaled field gets the whole units of its raw value and keeps the raw value beside it.
        if (f.raw) f.raw.Set(hero, bits);
        f.member.Set(hero, bits / f.scale);
    }
}

void SaveCharacter(RecordFile& save, int n, const HeroRecord& hero) {
    // The save is opened anew before every hero it takes. The result is not asked: a failed reopen leaves
    // the file closed, and the first seek raises the error for a file that is not open.
    save.Reset(1);
    save.LastOpenResult();
    FieldWalk walk(save, HeroOffset(n));
    for (const HeroField& f : kHeroFields)
        walk.Write(f.offset, f.width, f.raw ? StoredValue(f, hero) : f.member.Get(hero));
}

// An unchanged value goes back with its remainder; a changed one in whole units.
uint32_t StoredValue(const HeroField& f, const HeroRecord& hero) {
    const uint32_t value = f.member.Get(hero), raw = f.raw.Get(hero);
    // Example with scale 10: raw 1234 and value 123 count as unchanged, so 1234 goes back; value
    // 150 goes back as 1500, kept to 16 bits.
    return value == raw / f.scale ? raw : uint16_t(value * f.scale);
}

void SetStoredValue(const HeroField& f, HeroRecord& hero, uint32_t stored) {
    f.raw.Set(hero, stored);
    f.member.Set(hero, stored / f.scale);
}

void EditField(const HeroField& field, HeroRecord& hero, std::string_view text) {
    if (field.edit == HeroEdit::ClassName) {
        // An unknown name leaves the class as it was, since ClassByName then returns the current
        // id.
        field.member.Set(hero, ClassByName(text, uint8_t(field.member.Get(hero))));
        return;
    }
    EditField(field, hero, ParseInteger(text));
}

void EditField(const HeroField& field, HeroRecord& hero, int32_t number) {
    switch (field.edit) {
        case HeroEdit::Number:
            field.member.Set(hero, uint32_t(number));
            break;
        case HeroEdit::Capped:
            field.member.Set(hero, Capped16(number, field.limit));
            break;
        case HeroEdit::Paired: {
            uint16_t base = uint16_t(field.member.Get(hero)), second = uint16_t(field.second.Get(hero));
            MovePaired(base, second, number);
            field.member.Set(hero, base);
            field.second.Set(hero, second);
            break;
        }
        case HeroEdit::ClassName:
            if (IsClass(number)) field.member.Set(hero, uint32_t(number));
            break;
        case HeroEdit::None:
            break;
    }
}

std::pair<int64_t, int64_t> NumbersTakenAsTheyAre(const HeroField& field) {
    switch (field.edit) {
        case HeroEdit::ClassName:
            return {kFirstClass, kLastClass};
        case HeroEdit::Capped:
            return {0, field.limit};
        default:
            if (field.member.Signed()) return {INT32_MIN, INT32_MAX};
            return {0, HighestOfWidth(field.width)};
    }
}

uint16_t Low16(int32_t v) { return uint16_t(uint32_t(v)); }

uint16_t Capped16(int32_t v, uint16_t cap) {
    // Only the low 16 bits count before the cap: 70000 becomes 4464 and -1 becomes 65535, which
    // any cap below it then limits.
    uint16_t low = Low16(v);
    return low > cap ? cap : low;
}

void MovePaired(uint16_t& base, uint16_t& second, int32_t v) {
    uint16_t c = Low16(v);
    // second moves by as much as base does, so their difference stays, wrapping at 16 bits: base
    // 10, second 15 and v 20 give second 25 and base 20.
    second = uint16_t(second + c - base);
    base = c;
}

uint8_t ClassByName(std::string_view name, uint8_t classId) {
    const auto& names = HeroClassNames();
    for (uint8_t k = kFirstClass; k <= kLastClass; ++k)
        if (names[k] == name) return k;
    return classId;
}

}  // namespace tarvel
