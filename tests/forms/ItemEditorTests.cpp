// The item editor on the headless backend: the grid's number formats, taking texts over, row V, the
// selector, Save and Cancel, and the chain with the hero editor.

#include <bit>
#include <cmath>

#include "EditorSession.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "hero/format/HeroBlock.h"
#include "hero/windows/SaveEditor.h"
#include "items/format/ItemTable.h"
#include "items/windows/ItemsEdit.h"
#include "shell/windows/TarvelEditor.h"

namespace tarvel {
namespace {

using fixtures::Bytes;
using fixtures::FloatBits;
using fixtures::ItemBytes;

// Record numbers that the hero's slots point at. The fixtures::k… constants put into Byte1 below
// are the type codes, a separate set of values.
constexpr uint16_t kSword = 200, kAmulet = 201, kRing = 202, kHelm = 203;
constexpr uint16_t kPills = 210, kPlate = 211, kArrows = 212;

class ItemEditor : public EditorSession {
protected:
    // Hero 2 of a three-hero save wears a sword (12.5 and NaN), an amulet, a ring on both hands (one item),
    // a helm (-0.5); carries pills in entry 1 and plate armour in entry 3, entry 2 empty.
    static Bytes ItemSave() {
        Bytes save = fixtures::SaveWithHeroes(3, 11);
        // Every two-byte slot word from 98 to 182 is zeroed for each of the three heroes. Only the
        // slots set below hold items, which is why row X and hero 1's sword row show all zeros.
        for (int n = 1; n <= 3; ++n)
            for (uint32_t at = 98; at <= 182; at += 2) fixtures::PutSlot(save, n, at, 0);
        // Arrows are cleared for every hero too, so only hero 2 carries any.
        for (int n = 1; n <= 3; ++n) fixtures::PutSlot(save, n, fixtures::Slot::Arrows, 0);
        using fixtures::Slot;
        fixtures::PutSlot(save, 2, Slot::Sword, kSword);
        fixtures::PutSlot(save, 2, Slot::Amulet, kAmulet);
        fixtures::PutSlot(save, 2, Slot::Ring1, kRing);
        fixtures::PutSlot(save, 2, Slot::Ring2, kRing);
        fixtures::PutSlot(save, 2, Slot::Helm, kHelm);
        fixtures::PutSlot(save, 2, Slot::Arrows, kArrows);
        // Entries 1 and 3 are filled and entry 2 stays 0. The selector's maximum comes out as 3 in
        // the first test.
        fixtures::PutSlot(save, 2, fixtures::InventoryEntry(1), kPills);
        fixtures::PutSlot(save, 2, fixtures::InventoryEntry(3), kPlate);
        // Shown as "12" and "NaN". Word8 holds the largest 16-bit value, which is shown unsigned.
        fixtures::PutItem(save, kSword,
                          {.byte1 = fixtures::kSword,
                           .byte2 = 7,
                           .byte3 = 8,
                           .byte4 = 9,
                           .value5 = FloatBits(12.5f),
                           .value6 = 0x7FC00000u,  // NaN
                           .word7 = 4660,
                           .word8 = 65535});
        // The all-ones Value5 shows as "-1", so integer columns read their 32 bits as signed.
        fixtures::PutItem(save, kAmulet, {.byte1 = fixtures::kAmulet, .value5 = uint32_t(-1), .value6 = 70000});
        fixtures::PutItem(save, kRing, {.byte1 = fixtures::kRing, .byte2 = 1, .value5 = 5});
        // -0.5 shows as "0", and 3e20 is too large for plain digits, so it shows as "3.0e+20".
        fixtures::PutItem(save, kHelm,
                          {.byte1 = fixtures::kHelm, .value5 = FloatBits(-0.5f), .value6 = FloatBits(3e20f)});
        // 0x3F800000 is the bit pattern of 1.0f. Arrows are an integer kind, so it shows as
        // 1065353216.
        fixtures::PutItem(save, kArrows, {.byte1 = fixtures::kArrows, .value5 = 0x3F800000, .value6 = 30});
        fixtures::PutItem(save, kPills, {.byte1 = fixtures::kPills, .value5 = 3, .word7 = 2});
        // 7.75 is shown as "7" when row V reaches entry 3.
        fixtures::PutItem(save, kPlate, {.byte1 = fixtures::kPlate, .value5 = FloatBits(7.75f)});
        return save;
    }

