// The item table of a save file: the slot lists of a hero, the read of the records they point to, the
// write-back, and the rules by which the item window shows values and takes texts over.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GameFolder.h"
#include "IoCode.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "TracedFiles.h"
#include "items/format/ItemTable.h"
#include "platform/files/IoError.h"

namespace tarvel {
namespace {

namespace fx = fixtures;
using fx::Bytes;
using fx::HeroStart;
using fx::ItemBytes;
using fx::ItemStart;
using Slot = EquipmentSlot;

using fixtures::IoCodeOf;

// The builder's slot for each of the editor's, by EquipmentSlot.
const fx::Slot kFixtureSlots[kEquipmentCount] = {
    fx::Slot::Axe,    fx::Slot::Bow,       fx::Slot::Sword,     fx::Slot::Plate, fx::Slot::Helm,  fx::Slot::Shield,
    fx::Slot::Amulet, fx::Slot::Bracelet1, fx::Slot::Bracelet2, fx::Slot::Ring1, fx::Slot::Ring2, fx::Slot::Arrows,
};
// The order in which the game's items are visited, written down here and not taken from the editor.
const Slot kOrder[kEquipmentCount] = {Slot::Helm,      Slot::Plate, Slot::Shield, Slot::Sword,
                                      Slot::Axe,       Slot::Bow,   Slot::Amulet, Slot::Bracelet1,
                                      Slot::Bracelet2, Slot::Ring1, Slot::Ring2,  Slot::Arrows};

// The item indices in a hero's lists.
struct Lists {
    std::array<uint16_t, kEquipmentCount> equipment{};  // by EquipmentSlot
    std::vector<uint16_t> inventory;                    // entries 1.. in order; the rest are 0
};

void LayLists(Bytes& image, int hero, const Lists& lists) {
    for (int s = 0; s < kEquipmentCount; ++s) fx::PutSlot(image, hero, kFixtureSlots[s], lists.equipment[size_t(s)]);
    for (int k = 1; k <= kInventorySize; ++k) {
        uint16_t index = size_t(k) <= lists.inventory.size() ? lists.inventory[size_t(k - 1)] : 0;
        fx::PutSlot(image, hero, fx::InventoryEntry(k), index);
    }
}

int32_t OffsetOf(uint16_t index) { return int32_t(ItemStart(index)); }

// The record at a position of the image, decoded here, with that position.
ItemRecord RecordIn(const Bytes& image, int32_t at) {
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
Bytes WithRecord(Bytes image, const ItemRecord& r) {
    fx::PutItem(image, uint16_t((r.FileOffset - 4424) / 16),
                {r.Byte1, r.Byte2, r.Byte3, r.Byte4, r.Value5, r.Value6, r.Word7, r.Word8});
    return image;
}

// record's data at a position.
ItemRecord At(ItemRecord record, int32_t at) {
    record.FileOffset = at;
    return record;
}
ItemRecord Placed(int32_t at) { return At(kEmptyRecord, at); }

// The model that a whole read of the lists gives: the filled slots and the entries 1..max with their
// records from the image.
ItemModel Expected(const Bytes& image, const Lists& lists, int max) {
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
ItemModel Partly(ItemModel m, int slots, int entries) {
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
std::vector<uint64_t> ListSeeks(int hero) { return {uint64_t(HeroStart(hero) + 98), uint64_t(HeroStart(hero) + 200)}; }

// Every step is a seek or a one-byte transfer of the kind named.
void ExpectOneByteSteps(const std::vector<fx::FileOp>& log, fx::FileOpKind transfer) {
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

// ---- The read --------------------------------------------------------------------------------------------

TEST(ItemRead, IndexGivesFileOffset) {
    struct Case {
        Bytes listBytes;
        uint16_t index;
        int32_t fileOffset;
    };
    const Case cases[] = {
        {{0x00, 0x00}, 0, 4424},   {{0x01, 0x00}, 1, 4440},        {{0x34, 0x12}, 4660, 78984},
        {{0x00, 0x01}, 256, 8520}, {{0xFF, 0xFF}, 65535, 1052984},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(FileOffsetOf(c.index), c.fileOffset);
        // Entry 32 lies above the maximum of 1, so it is placed but not read, wherever it points.
        Bytes image = fx::SaveWithHeroes(3, 1);
        LayLists(image, 2, {.inventory = {5, 0}});
        image.at(HeroStart(2) + fx::InventoryEntry(32)) = c.listBytes[0];
        image.at(HeroStart(2) + fx::InventoryEntry(32) + 1) = c.listBytes[1];
        SaveOnDisk save(image);
        ItemModel model;
        ReadItems(save.file, 2, model, {});
        EXPECT_EQ(model.inventoryMax, 1);
        EXPECT_EQ(model.inventory[32], Placed(c.fileOffset));
        EXPECT_FALSE(model.inventoryRead[32]);
    }
}

TEST(ItemRead, InventoryMaximum) {
    std::vector<uint16_t> all(32), allButFirst(32);
    for (int k = 0; k < 32; ++k) all[size_t(k)] = uint16_t(100 + k);
    allButFirst = all;
    allButFirst[0] = 0;
    struct Case {
        const char* what;
        std::vector<uint16_t> inventory;
        int earlierMax;
        int max;
    };
    const Case cases[] = {
        {"all empty", {}, 32, 32},
        {"5, 9", {5, 9}, 32, 2},
        {"5, 0, 7", {5, 0, 7}, 32, 3},
        {"5, 0, 7, 0, 9: the last pair decides", {5, 0, 7, 0, 9}, 32, 5},
        {"all filled after a smaller maximum", all, 2, 32},
        {"entry 1 empty, 2 to 32 filled", allButFirst, 32, 32},
        {"only entry 1", {12}, 32, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int hero = 10;
        Lists lists{.inventory = c.inventory};
        Bytes image = fx::SaveWithHeroes(10, 3);
        LayLists(image, hero, lists);
        SaveOnDisk save(image);

        ItemModel model;
        model.inventoryMax = c.earlierMax;
        ReadItems(save.file, hero, model, {});
        EXPECT_EQ(model.inventoryMax, c.max);
        EXPECT_EQ(model, Expected(image, lists, c.max));

        std::vector<uint64_t> seeks = ListSeeks(hero);
        for (int k = 1; k <= c.max; ++k) seeks.push_back(uint32_t(model.inventory[size_t(k)].FileOffset));
        EXPECT_EQ(save.files.Seeks(), seeks) << "entries 1 to the maximum, an empty one from 4424";
        ExpectOneByteSteps(save.files.Log(), fx::FileOpKind::Read);
        EXPECT_EQ(size_t(save.files.Counts().reads), size_t(2 * 44 + 16 * c.max));
        EXPECT_EQ(save.Image(), image) << "reading changes nothing";
    }
}

TEST(ItemRead, FilledSlotsReadInOrderAndRefilledAfterTheArmour) {
    struct Case {
        const char* what;
        std::array<uint16_t, kEquipmentCount> equipment;  // by EquipmentSlot
    };
    const Case cases[] = {
        {"all filled", {21, 22, 23, 24, 25, 26, 31, 32, 33, 34, 35, 36}},
        {"all empty", {}},
        {"helm, plate and shield empty", {21, 22, 23, 0, 0, 0, 31, 32, 33, 34, 35, 36}},
        {"only ring 2 and the arrows", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 35, 4660}},
        {"only the shield", {0, 0, 0, 0, 0, 26, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int hero = 1;
        Lists lists{.equipment = c.equipment, .inventory = {41, 42, 43}};
        Bytes image = fx::SaveWithHeroes(5, 9);
        LayLists(image, hero, lists);
        SaveOnDisk save(image);

        // Something of an earlier read in every slot, to see that the read starts afresh.
        ItemModel model;
        for (ItemRecord& r : model.equipment) r = {.FileOffset = 9999, .Byte1 = 1, .Value5 = 2, .Word8 = 3};
        model.equipmentRead.fill(true);
        std::vector<ItemModel> seen;
        ReadItems(save.file, hero, model, [&] { seen.push_back(model); });

        const ItemModel full = Expected(image, lists, 3);
        EXPECT_EQ(model, full);
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen[0], Partly(full, 1, 0)) << "after the helm";
        EXPECT_EQ(seen[1], Partly(full, 2, 0)) << "after the plate armour";
        EXPECT_EQ(seen[2], Partly(full, 3, 0)) << "after the shield";
        EXPECT_EQ(seen[3], full) << "at the end";

        std::vector<uint64_t> seeks = ListSeeks(hero);
        for (Slot s : kOrder)
            if (c.equipment[size_t(s)] != 0) seeks.push_back(uint32_t(OffsetOf(c.equipment[size_t(s)])));
        for (int k = 1; k <= 3; ++k) seeks.push_back(uint32_t(full.inventory[size_t(k)].FileOffset));
        EXPECT_EQ(save.files.Seeks(), seeks) << "an empty slot is not read";
        ExpectOneByteSteps(save.files.Log(), fx::FileOpKind::Read);
        EXPECT_EQ(save.Image(), image);
    }
}

TEST(ItemRead, StopsAtTheFirstError) {
    // Index 11552's record begins 4 bytes before the end of a save file of the game's size.
    const uint16_t atTheEnd = 11552;
    ASSERT_EQ(ItemStart(atTheEnd) + 4, fx::kSaveFileSize);
    struct Case {
        const char* what;
        std::array<uint16_t, kEquipmentCount> equipment;
        std::vector<uint16_t> inventory;
        size_t fileSize;
        int slotsRead;    // in the order of the records
        int entriesRead;  // inventory entries 1..
        int refills;
        int bytesOfTheFailing;  // how much of the failing record came in
    };
    const Case cases[] = {
        {"plate armour beyond the end",
         {21, 22, 23, 65535, 25, 26, 31, 32, 33, 34, 35, 36},
         {41, 42},
         fx::kSaveFileSize,
         1,
         0,
         1,
         0},
        {"helm beyond the end",
         {21, 22, 23, 24, 65535, 26, 31, 32, 33, 34, 35, 36},
         {41, 42},
         fx::kSaveFileSize,
         0,
         0,
         0,
         0},
        {"ring 1 cut by the end",
         {21, 22, 23, 24, 25, 26, 31, 32, 33, atTheEnd, 35, 36},
         {41, 42},
         fx::kSaveFileSize,
         9,
         0,
         3,
         4},
        {"inventory entry 2 beyond the end",
         {21, 22, 23, 24, 25, 26, 31, 32, 33, 34, 35, 36},
         {41, 65535, 43},
         fx::kSaveFileSize,
         12,
         1,
         3,
         0},
        {"inventory entry 3 cut by the end",
         {21, 0, 23, 0, 25, 0, 31, 0, 33, 0, 35, 0},
         {41, 42, atTheEnd, 44},
         fx::kSaveFileSize,
         12,
         2,
         3,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int hero = 3;
        Lists lists{.equipment = c.equipment, .inventory = c.inventory};
        Bytes image = fx::SaveWithHeroes(10, 13);
        LayLists(image, hero, lists);
        image.resize(c.fileSize);
        SaveOnDisk save(image);

        ItemModel model;
        int refills = 0;
        EXPECT_EQ(IoCodeOf([&] { ReadItems(save.file, hero, model, [&] { ++refills; }); }), kIoReadBeyondEnd);
        EXPECT_EQ(refills, c.refills);

        Bytes padded = image;
        padded.resize(ItemStart(65535) + 16);  // zeros behind the end, for the records that are not there
        ItemModel expected = Partly(Expected(padded, lists, int(c.inventory.size())), c.slotsRead, c.entriesRead);
        // The fields of the failing record that came in before the end stay.
        if (c.bytesOfTheFailing == 4) {
            ItemRecord& failing =
                c.slotsRead < kEquipmentCount ? expected[kOrder[c.slotsRead]] : expected.inventory[c.entriesRead + 1];
            ItemRecord whole = RecordIn(padded, failing.FileOffset);
            failing.Byte1 = whole.Byte1;
            failing.Byte2 = whole.Byte2;
            failing.Byte3 = whole.Byte3;
            failing.Byte4 = whole.Byte4;
        }
        EXPECT_EQ(model, expected);
        EXPECT_EQ(save.Image(), image);
    }
}

TEST(ItemRead, SlotListsBeyondTheEndLeaveNothingMarkedRead) {
    Sample sample;
    SaveOnDisk whole(sample.image);
    ItemModel model = sample.Read(whole);
    ASSERT_EQ(model, Expected(sample.image, sample.lists, sample.max));

    // A shorter file: the lists of hero 4 lie past its end.
    Bytes shortImage(sample.image.begin(), sample.image.begin() + 100000);
    SaveOnDisk cut(shortImage);
    EXPECT_EQ(IoCodeOf([&] { ReadItems(cut.file, sample.hero, model, {}); }), kIoReadBeyondEnd);
    for (int s = 0; s < kEquipmentCount; ++s) {
        EXPECT_EQ(model.equipment[size_t(s)], kEmptyRecord) << s;
        EXPECT_FALSE(model.equipmentRead[size_t(s)]) << s;
    }
    for (bool read : model.inventoryRead) EXPECT_FALSE(read);

    SaveItems(cut.file, model, model.inventoryMax, {});
    EXPECT_EQ(size_t(cut.files.Counts().writes), 0u) << "nothing of the earlier save goes into this one";
    EXPECT_EQ(cut.Image(), shortImage);
}

// ---- Values and their bytes ------------------------------------------------------------------------------

TEST(ItemRecordBytes, FieldsAndTheirBytes) {
    struct Case {
        const char* what;
        Bytes bytes;  // the 16 bytes of the record
        ItemRecord fields;
    };
    const Case cases[] = {
        {"float 1.0, float -0.1, 4660",
         {0x04, 0x01, 0x02, 0x03, 0x00, 0x00, 0x80, 0x3F, 0xCD, 0xCC, 0xCC, 0xBD, 0x34, 0x12, 0xFF, 0xFF},
         {.Byte1 = 4,
          .Byte2 = 1,
          .Byte3 = 2,
          .Byte4 = 3,
          .Value5 = 0x3F800000,
          .Value6 = 0xBDCCCCCD,
          .Word7 = 4660,
          .Word8 = 65535}},
        {"integers -1 and the lowest",
         {0x06, 0xFF, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x01, 0x00},
         {.Byte1 = 6,
          .Byte2 = 255,
          .Byte3 = 0,
          .Byte4 = 128,
          .Value5 = 0xFFFFFFFF,
          .Value6 = 0x80000000,
          .Word7 = 0,
          .Word8 = 1}},
        {"every byte its own",
         {0x0C, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF0},
         {.Byte1 = 12,
          .Byte2 = 0x11,
          .Byte3 = 0x22,
          .Byte4 = 0x33,
          .Value5 = 0x77665544,
          .Value6 = 0xBBAA9988,
          .Word7 = 0xDDCC,
          .Word8 = 0xF0EE}},
    };
    const int hero = 6;
    const uint16_t index = 77;  // the sword's
    const size_t at = ItemStart(index);
    Bytes base = fx::SaveWithHeroes(8, 5);
    LayLists(base, hero, {.equipment = {0, 0, index}, .inventory = {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = base;
        std::copy(c.bytes.begin(), c.bytes.end(), image.begin() + std::ptrdiff_t(at));
        ItemRecord fields = c.fields;
        fields.FileOffset = int32_t(at);
        {
            SaveOnDisk save(image);
            ItemModel model;
            ReadItems(save.file, hero, model, {});
            EXPECT_EQ(model[Slot::Sword], fields);
            SaveItems(save.file, model, model.inventoryMax, {});
            EXPECT_EQ(save.Image(), image) << "written back as read";
        }
        {
            SaveOnDisk save(base);
            ItemModel model;
            ReadItems(save.file, hero, model, {});
            model[Slot::Sword] = fields;
            SaveItems(save.file, model, model.inventoryMax, {});
            EXPECT_EQ(save.Image(), image) << "the fields give these bytes";
        }
    }
}

// ---- The write-back ------------------------------------------------------------------------------------

TEST(ItemSave, UnchangedLeavesEveryByteAndWritesInOrder) {
    Sample sample;
    SaveOnDisk save(sample.image);
    ItemModel model = sample.Read(save);
    save.files.Restart();

    std::vector<size_t> writesAtRefill;
    SaveItems(save.file, model, model.inventoryMax,
              [&] { writesAtRefill.push_back(size_t(save.files.Counts().writes)); });
    EXPECT_EQ(save.Image(), sample.image);
    EXPECT_EQ(writesAtRefill, (std::vector<size_t>{16, 32, 48})) << "after the helm, the plate armour, the shield";

    std::vector<uint64_t> seeks;
    for (Slot s : kOrder) seeks.push_back(uint32_t(OffsetOf(sample.lists.equipment[size_t(s)])));
    int emptyEntries = 0;
    for (int k = 1; k <= sample.max; ++k) {
        const uint16_t index = sample.lists.inventory[size_t(k - 1)];
        if (index == 0)
            ++emptyEntries;
        else
            seeks.push_back(uint32_t(OffsetOf(index)));
    }
    ASSERT_EQ(emptyEntries, 1) << "the sample has one empty entry within the maximum";
    EXPECT_EQ(save.files.Seeks(), seeks) << "entry 3, empty, is not written over the record at 4424";
    ExpectOneByteSteps(save.files.Log(), fx::FileOpKind::Write);
    EXPECT_EQ(size_t(save.files.Counts().writes), size_t(16 * (12 + sample.max - emptyEntries)));

    SaveItems(save.file, model, model.inventoryMax, {});
    EXPECT_EQ(save.Image(), sample.image) << "and again";
    EXPECT_EQ(model, Expected(sample.image, sample.lists, sample.max)) << "the model is not changed";
}

TEST(ItemSave, RefillsAfterTheArmourAlsoWhenEmpty) {
    Sample sample;
    sample.lists.equipment = {21, 22, 23, 0, 0, 0, 31, 32, 33, 34, 35, 36};
    LayLists(sample.image, sample.hero, sample.lists);
    SaveOnDisk save(sample.image);
    ItemModel model = sample.Read(save);
    save.files.Restart();
    std::vector<size_t> writesAtRefill;
    SaveItems(save.file, model, model.inventoryMax,
              [&] { writesAtRefill.push_back(size_t(save.files.Counts().writes)); });
    EXPECT_EQ(writesAtRefill, (std::vector<size_t>{0, 0, 0}));
    EXPECT_EQ(size_t(save.files.Counts().writes), size_t(16 * (9 + sample.max - 1)))
        << "entry 3, empty, is not written";
    EXPECT_EQ(save.Image(), sample.image);
}

TEST(ItemSave, TheLaterRecordOnOnePositionDecides) {
    const ItemRecord first = {.Byte1 = 1, .Byte2 = 2, .Byte3 = 3, .Byte4 = 4, .Value5 = 5, .Value6 = 6, .Word7 = 7};
    const ItemRecord second = {.Byte1 = 9, .Value5 = 0xFFFFFFFF, .Value6 = 0xBDCCCCCD, .Word7 = 4660, .Word8 = 11};
    struct Case {
        const char* what;
        Lists lists;
        std::function<ItemRecord&(ItemModel&)> earlier, later;
    };
    const Case cases[] = {
        {"ring 1 and ring 2",
         {.equipment = {21, 22, 23, 24, 25, 26, 31, 32, 33, 50, 50, 36}, .inventory = {41}},
         [](ItemModel& m) -> ItemRecord& { return m[Slot::Ring1]; },
         [](ItemModel& m) -> ItemRecord& { return m[Slot::Ring2]; }},
        {"axe and helm: the axe comes later",
         {.equipment = {50, 22, 23, 24, 50, 26, 31, 32, 33, 34, 35, 36}, .inventory = {41}},
         [](ItemModel& m) -> ItemRecord& { return m[Slot::Helm]; },
         [](ItemModel& m) -> ItemRecord& { return m[Slot::Axe]; }},
        {"arrows and inventory entry 2",
         {.equipment = {21, 22, 23, 24, 25, 26, 31, 32, 33, 34, 35, 50}, .inventory = {41, 50}},
         [](ItemModel& m) -> ItemRecord& { return m[Slot::Arrows]; },
         [](ItemModel& m) -> ItemRecord& { return m.inventory[2]; }},
        {"inventory entries 1 and 3",
         {.equipment = {21, 22, 23, 24, 25, 26, 31, 32, 33, 34, 35, 36}, .inventory = {50, 41, 50}},
         [](ItemModel& m) -> ItemRecord& { return m.inventory[1]; },
         [](ItemModel& m) -> ItemRecord& { return m.inventory[3]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int hero = 9;
        Bytes image = fx::SaveWithHeroes(10, 17);
        LayLists(image, hero, c.lists);
        SaveOnDisk save(image);
        ItemModel model;
        ReadItems(save.file, hero, model, {});
        ItemRecord& a = c.earlier(model);
        ItemRecord& b = c.later(model);
        ASSERT_EQ(a.FileOffset, OffsetOf(50));
        ASSERT_EQ(b.FileOffset, OffsetOf(50));
        a = At(first, a.FileOffset);
        b = At(second, b.FileOffset);
        SaveItems(save.file, model, model.inventoryMax, {});
        EXPECT_EQ(save.Image(), WithRecord(image, b));
    }
}

TEST(ItemSave, InventoryEntriesUpToTheMaximum) {
    const ItemRecord typed = {.Byte1 = 11, .Byte2 = 22, .Value5 = 33, .Value6 = 44, .Word7 = 55, .Word8 = 66};
    std::vector<uint16_t> all(32);
    std::vector<uint16_t> twoAndTheLast(32);  // no empty entry follows entry 32
    twoAndTheLast[0] = 5;
    twoAndTheLast[1] = 9;
    twoAndTheLast[31] = 11;
    std::vector<int> oneTo32(32);
    for (int k = 0; k < 32; ++k) {
        all[size_t(k)] = uint16_t(200 + k);
        oneTo32[size_t(k)] = k + 1;
    }
    struct Case {
        const char* what;
        std::vector<uint16_t> inventory;
        int saveMax;               // what the selector holds at the save
        std::vector<int> written;  // the entries that reach the file
    };
    const Case cases[] = {
        {"maximum 3, entry 2 empty: the record at 4424 stays", {5, 0, 7}, 3, {1, 3}},
        {"maximum 2: entries 3 on are not written", {5, 9, 0, 0}, 2, {1, 2}},
        {"all filled, saved with 4", all, 4, {1, 2, 3, 4}},
        {"all filled, saved with 32", all, 32, oneTo32},
        {"maximum 2, saved with 32: entries not read are not written", twoAndTheLast, 32, {1, 2}},
        {"saved with 0", {5, 9}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int hero = 2;
        Bytes image = fx::SaveWithHeroes(10, 19);
        LayLists(image, hero, {.equipment = {}, .inventory = c.inventory});
        SaveOnDisk save(image);
        ItemModel model;
        ReadItems(save.file, hero, model, {});
        for (ItemRecord& entry : model.inventory) entry = At(typed, entry.FileOffset);

        save.files.Restart();
        SaveItems(save.file, model, c.saveMax, {});
        Bytes expected = image;
        std::vector<uint64_t> seeks;
        for (int k : c.written) {
            expected = WithRecord(expected, model.inventory[size_t(k)]);
            seeks.push_back(uint32_t(model.inventory[size_t(k)].FileOffset));
        }
        EXPECT_EQ(save.files.Seeks(), seeks);
        EXPECT_EQ(save.Image(), expected);
    }
}

TEST(ItemSave, AnEmptySlotIsNeverWritten) {
    for (bool markedRead : {false, true}) {
        SCOPED_TRACE(markedRead ? "even when marked read" : "after a read");
        // No empty inventory entry within the maximum either, so nothing at all goes to 4424.
        Sample sample;
        sample.lists = {.equipment = {21, 0, 23, 0, 25, 0, 0, 32, 0, 34, 0, 0}, .inventory = {41, 42, 43}};
        sample.max = 3;
        LayLists(sample.image, sample.hero, sample.lists);
        SaveOnDisk save(sample.image);
        ItemModel model = sample.Read(save);
        ASSERT_EQ(model.inventoryMax, 3);
        // Data typed or imported into every empty slot, which keeps its position 4424.
        for (int s = 0; s < kEquipmentCount; ++s) {
            ItemRecord& r = model.equipment[size_t(s)];
            if (r.FileOffset != 4424) continue;
            r = {.FileOffset = 4424, .Byte1 = uint8_t(s + 1), .Byte2 = 7, .Value5 = 0xFFFFFFFF, .Word8 = 9};
            if (markedRead) model.equipmentRead[size_t(s)] = true;
        }
        save.files.Restart();
        SaveItems(save.file, model, model.inventoryMax, {});
        std::vector<uint64_t> seeks;
        for (Slot s : kOrder)
            if (sample.lists.equipment[size_t(s)] != 0)
                seeks.push_back(uint32_t(OffsetOf(sample.lists.equipment[size_t(s)])));
        for (uint16_t index : sample.lists.inventory) seeks.push_back(uint32_t(OffsetOf(index)));
        EXPECT_EQ(save.files.Seeks(), seeks);
        EXPECT_EQ(save.Image(), sample.image) << "nothing at 4424 or anywhere else changed";
    }
}

TEST(ItemSave, AfterAFailedReadOnlyTheRecordsReadAreWritten) {
    const uint16_t atTheEnd = 11552;  // begins 4 bytes before the end
    struct Case {
        const char* what;
        std::array<uint16_t, kEquipmentCount> equipment;
        std::vector<uint16_t> inventory;
        std::vector<int32_t> written;  // the positions written, in order
    };
    const Case cases[] = {
        {"inventory entry 3 cut by the end",
         {21, 22, 23, 24, 25, 26, 31, 32, 33, 34, 35, 36},
         {41, 42, atTheEnd, 44, 45},
         {OffsetOf(25), OffsetOf(24), OffsetOf(26), OffsetOf(23), OffsetOf(21), OffsetOf(22), OffsetOf(31),
          OffsetOf(32), OffsetOf(33), OffsetOf(34), OffsetOf(35), OffsetOf(36), OffsetOf(41), OffsetOf(42)}},
        {"the sword cut by the end",
         {21, 22, atTheEnd, 24, 25, 26, 31, 32, 33, 34, 35, 36},
         {41, 42},
         {OffsetOf(25), OffsetOf(24), OffsetOf(26)}},
        {"the helm beyond the end", {21, 22, 23, 24, 65535, 26, 31, 32, 33, 34, 35, 36}, {41, 42}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int hero = 5;
        Bytes image = fx::SaveWithHeroes(10, 23);
        LayLists(image, hero, {.equipment = c.equipment, .inventory = c.inventory});
        SaveOnDisk save(image);
        ItemModel model;
        ASSERT_EQ(IoCodeOf([&] { ReadItems(save.file, hero, model, {}); }), kIoReadBeyondEnd);

        save.files.Restart();
        SaveItems(save.file, model, model.inventoryMax, {});
        std::vector<uint64_t> seeks(c.written.begin(), c.written.end());
        EXPECT_EQ(save.files.Seeks(), seeks);
        EXPECT_EQ(save.Image(), image) << "the records read go back as they were; the others are not touched";
    }
}

TEST(ItemSave, AWriteErrorKeepsWhatWasWritten) {
    Sample sample;
    SaveOnDisk save(sample.image);
    ItemModel model = sample.Read(save);
    ItemRecord& helm = model[Slot::Helm];
    ItemRecord& plate = model[Slot::Plate];
    helm = {.FileOffset = helm.FileOffset,
            .Byte1 = 0xA1,
            .Byte2 = 0xA2,
            .Byte3 = 0xA3,
            .Byte4 = 0xA4,
            .Value5 = 0xA8A7A6A5,
            .Value6 = 0xACABAAA9,
            .Word7 = 0xAEAD,
            .Word8 = 0xB0AF};
    plate = {.FileOffset = plate.FileOffset,
             .Byte1 = 0xB1,
             .Byte2 = 0xB2,
             .Byte3 = 0xB3,
             .Byte4 = 0xB4,
             .Value5 = 0xB8B7B6B5};
    model[Slot::Shield].Byte1 = 0xC1;

    save.files.Restart();
    save.files.FailAt(20, kIoDiskFull, fx::FileOpKind::Write);  // the fourth byte of the plate armour
    int refills = 0;
    EXPECT_EQ(IoCodeOf([&] { SaveItems(save.file, model, model.inventoryMax, [&] { ++refills; }); }), kIoDiskFull);
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(size_t(save.files.Counts().writes), 20u) << "nothing after the failing byte";
    Bytes expected = WithRecord(sample.image, helm);
    for (int i = 0; i < 3; ++i) expected[size_t(plate.FileOffset) + size_t(i)] = uint8_t(0xB1 + i);
    EXPECT_EQ(save.Image(), expected);
}

// ---- The rules of the edited fields --------------------------------------------------------------------

TEST(ItemRules, KindsOfRows) {
    const std::pair<Slot, ValueKind> slots[] = {
        {Slot::Helm, ValueKind::Float},        {Slot::Plate, ValueKind::Float},
        {Slot::Shield, ValueKind::Float},      {Slot::Sword, ValueKind::Float},
        {Slot::Axe, ValueKind::Float},         {Slot::Bow, ValueKind::Float},
        {Slot::Amulet, ValueKind::Integer},    {Slot::Bracelet1, ValueKind::Integer},
        {Slot::Bracelet2, ValueKind::Integer}, {Slot::Ring1, ValueKind::Integer},
        {Slot::Ring2, ValueKind::Integer},     {Slot::Arrows, ValueKind::Integer},
    };
    for (auto [slot, kind] : slots) {
        SCOPED_TRACE(int(slot));
        EXPECT_EQ(KindOfSlot(slot), kind);
    }
    const std::pair<uint8_t, ValueKind> entries[] = {
        {0, ValueKind::Float},   {3, ValueKind::Float},    {5, ValueKind::Float},    {6, ValueKind::Integer},
        {9, ValueKind::Integer}, {10, ValueKind::Integer}, {12, ValueKind::Integer}, {255, ValueKind::Integer},
    };
    for (auto [byte1, kind] : entries) {
        SCOPED_TRACE(int(byte1));
        EXPECT_EQ(KindOfEntry(byte1), kind);
    }
}

TEST(ItemRules, TextsOfValues) {
    struct Case {
        const char* what;
        std::function<std::string()> text;
        const char* shown;
    };
    auto f = [](float v) { return fx::FloatBits(v); };
    const Case cases[] = {
        {"byte 0", [] { return ByteText(0); }, "0"},
        {"byte 255", [] { return ByteText(255); }, "255"},
        {"word 65535", [] { return WordText(65535); }, "65535"},
        {"word 4660", [] { return WordText(4660); }, "4660"},
        {"integer 1.0's bits", [] { return IntegerText(0x3F800000); }, "1065353216"},
        {"integer -1", [] { return IntegerText(0xFFFFFFFF); }, "-1"},
        {"integer lowest", [] { return IntegerText(0x80000000); }, "-2147483648"},
        {"integer 70000", [] { return ValueText(70000, ValueKind::Integer); }, "70000"},
        {"float 1.0", [] { return FloatText(0x3F800000); }, "1"},
        {"float 12.5", [&] { return FloatText(f(12.5f)); }, "12"},
        {"float -12.9", [&] { return FloatText(f(-12.9f)); }, "-12"},
        {"float -0.5", [&] { return FloatText(f(-0.5f)); }, "0"},
        {"float -0.1", [] { return FloatText(0xBDCCCCCD); }, "0"},
        {"float -0.0", [] { return FloatText(0x80000000); }, "0"},
        {"float smallest", [] { return FloatText(0x00000001); }, "0"},
        {"float 16777216", [&] { return ValueText(f(16777216.0f), ValueKind::Float); }, "16777216"},
        {"float 2147483520", [] { return FloatText(0x4EFFFFFF); }, "2147483520"},
        {"float -2147483648", [] { return FloatText(0xCF000000); }, "-2147483648"},
        {"float 2147483648", [] { return FloatText(0x4F000000); }, "2.1e+09"},
        {"float -2147483904", [] { return FloatText(0xCF000001); }, "-2.1e+09"},
        {"float 1e10", [&] { return FloatText(f(1e10f)); }, "1.0e+10"},
        {"float largest", [] { return FloatText(0x7F7FFFFF); }, "3.4e+38"},
        {"float lowest", [] { return FloatText(0xFF7FFFFF); }, "-3.4e+38"},
        {"float +Inf", [] { return FloatText(0x7F800000); }, "+Inf"},
        {"float -Inf", [] { return FloatText(0xFF800000); }, "-Inf"},
        {"float NaN", [] { return FloatText(0x7FC00000); }, "NaN"},
        {"float NaN with sign and payload", [] { return FloatText(0xFF800001); }, "NaN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string shown = c.text();
        EXPECT_EQ(shown, c.shown);
        if (shown.find_first_not_of("-0123456789") != std::string::npos) {
            EXPECT_LE(shown.size(), 8u) << "a text that is not a number fits a value column";
        }
    }
    const std::pair<uint32_t, std::optional<int32_t>> wholes[] = {
        {0x41480000, 12},           {0xBF000000, 0},
        {0xCF000000, INT32_MIN},    {0x4F000000, std::nullopt},
        {0x7F800000, std::nullopt}, {0x7FC00000, std::nullopt},
    };
    for (auto [bits, whole] : wholes) {
        SCOPED_TRACE(bits);
        EXPECT_EQ(FloatWhole(bits), whole);
    }
}

TEST(ItemRules, TextsTakenOver) {
    enum Column { kByte, kWord, kInteger, kFloat };
    struct Case {
        const char* text;
        Column column;
        uint32_t stored;  // the field's value, or a 32-bit field's bits
        const char* shown;
    };
    const Case cases[] = {
        {"300", kByte, 255, "255"},
        {"-1", kByte, 255, "255"},
        {"255", kByte, 255, "255"},
        {"256", kByte, 255, "255"},
        {"-255", kByte, 1, "1"},
        {"-256", kByte, 0, "0"},
        {"12x", kByte, 12, "12"},
        {"-7x", kByte, 7, "7"},
        {"$1F", kByte, 31, "31"},
        {"-$1F", kByte, 0, "0"},
        {" 42", kByte, 42, "42"},
        {"", kByte, 0, "0"},
        {"-", kByte, 0, "0"},
        {"$", kByte, 0, "0"},
        {"abc", kByte, 0, "0"},
        {"70000", kWord, 65535, "65535"},
        {"65535", kWord, 65535, "65535"},
        {"-1", kWord, 65535, "65535"},
        {"-65536", kWord, 0, "0"},
        {"4660", kWord, 4660, "4660"},
        {"70000", kInteger, 70000, "70000"},
        {"-5", kInteger, 0xFFFFFFFB, "-5"},
        {"$FFFFFFFF", kInteger, 0xFFFFFFFF, "-1"},
        {"2147483647", kInteger, 0x7FFFFFFF, "2147483647"},
        {"12", kFloat, 0x41400000, "12"},
        {"16777217", kFloat, 0x4B800000, "16777216"},
        {"16777219", kFloat, 0x4B800002, "16777220"},
        {"16777221", kFloat, 0x4B800002, "16777220"},
        {"-7", kFloat, 0xC0E00000, "-7"},
        {"0", kFloat, 0x00000000, "0"},
        {"12x", kFloat, 0x41400000, "12"},
        {"-$1F", kFloat, 0x00000000, "0"},
        {"2147483647", kFloat, 0x4F000000, "2.1e+09"},
        {"-2147483648", kFloat, 0xCF000000, "-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" in column kind " + std::to_string(c.column));
        switch (c.column) {
            case kByte:
                EXPECT_EQ(ByteFromText(c.text), c.stored);
                EXPECT_EQ(ByteText(ByteFromText(c.text)), c.shown);
                break;
            case kWord:
                EXPECT_EQ(WordFromText(c.text), c.stored);
                EXPECT_EQ(WordText(WordFromText(c.text)), c.shown);
                break;
            case kInteger:
                EXPECT_EQ(ValueFromText(c.text, ValueKind::Integer), c.stored);
                EXPECT_EQ(ValueText(c.stored, ValueKind::Integer), c.shown);
                break;
            case kFloat:
                EXPECT_EQ(ValueFromText(c.text, ValueKind::Float), c.stored);
                EXPECT_EQ(ValueText(c.stored, ValueKind::Float), c.shown);
                break;
        }
    }
}

// A new type code of an inventory entry carries the numbers shown into the other kind; what is shown as no
// number at all keeps its bits.
TEST(ItemRules, ValuesCarriedIntoAnotherKind) {
    auto f = [](float v) { return fx::FloatBits(v); };
    const uint32_t nan = 0x7FC00000, plusInf = 0x7F800000, minusInf = 0xFF800000;
    struct Case {
        const char* what;
        uint32_t bits;
        ValueKind from, to;
        uint32_t carried;
    } cases[] = {
        {"float 12.0 to integer", f(12.0f), ValueKind::Float, ValueKind::Integer, 12},
        {"float 12.5, shown 12", f(12.5f), ValueKind::Float, ValueKind::Integer, 12},
        {"float -7.9, shown -7", f(-7.9f), ValueKind::Float, ValueKind::Integer, uint32_t(-7)},
        {"float -3.0e+20 keeps its bits", f(-3.0e20f), ValueKind::Float, ValueKind::Integer, f(-3.0e20f)},
        {"float 3.0e+09 keeps its bits", f(3.0e9f), ValueKind::Float, ValueKind::Integer, f(3.0e9f)},
        {"NaN keeps its bits", nan, ValueKind::Float, ValueKind::Integer, nan},
        {"+Inf keeps its bits", plusInf, ValueKind::Float, ValueKind::Integer, plusInf},
        {"-Inf keeps its bits", minusInf, ValueKind::Float, ValueKind::Integer, minusInf},
        {"integer 12 to float", 12, ValueKind::Integer, ValueKind::Float, f(12.0f)},
        {"integer -5 to float", uint32_t(-5), ValueKind::Integer, ValueKind::Float, f(-5.0f)},
        {"integer 16777217 to the nearest float", 16777217, ValueKind::Integer, ValueKind::Float, f(16777216.0f)},
        {"the same kind keeps a fraction", f(12.5f), ValueKind::Float, ValueKind::Float, f(12.5f)},
        {"the same kind keeps an integer", 0x7FC00000, ValueKind::Integer, ValueKind::Integer, 0x7FC00000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CarriedValue(c.bits, c.from, c.to), c.carried);
    }
}

// The rows whose changes the write-back leaves out: those without an item, then those not read.
TEST(ItemSave, RowsNotSavedAreNamed) {
    const ItemRecord item = {.Byte1 = 8, .Byte2 = 1, .Value5 = 5};
    // Hero with an amulet and a sword, no helm; entries 1 and 3 hold items, entry 2 is empty, maximum 3.
    auto model = [&] {
        ItemModel m;
        m[Slot::Amulet] = At(item, 5000);
        m[Slot::Sword] = At(item, 5016);
        m.inventory[1] = At(item, 5032);
        m.inventory[2] = At(item, kNoItem);
        m.inventory[3] = At(item, 5048);
        m.inventory[4] = At(kEmptyRecord, kNoItem);  // above the maximum
        m.inventoryMax = 3;
        m.equipmentRead[size_t(Slot::Amulet)] = m.equipmentRead[size_t(Slot::Sword)] = true;
        for (int k = 1; k <= 3; ++k) m.inventoryRead[size_t(k)] = true;
        m.equipmentAsRead = m.equipment;
        m.inventoryAsRead = m.inventory;
        return m;
    };
    using Rows = std::vector<UnsavedRow>;
    struct Case {
        const char* what;
        std::function<void(ItemModel&)> change;
        Rows expected;
    } cases[] = {
        {"nothing changed", [](ItemModel&) {}, {}},
        {"changed rows that are saved",
         [](ItemModel& m) {
             m[Slot::Sword].Word7 = 9;
             m.inventory[3].Byte2 = 4;
         },
         {}},
        {"typed into the empty helm",
         [](ItemModel& m) { m[Slot::Helm].Byte2 = 5; },
         {{.slot = Slot::Helm, .empty = true}}},
        {"typed into the empty entry 2", [](ItemModel& m) { m.inventory[2].Word8 = 1; }, {{.entry = 2, .empty = true}}},
        {"an empty entry above the maximum is not shown", [](ItemModel& m) { m.inventory[4].Word8 = 1; }, {}},
        {"a sword not read, then changed",
         [](ItemModel& m) {
             m.equipmentRead[size_t(Slot::Sword)] = false;
             m[Slot::Sword].Byte3 = 7;
         },
         {{.slot = Slot::Sword}}},
        {"a sword not read and left alone is no change",
         [](ItemModel& m) { m.equipmentRead[size_t(Slot::Sword)] = false; },
         {}},
        {"empty rows first, then rows not read, each in the order of the write-back",
         [](ItemModel& m) {
             m.inventoryRead[3] = false;
             m.inventory[3].Byte3 = 1;
             m.equipmentRead[size_t(Slot::Amulet)] = false;
             m[Slot::Amulet].Byte3 = 1;
             m.inventory[2].Byte3 = 1;
             m[Slot::Ring2].Byte3 = 1;
             m[Slot::Helm].Byte3 = 1;
         },
         {{.slot = Slot::Helm, .empty = true},
          {.slot = Slot::Ring2, .empty = true},
          {.entry = 2, .empty = true},
          {.slot = Slot::Amulet},
          {.entry = 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemModel m = model();
        c.change(m);
        EXPECT_EQ(RowsNotSaved(m, m.inventoryMax), c.expected);
    }
}

TEST(ItemState, ResetStartsAfresh) {
    ItemState& state = ItemsModel();
    state[Slot::Ring1] = {.FileOffset = 5000, .Byte1 = 8};
    state.inventory[32].Word8 = 3;
    state.inventoryMax = 4;
    state.inventoryRead[1] = true;
    ResetItems();
    EXPECT_EQ(&ItemsModel(), &state);
    EXPECT_EQ(ItemsModel().inventoryMax, 32);
    for (const ItemRecord& r : ItemsModel().equipment) EXPECT_EQ(r, kEmptyRecord);
    for (const ItemRecord& r : ItemsModel().inventory) EXPECT_EQ(r, kEmptyRecord);
    for (bool read : ItemsModel().inventoryRead) EXPECT_FALSE(read);
}

}  // namespace
}  // namespace tarvel
