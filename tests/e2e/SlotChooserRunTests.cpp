// The slot chooser of the real exe on a game folder built for the test.

#include <gtest/gtest.h>

#include "EditorProcess.h"
#include "GameFolder.h"
#include "SaveFile.h"
#include "platform/text/CodePage.h"

namespace tarvel::e2e {
namespace {

std::string W(const char* utf8) { return Win1251FromUtf8(utf8); }

TEST(SlotChooserRun, ShowsTheSlotsMarksAMissingSaveAndExits) {
    std::string game = FreshGameFolder();
    fixtures::WriteAll(game + "TARVEL.SAV", fixtures::IndexOf({"Начало пути", "", "Ёлки у брода", "Без файла"}));
    fixtures::WriteAll(game + "TARVEL.SA0", fixtures::Background(fixtures::kSaveFileSize, 1));
    fixtures::WriteAll(game + "TARVEL.SA2", fixtures::Background(fixtures::kSaveFileSize, 3));

    EditorProcess editor;
    ASSERT_NE(editor.MainWindow(), nullptr);
    EXPECT_TRUE(editor.WindowGone("Save Edit")) << "the hero editor hid itself";

    auto buttons = editor.Children(editor.MainWindow(), L"Button");
    ASSERT_EQ(buttons.size(), 11u);
    const std::string captions[] = {W("Начало пути"), W("- пусто -"), W("Ёлки у брода"), W("Без файла")};
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(buttons[k].text, k < 4 ? captions[k] : W("- пусто -"));
        EXPECT_EQ(buttons[k].enabled, k == 0 || k == 2 || k == 3);
    }
    EXPECT_EQ(buttons[10].text, "E&xit");
    EXPECT_TRUE(buttons[10].enabled);

    editor.Click(buttons[3].hwnd);  // named, but its save file is missing
    EXPECT_EQ(TextOf(buttons[3].hwnd), W("- ошибка чтения -"));
    EXPECT_FALSE(IsWindowEnabled(buttons[3].hwnd));
    Sleep(500);  // a hero editor would have had its paint by now
    EXPECT_EQ(editor.VisibleWindow("Editing - " + W("Без файла"), 0), nullptr);
    EXPECT_EQ(editor.VisibleWindow("Save Edit", 0), nullptr);
    EXPECT_TRUE(IsWindowEnabled(editor.MainWindow()));

    editor.Click(buttons[10].hwnd);
    EXPECT_EQ(editor.WaitForExit(), 0);
}

TEST(SlotChooserRun, OpensASlotIntoTheHeroEditorAndClosesByTheCloseBox) {
    std::string game = FreshGameFolder();
    fixtures::WriteAll(game + "TARVEL.SAV", fixtures::IndexOf({"", "abc"}));
    fixtures::WriteAll(game + "TARVEL.SA1", fixtures::Background(fixtures::kSaveFileSize, 2));

    EditorProcess editor;
    ASSERT_NE(editor.MainWindow(), nullptr);
    auto buttons = editor.Children(editor.MainWindow(), L"Button");
    ASSERT_EQ(buttons.size(), 11u);
    editor.Click(buttons[1].hwnd);
    HWND hero = editor.VisibleWindow("Editing - abc");
    ASSERT_NE(hero, nullptr);
    EXPECT_FALSE(IsWindowEnabled(editor.MainWindow()));

    SendMessageTimeoutW(hero, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
    Sleep(300);
    EXPECT_FALSE(IsWindowVisible(hero));
    EXPECT_TRUE(IsWindowEnabled(editor.MainWindow()));

    SendMessageTimeoutW(editor.MainWindow(), WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
    EXPECT_EQ(editor.WaitForExit(), 0);
}

// The index cut short while the program runs, then a click on a slot: the refresh that the hero editor's
// showing sets off stops with the error box, and the hero editor gets its paint inside the box's loop,
// before its activation. Afterwards the hero editor of that slot is there and usable, and the chain of
// windows comes back whole.
TEST(SlotChooserRun, AnIndexCutShortBeforeASlotIsOpenedLeavesUsableWindows) {
    std::string game = FreshGameFolder();
    const fixtures::Bytes index = fixtures::IndexOf(
        {"Первый", "Второй", "Третий", "Четвёртый", "Пятый", "Шестой", "Седьмой", "Восьмой", "Девятый", "Десятый"});
    fixtures::WriteAll(game + "TARVEL.SAV", index);
    fixtures::WriteAll(game + "TARVEL.SA0", fixtures::SaveWithHeroes(3, 5));

    EditorProcess editor;
    ASSERT_NE(editor.MainWindow(), nullptr);
    auto buttons = editor.Children(editor.MainWindow(), L"Button");
    ASSERT_EQ(buttons.size(), 11u);
    ASSERT_TRUE(buttons[0].enabled);
    fixtures::WriteAll(game + "TARVEL.SAV", fixtures::Bytes(index.begin(), index.begin() + 499));

    editor.PostClick(buttons[0].hwnd);
    HWND box = editor.WaitForWindow([](HWND h) {
        wchar_t cls[16] = {};
        GetClassNameW(h, cls, 16);
        return std::wstring(cls) == L"#32770" && TextOf(h) == "Tarvel Editor";
    });
    ASSERT_NE(box, nullptr) << "the refresh reports the index cut short";
    EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)), "Read beyond end of file.");
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);

    HWND hero = editor.VisibleWindow("Editing - " + W("Первый"));
    ASSERT_NE(hero, nullptr) << "the hero editor of slot 1 is shown";
    Sleep(300);
    EXPECT_TRUE(IsWindowVisible(hero));
    EXPECT_TRUE(IsWindowEnabled(hero));
    EXPECT_FALSE(IsWindowEnabled(editor.MainWindow())) << "the hero editor holds the slot chooser";

    editor.Click(editor.ControlAt(hero, L"Button", 112, 240));  // "&Cancel"
    EXPECT_TRUE(editor.WindowGone("Editing - " + W("Первый")));
    EXPECT_TRUE(IsWindowEnabled(editor.MainWindow())) << "the slot chooser is usable again";
    EXPECT_TRUE(IsWindowEnabled(buttons[10].hwnd));

    editor.Click(buttons[10].hwnd);  // "E&xit"
    EXPECT_EQ(editor.WaitForExit(), 0);
}

}  // namespace
}  // namespace tarvel::e2e
