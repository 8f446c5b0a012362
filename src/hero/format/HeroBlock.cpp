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

// Little-endian values, one byte per file operation, lowest byte first.
uint16_t Read16(RecordFile& f) {
    uint16_t low = f.ReadByte();
    uint16_t high = f.ReadByte();
    return uint16_t(low | high << 8);
}
int32_t Read32(RecordFile& f) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(f.ReadByte()) << (8 * i);
    return int32_t(v);
}
void Write16(RecordFile& f, uint16_t v) {
    f.WriteByte(uint8_t(v));
    f.WriteByte(uint8_t(v >> 8));
}
void Write32(RecordFile& f, int32_t v) {
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) f.WriteByte(uint8_t(u >> (8 * i)));
}

// A scaled field gets the whole units of its raw value and keeps the raw value beside it.
void ReadScaled(RecordFile& f, uint16_t scale, uint16_t& value, uint16_t& raw) {
    uint16_t r = Read16(f);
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
    hero.Money = Read32(save);
    hero.FreeXP = Read32(save);
    hero.XP = Read32(save);
    ReadScaled(save, kSkillScale, hero.Fencing, hero.FencingRaw);
    hero.Bargain = Read16(save);
    ReadScaled(save, kSkillScale, hero.Accuracy, hero.AccuracyRaw);
    hero.Construction = Read16(save);
    hero.Sorcery = Read16(save);
    hero.Identification = Read16(save);
    hero.Smithy = Read16(save);
    hero.BaseSH = Read16(save);
    hero.Poisoning = Read16(save);
    Read16(save);  // the game's own; the editor clears it when it writes the hero
    hero.Dexterity2 = Read16(save);
    hero.Dexterity = Read16(save);
    hero.Charisma2 = Read16(save);
    hero.Charisma = Read16(save);
    ReadScaled(save, kDamageScale, hero.Damage, hero.DamageRaw);
    hero.Strength2 = Read16(save);
    hero.Strength = Read16(save);
    hero.Endurance2 = Read16(save);
    hero.Endurance = Read16(save);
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
    Write32(save, hero.Money);
    Write32(save, hero.FreeXP);
    Write32(save, hero.XP);
    Write16(save, ScaledForSave(hero.Fencing, hero.FencingRaw, kSkillScale));
    Write16(save, hero.Bargain);
    Write16(save, ScaledForSave(hero.Accuracy, hero.AccuracyRaw, kSkillScale));
    Write16(save, hero.Construction);
    Write16(save, hero.Sorcery);
    Write16(save, hero.Identification);
    Write16(save, hero.Smithy);
    Write16(save, hero.BaseSH);
    Write16(save, hero.Poisoning);
    Write16(save, 0);
    Write16(save, hero.Dexterity2);
    Write16(save, hero.Dexterity);
    Write16(save, hero.Charisma2);
    Write16(save, hero.Charisma);
    Write16(save, ScaledForSave(hero.Damage, hero.DamageRaw, kDamageScale));
    Write16(save, hero.Strength2);
    Write16(save, hero.Strength);
    Write16(save, hero.Endurance2);
    Write16(save, hero.Endurance);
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
