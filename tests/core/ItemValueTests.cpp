// The rules by which the item window shows an item's values and takes texts over, and carries values
// into another kind.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "ItemTable.h"
#include "items/format/ItemTable.h"

namespace tarvel {
namespace {

namespace fx = fixtures;
using Slot = EquipmentSlot;

// Each equipment slot and each inventory entry byte must map to the kind of value its row shows,
// float or integer.
TEST(ItemRules, KindsOfRows) {
    // The six slots from Helm to Bow are expected as Float, and the six from Amulet to Arrows as
    // Integer.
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
    // The bytes sample both sides of the change between 5 (Float) and 6 (Integer), plus the ends 0
    // and 255; the bytes between the listed ones go unchecked.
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
    // Each case defers its call in text, so that the call runs under the trace of its label and a
    // failing case is named.
    struct Case {
        const char* what;
        std::function<std::string()> text;
        const char* shown;
    };
    // Lets a case give a float by value and pass its bit pattern, the form that FloatText and
    // ValueText take.
    auto f = [](float v) { return fx::FloatBits(v); };
    // Floats are shown truncated toward zero: 12.5 gives "12" and -12.9 gives "-12", and anything
    // that truncates to zero, -0.5 and -0.0 included, gives an unsigned "0". Whole numbers are
    // written out while they fit int32, so 2147483520 and -2147483648 are. 2147483648 is one past
    // INT32_MAX and turns to "2.1e+09". IntegerText reads the same bits as signed, so 0xFFFFFFFF
    // gives "-1". NaN is "NaN" whatever its sign and payload.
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
        // Any text with a character other than a digit or minus, such as an exponent form or
        // "+Inf", must fit in 8 characters; "-3.4e+38" is exactly 8.
        if (shown.find_first_not_of("-0123456789") != std::string::npos) {
            EXPECT_LE(shown.size(), 8u) << "a text that is not a number fits a value column";
        }
    }
    // FloatWhole gives the truncated int32, or nothing when the value does not fit or is not
    // finite. 0xCF000000 gives INT32_MIN, while 0x4F000000, one past INT32_MAX, gives nothing, as
    // do +Inf and NaN.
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
    // Byte and word texts are clamped and read leniently: "300" and "256" give 255, and "70000"
    // gives 65535 in a word. Trailing junk is dropped, so "12x" gives 12, and "$" reads hex, so
    // "$1F" gives 31. An empty text, a lone sign or "$", or letters give 0. In a byte, "-1" gives
    // 255, "-255" gives 1 and "-256" gives 0. An integer stores two's complement, so "-5" is
    // 0xFFFFFFFB.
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
    // Byte and word cases check the round trip through the parse. Integer and float cases show the
    // expected stored bits, so the shown text is checked even when the parse is off.
    for (const Case& c : cases) {
        // The column appears as its enum number, from 0 for kByte to 3 for kFloat.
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
            // Float texts go to the nearest float. Past 16777216 floats step by 2, so "16777217"
            // gives 16777216, and "16777219" and "16777221", each midway between two floats, both
            // give 16777220. "2147483647" becomes 0x4F000000 and shows "2.1e+09", so it does not
            // read back as typed.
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
    // Turns a float into its bit pattern, the form CarriedValue takes and gives.
    auto f = [](float v) { return fx::FloatBits(v); };
    // These patterns are also expected back unchanged, since no number is shown for them.
    const uint32_t nan = 0x7FC00000, plusInf = 0x7F800000, minusInf = 0xFF800000;
    // Float to integer carries the truncated whole when it fits int32: 12.5 gives 12, and -7.9
    // gives -7 as two's complement. 3.0e+09 and -3.0e+20 lie outside int32 and keep their bits.
    // Integer to float takes the nearest float, so 16777217 gives 16777216. Within one kind the
    // bits pass untouched, even the NaN pattern held as an integer.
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

}  // namespace
}  // namespace tarvel
