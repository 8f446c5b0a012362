// The item editor of the real exe: typing into its grid and saving the items in place.

#include <gtest/gtest.h>

#include "EditorProcess.h"
#include "GameFolder.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "platform/text/CodePage.h"

namespace tarvel::e2e {
namespace {

using fixtures::Bytes;

TEST(ItemEditorRun, ChangesASwordAndARingOfHeroTwo) {
    std::string game = FreshGameFolder();
    fixtures::WriteAll(game + "TARVEL.SAV", fixtures::IndexOf({"Вещи"}));
    Bytes original = fixtures::SaveWithHeroes(3, 9);
    fixtures::EquipHeroes(original, 3);
    fixtures::WriteAll(game + "TARVEL.SA0", original);

    EditorProcess editor;
    ASSERT_NE(editor.MainWindow(), nullptr);
    editor.Click(editor.Children(editor.MainWindow(), L"Button")[0].hwnd);
    HWND hero = editor.VisibleWindow("Editing - " + Win1251FromUtf8("Вещи"));
    ASSERT_NE(hero, nullptr);
    editor.ClickArrow(editor.ControlAt(hero, L"msctls_updown32", 408, 240), true);
    editor.Click(editor.ControlAt(hero, L"Button", 272, 240));  // "&Items"
    HWND items = editor.VisibleWindow("Items");
    ASSERT_NE(items, nullptr);
    EXPECT_FALSE(IsWindowEnabled(hero));

    HWND swordValue5 = editor.ControlAt(items, L"Edit", 204, 120);
    HWND ringWord7 = editor.ControlAt(items, L"Edit", 324, 216);
    ASSERT_NE(swordValue5, nullptr);
    ASSERT_NE(ringWord7, nullptr);
    EXPECT_EQ(TextOf(swordValue5), "25") << "hero 2's sword holds 25.0";
    editor.Type(swordValue5, "40");
    editor.Type(ringWord7, "4660");
    editor.Click(editor.ControlAt(items, L"Button", 16, 358));  // "&Save"
    EXPECT_FALSE(IsWindowVisible(items));
    EXPECT_TRUE(IsWindowEnabled(hero));

    // Hero 2's items: axe 41, bow 42, sword 43, plate 44, no helm, shield 45, amulet 46, bracelets 47 and
    // 48, rings 49 and 50.
    Bytes expected = original;
    fixtures::PutLe(expected, fixtures::ItemStart(43) + 4, fixtures::FloatBits(40.0f), 4);
    fixtures::PutLe(expected, fixtures::ItemStart(49) + 12, 4660, 2);
    EXPECT_EQ(fixtures::ReadAll(game + "TARVEL.SA0"), expected);
}

}  // namespace
}  // namespace tarvel::e2e
