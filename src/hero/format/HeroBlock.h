#pragma once
// The hero block of a save file: ten records of 256 bytes, hero n (1..10) at 186444 + 256 × n. The editor
// knows the class byte, the level and the values from offset 48 to 97 of a record; bytes 1 to 46 belong to
// the game, and the item slot lists from offset 98 on to the item table. Numbers are little-endian.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/RecordFile.h"

namespace tarvel {

inline constexpr int kHeroCount = 10;
inline constexpr uint32_t kHeroBlockBase = 186444;  // hero n begins at kHeroBlockBase + kHeroRecordSize × n
inline constexpr uint32_t kHeroRecordSize = 256;

// The first byte after the values; the item slot lists begin here. The values themselves, with their
// offsets, are the table in HeroFields.h.
inline constexpr uint32_t kHeroValuesEnd = 98;

// The first byte of hero n's record in the save file.
constexpr uint32_t HeroOffset(int n) { return kHeroBlockBase + kHeroRecordSize * uint32_t(n); }

// One hero's editable values, in whole units. The 16-bit fields are unsigned and wrap modulo 65536.
struct HeroRecord {
    uint8_t ClassID = 0;
    uint8_t Level = 0;
    int32_t Money = 0;
    int32_t XP = 0;
    int32_t FreeXP = 0;
    uint16_t Charisma = 0;
    uint16_t Charisma2 = 0;
    uint16_t Strength = 0;
    uint16_t Dexterity = 0;
    uint16_t Endurance = 0;
    uint16_t Accuracy = 0;
    uint16_t Fencing = 0;
    uint16_t Strength2 = 0;
    uint16_t Dexterity2 = 0;
    uint16_t Endurance2 = 0;
    uint16_t Identification = 0;
    uint16_t Bargain = 0;
    uint16_t Sorcery = 0;
    uint16_t Smithy = 0;
    uint16_t Construction = 0;
    uint16_t BaseSH = 0;
    uint16_t Poisoning = 0;
    uint16_t Damage = 0;
    // The scaled values as the save held them when they were read. While a scaled field still has the
    // whole value that came from its raw one, the raw one is written back, so an unedited hero keeps the
    // hundredths and sixteenths that the editor does not show.
    uint16_t FencingRaw = 0;
    uint16_t AccuracyRaw = 0;
    uint16_t DamageRaw = 0;

    bool operator==(const HeroRecord&) const = default;
};

// The heroes of the open save, indexed 1..10; entry 0 is not used.
using HeroTable = std::array<HeroRecord, kHeroCount + 1>;

// The hero unit's part of the program's state. Zero at start.
struct HeroState {
    HeroTable heroTable{};
    // The hero, 1..10, that the hero editor shows; the item editor edits its items.
    uint8_t currentHero = 0;
};

// The state of this run.
HeroState& Heroes();
// Starts the hero state afresh.
void ResetHeroes();

// The classes a hero has: ClassID 1 to 5, each with its name.
inline constexpr uint8_t kFirstClass = 1;
inline constexpr uint8_t kLastClass = 5;
constexpr bool IsClass(int classId) { return classId >= kFirstClass && classId <= kLastClass; }

// A record is in use when its class is one of the five; the heroes of a save are the records before the
// first one that is not.
constexpr bool InUse(uint8_t classId) { return IsClass(classId); }

// The class names by ClassID (Windows-1251); entry 0 is empty.
const std::array<std::string, kLastClass + 1>& HeroClassNames();
// The name of a class, or an empty text for a class byte outside 1..5.
const std::string& ClassNameOf(int classId);

// Fills hero from hero n (1..10) of the open save: the class byte, then the level and the values read on
// from there, one byte per read. An IoError ends the read at the failing byte: the fields before it hold
// their new values, the failing one and those after it their old ones.
void ReadCharacter(RecordFile& save, int n, HeroRecord& hero);
// Writes hero into hero n (1..10) of the save, one byte per write, in the order ReadCharacter reads them.
// Opens the save anew first; a reopen that fails leaves it closed, and the first seek then raises IoError
// 103. An IoError ends the write at the failing byte: the bytes before it stay written.
void SaveCharacter(RecordFile& save, int n, const HeroRecord& hero);

// ---- The rules by which an edited number becomes a field ------------------------------------------------

inline constexpr uint8_t kLevelCap = 13;
// Identification, bargaining and health go no higher.
inline constexpr uint16_t kValueCap = 100;
// Fencing and accuracy go no higher: the save holds them × 100 in 16 bits.
inline constexpr uint16_t kScaledCap = 655;

// A 16-bit field: the low 16 bits of the number.
uint16_t Low16(int32_t v);
// A 16-bit field with a cap: the low 16 bits, or cap when they exceed it (so a negative number gives cap).
uint16_t Capped16(int32_t v, uint16_t cap);
// A paired attribute: base takes the low 16 bits of v and second moves by the same amount, modulo 65536.
void MovePaired(uint16_t& base, uint16_t& second, int32_t v);
// The class whose name is exactly name (Windows-1251, case-sensitive); classId when none is.
uint8_t ClassByName(std::string_view name, uint8_t classId);

}  // namespace tarvel