    // Opens slot 1 and the item editor for hero 2.
    void OpenItems(const Bytes& save = ItemSave()) {
        WriteIndex({"Один"});
        WriteSave(1, save);
        // Kept so tests can compare the file on disk against the save as written.
        original = save;
        Start();
        ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
        // The hero selector starts at hero 1, and one step up selects hero 2. The last test steps
        // back down to hero 1.
        ASSERT_TRUE(hl::ClickArrow(SaveEdit->CharPos, true));
        ASSERT_TRUE(hl::Click(SaveEdit->Button1));
        ASSERT_TRUE(Items->Visible());
    }
    // The file that WriteSave(1, …) wrote, read back as it is now.
    Bytes OnDisk() { return fixtures::ReadAll(game / "TARVEL.SA0"); }
    ItemModel& Model() { return ItemsModel(); }
    std::vector<std::string> RowTexts(char row) {
        std::vector<std::string> texts;
        for (int c = 1; c <= 8; ++c) texts.push_back(Items->Cell(row, c).Text());
        return texts;
    }

    Bytes original;
};

TEST_F(ItemEditor, ShowsTheHerosItemsInTheirNumberFormats) {
    OpenItems();
    EXPECT_FALSE(SaveEdit->Enabled()) << "the item editor holds the hero editor";
    using V = std::vector<std::string>;
    // A float with a fraction shows only its whole part.
    EXPECT_EQ(RowTexts('W'), (V{"2", "7", "8", "9", "12", "NaN", "4660", "65535"}));
    EXPECT_EQ(RowTexts('A'), (V{"6", "0", "0", "0", "-1", "70000", "0", "0"}));
    EXPECT_EQ(RowTexts('G'), RowTexts('I'));
    EXPECT_EQ(RowTexts('H'), (V{"4", "0", "0", "0", "0", "3.0e+20", "0", "0"}));
    EXPECT_EQ(RowTexts('R'), (V{"12", "0", "0", "0", "1065353216", "30", "0", "0"})) << "arrows are integers";
    EXPECT_EQ(RowTexts('X'), (V{"0", "0", "0", "0", "0", "0", "0", "0"})) << "no axe";
    // Row V starts at inventory entry 1, the pills.
    EXPECT_EQ(RowTexts('V'), (V{"9", "0", "0", "0", "3", "0", "2", "0"}));
    EXPECT_EQ(Items->RowLabel('V').Caption(), W("Инвентарь 1"));
    EXPECT_EQ(Items->InventoryItem.Max(), 3);
}

TEST_F(ItemEditor, TakesTextsOverByTheColumnsKind) {
    OpenItems();
    struct Case {
        char row;
        int column;
        const char* typed;
        const char* shown;
        std::function<uint32_t(const ItemModel&)> field;
        uint32_t stored;
    };
    auto sword = [](const ItemModel& m) { return m[EquipmentSlot::Sword]; };
    auto amulet = [](const ItemModel& m) { return m[EquipmentSlot::Amulet]; };
    // Parsing rules, as listed: trailing junk is dropped, "$" marks hex, a leading space is
    // skipped, and empty or a bare "-" gives 0. Byte and word columns cap at their maximum. Float
    // columns store the typed integer's nearest float, so 16777217, one past 2^24, becomes
    // 16777216.
    const Case cases[] = {
        {'A', 2, "300", "255", [&](const ItemModel& m) { return amulet(m).Byte2; }, 255},
        {'A', 2, "-1", "255", [&](const ItemModel& m) { return amulet(m).Byte2; }, 255},
        {'A', 3, "12x", "12", [&](const ItemModel& m) { return amulet(m).Byte3; }, 12},
        {'A', 3, "-7x", "7", [&](const ItemModel& m) { return amulet(m).Byte3; }, 7},
        {'A', 3, "$1F", "31", [&](const ItemModel& m) { return amulet(m).Byte3; }, 31},
        {'A', 3, "-$1F", "0", [&](const ItemModel& m) { return amulet(m).Byte3; }, 0},
        {'A', 3, " 42", "42", [&](const ItemModel& m) { return amulet(m).Byte3; }, 42},
        {'A', 3, "-", "0", [&](const ItemModel& m) { return amulet(m).Byte3; }, 0},
        {'A', 5, "70000", "70000", [&](const ItemModel& m) { return amulet(m).Value5; }, 70000},
        {'A', 5, "-5", "-5", [&](const ItemModel& m) { return amulet(m).Value5; }, uint32_t(-5)},
        {'A', 7, "70000", "65535", [&](const ItemModel& m) { return amulet(m).Word7; }, 65535},
        {'A', 8, "", "0", [&](const ItemModel& m) { return amulet(m).Word8; }, 0},
        {'W', 5, "13", "13", [&](const ItemModel& m) { return sword(m).Value5; }, 0x41500000},
        {'W', 5, "16777217", "16777216", [&](const ItemModel& m) { return sword(m).Value5; }, 0x4B800000},
        {'W', 6, "-2", "-2", [&](const ItemModel& m) { return sword(m).Value6; }, 0xC0000000},
    };
    // Cases run in order on one open window, so each one overwrites the field a previous case
    // typed into.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.row) + std::to_string(c.column) + " " + c.typed);
        ASSERT_TRUE(hl::Type(Items->Cell(c.row, c.column), c.typed));
        EXPECT_EQ(c.field(Model()), c.stored);
        EXPECT_EQ(Items->Cell(c.row, c.column).Text(), c.shown);
    }
}

// A change in one edit leaves every field the player did not touch with its exact bits: fractions, NaN
// and huge floats included.
TEST_F(ItemEditor, UntouchedFieldsKeepTheirBits) {
    OpenItems();
    // A copy of the whole model. Only the typed byte may differ from it afterwards.
    const ItemModel before = Model();
    ASSERT_TRUE(hl::Type(Items->Cell('A', 2), "5"));
    ItemModel expected = before;
    expected[EquipmentSlot::Amulet].Byte2 = 5;
    // Comparing the whole model proves no other field moved. The next two lines name the
    // fractional float and the huge float explicitly.
    EXPECT_EQ(Model(), expected);
    EXPECT_EQ(Model()[EquipmentSlot::Sword].Value5, FloatBits(12.5f));
    EXPECT_EQ(Model()[EquipmentSlot::Helm].Value6, FloatBits(3e20f));
}

TEST_F(ItemEditor, RowVTakesItsKindFromTheEntrysTypeCode) {
    OpenItems();
    // Two steps up move from entry 1 to entry 3.
    ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));
    ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));
    ASSERT_EQ(Items->RowLabel('V').Caption(), W("Инвентарь 3"));
    EXPECT_EQ(Items->Cell('V', 5).Text(), "7") << "plate armour keeps floats";
    // Column 1 holds the type code and takes typing only while EnableByte1 is on.
    EXPECT_FALSE(hl::Type(Items->Cell('V', 1), "9")) << "column 1 is read-only until it is enabled";
    ASSERT_TRUE(hl::Click(Items->EnableByte1));
    ASSERT_TRUE(hl::Type(Items->Cell('V', 1), "9"));
    const ItemRecord& entry = Model().inventory[3];
    EXPECT_EQ(entry.Byte1, 9);
    // The float 7.75 was shown as 7, and that shown 7 becomes the integer 7 when the kind changes.
    EXPECT_EQ(entry.Value5, 7u) << "the shown 7 is taken as an integer at once";
    EXPECT_EQ(Items->Cell('V', 5).Text(), "7");
    ASSERT_TRUE(hl::Type(Items->Cell('V', 5), "12"));
    EXPECT_EQ(entry.Value5, 12u);
    // A second click turns the type-code column read-only again.
    ASSERT_TRUE(hl::Click(Items->EnableByte1));
    EXPECT_FALSE(hl::Type(Items->Cell('V', 1), "3"));
}

