#pragma once
// Item slot lists and item records laid into a save image, from this builder's own offsets.

#include <cstdint>

#include "GameFolder.h"

namespace tarvel::fixtures {

// Where hero records keep the item index of each slot, as offsets inside the hero's record.
enum class Slot : uint32_t {
    Axe = 98, Bow = 100, Sword = 102, Plate = 104, Helm = 106, Shield = 108,
    Amulet = 174, Bracelet1 = 176, Bracelet2 = 178, Ring1 = 180, Ring2 = 182, Arrows = 200,
};
// Inventory entry k (1..32) of a hero record.
inline constexpr uint32_t InventoryEntry(int k) { return 110 + 2 * uint32_t(k - 1); }

// The item type codes of the game.
enum ItemType : uint8_t {
    kAxe = 0, kBow = 1, kSword = 2, kPlate = 3, kHelm = 4, kShield = 5,
    kAmulet = 6, kBracelet = 7, kRing = 8, kPills = 9, kItem = 11, kArrows = 12,
};

struct ItemBytes {
    uint8_t byte1 = 0, byte2 = 0, byte3 = 0, byte4 = 0;
    uint32_t value5 = 0, value6 = 0;  // raw bits: a float's or an integer's
    uint16_t word7 = 0, word8 = 0;
};

// The bits of a float, for the float kinds' values.
uint32_t FloatBits(float f);

// The first byte of item index's 16-byte record.
size_t ItemStart(uint16_t index);

// Puts item index into a slot list entry (a hero offset) of hero n.
void PutSlot(Bytes& save, int hero, uint32_t heroOffset, uint16_t index);
inline void PutSlot(Bytes& save, int hero, Slot slot, uint16_t index) {
    PutSlot(save, hero, uint32_t(slot), index);
}
void PutItem(Bytes& save, uint16_t index, const ItemBytes& item);

// Gives heroes 1..heroes items in every kind of slot (float values with fractions in the weapon and armour
// kinds) and carried ones in entries 1, 2 and 4 (pills, a sword, a ring), entry 3 and 5 on empty; the helm
// of hero 2 stays empty. Hero n's items have the indices from 1 + 40 × (n − 1) on, in the order of the
// slot lists' equipment (axe, bow, sword, plate, helm, shield, amulet, bracelets, rings, arrows), then the
// carried ones.
void EquipHeroes(Bytes& save, int heroes);

}  // namespace tarvel::fixtures
