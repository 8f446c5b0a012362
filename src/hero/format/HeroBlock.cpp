#include "hero/format/HeroBlock.h"

#include "platform/text/CodePage.h"

namespace tarvel {
namespace {

// From the level on, the values follow each other without a gap, so they are read and written without
// seeking. This keeps the offsets above honest about that.
struct Span {
    uint32_t offset;
    uint32_t width;
};
constexpr Span kSequence[] = {
    {kHeroLevel, 1},     {kHeroMoney, 4},      {kHeroFreeXP, 4},       {kHeroXP, 4},      {kHeroFencing, 2},
    {kHeroBargain, 2},   {kHeroAccuracy, 2},   {kHeroConstruction, 2}, {kHeroSorcery, 2}, {kHeroIdentification, 2},
    {kHeroSmithy, 2},    {kHeroBaseSH, 2},     {kHeroPoisoning, 2},    {kHeroCleared, 2}, {kHeroDexterity2, 2},
    {kHeroDexterity, 2}, {kHeroCharisma2, 2},  {kHeroCharisma, 2},     {kHeroDamage, 2},  {kHeroStrength2, 2},
    {kHeroStrength, 2},  {kHeroEndurance2, 2}, {kHeroEndurance, 2},
};
constexpr bool WithoutGaps() {
    uint32_t next = kHeroLevel;
    for (const Span& s : kSequence) {
        if (s.offset != next) return false;
        next += s.width;
    }
    return next == kHeroValuesEnd;
}
static_assert(WithoutGaps());

// A scaled field gets the whole units of its raw value and keeps the raw value beside it.
void ReadScaled(RecordFile& f, uint16_t scale, uint16_t& value, uint16_t& raw) {
    uint16_t r = f.ReadWord();
    raw = r;
    value = uint16_t(r / scale);
}
// An unchanged value goes back with its remainder; a changed one in whole units.
uint16_t ScaledForSave(uint16_t value, uint16_t raw, uint16_t scale) {
    return value == raw / scale ? raw : uint16_t(value * scale);
}

}  // namespace

HeroState& Heroes() {
    static HeroState state;
    return state;
}

void ResetHeroes() {
    Heroes() = HeroState{};
}

const std::array<std::string, 6>& HeroClassNames() {
    static const std::array<std::string, 6> names = {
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
    return classId >= 1 && classId <= 5 ? names[size_t(classId)] : names[0];
}

void ReadCharacter(RecordFile& save, int n, HeroRecord& hero) {
    const uint32_t at = HeroOffset(n);
    save.Seek(at + kHeroClass);
    hero.ClassID = save.ReadByte();
    save.Seek(at + kHeroLevel);
    hero.Level = save.ReadByte();
    hero.Money = int32_t(save.ReadDword());
    hero.FreeXP = int32_t(save.ReadDword());
    hero.XP = int32_t(save.ReadDword());
    ReadScaled(save, kSkillScale, hero.Fencing, hero.FencingRaw);
    hero.Bargain = save.ReadWord();
    ReadScaled(save, kSkillScale, hero.Accuracy, hero.AccuracyRaw);
    hero.Construction = save.ReadWord();
    hero.Sorcery = save.ReadWord();
    hero.Identification = save.ReadWord();
    hero.Smithy = save.ReadWord();
    hero.BaseSH = save.ReadWord();
    hero.Poisoning = save.ReadWord();
    save.ReadWord();  // the game's own; the editor clears it when it writes the hero
    hero.Dexterity2 = save.ReadWord();
    hero.Dexterity = save.ReadWord();
    hero.Charisma2 = save.ReadWord();
    hero.Charisma = save.ReadWord();
    ReadScaled(save, kDamageScale, hero.Damage, hero.DamageRaw);
    hero.Strength2 = save.ReadWord();
    hero.Strength = save.ReadWord();
    hero.Endurance2 = save.ReadWord();
    hero.Endurance = save.ReadWord();
}

void SaveCharacter(RecordFile& save, int n, const HeroRecord& hero) {
    // The save is opened anew before every hero it takes. The result is not asked: a failed reopen leaves
    // the file closed, and the seek below raises the error for a file that is not open.
    save.Reset(1);
    save.LastOpenResult();
    const uint32_t at = HeroOffset(n);
    save.Seek(at + kHeroClass);
    save.WriteByte(hero.ClassID);
    save.Seek(at + kHeroLevel);
    save.WriteByte(hero.Level);
    save.WriteDword(uint32_t(hero.Money));
    save.WriteDword(uint32_t(hero.FreeXP));
    save.WriteDword(uint32_t(hero.XP));
    save.WriteWord(ScaledForSave(hero.Fencing, hero.FencingRaw, kSkillScale));
    save.WriteWord(hero.Bargain);
    save.WriteWord(ScaledForSave(hero.Accuracy, hero.AccuracyRaw, kSkillScale));
    save.WriteWord(hero.Construction);
    save.WriteWord(hero.Sorcery);
    save.WriteWord(hero.Identification);
    save.WriteWord(hero.Smithy);
    save.WriteWord(hero.BaseSH);
    save.WriteWord(hero.Poisoning);
    save.WriteWord(0);
    save.WriteWord(hero.Dexterity2);
    save.WriteWord(hero.Dexterity);
    save.WriteWord(hero.Charisma2);
    save.WriteWord(hero.Charisma);
    save.WriteWord(ScaledForSave(hero.Damage, hero.DamageRaw, kDamageScale));
    save.WriteWord(hero.Strength2);
    save.WriteWord(hero.Strength);
    save.WriteWord(hero.Endurance2);
    save.WriteWord(hero.Endurance);
}

uint16_t Low16(int32_t v) {
    return uint16_t(uint32_t(v));
}

uint16_t Capped16(int32_t v, uint16_t cap) {
    uint16_t low = Low16(v);
    return low > cap ? cap : low;
}

uint8_t LevelOf(int32_t v) {
    return Low16(v) > kLevelCap ? kLevelCap : uint8_t(uint32_t(v));
}

void MovePaired(uint16_t& base, uint16_t& second, int32_t v) {
    uint16_t c = Low16(v);
    second = uint16_t(second + c - base);
    base = c;
}

uint8_t ClassByName(std::string_view name, uint8_t classId) {
    const auto& names = HeroClassNames();
    for (uint8_t k = 1; k <= 5; ++k)
        if (names[k] == name) return k;
    return classId;
}

}  // namespace tarvel
