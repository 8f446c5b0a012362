#include "ItemTable.h"

#include <bit>

#include "SaveFile.h"

namespace tarvel::fixtures {
namespace {
constexpr size_t kItemTable = 4424;
constexpr size_t kItemSize = 16;

void Put(Bytes& save, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) save.at(at + size_t(i)) = uint8_t(value >> (8 * i));
}
}  // namespace

uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }

size_t ItemStart(uint16_t index) { return kItemTable + kItemSize * index; }

void PutSlot(Bytes& save, int hero, uint32_t heroOffset, uint16_t index) {
    Put(save, HeroStart(hero) + heroOffset, index, 2);
}

void PutItem(Bytes& save, uint16_t index, const ItemBytes& item) {
    size_t at = ItemStart(index);
    Put(save, at + 0, item.byte1, 1);
    Put(save, at + 1, item.byte2, 1);
    Put(save, at + 2, item.byte3, 1);
    Put(save, at + 3, item.byte4, 1);
    Put(save, at + 4, item.value5, 4);
    Put(save, at + 8, item.value6, 4);
    Put(save, at + 12, item.word7, 2);
    Put(save, at + 14, item.word8, 2);
}

}  // namespace tarvel::fixtures
