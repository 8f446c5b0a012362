// The editing of a hero's items row by row, as the item editor and the command line share it: the rows,
// the order in which an edit takes its fields, the rows that take an import, and the rows not saved.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ItemTable.h"
#include "exchange/format/ItemExchange.h"
#include "items/format/ItemEdit.h"
#include "platform/text/CodePage.h"

namespace tarvel {
namespace {

namespace fx = fixtures;
using Slot = EquipmentSlot;

// Looks a field up by name in kItemFields and throws logic_error if it is absent, so a mistyped
// name fails the test instead of editing nothing.
const ItemField& Field(std::string_view name) {
    for (const ItemField& f : kItemFields)
        if (f.name == name) return f;
    throw std::logic_error("no item field " + std::string(name));
}

// ---- The rows ------------------------------------------------------------------------------------------

TEST(ItemRows, EverySlotHasOneRowWithItsLabelAndName) {
    struct Case {
        Slot slot;
        const char* label;
        const char* name;
    };
    const Case cases[] = {
        {Slot::Amulet, "Амулет", "amulet"},
        {Slot::Helm, "Шлем", "helm"},
        {Slot::Plate, "Доспехи", "plate"},
        {Slot::Shield, "Щит", "shield"},
        {Slot::Sword, "Меч", "sword"},
        {Slot::Axe, "Топор", "axe"},
        {Slot::Bow, "Лук", "bow"},
        {Slot::Arrows, "Стрелы", "arrows"},
        {Slot::Ring1, "Кольцо 1", "ring1"},
        {Slot::Ring2, "Кольцо 2", "ring2"},
        {Slot::Bracelet1, "Браслет 1", "bracelet1"},
        {Slot::Bracelet2, "Браслет 2", "bracelet2"},
    };
    // This is an ASSERT because the cases are indexed in step with kItemRows below.
    ASSERT_EQ(kEquipmentRows.size(), std::size(cases));
    std::set<std::string> names;
    for (size_t r = 0; r < std::size(cases); ++r) {
        const Case& c = cases[r];
        SCOPED_TRACE(c.name);
        // Top to bottom as the item editor shows them.
        EXPECT_EQ(kItemRows[r].slot, c.slot);
        // RowOfSlot must return the table's own row, not a copy.
        EXPECT_EQ(&RowOfSlot(c.slot), &kItemRows[r]);
        EXPECT_STREQ(RowOfSlot(c.slot).label, c.label);
        EXPECT_STREQ(RowOfSlot(c.slot).name, c.name);
        // The table holds its labels in UTF-8, but LabelOfRow gives Windows-1251 text, and a
        // slot's label ignores the entry number 7.
        EXPECT_EQ(LabelOfRow(c.slot, 7), Win1251FromUtf8(c.label)) << "a slot's label has no entry number";
        names.insert(c.name);
    }
    // The set catches two slots that share a name.
    EXPECT_EQ(names.size(), std::size(cases));
    EXPECT_EQ(&kInventoryRow, &kItemRows.back());
    EXPECT_FALSE(kInventoryRow.slot);
    EXPECT_STREQ(kInventoryRow.label, "Инвентарь");
    // The inventory row has no slot, and its label takes the entry number after a blank.
    EXPECT_EQ(LabelOfRow(std::nullopt, 3), Win1251FromUtf8("Инвентарь 3"));
    EXPECT_EQ(LabelOfRow(std::nullopt, 32), Win1251FromUtf8("Инвентарь 32"));
}

TEST(ItemRows, KindOfARow) {
    const struct {
        std::optional<Slot> slot;
        uint8_t byte1;
        ValueKind kind;
    } cases[] = {
        {Slot::Sword, 8, ValueKind::Float},    {Slot::Helm, 0, ValueKind::Float},
        {Slot::Ring1, 0, ValueKind::Integer},  {Slot::Arrows, 3, ValueKind::Integer},
        {std::nullopt, 0, ValueKind::Float},   {std::nullopt, 5, ValueKind::Float},
        {std::nullopt, 6, ValueKind::Integer}, {std::nullopt, 255, ValueKind::Integer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot ? int(*c.slot) : -1) + " code " + std::to_string(c.byte1));
        // Slot rows take their kind from the slot whatever the code, so Sword is float even at 8
        // and Arrows is integer at 3. The inventory row takes its kind from Byte1: float for 0 and
        // 5, integer for 6 and 255.
        EXPECT_EQ(KindOfRow(c.slot, {.Byte1 = c.byte1}), c.kind);
    }
}

// ---- Editing a row ---------------------------------------------------------------------------------------

// A field given a number: a byte or a word as it is, a value as the number in the kind the take is told.
FieldTake Give(std::string_view name, int32_t number) {
    const ItemField& field = Field(name);
    return {&field, [&field, number](ItemRecord& r, ValueKind kind) {
                // A width-4 field gets the number in the kind told to the take, with ValueOf
                // giving integer or float bits. Narrower fields get the number's bits unchanged.
                // The reference captured is to a kItemFields entry, which outlives the take.
                field.member.Set(r, field.width == 4 ? ValueOf(number, kind) : uint32_t(number));
            }};
}

// The type code is taken first, whatever the order the fields are given in; a change of kind carries the
// values left alone over, and the values given are taken by the new kind.
TEST(ItemEditRow, TheTypeCodeFirstThenTheValuesCarriedOver) {
    auto f = [](float v) { return fx::FloatBits(v); };
    const uint32_t nan = 0x7FC00000;
    // The sword record has code 2 and the floats 12.5 and −3.0; the ring record has code 8 and the
    // integers 40 and −2.
    const ItemRecord sword{.FileOffset = 5000, .Byte1 = 2, .Byte2 = 7, .Value5 = f(12.5f), .Value6 = f(-3.0f)};
    const ItemRecord ring{.FileOffset = 5016, .Byte1 = 8, .Value5 = 40, .Value6 = uint32_t(-2)};
    struct Case {
        const char* what;
        std::optional<Slot> slot;
        ItemRecord record;
        std::vector<FieldTake> given;
        ItemRecord expected;
    };
    // Carrying converts: 12.5 and −3.0 become 12 and −3 as integers, and 40 and −2 become 40.0 and
    // −2.0 as floats. A value of 70000 given with the code is written as an integer. On a Sword
    // slot row, code 8 converts nothing and 4 is written as a float. The NaN keeps its bits.
    const Case cases[] = {
        {"an entry's new code carries both values into integers",
         std::nullopt,
         sword,
         {Give("Byte1", 8)},
         {.FileOffset = 5000, .Byte1 = 8, .Byte2 = 7, .Value5 = 12, .Value6 = uint32_t(-3)}},
        {"a value given with the code is taken as the new kind; the other is carried",
         std::nullopt,
         sword,
         {Give("Value5", 70000), Give("Byte1", 8)},
         {.FileOffset = 5000, .Byte1 = 8, .Byte2 = 7, .Value5 = 70000, .Value6 = uint32_t(-3)}},
        {"integers carried into floats",
         std::nullopt,
         ring,
         {Give("Byte1", 3)},
         {.FileOffset = 5016, .Byte1 = 3, .Value5 = f(40.0f), .Value6 = f(-2.0f)}},
        {"a code of the same kind leaves the values' bits",
         std::nullopt,
         sword,
         {Give("Byte1", 5)},
         {.FileOffset = 5000, .Byte1 = 5, .Byte2 = 7, .Value5 = f(12.5f), .Value6 = f(-3.0f)}},
        {"a slot's kind does not follow the code",
         Slot::Sword,
         sword,
         {Give("Byte1", 8), Give("Value6", 4)},
         {.FileOffset = 5000, .Byte1 = 8, .Byte2 = 7, .Value5 = f(12.5f), .Value6 = f(4.0f)}},
        {"a NaN shown as no number keeps its bits",
         std::nullopt,
         {.FileOffset = 5000, .Byte1 = 0, .Value5 = nan},
         {Give("Byte1", 9)},
         {.FileOffset = 5000, .Byte1 = 9, .Value5 = nan}},
        {"the later of two takes of a field decides",
         std::nullopt,
         ring,
         {Give("Word7", 1), Give("Word7", 2)},
         {.FileOffset = 5016, .Byte1 = 8, .Value5 = 40, .Value6 = uint32_t(-2), .Word7 = 2}},
        {"nothing given changes nothing", std::nullopt, sword, {}, sword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemRecord record = c.record;
        // EditRow edits the record in place from the takes, with the row's slot deciding whether
        // the kind can follow the code.
        EditRow(record, c.slot, c.given);
        EXPECT_EQ(record, c.expected);
    }
}

// A take is told the kind of the row once the bytes are in, and the bytes the kind they had before.
TEST(ItemEditRow, EachTakeIsToldTheKindItReadsBy) {
    std::vector<std::pair<std::string, ValueKind>> told;
    auto note = [&told](std::string_view name) {
        return FieldTake{&Field(name), [&told, name](ItemRecord& r, ValueKind kind) {
                             told.emplace_back(name, kind);
                             if (name == "Byte1") r.Byte1 = 8;
                         }};
    };
    // For an inventory row, code 1 reads as float; the Byte1 take below switches it to 8, an
    // integer code.
    ItemRecord record{.FileOffset = 5000, .Byte1 = 1};
    EditRow(record, std::nullopt, std::vector<FieldTake>{note("Value6"), note("Word8"), note("Byte1"), note("Byte3")});
    const std::vector<std::pair<std::string, ValueKind>> expected = {
        {"Byte1", ValueKind::Float},
        {"Byte3", ValueKind::Float},
        {"Value6", ValueKind::Integer},
        {"Word8", ValueKind::Integer},
    };
    // The byte takes run first and are told Float, the kind before the edit. Value6 and Word8 run
    // afterwards and are told Integer, the kind once Byte1 is 8, although Value6 was given first.
    EXPECT_EQ(told, expected);
}

// ---- Import ----------------------------------------------------------------------------------------------

TEST(ItemRules, OnlyARowWithItsOwnItemTakesAnImport) {
    // TakesImport goes by FileOffset: kNoItem + 16 takes an import, while kNoItem refuses it even
    // with a nonzero code.
    EXPECT_TRUE(TakesImport({.FileOffset = kNoItem + 16}));
    EXPECT_FALSE(TakesImport({.FileOffset = kNoItem, .Byte1 = 8}));
    EXPECT_FALSE(TakesImport(kEmptyRecord));
    EXPECT_STREQ(kEmptyRowImport, "Слот пуст: сюда нельзя импортировать предмет");
}

TEST(ItemRowExchange, KindsWrittenAndWantedByARow) {
    // Slot rows write their slot's kind whatever the code, so Ring2 with code 0 writes Ring.
    // Inventory rows write by code: 8 gives Ring and 11 gives Item, while 10 and 13 give nothing.
    EXPECT_EQ(KindWrittenBy(Slot::Ring2, {.Byte1 = 0}), "Ring");
    EXPECT_EQ(KindWrittenBy(Slot::Sword, {.Byte1 = 8}), "Sword");
    EXPECT_EQ(KindWrittenBy(std::nullopt, {.Byte1 = 8}), "Ring");
    EXPECT_EQ(KindWrittenBy(std::nullopt, {.Byte1 = 11}), "Item");
    EXPECT_EQ(KindWrittenBy(std::nullopt, {.Byte1 = 10}), std::nullopt);
    EXPECT_EQ(KindWrittenBy(std::nullopt, {.Byte1 = 13}), std::nullopt);
    EXPECT_EQ(KindWantedBy(Slot::Bracelet2), "Bracelet");
    EXPECT_EQ(KindWantedBy(Slot::Arrows), "Arrows");
    // An inventory row accepts any kind.
    EXPECT_EQ(KindWantedBy(std::nullopt), kAnyKind);
}

TEST(ItemRowExchange, AnItemWithoutItsFirstFourBytesBringsNothing) {
    EXPECT_FALSE(BringsItem(kEmptyRecord));
    // Only the four code bytes count. A record with an offset, values and words but zero bytes
    // brings no item, while any single nonzero byte brings one.
    EXPECT_FALSE(BringsItem({.FileOffset = 5000, .Value5 = 7, .Value6 = 1, .Word7 = 2, .Word8 = 3}));
    EXPECT_TRUE(BringsItem({.Byte1 = 1}));
    EXPECT_TRUE(BringsItem({.Byte2 = 1}));
    EXPECT_TRUE(BringsItem({.Byte3 = 1}));
    EXPECT_TRUE(BringsItem({.Byte4 = 1}));
}

// ---- Rows not saved --------------------------------------------------------------------------------------

TEST(ItemRowsNotSaved, TheSentenceNamesTheEmptyRowsThenTheUnread) {
    struct Case {
        const char* what;
        std::vector<UnsavedRow> rows;
        const char* text;  // UTF-8
    };
    const Case cases[] = {
        {"none", {}, ""},
        {"an empty slot", {{.slot = Slot::Amulet, .empty = true}}, "Пустые слоты не сохранены: Амулет"},
        {"empty rows in their order",
         {{.slot = Slot::Bracelet2, .empty = true}, {.entry = 3, .empty = true}},
         "Пустые слоты не сохранены: Браслет 2, Инвентарь 3"},
        {"rows not read",
         {{.slot = Slot::Sword}, {.entry = 12}},
         "Непрочитанные слоты не сохранены: Меч, Инвентарь 12"},
        {"both",
         {{.slot = Slot::Helm, .empty = true}, {.slot = Slot::Ring1}},
         "Пустые слоты не сохранены: Шлем; Непрочитанные слоты не сохранены: Кольцо 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empty rows are named before unread ones, each group in the order given. Names within a
        // group are joined by ", " and the groups by "; ", and no rows give empty text.
        EXPECT_EQ(RowsNotSavedText(c.rows), Win1251FromUtf8(c.text));
    }
}

}  // namespace
}  // namespace tarvel
