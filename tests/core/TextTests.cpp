// ParseInteger, the decimal text, the code pages and the error report's text.

#include <gtest/gtest.h>

#include "app/ParseInteger.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"
#include "platform/text/ReportText.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace tarvel {
namespace {

TEST(ParseInteger, FollowsTheLenientRules) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    // Parsing stops at the first character that does not fit and keeps what it has. "12a" gives 12
    // and "4 2" gives 4. A hex number fills all 32 bits, so "$FFFFFFFF" wraps to -1.
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"42", 42},
        {"007", 7},
        {"12a", 12},
        {"-12a", 12},  // a broken number is taken as positive
        {"-", 0},
        {"+", 0},
        {"+17", 17},
        {"-17", -17},
        {"$1F", 31},
        {"$1f", 31},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$", 0},
        {"$+1", 0},   // no sign behind "$"
        {"-$1F", 0},  // nor "$" behind a sign
        {"$1G", 1},
        {"$123456789", 0x12345678},  // a ninth digit while the value is above 0FFFFFFFh
        {"   42", 42},               // leading blanks
        {"42 ", 42},                 // a blank behind the number
        {"\t42", 0},                 // only the space character counts
        {"4 2", 4},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"21474836470", 2147483647},  // a further digit while the value is above 214748364
        {"-99999", -99999},
        {"9999999", 9999999},
        {"--1", 0},
        {"1-", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // ParseInteger takes plain C text and returns the int32_t value, which is compared
        // exactly.
        EXPECT_EQ(ParseInteger(c.text), c.expected);
    }
}

TEST(DecimalText, IsPlain) {
    EXPECT_EQ(DecimalText(0), "0");
    EXPECT_EQ(DecimalText(-5), "-5");
    EXPECT_EQ(DecimalText(65535), "65535");
    // INT32_MIN has no positive twin in int32_t, so this checks that its text comes out whole.
    EXPECT_EQ(DecimalText(INT32_MIN), "-2147483648");
}

TEST(DosToWin, TranslatesByteForByte) {
    struct Case {
        uint8_t dos, win;
    };
    // Pairs whose two bytes are equal are bytes that DosToWin passes through unchanged.
    const Case cases[] = {
        {0x80, 0xC0}, {0x91, 0xD1}, {0x9F, 0xDF},  // А..Я
        {0xA0, 0xE0}, {0xAF, 0xEF},                // а..п
        {0xE0, 0xF0}, {0xEF, 0xFF},                // р..я
        {0xF0, 0xA8}, {0xF1, 0xB8},                // Ё ё
        {0xF2, 0xAA}, {0xF3, 0xBA}, {0xF4, 0xAF}, {0xF5, 0xBF}, {0xF6, 0xA1}, {0xF7, 0xA2}, {0xF8, 0xB0}, {0xFA, 0xB7},
        {0xFC, 0xB9}, {0xFD, 0xA4}, {0xFF, 0xA0}, {0xF9, 0xF9}, {0xFB, 0xFB}, {0xFE, 0xFE},  // no twin in Windows-1251
        {0xB0, 0xB0}, {0xB3, 0xB3}, {0xDF, 0xDF},                                            // line drawing
        {0x00, 0x00}, {0x41, 0x41}, {0x5A, 0x5A}, {0x7F, 0x7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.dos));
        // Each byte is translated on its own and must give exactly one byte back.
        std::string out = DosToWin(std::string(1, char(c.dos)));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(uint8_t(out[0]), c.win);
    }
}

TEST(DosToWin, KeepsLengthAndNulBytes) {
    // The NUL padding must pass through as bytes and not end the text, so 50 bytes in give 50 out.
    std::string name("\x91\x8E\x95", 3);
    name.resize(50, '\0');
    std::string expected("\xD1\xCE\xD5", 3);
    expected.resize(50, '\0');
    EXPECT_EQ(DosToWin(name), expected);
}

TEST(DosToWin, WinToDosUndoesEveryTranslatedByte) {
    for (int b = 0; b < 256; ++b) {
        std::string one(1, char(b));
        // The check runs DosToWin a second time. It asks only that WinToDos sends each translated
        // byte to a byte with the same translation, not back to the original byte.
        EXPECT_EQ(DosToWin(WinToDos(DosToWin(one))), DosToWin(one)) << b;
    }
}