// A new type code carries the numbers shown into the other kind; a value shown as no number of it (NaN,
// an infinity, scientific) keeps its bits.
TEST_F(ItemEditor, ANewTypeCodeCarriesTheShownNumbersOver) {
    OpenItems();
    ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));
    ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));  // entry 3, plate armour
    ASSERT_TRUE(hl::Click(Items->EnableByte1));
    struct Case {
        uint8_t from;
        const char* to;
        uint32_t bits;
        const char* shown;
        uint32_t carried;
    } cases[] = {
        {3, "9", FloatBits(12.75f), "12", 12},
        {3, "9", FloatBits(-7.5f), "-7", uint32_t(-7)},
        {3, "9", 0x7FC00000, "NaN", 0x7FC00000},
        {3, "9", 0x7F800000, "+Inf", 0x7F800000},
        {3, "9", 0xFF800000, "-Inf", 0xFF800000},
        {3, "9", FloatBits(-3.0e20f), "-3.0e+20", FloatBits(-3.0e20f)},
        {3, "9", FloatBits(3.0e9f), "3.0e+09", FloatBits(3.0e9f)},
        {9, "3", 12, "12", FloatBits(12.0f)},
        {9, "3", uint32_t(-5), "-5", FloatBits(-5.0f)},
    };
    // Each case writes the type code and both values straight into the model, then types the new
    // code. The entry is fetched afresh from Model() in every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ItemRecord& entry = Model().inventory[3];
        entry.Byte1 = c.from;
        entry.Value5 = entry.Value6 = c.bits;
        // The model was changed behind the window, so it is repainted before the cell text is
        // checked.
        ASSERT_TRUE(hl::Paint(*Items));
        // A float that shows as a whole number is carried as that integer, e.g. -7.5 shows as "-7"
        // and is stored as uint32_t(-7). A NaN, an infinity or a scientific text keeps its bits.
        ASSERT_EQ(Items->Cell('V', 5).Text(), c.shown);
        ASSERT_TRUE(hl::Type(Items->Cell('V', 1), c.to));
        EXPECT_EQ(entry.Value5, c.carried);
        EXPECT_EQ(entry.Value6, c.carried);
    }
}

