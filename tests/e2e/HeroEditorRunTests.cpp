// The hero editor of the real exe: typing into its edits, the class list, the selector, Save and Cancel.

#include <gtest/gtest.h>

#include "EditorProcess.h"
#include "GameFolder.h"
#include "SaveFile.h"
#include "platform/text/CodePage.h"

namespace tarvel::e2e {
namespace {

using fixtures::Bytes;
using fixtures::HeroStart;

using fixtures::PutLe;

// Every test starts from a fresh folder holding a one-entry index and a save of three sample
// heroes, and opens the hero editor from the first slot.
class HeroEditorRun : public ::testing::Test {
protected:
    void SetUp() override {
        game = FreshGameFolder();
        fixtures::WriteAll(game + "TARVEL.SAV", fixtures::IndexOf({"Герои"}));
        original = fixtures::SaveWithHeroes(3, 5);
        fixtures::WriteAll(game + "TARVEL.SA0", original);
        editor = std::make_unique<EditorProcess>();
        ASSERT_NE(editor->MainWindow(), nullptr);
        auto slots = editor->Children(editor->MainWindow(), L"Button");
        // The main window must show exactly 11 buttons; after sorting, the first one opens slot 0.
        ASSERT_EQ(slots.size(), 11u);
        editor->Click(slots[0].hwnd);
        hero = editor->VisibleWindow("Editing - " + Win1251FromUtf8("Герои"));
        ASSERT_NE(hero, nullptr);
    }
    // Destroying the EditorProcess terminates the editor if it still runs.
    void TearDown() override { editor.reset(); }

    HWND EditAt(int left, int top) {
        HWND h = editor->ControlAt(hero, L"Edit", left, top);
        EXPECT_NE(h, nullptr) << "no edit at " << left << ", " << top;
        return h;
    }
    HWND ButtonAt(int left, int top) { return editor->ControlAt(hero, L"Button", left, top); }

    std::string game;
    Bytes original;
    std::unique_ptr<EditorProcess> editor;
    HWND hero = nullptr;
};

TEST_F(HeroEditorRun, TypedValuesAreSavedByteForByte) {
    HWND money = EditAt(88, 14);
    HWND level = EditAt(424, 14);
    HWND charisma = EditAt(120, 64);
    HWND charisma2 = EditAt(165, 67);
    HWND classes = editor->ControlAt(hero, L"ComboBox", 251, 14);
    HWND selector = editor->ControlAt(hero, L"msctls_updown32", 408, 240);
    ASSERT_NE(classes, nullptr);
    ASSERT_NE(selector, nullptr);

    editor->Type(money, "777");
    editor->Type(level, "14");
    // After 14 is typed the edit reads 13, and the save later holds 13 at offset 47.
    EXPECT_EQ(TextOf(level), "13");
    editor->Type(charisma, "30");  // 13 with a second value of 16: the second moves to 33
    EXPECT_EQ(TextOf(charisma2), "33");
    editor->Pick(classes, 4);
    EXPECT_EQ(TextOf(EditAt(228, 17)), "5");
    editor->ClickArrow(selector, true);
    EXPECT_EQ(TextOf(money), std::to_string(fixtures::SampleHero(2).money)) << "the selector shows hero 2";
    editor->Type(money, "1234");
    editor->Click(ButtonAt(16, 240));  // "&Save"
    EXPECT_FALSE(IsWindowVisible(hero));
    EXPECT_TRUE(IsWindowEnabled(editor->MainWindow()));

    Bytes expected = original;
    // Saving also writes 0 into the 2-byte field at offset 78 of each of the three heroes, edited
    // or not.
    for (int n = 1; n <= 3; ++n) PutLe(expected, HeroStart(n) + 78, 0, 2);
    PutLe(expected, HeroStart(1) + 48, 777, 4);
    // Offsets within hero 1: level byte 47, money 4 bytes at 48, charisma 86, its second value 84,
    // class byte 0. Picking index 4 stores 5, as the edit at (228, 17) shows.
    expected[HeroStart(1) + 47] = 13;
    PutLe(expected, HeroStart(1) + 86, 30, 2);
    PutLe(expected, HeroStart(1) + 84, 33, 2);
    expected[HeroStart(1)] = 5;
    PutLe(expected, HeroStart(2) + 48, 1234, 4);
    EXPECT_EQ(fixtures::ReadAll(game + "TARVEL.SA0"), expected);
}

TEST_F(HeroEditorRun, CancelLeavesTheSaveAsItWas) {
    editor->Type(EditAt(88, 14), "555");
    editor->Type(EditAt(416, 208), "99");
    editor->Click(ButtonAt(112, 240));  // "&Cancel"
    EXPECT_FALSE(IsWindowVisible(hero));
    // Cancel writes nothing, so the file is unchanged despite the text typed into two edits.
    EXPECT_EQ(fixtures::ReadAll(game + "TARVEL.SA0"), original);
}

}  // namespace
}  // namespace tarvel::e2e
