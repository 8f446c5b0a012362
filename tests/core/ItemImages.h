#pragma once
// What the tests of the item table build their saves from: the builder's slots, the order in which the game
// visits the items written down apart from the editor, a hero's lists laid into an image, the records and
// models a read of it gives, and a save file on disk behind the traced files layer.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameFolder.h"
#include "IoCode.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "TracedFiles.h"
#include "items/format/ItemTable.h"

namespace tarvel::itemtests {

namespace fx = fixtures;
using fx::Bytes;
using fx::HeroStart;
using fx::ItemBytes;
using fx::ItemStart;
using Slot = EquipmentSlot;

using fixtures::IoCodeOf;

// The builder's slot for each of the editor's, by EquipmentSlot.
inline const fx::Slot kFixtureSlots[kEquipmentCount] = {
    fx::Slot::Axe,    fx::Slot::Bow,       fx::Slot::Sword,     fx::Slot::Plate, fx::Slot::Helm,  fx::Slot::Shield,
    fx::Slot::Amulet, fx::Slot::Bracelet1, fx::Slot::Bracelet2, fx::Slot::Ring1, fx::Slot::Ring2, fx::Slot::Arrows,
};
// The order in which the game's items are visited, written down here and not taken from the editor.
inline const Slot kOrder[kEquipmentCount] = {Slot::Helm,      Slot::Plate, Slot::Shield, Slot::Sword,
                                             Slot::Axe,       Slot::Bow,   Slot::Amulet, Slot::Bracelet1,
                                             Slot::Bracelet2, Slot::Ring1, Slot::Ring2,  Slot::Arrows};

// The item indices in a hero's lists.
struct Lists {
    std::array<uint16_t, kEquipmentCount> equipment{};  // by EquipmentSlot
    std::vector<uint16_t> inventory;                    // entries 1.. in order; the rest are 0
};

inline void LayLists(Bytes& image, int hero, const Lists& lists) {
    for (int s = 0; s < kEquipmentCount; ++s) fx::PutSlot(image, hero, kFixtureSlots[s], lists.equipment[size_t(s)]);
    for (int k = 1; k <= kInventorySize; ++k) {
        uint16_t index = size_t(k) <= lists.inventory.size() ? lists.inventory[size_t(k - 1)] : 0;
        fx::PutSlot(image, hero, fx::InventoryEntry(k), index);
    }
}

inline int32_t OffsetOf(uint16_t index) { return int32_t(ItemStart(index)); }

// The record at a position of the image, decoded here, with that position.
inline ItemRecord RecordIn(const Bytes& image, int32_t at) {
    auto byte = [&](int i) -> uint32_t { return image.at(size_t(at) + size_t(i)); };
    auto value = [&](int i, int width) {
        uint32_t v = 0;
        for (int k = 0; k < width; ++k) v |= byte(i + k) << (8 * k);
        return v;
    };
    return {.FileOffset = at,
            .Byte1 = uint8_t(byte(0)),
            .Byte2 = uint8_t(byte(1)),
            .Byte3 = uint8_t(byte(2)),
            .Byte4 = uint8_t(byte(3)),
            .Value5 = value(4, 4),
            .Value6 = value(8, 4),
            .Word7 = uint16_t(value(12, 2)),
            .Word8 = uint16_t(value(14, 2))};
}

// The image with record's 16 bytes at its position.
inline Bytes WithRecord(Bytes image, const ItemRecord& r) {
    fx::PutItem(image, uint16_t((r.FileOffset - 4424) / 16),
                {r.Byte1, r.Byte2, r.Byte3, r.Byte4, r.Value5, r.Value6, r.Word7, r.Word8});
    return image;
}

// record's data at a position.
inline ItemRecord At(ItemRecord record, int32_t at) {
    record.FileOffset = at;
    return record;
}
inline ItemRecord Placed(int32_t at) { return At(kEmptyRecord, at); }

// The model that a whole read of the lists gives: the filled slots and the entries 1..max with their
// records from the image.
inline ItemModel Expected(const Bytes& image, const Lists& lists, int max) {
    ItemModel m;
    m.inventoryMax = max;
    for (int s = 0; s < kEquipmentCount; ++s) {
        uint16_t index = lists.equipment[size_t(s)];
        m.equipment[size_t(s)] = index ? RecordIn(image, OffsetOf(index)) : Placed(4424);
        m.equipmentRead[size_t(s)] = index != 0;
    }
    for (int k = 1; k <= kInventorySize; ++k) {
        uint16_t index = size_t(k) <= lists.inventory.size() ? lists.inventory[size_t(k - 1)] : 0;
        m.inventory[size_t(k)] = k <= max ? RecordIn(image, OffsetOf(index)) : Placed(OffsetOf(index));
        m.inventoryRead[size_t(k)] = k <= max;
    }
    return m;
}

// The model as a read leaves it after the first `slots` equipment slots of kOrder and the first `entries`
// inventory entries: the records after them hold zeros and their positions.
inline ItemModel Partly(ItemModel m, int slots, int entries) {
    for (int i = slots; i < kEquipmentCount; ++i) {
        ItemRecord& r = m[kOrder[i]];
        r = Placed(r.FileOffset);
        m.equipmentRead[size_t(kOrder[i])] = false;
    }
    for (int k = entries + 1; k <= kInventorySize; ++k) {
        m.inventory[size_t(k)] = Placed(m.inventory[size_t(k)].FileOffset);
        m.inventoryRead[size_t(k)] = false;
    }
    return m;
}

// A save file of the test's own, open for reading and writing as the slot chooser leaves it, through a
// files layer that notes what is asked of it.
class SaveOnDisk {
public:
    explicit SaveOnDisk(const Bytes& image) {
        fx::WriteAll(Path(), image);
        file.Assign(Path());
        file.Reset(1);
        EXPECT_EQ(file.LastOpenResult(), 0);
        files.Restart();
    }
    std::string Path() const { return dir_ / "TARVEL.SA0"; }
    Bytes Image() const { return fx::ReadAll(Path()); }

private:
    fx::TempFolder dir_;

public:
    fx::TracedFiles files;

private:
    std::unique_ptr<RecordFile> owned_ = files.NewFile();

public:
    RecordFile& file = *owned_;
};

// The lists' own seeks: the run from the axe to ring 2, then the arrows.
inline std::vector<uint64_t> ListSeeks(int hero) {
    return {uint64_t(HeroStart(hero) + 98), uint64_t(HeroStart(hero) + 200)};
}

// Every step is a seek or a one-byte transfer of the kind named.
inline void ExpectOneByteSteps(const std::vector<fx::FileOp>& log, fx::FileOpKind transfer) {
    for (const fx::FileOp& op : log) {
        if (op.kind == fx::FileOpKind::Seek) continue;
        EXPECT_EQ(op.kind, transfer) << fx::Describe(op);
        EXPECT_EQ(op.size, 1u) << fx::Describe(op);
    }
}

// A hero with every slot filled, an inventory of five with a gap, and a few records laid in by hand.
struct Sample {
    int hero = 4;
    Lists lists{.equipment = {21, 22, 23, 24, 25, 26, 31, 32, 33, 34, 35, 36}, .inventory = {41, 42, 0, 43, 44}};
    int max = 5;
    Bytes image;

    Sample() {
        image = fx::SaveWithHeroes(10, 7);
        LayLists(image, hero, lists);
        fx::PutItem(image, 25, {fx::kHelm, 1, 2, 3, fx::FloatBits(12.5f), fx::FloatBits(-0.1f), 4660, 65535});
        fx::PutItem(image, 31, {fx::kAmulet, 9, 8, 7, 0xFFFFFFFF, 70000, 1, 2});
        fx::PutItem(image, 42, {fx::kPills, 0, 0, 0, 5, 6, 7, 8});
    }
    ItemModel Read(SaveOnDisk& save) const {
        ItemModel m;
        ReadItems(save.file, hero, m, {});
        return m;
    }
};

}  // namespace tarvel::itemtests
