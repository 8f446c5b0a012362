// Export and import in the real exe: the system's file dialogs, the overwrite question, and the save.

#include <gtest/gtest.h>

#include <filesystem>

#include "EditorProcess.h"
#include "GameFolder.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "platform/text/CodePage.h"

namespace tarvel::e2e {
namespace {

using fixtures::Bytes;

TEST(ExchangeRun, ARingGoesFromOneHeroToAnother) {
    std::string game = FreshGameFolder();
    fixtures::WriteAll(game + "TARVEL.SAV", fixtures::IndexOf({"Обмен"}));
    Bytes original = fixtures::SaveWithHeroes(3, 13);
    fixtures::EquipHeroes(original, 3);
    fixtures::WriteAll(game + "TARVEL.SA0", original);
    std::filesystem::create_directories(L"C:\\exchange");
    const std::string file = "C:\\exchange\\ring.tvx";
    fixtures::WriteAll(file, Bytes(57, 0xEE));  // there already: the editor asks before it writes

    EditorProcess editor;
    ASSERT_NE(editor.MainWindow(), nullptr);
    editor.Click(editor.Children(editor.MainWindow(), L"Button")[0].hwnd);
    HWND hero = editor.VisibleWindow("Editing - " + Win1251FromUtf8("Обмен"));
    ASSERT_NE(hero, nullptr);
    HWND selector = editor.ControlAt(hero, L"msctls_updown32", 408, 240);
    HWND itemsButton = editor.ControlAt(hero, L"Button", 272, 240);
    editor.ClickArrow(selector, true);  // hero 2
    editor.Click(itemsButton);
    HWND items = editor.VisibleWindow("Items");
    ASSERT_NE(items, nullptr);

    editor.PostClick(editor.ControlAt(items, L"Button", 414, 216));              // "Export" of ring 1
    ASSERT_TRUE(editor.AnswerFileDialog("Export Item", L"C:\\exchange\\ring"));  // the dialog adds .tvx
    HWND question = editor.WaitForWindow([&](HWND h) {
        for (const ChildWindow& b : editor.Children(h, L"Button"))
            if (b.text == "&Yes") return true;
        return false;
    });
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(TextOf(editor.Children(question, L"Static")[0].hwnd),
              Win1251FromUtf8("Файл ") + file + Win1251FromUtf8(" существует, записать наверх?"));
    editor.PostClick(editor.ControlAt(question, L"Button", 160, 48));  // "&Yes"
    for (int i = 0; i < 100 && IsWindowVisible(question); ++i) Sleep(50);
    Sleep(200);

    // Hero 2's ring 1 is item 49 (see EquipHeroes).
    Bytes written = fixtures::ReadAll(file);
    ASSERT_EQ(written.size(), 40u);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 21), "\x04Ring                ");
    const size_t ring = fixtures::ItemStart(49);
    EXPECT_TRUE(std::equal(written.begin() + 21, written.begin() + 25, original.begin() + long(ring)));
    EXPECT_TRUE(std::equal(written.begin() + 28, written.end(), original.begin() + long(ring) + 4));

    editor.Click(editor.ControlAt(items, L"Button", 112, 358));  // "&Cancel"
    editor.ClickArrow(selector, true);                           // hero 3
    editor.Click(itemsButton);
    ASSERT_TRUE(IsWindowVisible(items));
    editor.PostClick(editor.ControlAt(items, L"Button", 484, 240));  // "Import" of ring 2
    ASSERT_TRUE(editor.AnswerFileDialog("Import Item", L"C:\\exchange\\ring.tvx"));
    editor.Click(editor.ControlAt(items, L"Button", 16, 358));  // "&Save"
    EXPECT_FALSE(IsWindowVisible(items));

    // Hero 3's ring 2 is item 91: it now holds the ring of hero 2, and nothing else changed.
    Bytes expected = original;
    std::copy(original.begin() + long(ring), original.begin() + long(ring) + 16,
              expected.begin() + long(fixtures::ItemStart(91)));
    EXPECT_EQ(fixtures::ReadAll(game + "TARVEL.SA0"), expected);
}

// The visible window of the editor that shows this text in one of its labels.
HWND MessageWindowWith(const EditorProcess& editor, const std::string& text) {
    return editor.WaitForWindow([&](HWND h) {
        for (const ChildWindow& label : editor.Children(h, L"Static"))
            if (label.text == text) return true;
        return false;
    });
}

