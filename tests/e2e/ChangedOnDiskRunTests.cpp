// "&Save" of the real exe's hero editor and item editor over a save that another program changed on the
// disk after the window read it: the editor asks first; No writes nothing and keeps what was typed, Yes
// writes over the other program's change.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>

#include "EditorProcess.h"
#include "GameFolder.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "platform/text/CodePage.h"

namespace tarvel::e2e {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using fixtures::HeroStart;
using fixtures::PutLe;

// A byte that neither window writes, and hero 3's money, which the hero editor writes back as it read it.
constexpr size_t kGamesOwnByte = 100;
constexpr uint32_t kOtherMoney = 987654;

HWND ButtonNamed(const EditorProcess& editor, HWND window, const std::string& text) {
    for (const ChildWindow& b : editor.Children(window, L"Button"))
        if (b.text == text) return b.hwnd;
    return nullptr;
}

// The question window that asks before writing over the change.
HWND Question(const EditorProcess& editor) {
    const std::string question = Win1251FromUtf8("Сохранение изменено извне после чтения. Перезаписать?");
    return editor.WaitForWindow([&](HWND h) {
        for (const ChildWindow& label : editor.Children(h, L"Static"))
            if (label.text == question) return true;
        return false;
    });
}

bool Hidden(HWND window) {
    for (int i = 0; i < 100 && IsWindowVisible(window); ++i) Sleep(50);
    return !IsWindowVisible(window);
}

struct Case {
    const char* what;
    // From the hero editor of slot 1 to the window that saves, with `typed` typed into its edit.
    std::function<HWND(const EditorProcess&, HWND hero)> open;
    POINT edit;  // in the window, at 120 dpi
    const char* typed;
    POINT save;  // "&Save"
    // The save after Yes, from the save as the other program left it.
    std::function<Bytes(const Bytes& original, Bytes changed)> written;
};

void SaveOverAChange(const Case& c) {
    const std::string game = FreshGameFolder();
    fixtures::WriteAll(game + "TARVEL.SAV", fixtures::IndexOf({"Чужой"}));
    Bytes original = fixtures::SaveWithHeroes(3, 21);
    fixtures::EquipHeroes(original, 3);
    const std::string savePath = game + "TARVEL.SA0";
    fixtures::WriteAll(savePath, original);
    // Written an hour ago, as a save the game wrote earlier.
    fs::last_write_time(fs::path(savePath), fs::file_time_type::clock::now() - std::chrono::hours(1));

    EditorProcess editor;
    ASSERT_NE(editor.MainWindow(), nullptr);
    editor.Click(editor.Children(editor.MainWindow(), L"Button")[0].hwnd);
    HWND hero = editor.VisibleWindow("Editing - " + Win1251FromUtf8("Чужой"));
    ASSERT_NE(hero, nullptr);
    HWND window = c.open(editor, hero);
    ASSERT_NE(window, nullptr);
    HWND edit = editor.ControlAt(window, L"Edit", c.edit.x, c.edit.y);
    HWND save = editor.ControlAt(window, L"Button", c.save.x, c.save.y);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(save, nullptr);
    editor.Type(edit, c.typed);

    // The game saves while the window is open.
    Bytes changed = original;
    changed[kGamesOwnByte] = uint8_t(~changed[kGamesOwnByte]);
    PutLe(changed, HeroStart(3) + 48, kOtherMoney, 4);
    fixtures::WriteAll(savePath, changed);

    // No: nothing written, no copy taken, the window open with what was typed.
    editor.PostClick(save);
    HWND question = Question(editor);
    ASSERT_NE(question, nullptr) << "the editor asks before it writes";
    HWND no = ButtonNamed(editor, question, "&No");
    ASSERT_NE(no, nullptr);
    editor.PostClick(no);
    EXPECT_TRUE(Hidden(question));
    Sleep(200);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(TextOf(edit), c.typed);
    EXPECT_EQ(fixtures::ReadAll(savePath), changed);
    EXPECT_TRUE(BackupCopies(game).empty());

    // Save again: the same question, and Yes writes, after a copy of the save as the other program left it.
    editor.PostClick(save);
    question = Question(editor);
    ASSERT_NE(question, nullptr) << "the save is still not the one the window read";
    HWND yes = ButtonNamed(editor, question, "&Yes");
    ASSERT_NE(yes, nullptr);
    editor.PostClick(yes);
    EXPECT_TRUE(Hidden(question));
    EXPECT_TRUE(Hidden(window)) << "saved";
    EXPECT_EQ(fixtures::ReadAll(savePath), c.written(original, changed));
    const std::map<std::string, Bytes> copies = BackupCopies(game);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies.begin()->second, changed);
}

TEST(ChangedOnDiskRun, SaveAsksBeforeWritingOverAnotherProgramsChange) {
    const Case cases[] = {
        {"the hero editor",
         [](const EditorProcess&, HWND hero) { return hero; },
         {88, 14},
         "777",
         {16, 240},
         [](const Bytes& original, Bytes changed) {
             // Every hero goes back as the window read it, zeros at 78 among it: hero 3's money too.
             for (int n = 1; n <= 3; ++n) PutLe(changed, HeroStart(n) + 78, 0, 2);
             PutLe(changed, HeroStart(1) + 48, 777, 4);
             std::copy(original.begin() + long(HeroStart(3) + 48), original.begin() + long(HeroStart(3) + 52),
                       changed.begin() + long(HeroStart(3) + 48));
             return changed;
         }},
        {"the item editor",
         [](const EditorProcess& editor, HWND hero) {
             editor.ClickArrow(editor.ControlAt(hero, L"msctls_updown32", 408, 240), true);  // hero 2
             editor.Click(editor.ControlAt(hero, L"Button", 272, 240));                      // "&Items"
             return editor.VisibleWindow("Items");
         },
         {204, 120},
         "40",
         {16, 358},
         [](const Bytes&, Bytes changed) {
             // Only hero 2's items are written: its sword is item 43.
             PutLe(changed, fixtures::ItemStart(43) + 4, fixtures::FloatBits(40.0f), 4);
             return changed;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveOverAChange(c);
    }
}

}  // namespace
}  // namespace tarvel::e2e
