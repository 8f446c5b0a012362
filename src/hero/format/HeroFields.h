#pragma once
// The fields of a hero record, each once, in file order: its name, where it lies in the record and how
// wide it is, the HeroRecord member it fills, the scale by which the save holds it, and the rule by which
// an edited number becomes the field. The read and the write of a hero, the hero editor's change handlers
// and the command line all work from this table.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "app/RecordFields.h"
#include "hero/format/HeroBlock.h"

namespace tarvel {

// The game keeps fencing and accuracy in hundredths and health in sixteenths.
inline constexpr uint16_t kSkillScale = 100;
inline constexpr uint16_t kDamageScale = 16;

// How an edited number becomes a field.
enum class HeroEdit {
    None,       // not edited: a second value, which moves with its base value, or the bytes the editor clears
    Number,     // the number's low bits, as many as the field has
    Capped,     // the low 16 bits, or the limit when they exceed it, so a negative number gives the limit
    Paired,     // the low 16 bits, and the field's second value moves by as much, modulo 65536
    ClassName,  // the class whose name the text is exactly; no such class leaves the field as it is
};

struct HeroField {
    std::string_view name;           // the HeroRecord member's name; empty for the cleared bytes
    uint32_t offset;                 // inside the hero record
    uint32_t width;                  // bytes, little-endian
    FieldMember<HeroRecord> member;  // none: the bytes are read and dropped, and written as zeros
    HeroEdit edit = HeroEdit::None;
    uint16_t limit = 0;                // the highest value an edit gives, for HeroEdit::Capped
    FieldMember<HeroRecord> second{};  // the second value that moves with the field, for HeroEdit::Paired
    uint16_t scale = 1;                // the save holds the field × scale
    FieldMember<HeroRecord> raw{};     // a scaled field: the save's value as it was read
};

// The class byte lies apart at the start of the record; the level and the values follow each other from
// offset 47 to the slot lists. Each second value lies just before its base value.
inline constexpr std::array<HeroField, 24> kHeroFields = {{
    {.name = "ClassID", .offset = 0, .width = 1, .member = &HeroRecord::ClassID, .edit = HeroEdit::ClassName},
    {"Level", 47, 1, &HeroRecord::Level, HeroEdit::Capped, kLevelCap},
    {"Money", 48, 4, &HeroRecord::Money, HeroEdit::Number},
    {"FreeXP", 52, 4, &HeroRecord::FreeXP, HeroEdit::Number},
    {"XP", 56, 4, &HeroRecord::XP, HeroEdit::Number},
    {.name = "Fencing",
     .offset = 60,
     .width = 2,
     .member = &HeroRecord::Fencing,
     .edit = HeroEdit::Capped,
     .limit = kScaledCap,
     .scale = kSkillScale,
     .raw = &HeroRecord::FencingRaw},
    {"Bargain", 62, 2, &HeroRecord::Bargain, HeroEdit::Capped, kValueCap},
    {.name = "Accuracy",
     .offset = 64,
     .width = 2,
     .member = &HeroRecord::Accuracy,
     .edit = HeroEdit::Capped,
     .limit = kScaledCap,
     .scale = kSkillScale,
     .raw = &HeroRecord::AccuracyRaw},
    {"Construction", 66, 2, &HeroRecord::Construction, HeroEdit::Number},
    {"Sorcery", 68, 2, &HeroRecord::Sorcery, HeroEdit::Number},
    {"Identification", 70, 2, &HeroRecord::Identification, HeroEdit::Capped, kValueCap},
    {"Smithy", 72, 2, &HeroRecord::Smithy, HeroEdit::Number},
    {"BaseSH", 74, 2, &HeroRecord::BaseSH, HeroEdit::Number},
    {"Poisoning", 76, 2, &HeroRecord::Poisoning, HeroEdit::Number},
    {"", 78, 2, {}},  // the game's own; read and dropped, and cleared when the hero is written
    {"Dexterity2", 80, 2, &HeroRecord::Dexterity2},
    {"Dexterity", 82, 2, &HeroRecord::Dexterity, HeroEdit::Paired, 0, &HeroRecord::Dexterity2},
    {"Charisma2", 84, 2, &HeroRecord::Charisma2},
    {"Charisma", 86, 2, &HeroRecord::Charisma, HeroEdit::Paired, 0, &HeroRecord::Charisma2},
    {.name = "Damage",
     .offset = 88,
     .width = 2,
     .member = &HeroRecord::Damage,
     .edit = HeroEdit::Capped,
     .limit = kValueCap,
     .scale = kDamageScale,
     .raw = &HeroRecord::DamageRaw},
    {"Strength2", 90, 2, &HeroRecord::Strength2},
    {"Strength", 92, 2, &HeroRecord::Strength, HeroEdit::Paired, 0, &HeroRecord::Strength2},
    {"Endurance2", 94, 2, &HeroRecord::Endurance2},
    {"Endurance", 96, 2, &HeroRecord::Endurance, HeroEdit::Paired, 0, &HeroRecord::Endurance2},
}};

static_assert(InFileOrder(kHeroFields, kHeroRecordSize));
static_assert(EndOf(kHeroFields) == kHeroValuesEnd);
// The read and the write position the file twice per hero: at the class byte and at the level.
static_assert(SeeksOf(kHeroFields) == 2);

// The field of that name; a name that is not in the table does not compile.
consteval const HeroField& HeroFieldNamed(std::string_view name) {
    for (const HeroField& f : kHeroFields)
        if (f.name == name) return f;
    throw "no hero field of that name";
}

// Applies the field's edit rule to hero for an edit's text: ParseInteger's number, or for the class the
// text itself. A field without a rule is left as it is.
void EditField(const HeroField& field, HeroRecord& hero, std::string_view text);
// The same for a number, as ParseInteger gives it; for the class, a class by its number (the command line
// names one so), and a number that is no class leaves the field as it is.
void EditField(const HeroField& field, HeroRecord& hero, int32_t number);
// What the save is to hold of a scaled field: the value read, while the field's whole units are still those
// it shows; else the whole units × scale.
uint32_t StoredValue(const HeroField& field, const HeroRecord& hero);
// Sets a scaled field to exactly that stored value (the field's whole units and the value it keeps).
void SetStoredValue(const HeroField& field, HeroRecord& hero, uint32_t stored);
// The lowest and the highest number that the field's edit rule takes as it is, none brought into the field
// by its low bits or its limit: for the class the class numbers, which name a class.
std::pair<int64_t, int64_t> NumbersTakenAsTheyAre(const HeroField& field);

}  // namespace tarvel
