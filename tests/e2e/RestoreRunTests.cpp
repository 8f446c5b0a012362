// The real exe minimised from the hero editor, then brought back from outside in each way a player's
// desktop may use: whatever brings it back, the chain of windows comes back whole, the hero editor shown
// and usable over the disabled slot chooser.

#include <gtest/gtest.h>

#include <functional>

#include "EditorProcess.h"
#include "GameFolder.h"
#include "SaveFile.h"
#include "platform/text/CodePage.h"

namespace tarvel::e2e {
namespace {

bool WaitFor(const std::function<bool()>& done, DWORD ms = 5000) {
    for (DWORD waited = 0; !done(); waited += 50) {
        if (waited >= ms) return false;
        Sleep(50);
    }
    return true;
}

struct WayBack {
    const char* what;
    std::function<void(HWND main, HWND hero)> bringBack;
};

TEST(RestoreRun, EveryWayBackFromMinimisedBringsTheChainBackWhole) {
    const WayBack ways[] = {
        {"the task bar button's restore", [](HWND main, HWND) { PostMessageW(main, WM_SYSCOMMAND, SC_RESTORE, 0); }},
        {"another program's ShowWindow(SW_RESTORE)", [](HWND main, HWND) { ShowWindowAsync(main, SW_RESTORE); }},
        {"another program's ShowWindow(SW_SHOWNORMAL)", [](HWND main, HWND) { ShowWindowAsync(main, SW_SHOWNORMAL); }},
        {"another program's SetForegroundWindow", [](HWND main, HWND) { SetForegroundWindow(main); }},
        {"a task switcher: SetForegroundWindow, then ShowWindow(SW_RESTORE)",
         [](HWND main, HWND) {
             SetForegroundWindow(main);
             ShowWindowAsync(main, SW_RESTORE);
         }},
    };
    for (const WayBack& way : ways) {
        SCOPED_TRACE(way.what);
        const std::string game = FreshGameFolder();
        fixtures::WriteAll(game + "TARVEL.SAV", fixtures::IndexOf({"Свёрнутый"}));
        fixtures::WriteAll(game + "TARVEL.SA0", fixtures::SaveWithHeroes(3, 9));

        EditorProcess editor;
        HWND main = editor.MainWindow();
        ASSERT_NE(main, nullptr);
        editor.Click(editor.Children(main, L"Button")[0].hwnd);
        HWND hero = editor.VisibleWindow("Editing - " + Win1251FromUtf8("Свёрнутый"));
        ASSERT_NE(hero, nullptr);
        HWND money = editor.ControlAt(hero, L"Edit", 88, 14);
        editor.Type(money, "4321");

        PostMessageW(hero, WM_SYSCOMMAND, SC_MINIMIZE, 0);  // the hero editor's minimise box
        ASSERT_TRUE(WaitFor([&] { return IsIconic(main) && !IsWindowVisible(hero); })) << "minimised";
        Sleep(300);

        way.bringBack(main, hero);
        EXPECT_TRUE(WaitFor([&] { return !IsIconic(main) && IsWindowVisible(hero); })) << "back";
        Sleep(300);
        EXPECT_TRUE(IsWindowVisible(main));
        EXPECT_TRUE(IsWindowVisible(hero));
        EXPECT_TRUE(IsWindowEnabled(hero)) << "the hero editor takes input";
        EXPECT_FALSE(IsWindowEnabled(main)) << "the slot chooser stays below it, disabled";
        EXPECT_EQ(GetForegroundWindow(), hero) << "the window that was active is active again";
        EXPECT_EQ(TextOf(money), "4321") << "nothing was read again";

        // Usable: "&Cancel" closes the hero editor, and the slot chooser's "E&xit" ends the program.
        editor.Click(editor.ControlAt(hero, L"Button", 112, 240));
        EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(hero) && IsWindowEnabled(main); }));
        editor.Click(editor.Children(main, L"Button")[10].hwnd);
        EXPECT_EQ(editor.WaitForExit(), 0);
    }
}

}  // namespace
}  // namespace tarvel::e2e