// A name typed into the import dialog that names no file comes back to the editor, which says so; what
// was typed into the grid before stays, through the real dialogs, question and message, until "&Save"
// writes it.
TEST(ExchangeRun, TypedEditsSurviveTheRealDialogsAndAMissingFileIsTold) {
    std::string game = FreshGameFolder();
    fixtures::WriteAll(game + "TARVEL.SAV", fixtures::IndexOf({"Обмен"}));
    Bytes original = fixtures::SaveWithHeroes(3, 17);
    fixtures::EquipHeroes(original, 3);
    fixtures::WriteAll(game + "TARVEL.SA0", original);
    std::filesystem::create_directories(L"C:\\exchange");
    const std::string existing = "C:\\exchange\\old.tvx";
    fixtures::WriteAll(existing, Bytes(57, 0xEE));
    std::filesystem::remove(L"C:\\exchange\\missing.tvx");

    EditorProcess editor;
    ASSERT_NE(editor.MainWindow(), nullptr);
    editor.Click(editor.Children(editor.MainWindow(), L"Button")[0].hwnd);
    HWND hero = editor.VisibleWindow("Editing - " + Win1251FromUtf8("Обмен"));
    ASSERT_NE(hero, nullptr);
    editor.ClickArrow(editor.ControlAt(hero, L"msctls_updown32", 408, 240), true);  // hero 2
    editor.Click(editor.ControlAt(hero, L"Button", 272, 240));                      // "&Items"
    HWND items = editor.VisibleWindow("Items");
    ASSERT_NE(items, nullptr);
    HWND swordWord7 = editor.ControlAt(items, L"Edit", 324, 120);
    ASSERT_NE(swordWord7, nullptr);
    editor.Type(swordWord7, "777");

    // Export of the sword over an existing file, answered No.
    editor.PostClick(editor.ControlAt(items, L"Button", 414, 120));
    ASSERT_TRUE(editor.AnswerFileDialog("Export Item", L"C:\\exchange\\old.tvx"));
    HWND question = MessageWindowWith(
        editor, Win1251FromUtf8("Файл ") + existing + Win1251FromUtf8(" существует, записать наверх?"));
    ASSERT_NE(question, nullptr);
    editor.PostClick(editor.ControlAt(question, L"Button", 296, 48));  // "&No"
    for (int i = 0; i < 100 && IsWindowVisible(question); ++i) Sleep(50);
    Sleep(200);
    EXPECT_EQ(fixtures::ReadAll(existing), Bytes(57, 0xEE));

    // Import of a typed name that does not exist: the dialog lets it through, the editor tells it.
    editor.PostClick(editor.ControlAt(items, L"Button", 484, 216));  // "Import" of ring 1
    ASSERT_TRUE(editor.AnswerFileDialog("Import Item", L"C:\\exchange\\missing.tvx"));
    HWND message = MessageWindowWith(editor, Win1251FromUtf8("Не удалось открыть файл ") + "C:\\exchange\\missing.tvx");
    ASSERT_NE(message, nullptr) << "the editor names the file it could not open";
    editor.Click(editor.ControlAt(message, L"Button", 208, 48));  // "&OK"
    EXPECT_FALSE(IsWindowVisible(message));

    EXPECT_EQ(TextOf(swordWord7), "777") << "no read in between";
    editor.Click(editor.ControlAt(items, L"Button", 16, 358));  // "&Save"
    EXPECT_FALSE(IsWindowVisible(items));
    Bytes expected = original;
    fixtures::PutLe(expected, fixtures::ItemStart(43) + 12, 777, 2);  // hero 2's sword is item 43
    EXPECT_EQ(fixtures::ReadAll(game + "TARVEL.SA0"), expected);
}

// A name typed into the export dialog that Windows makes into a save's name, by trailing dots and spaces,
// is refused as the save's: no save of an empty slot is made.
TEST(ExchangeRun, AnExportToANameWindowsMakesASavesIsRefused) {
    const std::string game = FreshGameFolder();
    fixtures::WriteAll(game + "TARVEL.SAV", fixtures::IndexOf({"Обмен"}));
    Bytes original = fixtures::SaveWithHeroes(3, 19);
    fixtures::EquipHeroes(original, 3);
    fixtures::WriteAll(game + "TARVEL.SA0", original);
    const std::wstring folder = L"c:\\Program Files\\Ulmarc\\Tarvel\\";
    for (const std::wstring& typed : {folder + L"TARVEL.SA4.", folder + L"TARVEL.SA4. . ."}) {
        SCOPED_TRACE(std::string(typed.begin(), typed.end()));
        std::filesystem::remove(game + "TARVEL.SA4");
        EditorProcess editor;
        ASSERT_NE(editor.MainWindow(), nullptr);
        editor.Click(editor.Children(editor.MainWindow(), L"Button")[0].hwnd);
        HWND hero = editor.VisibleWindow("Editing - " + Win1251FromUtf8("Обмен"));
        ASSERT_NE(hero, nullptr);
        editor.Click(editor.ControlAt(hero, L"Button", 272, 240));  // "&Items"
        HWND items = editor.VisibleWindow("Items");
        ASSERT_NE(items, nullptr);
        editor.PostClick(editor.ControlAt(items, L"Button", 414, 216));  // "Export" of ring 1
        ASSERT_TRUE(editor.AnswerFileDialog("Export Item", typed));
        // Named as the system names it, on the message window's line.
        const std::string refusal = Win1251FromUtf8("Экспорт в TARVEL.SA4 запрещён: это файл игры или его копия");
        HWND told = MessageWindowWith(editor, refusal);
        ASSERT_NE(told, nullptr) << "the refusal of a game file is told";
        EXPECT_NE(editor.ControlAt(told, L"Button", 208, 48), nullptr) << "the message window's \"&OK\", not a box";
        EXPECT_FALSE(std::filesystem::exists(game + "TARVEL.SA4")) << "no save of slot 5 is made";
        EXPECT_EQ(fixtures::ReadAll(game + "TARVEL.SA0"), original);
    }
}

}  // namespace
}  // namespace tarvel::e2e