// Our Windows-1251 table against the one of the platform.
TEST(CodePage, AgreesWithThePlatformOnEveryByte) {
    for (int b = 1; b < 256; ++b) {
        if (b == 0x98) continue;  // unassigned
        SCOPED_TRACE(b);
        char in = char(b);
        std::u16string ours = Utf16FromWin1251(std::string(1, in));
        ASSERT_EQ(ours.size(), 1u);
#ifdef _WIN32
        wchar_t theirs = 0;
        // Windows' own conversion of one byte in code page 1251 must give exactly one UTF-16 unit.
        ASSERT_EQ(MultiByteToWideChar(1251, 0, &in, 1, &theirs, 1), 1);
        EXPECT_EQ(uint16_t(ours[0]), uint16_t(theirs));
#else
        // Each byte opens a fresh converter from CP1251 to little-endian UTF-16.
        iconv_t cd = iconv_open("UTF-16LE", "CP1251");
        ASSERT_NE(cd, iconv_t(-1));  // NOLINT(performance-no-int-to-ptr): iconv's own value for a failure
        char* src = &in;
        size_t srcLeft = 1;
        char out[4] = {};
        char* dst = out;
        size_t dstLeft = sizeof out;
        // iconv returns size_t(-1) when it cannot convert.
        ASSERT_NE(iconv(cd, &src, &srcLeft, &dst, &dstLeft), size_t(-1));
        iconv_close(cd);
        // UTF-16LE puts the low byte first, so the two output bytes are joined as out[0] | out[1]
        // << 8.
        EXPECT_EQ(uint16_t(ours[0]), uint16_t(uint8_t(out[0]) | uint8_t(out[1]) << 8));
#endif
    }
}

TEST(CodePage, RoundTripsThroughUtf16AndUtf8) {
    std::string all;
    // All 256 bytes, NUL included, must come back unchanged through both UTF-16 and UTF-8.
    for (int b = 0; b < 256; ++b) all.push_back(char(b));
    EXPECT_EQ(Win1251FromUtf16(Utf16FromWin1251(all)), all);
    EXPECT_EQ(Win1251FromUtf8(Utf8FromWin1251(all)), all);
}

TEST(CodePage, ConvertsRussianTextsAndReplacesWhatIsMissing) {
    EXPECT_EQ(Win1251FromUtf8("- пусто -"), "- \xEF\xF3\xF1\xF2\xEE -");
    EXPECT_EQ(Win1251FromUtf8("Ёё№"), "\xA8\xB8\xB9");
    // A character with no Windows-1251 byte becomes a single '?'.
    EXPECT_EQ(Win1251FromUtf8("日"), "?");  // not in Windows-1251
    EXPECT_EQ(Win1251FromUtf8("a\xFF"
                              "b"),
              "a?b");  // broken UTF-8
    // The emoji is a surrogate pair in UTF-16, yet it gives only one '?'.
    EXPECT_EQ(Win1251FromUtf16(u"\U0001F600x"), "?x");
}

TEST(IoErrorText, NamesTheCodes) {
    struct Case {
        int code;
        const char* text;
    };
    // Codes without a text of their own fall back to "I/O error N".
    const Case cases[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {103, "I/O error 103"},
        {32, "I/O error 32"},
        {1005, "I/O error 1005"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IoErrorText(c.code), c.text);
        // The exception's what() must give the same text as IoErrorText for the same code.
        EXPECT_STREQ(IoError(c.code).what(), c.text);
    }
}

TEST(ReportText, AddsAFullStopAfterACharacterAboveIt) {
    struct Case {
        const char* message;
        const char* text;
    };
    // A full stop is added only when the last byte is above '.'. '-' comes just below it, so "a-"
    // stays as it is, and a final '.' is not above itself, so "Done." gets no second one. An empty
    // message stays empty.
    const Case cases[] = {
        {"Read beyond end of file", "Read beyond end of file."},
        {"I/O error 32", "I/O error 32."},  // a digit is above "."
        {"Done.", "Done."},
        {"What?!", "What?!"},  // "!" is below "."
        {"a-", "a-"},
        {"a/", "a/."},  // "/" is the first character above "."
        {"", ""},
        {"\xEE\xF8\xE8\xE1\xEA\xE0", "\xEE\xF8\xE8\xE1\xEA\xE0."},  // Cyrillic bytes count as above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ReportText(c.message), c.text);
    }
}

}  // namespace
}  // namespace tarvel
