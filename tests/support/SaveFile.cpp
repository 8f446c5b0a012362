/*
 * Lays heroes into a save image at fixed offsets of this builder's own. HeroStart finds a hero's
 * 256-byte record, and PutHero fills its class, level and a run of values through PutLe.
 * SampleHero makes distinct values for each n, and SaveWithHeroes combines these on a Background
 * of seed.
 */
#include "SaveFile.h"

#include <stdexcept>

namespace tarvel::fixtures {
namespace {

// Where the game keeps a hero's values inside its 256-byte record.
constexpr size_t kFirstHero = 186700;
constexpr size_t kRecordSize = 256;
constexpr size_t kClassAt = 0;
constexpr size_t kLevelAt = 47;
constexpr size_t kValuesEnd = 98;
}  // namespace

// Hero n starts kRecordSize bytes after hero n - 1; n = 3 gives 186700 + 2 * 256 = 187212.
size_t HeroStart(int n) {
    return kFirstHero + kRecordSize * size_t(n - 1);
}

void PutHero(Bytes& save, int n, const HeroBytes& h) {
    const size_t at = HeroStart(n);
    // The values end at byte 97 of the record, so the save must hold at least at + 98 bytes; a
    // shorter one throws before anything is written.
    if (save.size() < at + kValuesEnd) throw std::out_of_range("save too short for the hero");
    save[at + kClassAt] = h.classId;
    save[at + kLevelAt] = h.level;
    struct Value {
        size_t offset;
        uint32_t value;
        int width;
    };
    // The entries fill bytes 48 to 97 back to back: three 4-byte values, then twenty-two 2-byte
    // ones.
    const Value values[] = {
        {48, uint32_t(h.money), 4},
        {52, uint32_t(h.freeXp), 4},
        {56, uint32_t(h.xp), 4},
        {60, h.fencing, 2},
        {62, h.bargain, 2},
        {64, h.accuracy, 2},
        {66, h.construction, 2},
        {68, h.sorcery, 2},
        {70, h.identification, 2},
        {72, h.smithy, 2},
        {74, h.baseSh, 2},
        {76, h.poisoning, 2},
        {78, h.at78, 2},
        {80, h.dexterity2, 2},
        {82, h.dexterity, 2},
        {84, h.charisma2, 2},
        {86, h.charisma, 2},
        {88, h.damage, 2},
        {90, h.strength2, 2},
        {92, h.strength, 2},
        {94, h.endurance2, 2},
        {96, h.endurance, 2},
    };
    for (const Value& v : values) PutLe(save, at + v.offset, v.value, v.width);
}

void PutClass(Bytes& save, int n, uint8_t classId) {
    // at() throws std::out_of_range when the class byte lies past the end of save.
    save.at(HeroStart(n) + kClassAt) = classId;
}

HeroBytes SampleHero(int n) {
    // The 16-bit fields are built from k so that the sums stay uint16_t arithmetic before the
    // cast.
    const auto k = uint16_t(n);
    return {
        .classId = uint8_t(1 + (n - 1) % 5),
        .level = uint8_t(n),
        .money = 1000 * n + 7,
        .freeXp = 50 * n,
        .xp = 12345 * n,
        .fencing = uint16_t(1000 + 100 * k + 34),  // whole units 10 + n, remainder 34
        .bargain = uint16_t(20 + k),
        .accuracy = uint16_t(2000 + 100 * k + 5),  // 20 + n, remainder 5
        .construction = uint16_t(30 + k),
        .sorcery = uint16_t(40 + k),
        .identification = uint16_t(50 + k),
        .smithy = uint16_t(60 + k),
        .baseSh = uint16_t(70 + k),
        .poisoning = uint16_t(80 + k),
        .at78 = uint16_t(0xA500 + k),
        .dexterity2 = uint16_t(13 + k),
        .dexterity = uint16_t(11 + k),
        .charisma2 = uint16_t(15 + k),
        .charisma = uint16_t(12 + k),
        .damage = uint16_t(16 * (40 + k) + 9),  // 40 + n, remainder 9
        .strength2 = uint16_t(17 + k),
        .strength = uint16_t(14 + k),
        .endurance2 = uint16_t(19 + k),
        .endurance = uint16_t(16 + k),
    };
}

Bytes SaveWithHeroes(int count, uint32_t seed) {
    Bytes save = Background(kSaveFileSize, seed);
    for (int n = 1; n <= count; ++n) PutHero(save, n, SampleHero(n));
    // With ten heroes every record is used; otherwise the next record gets class byte 0, so count
    // = 0 marks record 1.
    if (count < 10) PutClass(save, count + 1, 0);
    return save;
}

}  // namespace tarvel::fixtures
