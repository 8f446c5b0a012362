// Texts from outside made safe for the terminal and for JSON, overlong arguments, and the nearest name.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/Json.h"
#include "cli/Texts.h"

namespace tarvel {
namespace {

TEST(TerminalText, ShowsControlsAndBrokenBytesEscaped) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"Один и Ёж", "Один и Ёж"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},  // a title-setting sequence
        {"line\nbreak\r", "line\\x0abreak\\x0d"},    // one line whatever the name holds
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x7f", "\\x7f"},
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},                     // the C1 control introducer, U+009B
        {"\xc2\xa0", "\xc2\xa0"},             // U+00A0 is no control
        {"\xff\xfe", "\\xff\\xfe"},           // not UTF-8
        {"\xd0", "\\xd0"},                    // a sequence cut short
        {"\xc0\xaf", "\\xc0\\xaf"},           // an overlong "/"
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
        {"c:\\Games\\x", "c:\\Games\\x"},     // backslashes as they are
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(cli::TerminalText(c.text), c.shown);
    }
    EXPECT_EQ(cli::TerminalLines("one\x1b\ntwo\n"), "one\\x1b\ntwo\n") << "the line breaks of a message stay";
}

TEST(Utf8, WellFormedSequencesOnly) {
    struct Case {
        std::string text;
        bool utf8, overlong;
    };
    const Case cases[] = {
        {"", true, false},
        {"plain", true, false},
        {"Ёж €𝄞", true, false},
        {"\xc0\x80", false, true},           // NUL, overlong
        {"\xe0\x80\xaf", false, true},       // "/" in three bytes
        {"\xf0\x80\x80\xaf", false, true},   // "/" in four bytes
        {"\xed\xbf\xbf", false, true},       // a surrogate
        {"\xf4\x90\x80\x80", false, false},  // beyond U+10FFFF
        {"\x80", false, false},
        {"\xd0", false, false},
        {"\xff", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(cli::IsUtf8(c.text), c.utf8);
        EXPECT_EQ(cli::HoldsOverlongUtf8(c.text), c.overlong);
    }
}

TEST(JsonQuoted, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    struct Case {
        std::string text, quoted;
    };
    const Case cases[] = {
        {"caf\xe9", "\"caf\\ufffd\""},
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},
        {"ok \xd0\x81 \xd0", "\"ok \xd0\x81 \\ufffd\""},
        {"\xed\xa0\x80x", "\"\\ufffd\\ufffd\\ufffdx\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(cli::JsonQuoted(c.text), c.quoted);
        // An independent parser takes it: it refuses any text that is not UTF-8.
        EXPECT_TRUE(nlohmann::json::parse(c.quoted).is_string());
    }
}

TEST(NearestName, SuggestsOnlyWhatIsASlip) {
    const std::vector<std::string> fields = {"Money", "XP", "FreeXP", "Strength", "Strength2", "Damage"};
    struct Case {
        std::string typed, nearest;
    };
    const Case cases[] = {
        {"Mony", "Money"},
        {"money", "Money"},
        {"MONEY", "Money"},
        {"Strenght", "Strength"},
        {"Xp", "XP"},
        {"Dmage", "Damage"},
        {"Gold", ""},
        {"Level", ""},
        {"", ""},
        {"FreeXp2", "FreeXP"},
        {"Strength3", "Strength"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(cli::NearestName(c.typed, fields), c.nearest);
    }
}

TEST(LowerWin1251, LatinAndCyrillicLetters) {
    // "ВОИН Ёж Abc" and "воин ёж abc" in Windows-1251.
    EXPECT_EQ(cli::LowerWin1251("\xc2\xce\xc8\xcd \xa8\xe6 Abc"), "\xe2\xee\xe8\xed \xb8\xe6 abc");
    EXPECT_EQ(cli::LowerWin1251("1-2_\xff"), "1-2_\xff");
}

}  // namespace
}  // namespace tarvel
