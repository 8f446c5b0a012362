/*
 * Lays item records and slot entries into a save image. PutItem writes a 16-byte record into the
 * table at 4424, PutSlot points a hero's slot at a record's index, and EquipHeroes fills both for
 * each hero.
 */
#include "ItemTable.h"

#include <bit>

#include "SaveFile.h"

namespace tarvel::fixtures {
namespace {
constexpr size_t kItemTable = 4424;
constexpr size_t kItemSize = 16;
}  // namespace

uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }

// Index 1 starts at 4440; index 0 is the table's first record, and a slot that holds 0 stands
// empty.
size_t ItemStart(uint16_t index) { return kItemTable + kItemSize * index; }

void PutSlot(Bytes& save, int hero, uint32_t heroOffset, uint16_t index) {
    PutLe(save, HeroStart(hero) + heroOffset, index, 2);
}

void PutItem(Bytes& save, uint16_t index, const ItemBytes& item) {
    size_t at = ItemStart(index);
    PutLe(save, at + 0, item.byte1, 1);
    PutLe(save, at + 1, item.byte2, 1);
    PutLe(save, at + 2, item.byte3, 1);
    PutLe(save, at + 3, item.byte4, 1);
    PutLe(save, at + 4, item.value5, 4);
    PutLe(save, at + 8, item.value6, 4);
    PutLe(save, at + 12, item.word7, 2);
    PutLe(save, at + 14, item.word8, 2);
}

void EquipHeroes(Bytes& save, int heroes) {
    struct Worn {
        Slot slot;
        uint8_t type;
    };
    const Worn worn[] = {
        {Slot::Axe, kAxe},       {Slot::Bow, kBow},           {Slot::Sword, kSword},
        {Slot::Plate, kPlate},   {Slot::Helm, kHelm},         {Slot::Shield, kShield},
        {Slot::Amulet, kAmulet}, {Slot::Bracelet1, kBracelet}, {Slot::Bracelet2, kBracelet},
        {Slot::Ring1, kRing},    {Slot::Ring2, kRing},        {Slot::Arrows, kArrows},
    };
    for (int n = 1; n <= heroes; ++n) {
        // Each hero gets a block of 40 indices: hero 2 starts at 41 and uses at most 15 of them.
        auto index = uint16_t(1 + (n - 1) * 40);
        for (const Worn& w : worn) {
            // Types up to the shield carry float bits, the rest integers; uint32_t(-5 * n) wraps,
            // giving 4294967291 for hero 1.
            bool floats = w.type <= kShield;
            ItemBytes item{.byte1 = w.type,
                           .byte2 = uint8_t(n),
                           .byte3 = uint8_t(3 * n),
                           .byte4 = uint8_t(w.type + 1),
                           .value5 = floats ? FloatBits(12.5f * float(n)) : uint32_t(100 * n + w.type),
                           .value6 = floats ? FloatBits(0.75f + float(w.type)) : uint32_t(-5 * n),
                           .word7 = uint16_t(1000 + n),
                           .word8 = uint16_t(7 * n + w.type)};
            // Hero 2's helm slot gets 0 and no record, and index is not advanced, so hero 2's
            // shield takes 45.
            if (w.slot == Slot::Helm && n == 2) {
                PutSlot(save, n, w.slot, 0);
                continue;
            }
            PutItem(save, index, item);
            PutSlot(save, n, w.slot, index++);
        }
        // Carried: entries 1, 2 and 4 hold pills, a sword and a ring; 3 and 5 on are empty.
        const uint8_t carried[] = {kPills, kSword, 0, kRing};
        for (int k = 1; k <= 32; ++k) {
            if (k > 4 || k == 3) {
                PutSlot(save, n, InventoryEntry(k), 0);
                continue;
            }
            // Pills are not a float kind, so entry 1 gets 11 and 1 as integers, while the sword in
            // entry 2 gets 6.5 and −1.5 as float bits.
            uint8_t type = carried[k - 1];
            bool floats = type <= kShield;
            PutItem(save, index, {.byte1 = type,
                                  .byte2 = uint8_t(k),
                                  .value5 = floats ? FloatBits(3.25f * float(k)) : uint32_t(k * 11),
                                  .value6 = floats ? FloatBits(-1.5f) : uint32_t(k),
                                  .word7 = uint16_t(k),
                                  .word8 = 1});
            PutSlot(save, n, InventoryEntry(k), index++);
        }
    }
}

}  // namespace tarvel::fixtures
