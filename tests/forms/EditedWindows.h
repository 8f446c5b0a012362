#pragma once
// The two windows whose "&Save" writes a save, each from a slot chooser just started: how to open it with
// one field changed, the button that saves, and the window itself. The tests of a Save beside other
// writers and of its backup walk both.

#include <gtest/gtest.h>

#include <functional>

#include "hero/windows/SaveEditor.h"
#include "items/windows/ItemsEdit.h"
#include "platform/ui/headless/Driver.h"
#include "shell/windows/TarvelEditor.h"

namespace tarvel::editedwindows {

struct EditedWindow {
    const char* name;
    std::function<void()> openAndEdit;
    std::function<ui::Button&()> save;
    std::function<ui::Form&()> form;
};

// The hero editor with hero 1's money changed, and the item editor with the sword's seventh value changed.
inline const EditedWindow kEditedWindows[] = {
    {"hero editor",
     [] {
         EXPECT_TRUE(ui::headless::Click(TarvelEdit->Button01));
         EXPECT_TRUE(ui::headless::Type(SaveEdit->MoneyX, "4321"));
     },
     []() -> ui::Button& { return SaveEdit->Save; }, []() -> ui::Form& { return *SaveEdit; }},
    {"item editor",
     [] {
         EXPECT_TRUE(ui::headless::Click(TarvelEdit->Button01));
         EXPECT_TRUE(ui::headless::Click(SaveEdit->Button1));
         EXPECT_TRUE(ui::headless::Type(Items->Cell('W', 7), "17"));  // the sword's seventh value
     },
     []() -> ui::Button& { return Items->Button26; }, []() -> ui::Form& { return *Items; }},
};

}  // namespace tarvel::editedwindows
