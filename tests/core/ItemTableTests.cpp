// The write-back of a hero's items, the rows whose changes it cannot keep, and the item state of a run.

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

// ---- The write-back ------------------------------------------------------------------------------------

// Where the records of the rows that RowsWritten names lie, in its order: what SaveItems is to seek.
std::vector<uint64_t> PlacesOf(const ItemModel& model, const std::vector<ModelRow>& rows) {
    std::vector<uint64_t> places;
    places.reserve(rows.size());
    // A row names either a slot or an inventory entry; the place is that row's FileOffset in the
    // model, cast through uint32_t.
    for (const ModelRow& r : rows)
        places.push_back(uint32_t(r.slot ? model[*r.slot].FileOffset : model.inventory[size_t(r.entry)].FileOffset));
    return places;
}

TEST(ItemSave, UnchangedLeavesEveryByteAndWritesInOrder) {
    Sample sample;
    SaveOnDisk save(sample.image);
    ItemModel model = sample.Read(save);
    // Clearing the log the read left means the counts and seeks below come from the save alone.
    save.files.Restart();

    std::vector<size_t> writesAtRefill;
    SaveItems(save.file, model, model.inventoryMax,
              [&] { writesAtRefill.push_back(size_t(save.files.Counts().writes)); });
    EXPECT_EQ(save.Image(), sample.image);
    // Each record takes 16 one-byte writes, and the calls come after the helm, plate and shield,
    // the first three of kOrder, so at 16, 32 and 48.
    EXPECT_EQ(writesAtRefill, (std::vector<size_t>{16, 32, 48})) << "after the helm, the plate armour, the shield";

    std::vector<uint64_t> seeks;
    // All twelve sample slots are filled, so each is sought in kOrder, followed by the filled
    // entries.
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
    // RowsWritten must name the same places the save seeks, in the same order.
    EXPECT_EQ(PlacesOf(model, RowsWritten(model, model.inventoryMax)), seeks) << "the rows written, in order";
    ExpectOneByteSteps(save.files.Log(), fx::FileOpKind::Write);
    // 16 * (12 + 5 - 1) = 256: twelve slots and the four filled entries among five.
    EXPECT_EQ(size_t(save.files.Counts().writes), size_t(16 * (12 + sample.max - emptyEntries)));

    // A second save from the same model must change neither the file nor the model.
    SaveItems(save.file, model, model.inventoryMax, {});
    EXPECT_EQ(save.Image(), sample.image) << "and again";
    EXPECT_EQ(model, Expected(sample.image, sample.lists, sample.max)) << "the model is not changed";
}

TEST(ItemSave, RefillsAfterTheArmourAlsoWhenEmpty) {
    Sample sample;
    // Helm, plate and shield are emptied, and the lists are laid again so the file matches this
    // model.
    sample.lists.equipment = {21, 22, 23, 0, 0, 0, 31, 32, 33, 34, 35, 36};
    LayLists(sample.image, sample.hero, sample.lists);
    SaveOnDisk save(sample.image);
    ItemModel model = sample.Read(save);
    save.files.Restart();
    std::vector<size_t> writesAtRefill;
    SaveItems(save.file, model, model.inventoryMax,
              [&] { writesAtRefill.push_back(size_t(save.files.Counts().writes)); });
    // The calls still come at the armour's places; no byte has been written yet, because those
    // three slots lead kOrder.
    EXPECT_EQ(writesAtRefill, (std::vector<size_t>{0, 0, 0}));
    // Nine filled slots and four filled entries give 16 * 13 = 208 writes.
    EXPECT_EQ(size_t(save.files.Counts().writes), size_t(16 * (9 + sample.max - 1)))
        << "entry 3, empty, is not written";
    EXPECT_EQ(save.Image(), sample.image);
}

TEST(ItemSave, TheLaterRecordOnOnePositionDecides) {
    // Distinct data in the two rows means the bytes at the shared position show which row was
    // written last.
    const ItemRecord first = {.Byte1 = 1, .Byte2 = 2, .Byte3 = 3, .Byte4 = 4, .Value5 = 5, .Value6 = 6, .Word7 = 7};
    const ItemRecord second = {.Byte1 = 9, .Value5 = 0xFFFFFFFF, .Value6 = 0xBDCCCCCD, .Word7 = 4660, .Word8 = 11};
    struct Case {
        const char* what;
        Lists lists;
        std::function<ItemRecord&(ItemModel&)> earlier, later;
    };
    // Every case puts index 50 in two rows, both at 4424 + 16 * 50 = 5224. The expectation keeps
    // the row written later, with kOrder first and then entries 1 onward.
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
        // At keeps each row's position and replaces its data.
        a = At(first, a.FileOffset);
        b = At(second, b.FileOffset);
        SaveItems(save.file, model, model.inventoryMax, {});
        // Only the later row's bytes appear, written over the earlier row's.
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
    // saveMax need not equal the maximum the read found. In the fifth case the read stops at 2
    // because entry 3 is empty, so entries 3 to 32 are unread and stay unwritten even when saving
    // with 32.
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
        // With no equipment, the only writes are inventory entries.
        LayLists(image, hero, {.equipment = {}, .inventory = c.inventory});
        SaveOnDisk save(image);
        ItemModel model;
        ReadItems(save.file, hero, model, {});
        // Every entry, those above the maximum too, gets the same data at its own position, so any
        // entry written would change the image.
        for (ItemRecord& entry : model.inventory) entry = At(typed, entry.FileOffset);

        save.files.Restart();
        SaveItems(save.file, model, c.saveMax, {});
        Bytes expected = image;
        std::vector<uint64_t> seeks;
        // The expected bytes and seeks are built from the entries each case names, in order.
        for (int k : c.written) {
            expected = WithRecord(expected, model.inventory[size_t(k)]);
            seeks.push_back(uint32_t(model.inventory[size_t(k)].FileOffset));
        }
        EXPECT_EQ(save.files.Seeks(), seeks);
        EXPECT_EQ(PlacesOf(model, RowsWritten(model, c.saveMax)), seeks) << "the rows written, in order";
        EXPECT_EQ(save.Image(), expected);
    }
}