TEST_F(ItemEditor, TheSelectorShowsAnEntryAndChangesNothing) {
    OpenItems();
    const ItemModel before = Model();
    ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));
    EXPECT_EQ(Items->RowLabel('V').Caption(), W("Инвентарь 2"));
    // The empty entry within the maximum shows the record at 4424, the one of item index 0.
    EXPECT_EQ(Items->Cell('V', 2).Text(), std::to_string(original[fixtures::ItemStart(0) + 1]));
    // Five more steps try to pass the maximum, but the position stops at 3.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));
    EXPECT_EQ(Items->InventoryItem.Position(), 3) << "entries 1 to the maximum";
    // Moving the selector writes nothing into the model.
    EXPECT_EQ(Model(), before);
}

TEST_F(ItemEditor, SaveWithoutAChangeLeavesTheFileAsItWas) {
    OpenItems();
    EXPECT_FALSE(hl::CloseBox(*Items)) << "the window has no close box: Save or Cancel";
    // Button26 is Save.
    ASSERT_TRUE(hl::Click(Items->Button26));
    EXPECT_FALSE(Items->Visible());
    EXPECT_TRUE(SaveEdit->Enabled());
    // Control returns to the hero editor, which is enabled again.
    EXPECT_EQ(hl::ActiveForm(), SaveEdit);
    // With nothing changed, the file on disk is byte for byte the save written at the start.
    EXPECT_EQ(OnDisk(), original);
    EXPECT_TRUE(hl::Errors().empty());
}

TEST_F(ItemEditor, SaveWritesTheChangedRecordsInPlace) {
    OpenItems();
    ASSERT_TRUE(hl::Type(Items->Cell('W', 7), "17"));
    ASSERT_TRUE(hl::Type(Items->Cell('I', 5), "99"));  // ring 2 shares its record with ring 1
    ASSERT_TRUE(hl::Type(Items->Cell('X', 2), "50"));  // no axe: typed, but never written
    ASSERT_TRUE(hl::Click(Items->Button26));
    Bytes expected = original;
    // Word7 is at offset 12 and is little-endian, so 17 is written as the bytes 17, 0.
    expected[fixtures::ItemStart(kSword) + 12] = 17;
    expected[fixtures::ItemStart(kSword) + 13] = 0;
    // Value5 is at offset 4. The ring held 5, so only the low byte changes, to 99.
    expected[fixtures::ItemStart(kRing) + 4] = 99;
    // Exactly these three bytes differ from the original. The typed axe cell leaves no trace.
    EXPECT_EQ(OnDisk(), expected);
}

TEST_F(ItemEditor, CancelWritesNothingAndTheNextActivationReadsAgain) {
    OpenItems();
    ASSERT_TRUE(hl::Type(Items->Cell('W', 7), "17"));
    // Button1 is Cancel, which closes the window without writing.
    ASSERT_TRUE(hl::Click(Items->Button1));
    EXPECT_FALSE(Items->Visible());
    EXPECT_EQ(OnDisk(), original);
    // Reopening reads the record from the save again, not from the cancelled model.
    ASSERT_TRUE(hl::Click(SaveEdit->Button1));
    EXPECT_EQ(Items->Cell('W', 7).Text(), "4660") << "the save's value, read again";
}

TEST_F(ItemEditor, ShowsTheItemsOfTheHeroAtTheSelector) {
    OpenItems();
    ASSERT_TRUE(hl::Click(Items->Button1));
    // One step down goes back to hero 1, whose slots were all zeroed.
    ASSERT_TRUE(hl::ClickArrow(SaveEdit->CharPos, false));
    ASSERT_TRUE(hl::Click(SaveEdit->Button1));
    EXPECT_EQ(RowTexts('W'), std::vector<std::string>(8, "0")) << "hero 1 has no sword";
}

}  // namespace
}  // namespace tarvel
