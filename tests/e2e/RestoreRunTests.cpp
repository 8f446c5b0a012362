// The real exe minimised from the hero editor or the item editor, then brought back from outside in each
// way a player's desktop may use: whatever brings it back, the chain of windows comes back whole, the
// editor that was active shown and usable over the disabled windows below it, and nothing that was typed
// before the minimise is lost: coming back to the program is no activation from another of its windows, so
// nothing is read again.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "EditorProcess.h"
#include "GameFolder.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "platform/text/CodePage.h"

namespace tarvel::e2e {
namespace {

// Where the two differ first, or -1 when they are the same: a save's bytes are too many to print.
long FirstDifference(const fixtures::Bytes& a, const fixtures::Bytes& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return long(i);
    return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}

bool WaitFor(const std::function<bool()>& done, DWORD ms = 5000) {
    for (DWORD waited = 0; !done(); waited += 50) {
        if (waited >= ms) return false;
        Sleep(50);
    }
    return true;
}

struct WayBack {
    const char* what;
    std::function<void(HWND main)> bringBack;
};

const WayBack kWaysBack[] = {
    {"the task bar button's restore", [](HWND main) { PostMessageW(main, WM_SYSCOMMAND, SC_RESTORE, 0); }},
    {"another program's ShowWindow(SW_RESTORE)", [](HWND main) { ShowWindowAsync(main, SW_RESTORE); }},
    {"another program's ShowWindow(SW_SHOWNORMAL)", [](HWND main) { ShowWindowAsync(main, SW_SHOWNORMAL); }},
    {"another program's SetForegroundWindow", [](HWND main) { SetForegroundWindow(main); }},
    {"a task switcher: SetForegroundWindow, then ShowWindow(SW_RESTORE)",
     [](HWND main) {
         SetForegroundWindow(main);
         ShowWindowAsync(main, SW_RESTORE);
     }},
};

// The editor on a save of three equipped heroes, slot 1 opened in the hero editor.
struct OpenSave {
    explicit OpenSave(const char* utf8Name) : name(Win1251FromUtf8(utf8Name)) {
        const std::string game = FreshGameFolder();
        path = game + "TARVEL.SA0";
        fixtures::WriteAll(game + "TARVEL.SAV", fixtures::IndexOf({utf8Name}));
        original = fixtures::SaveWithHeroes(3, 9);
        fixtures::EquipHeroes(original, 3);
        fixtures::WriteAll(path, original);
        main = editor.MainWindow();
        if (!main) return;
        editor.Click(editor.Children(main, L"Button")[0].hwnd);
        hero = editor.VisibleWindow("Editing - " + name);
    }
    // Minimised as the player does it, then brought back; true when the chain is back, hero editor and
    // slot chooser shown (and the item editor, when it was up).
    ::testing::AssertionResult MinimiseAndBringBack(HWND minimiseFrom, const WayBack& way, HWND items = nullptr) {
        PostMessageW(minimiseFrom, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        if (!WaitFor([&] { return IsIconic(main) && !IsWindowVisible(hero) && !(items && IsWindowVisible(items)); }))
            return ::testing::AssertionFailure() << "not minimised";
        Sleep(300);
        way.bringBack(main);
        if (!WaitFor([&] { return !IsIconic(main) && IsWindowVisible(hero) && (!items || IsWindowVisible(items)); }))
            return ::testing::AssertionFailure() << "not back";
        Sleep(300);
        return ::testing::AssertionSuccess();
    }

    std::string name, path;
    fixtures::Bytes original;
    EditorProcess editor;
    HWND main = nullptr, hero = nullptr;
};

TEST(RestoreRun, EveryWayBackFromMinimisedKeepsTheHeroEditorsTypedEdits) {
    for (const WayBack& way : kWaysBack) {
        SCOPED_TRACE(way.what);
        OpenSave run("Свёрнутый");
        ASSERT_NE(run.hero, nullptr);
        HWND money = run.editor.ControlAt(run.hero, L"Edit", 88, 14);
        run.editor.Type(money, "4321");

        // The hero editor's minimise box.
        ASSERT_TRUE(run.MinimiseAndBringBack(run.hero, way));
        EXPECT_TRUE(IsWindowVisible(run.main));
        EXPECT_TRUE(IsWindowEnabled(run.hero)) << "the hero editor takes input";
        EXPECT_FALSE(IsWindowEnabled(run.main)) << "the slot chooser stays below it, disabled";
        EXPECT_EQ(GetForegroundWindow(), run.hero) << "the window that was active is active again";
        EXPECT_EQ(TextOf(money), "4321") << "nothing was read again";

        // Usable: "&Save" writes what was typed and closes the hero editor, and the slot chooser's "E&xit"
        // ends the program.
        run.editor.Click(run.editor.ControlAt(run.hero, L"Button", 16, 240));
        EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(run.hero) && IsWindowEnabled(run.main); }));
        EXPECT_EQ(fixtures::GetLe(fixtures::ReadAll(run.path), fixtures::HeroStart(1) + 48, 4), 4321u);
        run.editor.Click(run.editor.Children(run.main, L"Button")[10].hwnd);
        EXPECT_EQ(run.editor.WaitForExit(), 0);
    }
}

TEST(RestoreRun, EveryWayBackFromMinimisedKeepsTheItemEditorsTypedEdits) {
    for (const WayBack& way : kWaysBack) {
        SCOPED_TRACE(way.what);
        OpenSave run("Вещи в пути");
        ASSERT_NE(run.hero, nullptr);
        run.editor.Click(run.editor.ControlAt(run.hero, L"Button", 272, 240));  // "&Items"
        HWND items = run.editor.VisibleWindow("Items");
        ASSERT_NE(items, nullptr);
        HWND swordByte2 = run.editor.ControlAt(items, L"Edit", 129, 120);  // W2
        ASSERT_NE(swordByte2, nullptr);
        ASSERT_EQ(TextOf(swordByte2), "1");
        run.editor.Type(swordByte2, "5");
        ASSERT_EQ(TextOf(swordByte2), "5");

        // The item editor has no box of its own: the program's button on the task bar minimises it.
        ASSERT_TRUE(run.MinimiseAndBringBack(run.main, way, items));
        EXPECT_TRUE(IsWindowVisible(run.main));
        EXPECT_TRUE(IsWindowEnabled(items)) << "the item editor takes input";
        EXPECT_FALSE(IsWindowEnabled(run.hero)) << "the hero editor stays below it, disabled";
        EXPECT_FALSE(IsWindowEnabled(run.main));
        EXPECT_EQ(GetForegroundWindow(), items) << "the window that was active is active again";
        EXPECT_EQ(TextOf(swordByte2), "5") << "nothing was read again";

        // "&Save" writes the typed value: it was kept in the items, not only on the screen.
        run.editor.Click(run.editor.ControlAt(items, L"Button", 16, 358));
        EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(items) && IsWindowEnabled(run.hero); }));
        fixtures::Bytes expected = run.original;
        expected[fixtures::ItemStart(3) + 1] = 5;  // hero 1's sword, item 3: its Byte2
        EXPECT_EQ(FirstDifference(fixtures::ReadAll(run.path), expected), -1) << "the save as typed";
        run.editor.Click(run.editor.ControlAt(run.hero, L"Button", 112, 240));  // "&Cancel"
        EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(run.hero) && IsWindowEnabled(run.main); }));
        run.editor.Click(run.editor.Children(run.main, L"Button")[10].hwnd);
        EXPECT_EQ(run.editor.WaitForExit(), 0);
    }
}

}  // namespace
}  // namespace tarvel::e2e
