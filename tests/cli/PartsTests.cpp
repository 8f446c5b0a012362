// The command line's own parts: the JSON writer, the strict numbers, the error report's text.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <sstream>

#include "JsonReader.h"
#include "cli/Json.h"
#include "cli/RunTarvel.h"
#include "cli/Values.h"

namespace tarvel {
namespace {

using testing_json::ParseJson;

// Each case is checked both ways: the quoting produces the exact expected text, and JsonReader
// decodes that text back to the original bytes.
TEST(JsonQuoted, EscapesWhatJsonRequires) {
    struct Case {
        std::string text, quoted;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\b", "\"a\\\\b\""},
        {"line\nnext\ttab\rret", "\"line\\nnext\\ttab\\rret\""},
        {std::string("\x01\x1F\x7F", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("nul\0in", 6), "\"nul\\u0000in\""},
        {"\b\f", "\"\\b\\f\""},
        {"Ёлки / ёж", "\"Ёлки / ёж\""},  // UTF-8 and "/" pass as they are
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(cli::JsonQuoted(c.text), c.quoted);
        EXPECT_EQ(ParseJson(c.quoted).text, c.text) << "reads back";
    }
}

// The expected text fixes the layout: two spaces of indent per level, empty containers as [] and
// {}, and a final newline after Finish.
TEST(JsonWriter, WritesNestedDocumentsThatReadBack) {
    std::ostringstream text;
    cli::JsonWriter json(text);
    json.BeginObject();
    json.Field("Name", "Один \"1\"");
    // -2147483648 is the lowest 32-bit value, and it must be written without loss.
    json.Field("Count", int64_t(-2147483648LL));
    json.Field("Yes", true);
    json.Key("Empty");
    json.BeginArray();
    json.EndArray();
    json.Key("List");
    json.BeginArray();
    json.Integer(1);
    json.Number("12.5");
    json.String("x");
    json.BeginObject();
    json.EndObject();
    json.EndArray();
    json.EndObject();
    json.Finish();
    EXPECT_EQ(text.str(),
              "{\n  \"Name\": \"Один \\\"1\\\"\",\n  \"Count\": -2147483648,\n  \"Yes\": true,\n  \"Empty\": [],\n"
              "  \"List\": [\n    1,\n    12.5,\n    \"x\",\n    {}\n  ]\n}\n");
    auto doc = ParseJson(text.str());
    EXPECT_EQ(doc["Name"].text, "Один \"1\"");
    EXPECT_EQ(doc["Count"].number, -2147483648.0);
    EXPECT_TRUE(doc["Yes"].boolean);
    EXPECT_TRUE(doc["Empty"].items.empty());
    ASSERT_EQ(doc["List"].items.size(), 4u);
    EXPECT_EQ(doc["List"][1].number, 12.5);
}

// Each misplaced call throws std::logic_error. In turn these are a value with no key in an object,
// closing an array while an object is open, finishing with the object open, a key following a key,
// and closing the object while a key awaits its value.
TEST(JsonWriter, RefusesMisplacedParts) {
    std::ostringstream text;
    cli::JsonWriter json(text);
    json.BeginObject();
    EXPECT_THROW(json.Integer(1), std::logic_error) << "a value in an object needs its key";
    EXPECT_THROW(json.EndArray(), std::logic_error);
    EXPECT_THROW(json.Finish(), std::logic_error);
    json.Key("a");
    EXPECT_THROW(json.Key("b"), std::logic_error);
    EXPECT_THROW(json.EndObject(), std::logic_error);
}

// WholeNumber accepts only an optional sign followed by decimal digits. "9999999999999999999" is
// above the int64 maximum of 9223372036854775807, so it is refused.
TEST(WholeNumber, TakesOnlyASignAndDigits) {
    struct Case {
        const char* text;
        std::optional<int64_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"+7", 7},
        {"007", 7},
        {"-2147483648", -2147483648LL},
        {"4294967296", 4294967296LL},
        {"000000000000000000000001", 1},  // leading zeros do not count toward the limit
        {"", std::nullopt},
        {"-", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"12a", std::nullopt},
        {"$1F", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"--1", std::nullopt},
        {"9999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cli::WholeNumber(c.text), c.value);
    }
    // The bounds of WholeNumberIn are inclusive: 13 fits 0 to 13, while 14 and -1 do not.
    EXPECT_EQ(cli::WholeNumberIn("13", 0, 13), 13);
    EXPECT_EQ(cli::WholeNumberIn("14", 0, 13), std::nullopt);
    EXPECT_EQ(cli::WholeNumberIn("-1", 0, 13), std::nullopt);
}

// Decimals are rounded to the nearest float. Above 2^24 floats are 2 apart, so 16777217 lies
// halfway between 16777216 and 16777218 and goes to the even 16777216, and 16777219 goes to
// 16777220.
TEST(DecimalFloatBits, TakesDecimalsToTheNearestFloat) {
    struct Case {
        const char* text;
        std::optional<uint32_t> bits;
    };
    auto bits = [](float f) { return std::optional<uint32_t>(std::bit_cast<uint32_t>(f)); };
    const Case cases[] = {
        {"12", bits(12.0f)},
        {"12.5", bits(12.5f)},
        {"-0.5", bits(-0.5f)},
        {"+3", bits(3.0f)},
        {".25", bits(0.25f)},
        {"4.", bits(4.0f)},
        {"2.5e3", bits(2500.0f)},
        {"1E-2", bits(0.01f)},
        {"-0", std::optional<uint32_t>(0x80000000u)},
        {"16777217", bits(16777216.0f)},  // ties to even
        {"16777219", bits(16777220.0f)},
        {"0.1", std::optional<uint32_t>(0x3DCCCCCDu)},
        {"3.4028235e38", bits(std::numeric_limits<float>::max())},
        {"1e39", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"0x10", std::nullopt},
        {"1,5", std::nullopt},
        {" 1", std::nullopt},
        {"1.5 ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cli::DecimalFloatBits(c.text), c.bits);
    }
}

// Only finite values are read back, since DecimalFloatBits refuses "nan" and "inf".
TEST(FloatBitsText, ShowsTheShortestTextThatReadsBack) {
    struct Case {
        uint32_t bits;
        const char* text;
        bool finite;
    };
    const Case cases[] = {
        {std::bit_cast<uint32_t>(12.5f), "12.5", true},
        {std::bit_cast<uint32_t>(-0.5f), "-0.5", true},
        {0x3DCCCCCDu, "0.1", true},
        {0x80000000u, "-0", true},
        {std::bit_cast<uint32_t>(1e10f), "1e+10", true},
        {0x7FC00000u, "NaN", false},
        {0x7F800000u, "+Inf", false},
        {0xFF800000u, "-Inf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cli::FloatBitsText(c.bits), c.text);
        EXPECT_EQ(cli::IsFiniteFloat(c.bits), c.finite);
        if (c.finite) {
            EXPECT_EQ(cli::DecimalFloatBits(c.text), c.bits) << "reads back to the same bits";
        }
    }
}

}  // namespace
}  // namespace tarvel
