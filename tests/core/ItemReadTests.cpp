// The read of a hero's items: the slot lists, the records they point to, the inventory's maximum, a read
// that an error stops, and the record's fields and their bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ItemImages.h"
#include "items/format/ItemTable.h"
#include "platform/files/IoError.h"

namespace tarvel {
namespace {

using namespace itemtests;

// ---- The read --------------------------------------------------------------------------------------------

TEST(ItemRead, IndexGivesFileOffset) {
    // Each case pairs an entry's two little-endian list bytes with the index they spell and the
    // position of its record. Positions follow 4424 + 16 * index, so bytes 0x34, 0x12 spell 4660,
    // which gives 4424 + 74560 = 78984, and 65535 gives 1052984.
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
        // Entry 1 filled and entry 2 empty fix the maximum at 1, so entry 32 is only placed. Entry
        // 32 is 0 until the two lines below write its low byte, then its high byte.
        LayLists(image, 2, {.inventory = {5, 0}});
        image.at(HeroStart(2) + fx::InventoryEntry(32)) = c.listBytes[0];
        image.at(HeroStart(2) + fx::InventoryEntry(32) + 1) = c.listBytes[1];
        SaveOnDisk save(image);
        ItemModel model;
        ReadItems(save.file, 2, model, {});
        EXPECT_EQ(model.inventoryMax, 1);
        // Entry 32 is not read, yet its position is already the one its index gives, known from
        // the lists alone.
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
    // The cases expect the maximum to be the last entry k below 32 that holds an item while entry
    // k+1 is empty, and 32 when no such pair exists. So {5, 0, 7, 0, 9} gives 5, and all empty,
    // all filled or only entry 1 empty give 32.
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
        // This maximum is left over from an earlier read; the expectation shows the read sets it
        // from the lists rather than keeping it.
        model.inventoryMax = c.earlierMax;
        ReadItems(save.file, hero, model, {});
        EXPECT_EQ(model.inventoryMax, c.max);
        EXPECT_EQ(model, Expected(image, lists, c.max));

        // The lists are read first, then each entry 1 to the maximum from its position. Equipment
        // is all empty here, so no slot record is sought.
        std::vector<uint64_t> seeks = ListSeeks(hero);
        for (int k = 1; k <= c.max; ++k) seeks.push_back(uint32_t(model.inventory[size_t(k)].FileOffset));
        EXPECT_EQ(save.files.Seeks(), seeks) << "entries 1 to the maximum, an empty one from 4424";
        ExpectOneByteSteps(save.files.Log(), fx::FileOpKind::Read);
        // There are 88 one-byte reads for the lists (12 slots and 32 entries at two bytes each),
        // plus 16 for each record read. A maximum of 3 gives 88 + 48 = 136.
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
        // These are stale positions, data and read flags. Expected gives empty slots zeros at 4424
        // and no read flag, so a pass shows every slot is rewritten.
        for (ItemRecord& r : model.equipment) r = {.FileOffset = 9999, .Byte1 = 1, .Value5 = 2, .Word8 = 3};
        model.equipmentRead.fill(true);
        std::vector<ItemModel> seen;
        // The callback copies the model at each call, so the copies show what had been filled by
        // then.
        ReadItems(save.file, hero, model, [&] { seen.push_back(model); });

        // Inventory 41, 42, 43 with entry 4 empty gives a maximum of 3.
        const ItemModel full = Expected(image, lists, 3);
        EXPECT_EQ(model, full);
        // There are four calls in every case, even with all slots empty: after the helm, plate and
        // shield (the first three of kOrder), and once at the end.
        ASSERT_EQ(seen.size(), 4u);
        // Partly keeps full's positions for the slots not yet read, so every position must be
        // known from the lists before the first record comes in.
        EXPECT_EQ(seen[0], Partly(full, 1, 0)) << "after the helm";
        EXPECT_EQ(seen[1], Partly(full, 2, 0)) << "after the plate armour";
        EXPECT_EQ(seen[2], Partly(full, 3, 0)) << "after the shield";
        EXPECT_EQ(seen[3], full) << "at the end";

        std::vector<uint64_t> seeks = ListSeeks(hero);
        // Records are sought in kOrder with empty slots skipped, and the inventory entries follow.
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
    // 4424 + 16 * 11552 = 189256, so the file ends four bytes into this record. Its four
    // single-byte fields arrive and the read stops at Value5.
    ASSERT_EQ(ItemStart(atTheEnd) + 4, fx::kSaveFileSize);
    struct Case {
        const char* what;
        std::array<uint16_t, kEquipmentCount> equipment;
        std::vector<uint16_t> inventory;
        size_t fileSize;
        int slotsRead;    // in the order of the records
        int entriesRead;  // inventory entries 1..
        // The end call never comes after an error, so a failure within the inventory gives 3
        // calls, not 4.
        int refills;
        int bytesOfTheFailing;  // how much of the failing record came in
    };
    // Ring 1 is tenth in kOrder, so nine slots are read before it. Index 65535 lies wholly past
    // the end and yields no bytes.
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
        // Every case keeps the file at the game's size, so the records at 11552 and 65535 meet its
        // end.
        image.resize(c.fileSize);
        SaveOnDisk save(image);

        ItemModel model;
        int refills = 0;
        EXPECT_EQ(IoCodeOf([&] { ReadItems(save.file, hero, model, [&] { ++refills; }); }), kIoReadBeyondEnd);
        EXPECT_EQ(refills, c.refills);

        Bytes padded = image;
        padded.resize(ItemStart(65535) + 16);  // zeros behind the end, for the records that are not there
        // Each case's maximum equals its inventory's length, because the entry after its last one
        // is empty. The maximum is expected to be set despite the failure, since the lists are
        // read before any record.
        ItemModel expected = Partly(Expected(padded, lists, int(c.inventory.size())), c.slotsRead, c.entriesRead);
        // The fields of the failing record that came in before the end stay.
        if (c.bytesOfTheFailing == 4) {
            // The failing record is the next one after those read: in kOrder while slots remain,
            // otherwise inventory entry entriesRead + 1.
            ItemRecord& failing =
                c.slotsRead < kEquipmentCount ? expected[kOrder[c.slotsRead]] : expected.inventory[c.entriesRead + 1];
            // Only the first four bytes of the failing record lie inside the file, so only those
            // are copied from padded; its other fields stay zero.
            ItemRecord whole = RecordIn(padded, failing.FileOffset);
            failing.Byte1 = whole.Byte1;
            failing.Byte2 = whole.Byte2;
            failing.Byte3 = whole.Byte3;
            failing.Byte4 = whole.Byte4;
        }
        EXPECT_EQ(model, expected);
        // A failed read leaves the file's bytes as they were.
        EXPECT_EQ(save.Image(), image);
    }
}

TEST(ItemRead, SlotListsBeyondTheEndLeaveNothingMarkedRead) {
    Sample sample;
    SaveOnDisk whole(sample.image);
    ItemModel model = sample.Read(whole);
    // The whole read leaves records and read flags from hero 4's lists in the model, which the
    // failing read below must clear.
    ASSERT_EQ(model, Expected(sample.image, sample.lists, sample.max));

    // A shorter file: the lists of hero 4 lie past its end.
    Bytes shortImage(sample.image.begin(), sample.image.begin() + 100000);
    SaveOnDisk cut(shortImage);
    // Even though the read fails on the lists, every slot must become kEmptyRecord and no slot or
    // entry may stay marked read.
    EXPECT_EQ(IoCodeOf([&] { ReadItems(cut.file, sample.hero, model, {}); }), kIoReadBeyondEnd);
    for (int s = 0; s < kEquipmentCount; ++s) {
        EXPECT_EQ(model.equipment[size_t(s)], kEmptyRecord) << s;
        EXPECT_FALSE(model.equipmentRead[size_t(s)]) << s;
    }
    for (bool read : model.inventoryRead) EXPECT_FALSE(read);

    // With nothing marked read, the write-back has no record to write, so the short file keeps
    // every byte.
    SaveItems(cut.file, model, model.inventoryMax, {});
    EXPECT_EQ(size_t(cut.files.Counts().writes), 0u) << "nothing of the earlier save goes into this one";
    EXPECT_EQ(cut.Image(), shortImage);
}

// ---- Values and their bytes ------------------------------------------------------------------------------

TEST(ItemRecordBytes, FieldsAndTheirBytes) {
    // Fields are little-endian: bytes 0x44, 0x55, 0x66, 0x77 give Value5 0x77665544. The float
    // cases hold raw IEEE-754 bits, such as 0x3F800000 for 1.0.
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
    // 4424 + 16 * 77 = 5656; the case's bytes are copied there.
    const size_t at = ItemStart(index);
    Bytes base = fx::SaveWithHeroes(8, 5);
    // Only the sword is filled, so its record is the only slot record read.
    LayLists(base, hero, {.equipment = {0, 0, index}, .inventory = {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = base;
        std::copy(c.bytes.begin(), c.bytes.end(), image.begin() + std::ptrdiff_t(at));
        ItemRecord fields = c.fields;
        fields.FileOffset = int32_t(at);
        {
            // A record read and written back unchanged must leave the bytes as they were.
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
            // Starting from the base bytes, putting the fields into the sword's row and saving
            // must give the same bytes, so reading and writing agree.
            model[Slot::Sword] = fields;
            SaveItems(save.file, model, model.inventoryMax, {});
            EXPECT_EQ(save.Image(), image) << "the fields give these bytes";
        }
    }
}

}  // namespace
}  // namespace tarvel