TEST(ItemSave, AnEmptySlotIsNeverWritten) {
    // The save must skip the empty slots whether or not their read flag is set.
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
            // Filled slots hold nonzero indices here, so only empty slots sit at 4424.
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
        // All three entries are filled and within the maximum.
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
    // The order is kOrder (helm 25, plate 24, shield 26, sword 23, axe 21, bow 22, then amulet to
    // arrows) and then entries. A record cut by the end is not written, even though four of its
    // bytes came in, and neither is anything after it.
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
        // The read must fail, so the model holds only what came in before the end.
        ASSERT_EQ(IoCodeOf([&] { ReadItems(save.file, hero, model, {}); }), kIoReadBeyondEnd);

        save.files.Restart();
        SaveItems(save.file, model, model.inventoryMax, {});
        std::vector<uint64_t> seeks(c.written.begin(), c.written.end());
        EXPECT_EQ(save.files.Seeks(), seeks);
        EXPECT_EQ(PlacesOf(model, RowsWritten(model, model.inventoryMax)), seeks) << "the rows written, in order";
        // Records that were read go back as they came, so the bytes stay unchanged.
        EXPECT_EQ(save.Image(), image) << "the records read go back as they were; the others are not touched";
    }
}

TEST(ItemSave, AWriteErrorKeepsWhatWasWritten) {
    Sample sample;
    SaveOnDisk save(sample.image);
    ItemModel model = sample.Read(save);
    ItemRecord& helm = model[Slot::Helm];
    ItemRecord& plate = model[Slot::Plate];
    // Every helm byte differs from the sample, so the whole helm record must land before the
    // failure.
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
    // The shield comes after the plate in kOrder, so this change must not reach the file.
    model[Slot::Shield].Byte1 = 0xC1;

    save.files.Restart();
    save.files.FailAt(20, kIoDiskFull, fx::FileOpKind::Write);  // the fourth byte of the plate armour
    int refills = 0;
    EXPECT_EQ(IoCodeOf([&] { SaveItems(save.file, model, model.inventoryMax, [&] { ++refills; }); }), kIoDiskFull);
    // Only the call after the helm comes, because the plate never completes.
    EXPECT_EQ(refills, 1);
    // The failing write is counted: 16 for the helm, three plate bytes, and the fourth, which
    // failed.
    EXPECT_EQ(size_t(save.files.Counts().writes), 20u) << "nothing after the failing byte";
    Bytes expected = WithRecord(sample.image, helm);
    // The helm is written whole, the plate's first three bytes are 0xB1 to 0xB3, and nothing else
    // changes.
    for (int i = 0; i < 3; ++i) expected[size_t(plate.FileOffset) + size_t(i)] = uint8_t(0xB1 + i);
    EXPECT_EQ(save.Image(), expected);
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
        // Copies taken after setup; a row counts as changed when it differs from these.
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
             // Clearing the read flag alone is no change; a field must differ too before the row
             // is named.
             m.equipmentRead[size_t(Slot::Sword)] = false;
             m[Slot::Sword].Byte3 = 7;
         },
         {{.slot = Slot::Sword}}},
        {"a sword not read and left alone is no change",
         [](ItemModel& m) { m.equipmentRead[size_t(Slot::Sword)] = false; },
         {}},
        {"empty rows first, then rows not read, each in the order of the write-back",
         [](ItemModel& m) {
             // The changes are made out of order here. The expected list puts the empty rows
             // (helm, ring 2, entry 2) first in write-back order, then the unread amulet and entry
             // 3.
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
        // A row read and filled is saved, so it is never named, and an empty entry above the
        // maximum is left out.
        EXPECT_EQ(RowsNotSaved(m, m.inventoryMax), c.expected);
    }
}

TEST(ItemState, ResetStartsAfresh) {
    // ItemsModel gives one shared state; a reset must clear it in place rather than replace it.
    ItemState& state = ItemsModel();
    state[Slot::Ring1] = {.FileOffset = 5000, .Byte1 = 8};
    state.inventory[32].Word8 = 3;
    state.inventoryMax = 4;
    state.inventoryRead[1] = true;
    ResetItems();
    EXPECT_EQ(&ItemsModel(), &state);
    // The maximum returns to 32 and every record and read flag starts empty.
    EXPECT_EQ(ItemsModel().inventoryMax, 32);
    for (const ItemRecord& r : ItemsModel().equipment) EXPECT_EQ(r, kEmptyRecord);
    for (const ItemRecord& r : ItemsModel().inventory) EXPECT_EQ(r, kEmptyRecord);
    for (bool read : ItemsModel().inventoryRead) EXPECT_FALSE(read);
}

}  // namespace
}  // namespace tarvel
