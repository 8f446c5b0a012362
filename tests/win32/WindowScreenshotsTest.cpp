// Pictures of the three main windows at 96 and 120 dpi, on the demo game folder, for a reader to look at:
// build/win64/screenshots/<window>-<dpi>dpi.bmp; the item editor also at the last entry of a full pack.

#include <gtest/gtest.h>

#include <string>

#include "Editor.h"
#include "GameFolder.h"
#include "NamedControls.h"
#include "ToolkitDriver.h"
#include "WindowProbes.h"
#include "items/windows/ItemsEdit.h"
#include "platform/ui/Application.h"

namespace tarvel {
namespace {

using ui::testing::Hwnd;
using ui::testing::PumpUntilIdle;
using ui::testing::WinePath;
using ui::testing::WriteScreenshot;

class Screenshots : public ::testing::TestWithParam<int> {};

TEST_P(Screenshots, OfTheThreeMainWindows) {
    fixtures::TempFolder game;
    fixtures::BuildDemoFolder(game.Path());
    ui::Application app;
    app.Native()->dpi = GetParam();
    CreateEditor(app, PlatformFiles(), game.Path());
    PumpUntilIdle();
    std::string folder = WinePath(TARVEL_SCREENSHOTS);
    CreateDirectoryW(std::wstring(folder.begin(), folder.end()).c_str(), nullptr);
    auto take = [&](ui::Form& form, const char* name) {
        SCOPED_TRACE(name);
        form.Show();
        PumpUntilIdle();
        UpdateWindow(Hwnd(form));
        PumpUntilIdle();
        std::string path = folder + "\\" + name + "-" + std::to_string(GetParam()) + "dpi.bmp";
        SIZE size = WriteScreenshot(Hwnd(form), path);
        RECT rc;
        GetWindowRect(Hwnd(form), &rc);
        EXPECT_EQ(size.cx, rc.right - rc.left);
        EXPECT_EQ(size.cy, rc.bottom - rc.top);
    };
    take(*TarvelEdit, "slot-chooser");
    TarvelEdit->SlotButtonClick(4);  // ten heroes
    PumpUntilIdle();
    take(*SaveEdit, "hero-editor");
    SaveEdit->Button1Click();
    PumpUntilIdle();
    take(*Items, "item-editor");

    // The hero of slot 10 carries 30 entries: the item editor pages to the last of them.
    Items->Button1Click();
    SaveEdit->CancelClick();
    PumpUntilIdle();
    TarvelEdit->SlotButtonClick(10);
    PumpUntilIdle();
    SaveEdit->Button1Click();
    PumpUntilIdle();
    ASSERT_TRUE(Items->Visible());
    ASSERT_EQ(Items->InventoryItem.Max(), 30);
    Items->InventoryItem.SetPosition(30);
    Items->InventoryItemClick();
    take(*Items, "item-editor-entry-30");
}

INSTANTIATE_TEST_SUITE_P(Dpi, Screenshots, ::testing::Values(96, 120),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
}  // namespace tarvel
