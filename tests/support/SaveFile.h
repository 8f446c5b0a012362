#pragma once
// Heroes laid into a save image. The offsets are this builder's own, written down from the game's files
// and not taken from the editor, so a wrong offset in the editor shows in the tests instead of agreeing
// with itself.

#include <cstdint>
#include <vector>

#include "GameFolder.h"

namespace tarvel::fixtures {

// One hero's bytes as the save holds them: the scaled values raw (fencing and accuracy in hundredths,
// health in sixteenths), the 16-bit values unsigned.
struct HeroBytes {
    uint8_t classId = 0;
    uint8_t level = 0;
    int32_t money = 0;
    int32_t freeXp = 0;
    int32_t xp = 0;
    uint16_t fencing = 0;
    uint16_t bargain = 0;
    uint16_t accuracy = 0;
    uint16_t construction = 0;
    uint16_t sorcery = 0;
    uint16_t identification = 0;
    uint16_t smithy = 0;
    uint16_t baseSh = 0;
    uint16_t poisoning = 0;
    uint16_t at78 = 0;  // the game's own; the editor writes zeros there
    uint16_t dexterity2 = 0;
    uint16_t dexterity = 0;
    uint16_t charisma2 = 0;
    uint16_t charisma = 0;
    uint16_t damage = 0;
    uint16_t strength2 = 0;
    uint16_t strength = 0;
    uint16_t endurance2 = 0;
    uint16_t endurance = 0;
};

// The first byte of hero n (1..10) in a save file.
size_t HeroStart(int n);

// Writes hero n's class byte (offset 0), level (47) and values (48 to 97); the rest of its record, bytes
// 1 to 46 and 98 to 255, stays as it was. save must reach past the hero.
void PutHero(Bytes& save, int n, const HeroBytes& hero);
// Only the class byte, as when a record ends the heroes of a save.
void PutClass(Bytes& save, int n, uint8_t classId);

// A hero with its own values for every field, different for every n (1..10), of class 1 + (n - 1) % 5;
// its scaled values have remainders, and the value at 78 is not zero.
HeroBytes SampleHero(int n);

// A save file of the game's size on the background of seed, with heroes 1..count from SampleHero, and,
// when count < 10, record count + 1 marked unused by a class byte 0.
Bytes SaveWithHeroes(int count, uint32_t seed);

}  // namespace tarvel::fixtures
