// Reading the save-slot index.

#include <gtest/gtest.h>

#include "GameFolder.h"
#include "TracedFiles.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"
#include "shell/format/SlotIndex.h"

namespace tarvel {
namespace {

using fixtures::Bytes;

// Builds a run of n NUL bytes, used to pad expected slot names out to their full 50 bytes.
std::string Nuls(size_t n) { return std::string(n, '\0'); }
// Gives the expected stored form of a slot name: its Windows-1251 bytes padded with NULs to
// exactly 50. It expects text of at most 50 bytes.
std::string Name(const std::string& utf8) {
    std::string s = Win1251FromUtf8(utf8);
    return s + Nuls(50 - s.size());
}

// Fills slots 1 to 10 with "earlier k", so each test can tell which slots the reader overwrote and
// which it left alone.
SlotNameTable Earlier() {
    SlotNameTable names;
    for (int k = 1; k <= 10; ++k) names[k].Assign("earlier " + std::to_string(k));
    return names;
}

// An index whose slot k is named "Слот k" in DOS-866.
Bytes NumberedIndex() {
    std::array<std::string, 10> names;
    // The array counts from 0 while slots count from 1, so slot k's name goes to element k-1.
    for (int k = 1; k <= 10; ++k) names[k - 1] = "Слот " + std::to_string(k);
    return fixtures::IndexOf(names);
}

// Each slot takes 50 bytes, so a whole index is 500. A file of 75 bytes fills slot 1, gives slot 2
// only 25 bytes and then fails; a file of 0 bytes fails on slot 1 with nothing read.
TEST(SlotIndex, ReadsAsMuchAsTheFileHolds) {
    struct Case {
        size_t size;
        bool fails;
        int complete;  // slots that get their translated names
    };
    const Case cases[] = {
        {0, true, 0}, {75, true, 1}, {499, true, 9}, {500, false, 10}, {600, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        fixtures::TempFolder dir;
        Bytes index = NumberedIndex();
        // Shrinking the index cuts it in the middle of a slot, and growing it to 600 adds bytes
        // after the last slot.
        index.resize(c.size, 0xEE);  // bytes behind 500 are never looked at
        fixtures::WriteAll(dir / "TARVEL.SAV", index);
        fixtures::TracedFiles files;
        SlotNameTable names = Earlier();

        int code = 0;
        try {
            // This is checked only when the read does not throw; a failed read leaves its code in
            // `code` instead.
            EXPECT_TRUE(ReadSlotIndex(files, dir / "TARVEL.SAV", names));
        } catch (const IoError& e) {
            code = e.Code();
        }
        // The code stays 0 when no IoError reaches the catch.
        EXPECT_EQ(code, c.fails ? kIoReadBeyondEnd : 0);
        EXPECT_EQ(files.OpenNow(), 0) << "the index is closed also when a read fails";
        for (int k = 1; k <= 10; ++k) {
            SCOPED_TRACE(k);
            if (k <= c.complete) {
                EXPECT_EQ(names[k].Str(), Name("Слот " + std::to_string(k)));
            } else if (k == c.complete + 1 && c.fails) {
                // Counts the failing slot's bytes that are in the file. At size 75 this is 75 -
                // 50*1 = 25; at size 0 it is 0, so slot 1 must end up empty.
                size_t got = c.size - 50 * size_t(c.complete);
                const auto from = index.begin() + ptrdiff_t(50) * c.complete;
                std::string raw(from, from + ptrdiff_t(got));
                EXPECT_EQ(names[k].Str(), raw) << "the failing slot keeps its bytes untranslated";
            } else {
                EXPECT_EQ(names[k].Str(), "earlier " + std::to_string(k));
            }
        }
    }
}

TEST(SlotIndex, MissingIndexChangesNothing) {
    fixtures::TempFolder dir;
    SlotNameTable names = Earlier();
    // With no index file the reader returns false and must not touch the table.
    EXPECT_FALSE(ReadSlotIndex(PlatformFiles(), dir / "TARVEL.SAV", names));
    EXPECT_EQ(names, Earlier());
}

TEST(SlotIndex, KeepsAllFiftyBytesOfEveryName) {
    fixtures::TempFolder dir;
    Bytes index(500, 0);
    const uint8_t abc[] = {0x91, 0x8E, 0x95};  // С О Х
    std::copy(abc, abc + 3, index.begin());
    // Fills slot 3, at bytes 100..149, with letters. The last one is i = 49, and 49 % 26 = 23
    // gives 0x41+23, the 'X' checked below.
    for (size_t i = 0; i < 50; ++i) index[100 + i] = uint8_t(0x41 + i % 26);  // 50 letters, no NUL
    index[150] = 0;  // slot 4 begins with NUL but has bytes behind it
    index[151] = 0xF0;
    index[152] = 0xB3;
    fixtures::WriteAll(dir / "TARVEL.SAV", index);
    SlotNameTable names = Earlier();
    ASSERT_TRUE(ReadSlotIndex(PlatformFiles(), dir / "TARVEL.SAV", names));
    EXPECT_EQ(names[1].Str(), "\xD1\xCE\xD5" + Nuls(47));
    // An all-NUL slot keeps its 50 bytes; it is not shortened to an empty name.
    EXPECT_EQ(names[2].Str(), Nuls(50));
    EXPECT_EQ(names[3].Size(), 50u);
    EXPECT_EQ(names[3][49], 'X');
    EXPECT_EQ(names[4].Str(), std::string("\0\xA8\xB3", 3) + Nuls(47));  // Ё translated, line drawing kept
}

// A slot number k gives a file name ending in the digit k-1, so slot 1 is SA0 and slot 10 is SA9.
TEST(SlotIndex, SaveFileNames) {
    EXPECT_EQ(SaveFileName(1), "TARVEL.SA0");
    EXPECT_EQ(SaveFileName(10), "TARVEL.SA9");
}

}  // namespace
}  // namespace tarvel
