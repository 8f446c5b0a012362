// The item field table against the record as the game lays it out, the place of each field in the item
// exchange file, and the texts of the fields as the item grid and the command line show and take them.

#include <gtest/gtest.h>

#include "FieldTables.h"
#include "exchange/format/ItemExchange.h"
#include "items/format/ItemFields.h"

namespace tarvel {
namespace {

using fixtures::FieldNamed;

// Wraps the fixture so that a record with only Member set to all ones fits the table as a plain
// function pointer.
template <auto Member>
ItemRecord AllOnes() {
    return fixtures::AllOnes<Member, ItemRecord>();
}

TEST(ItemFields, EachFieldWithItsPlaceInTheRecordAndTheExchangeFile) {
    struct Expected {
        const char* name;
        uint32_t offset, width;
        ItemRecord (*member)();
        uint32_t exchangeOffset;
    };
    // The exchange offset is 21 plus the record offset for Byte1 to Byte4, and 24 plus it after
    // the three Reserved bytes. For example Value5 at 4 is at 28.
    const Expected expected[] = {
        {"Byte1", 0, 1, AllOnes<&ItemRecord::Byte1>, 21},   {"Byte2", 1, 1, AllOnes<&ItemRecord::Byte2>, 22},
        {"Byte3", 2, 1, AllOnes<&ItemRecord::Byte3>, 23},   {"Byte4", 3, 1, AllOnes<&ItemRecord::Byte4>, 24},
        {"Value5", 4, 4, AllOnes<&ItemRecord::Value5>, 28}, {"Value6", 8, 4, AllOnes<&ItemRecord::Value6>, 32},
        {"Word7", 12, 2, AllOnes<&ItemRecord::Word7>, 36},  {"Word8", 14, 2, AllOnes<&ItemRecord::Word8>, 38},
    };
    ASSERT_EQ(std::size(expected), kItemFields.size());
    for (size_t i = 0; i < kItemFields.size(); ++i) {
        const Expected& e = expected[i];
        const ItemField& f = kItemFields[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(f.name, e.name);
        EXPECT_EQ(f.offset, e.offset);
        EXPECT_EQ(f.width, e.width);
        ItemRecord filled;
        // Setting ~0u through the field must change only its own member. Get then returns the
        // value cut to the width: width 2 gives (1 << 16) - 1 = 65535. Width 4 is taken apart
        // because a 32-bit shift by 32 is undefined.
        f.member.Set(filled, ~0u);
        EXPECT_EQ(filled, e.member()) << "the field fills its own member and no other";
        EXPECT_EQ(f.member.Get(filled), e.width == 4 ? ~0u : (1u << (8 * e.width)) - 1);
        EXPECT_EQ(ExchangeOffsetOf(f), e.exchangeOffset);
    }
    // Reserved sits between Byte4 at 24 and Value5 at 28, and the whole record is 40 bytes.
    EXPECT_EQ(kExchangeReserved, 25u);
    EXPECT_EQ(kExchangeRecordSize, 40u);
    // The lookup returns a reference into the table itself, not a copy.
    EXPECT_EQ(&ItemFieldNamed("Word7"), &kItemFields[6]);
}

TEST(ItemFields, TextsShownAndTaken) {
    const ValueKind I = ValueKind::Integer, F = ValueKind::Float;
    struct Case {
        const char* field;
        ValueKind kind;
        ItemRecord item;
        const char* shown;
        const char* typed;
        ItemRecord taken;
    };
    // Typed integers above the range stop at the top (300 gives 255, 70000 gives 65535), while -1
    // gives 255 and -2 gives 65534. "12x" is taken as 12, and empty text as 0. A 4-byte field
    // shows as signed in integer kind (0xFFFFFFFF as -1). In float kind it is read as IEEE bits:
    // 0x3F800000 shows "1", and 0xBF000000 (-0.5) shows "0".
    const Case cases[] = {
        {"Byte1", I, {.Byte1 = 200}, "200", "300", {.Byte1 = 255}},
        {"Byte2", F, {.Byte2 = 7}, "7", "-1", {.Byte2 = 255}},
        {"Byte3", I, {.Byte3 = 0}, "0", "12x", {.Byte3 = 12}},
        {"Byte4", I, {.Byte4 = 255}, "255", "", {.Byte4 = 0}},
        {"Value5", I, {.Value5 = 0xFFFFFFFF}, "-1", "-7", {.Value5 = 0xFFFFFFF9}},
        {"Value5", F, {.Value5 = 0x3F800000}, "1", "2", {.Value5 = 0x40000000}},
        {"Value6", F, {.Value6 = 0xBF000000}, "0", "-1", {.Value6 = 0xBF800000}},
        {"Value6", I, {.Value6 = 0x3F800000}, "1065353216", "5", {.Value6 = 5}},
        {"Word7", I, {.Word7 = 4660}, "4660", "70000", {.Word7 = 65535}},
        {"Word8", F, {.Word8 = 65535}, "65535", "-2", {.Word8 = 65534}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        const ItemField& f = FieldNamed(kItemFields, c.field);
        EXPECT_EQ(FieldText(f, c.item, c.kind), c.shown);
        ItemRecord item = c.item;
        TakeFieldText(f, item, c.kind, c.typed);
        EXPECT_EQ(item, c.taken);
    }
}

}  // namespace
}  // namespace tarvel
