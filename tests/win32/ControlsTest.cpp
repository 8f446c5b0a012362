// The controls on real windows: texts replaced only when they differ, change events nested inside the call
// that changed the text, clicks on arrows at the ends of their range, check boxes, buttons and the keyboard.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ToolkitDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"
#include "platform/ui/UpDown.h"

namespace tarvel::ui {
namespace {

using testing::ClickAt;
using testing::Hwnd;
using testing::PumpUntilIdle;
using testing::TextOf;
using testing::Type;
using Log = std::vector<std::string>;

const std::string kWarrior = "\xC2\xEE\xE8\xED";  // "Воин" in Windows-1251
const std::string kMage = "\xCC\xE0\xE3";         // "Маг"
// The UTF-16 text the window should hold after kWarrior is set through the program; compared in
// the first test.
const std::wstring kWarriorWide = L"\u0412\u043E\u0438\u043D";

// One of each control, each writing what it raises into the form's log.
class ControlsForm : public Form {
public:
    // The form is visible at once. Only edit (0), check (1) and combo (2) are given a tab place.
    ControlsForm()
        : Form({.caption = "Controls",
                .clientWidth = 400,
                .clientHeight = 300,
                .left = 20,
                .top = 20,
                .visible = true}) {
        edit.Create({.parent = this, .left = 10, .top = 10, .width = 100, .height = 24, .tabOrder = 0});
        // maxLength 3 limits typing only, as the typing test shows with SetText.
        shortEdit.Create({.parent = this, .left = 10, .top = 40, .width = 100, .height = 24, .maxLength = 3});
        readOnlyEdit.Create({.parent = this, .left = 10, .top = 70, .width = 100, .height = 24, .readOnly = true});
        label.Create({.parent = this, .left = 120, .top = 10, .caption = "Label"});
        button.Create({.parent = this, .left = 120, .top = 40, .width = 90, .height = 25, .caption = "E&xit"});
        check.Create(
            {.parent = this, .left = 120, .top = 70, .width = 120, .height = 20, .caption = "Check", .tabOrder = 1});
        combo.Create({.parent = this,
                      .left = 10,
                      .top = 100,
                      .width = 150,
                      .height = 24,
                      .items = {kWarrior, kMage, "Thief"},
                      .tabOrder = 2});
        horizontal.Create({.parent = this,
                           .left = 10,
                           .top = 140,
                           .width = 40,
                           .height = 20,
                           .min = 0,
                           .max = 5,
                           .horizontal = true});
        vertical.Create({.parent = this, .left = 60, .top = 140, .width = 20, .height = 40, .min = 1, .max = 9});
        // The only edit designed with the arrow cursor; the cursor test compares it with edit's
        // default I-beam.
        arrowEdit.Create(
            {.parent = this, .left = 200, .top = 140, .width = 100, .height = 24, .cursor = Cursor::Arrow});
        // Each handler reads the control's text inside the event, so the log shows whether the new
        // text was already in place when the event was raised.
        edit.onChange = [this] { log.push_back("edit " + edit.Text()); };
        shortEdit.onChange = [this] { log.push_back("short " + shortEdit.Text()); };
        readOnlyEdit.onChange = [this] { log.push_back("read-only " + readOnlyEdit.Text()); };
        combo.onChange = [this] { log.push_back("combo " + combo.Text()); };
        button.onClick = [this] { log.push_back("button"); };
        // Checked() is read inside the click handler, so the log shows the state after the flip.
        check.onClick = [this] { log.push_back(check.Checked() ? "checked" : "unchecked"); };
        horizontal.onClick = [this] { log.push_back("horizontal " + std::to_string(horizontal.Position())); };
        // Up-down logs read Position() inside the click, so they show the position after the step.
        vertical.onClick = [this] { log.push_back("vertical " + std::to_string(vertical.Position())); };
    }

    Edit edit, shortEdit, readOnlyEdit, arrowEdit;
    Label label;
    Button button;
    CheckBox check;
    ComboBox combo;
    UpDown horizontal, vertical;
    Log log;
};

class Controls : public ::testing::Test {
protected:
    // The form is owned by app. Pumping first lets creation and show messages finish before a test
    // starts.
    Controls() : form(app.CreateForm<ControlsForm>()) { PumpUntilIdle(); }
    // Runs an action and notes where it returned, so that events raised inside it come before "returned".
    Log Run(const std::function<void()>& action) {
        form.log.clear();
        // Events sent during the action land before "returned"; posted keys are handled only by
        // the pump that follows, so theirs land after it.
        action();
        form.log.push_back("returned");
        PumpUntilIdle();
        return form.log;
    }
    Application app;
    ControlsForm& form;
};

// Each text is set twice in a row: the first setting raises a change, and the second, being equal,
// raises none. This holds for the empty text as well.
TEST_F(Controls, EditRaisesChangeInsideSetTextOnlyWhenTheTextDiffers) {
    struct Case {
        std::string text;
        Log expected;
    } cases[] = {
        {"12", {"edit 12", "returned"}}, {"12", {"returned"}},        {kWarrior, {"edit " + kWarrior, "returned"}},
        {kWarrior, {"returned"}},        {"", {"edit ", "returned"}}, {"", {"returned"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Run([&] { form.edit.SetText(c.text); }), c.expected);
        EXPECT_EQ(form.edit.Text(), c.text);
    }
    form.edit.SetText(kWarrior);
    EXPECT_EQ(TextOf(Hwnd(form.edit)), kWarriorWide);  // Windows-1251 in the program, UTF-16 on the screen
}

TEST_F(Controls, TypingRaisesChangeWithTheNewTextAndMaxLengthLimitsOnlyTyping) {
    form.edit.SetText("4");
    EXPECT_EQ(Run([&] { Type(Hwnd(form.edit), "2"); }), (Log{"edit 42", "returned"}));

    // Five typed characters against maxLength 3: three changes, and the fourth and fifth are
    // refused.
    EXPECT_EQ(Run([&] { Type(Hwnd(form.shortEdit), "12345"); }), (Log{"short 1", "short 12", "short 123", "returned"}));
    // Six characters from code go in whole, past the limit of 3.
    EXPECT_EQ(Run([&] { form.shortEdit.SetText("123456"); }), (Log{"short 123456", "returned"}));

    // Read-only keeps the player out, not the program.
    EXPECT_EQ(Run([&] { Type(Hwnd(form.readOnlyEdit), "7"); }), (Log{"returned"}));
    EXPECT_EQ(Run([&] { form.readOnlyEdit.SetText("8"); }), (Log{"read-only 8", "returned"}));
}

// Typing and focus go to the combo box's inner edit window, not to the combo box itself.
HWND ComboEdit(const ComboBox& combo) {
    COMBOBOXINFO info{sizeof info};
    GetComboBoxInfo(Hwnd(combo), &info);
    return info.hwndItem;
}

// Drops the list down and clicks the entry, as the player picks it with the mouse.
void Pick(const ComboBox& combo, int index) {
    // Drops the list, finds the centre of the entry's rectangle and sends move, press and release
    // there, the messages a mouse pick would produce.
    COMBOBOXINFO info{sizeof info};
    GetComboBoxInfo(Hwnd(combo), &info);
    SendMessageW(Hwnd(combo), CB_SHOWDROPDOWN, TRUE, 0);
    RECT item;
    SendMessageW(info.hwndList, LB_GETITEMRECT, WPARAM(index), LPARAM(&item));
    int x = (item.left + item.right) / 2, y = (item.top + item.bottom) / 2;
    SendMessageW(info.hwndList, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendMessageW(info.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(info.hwndList, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Cases run in order on one combo box: "same" depends on "set", and "typed" appends to it.
// Afterwards the item list must be unchanged.
TEST_F(Controls, ComboBoxRaisesChangeForCodeTypingAndPickingWithTheNewTextInPlace) {
    struct Case {
        const char* name;
        std::function<void()> act;
        Log expected;
        std::string after;
    } cases[] = {
        {"set", [&] { form.combo.SetText(kWarrior); }, {"combo " + kWarrior, "returned"}, kWarrior},
        {"same", [&] { form.combo.SetText(kWarrior); }, {"returned"}, kWarrior},
        {"typed", [&] { Type(ComboEdit(form.combo), "!"); }, {"combo " + kWarrior + "!", "returned"}, kWarrior + "!"},
        {"picked", [&] { Pick(form.combo, 1); }, {"combo " + kMage, "returned"}, kMage},
        {"picked again", [&] { Pick(form.combo, 2); }, {"combo Thief", "returned"}, "Thief"},
        {"set after pick", [&] { form.combo.SetText("Rogue"); }, {"combo Rogue", "returned"}, "Rogue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.act), c.expected);
        EXPECT_EQ(form.combo.Text(), c.after);
    }
    EXPECT_EQ(form.combo.Items(), (std::vector<std::string>{kWarrior, kMage, "Thief"}));
}

TEST_F(Controls, SettersReplaceTheTextOnlyWhenItDiffers) {
    // Static because the hook is a captureless lambda, converted to the plain function pointer
    // SetWindowsHookExW takes.
    static std::map<HWND, int> setTexts;
    HHOOK hook = SetWindowsHookExW(
        WH_CALLWNDPROC,
        [](int code, WPARAM wParam, LPARAM lParam) CALLBACK -> LRESULT {
            auto* msg = reinterpret_cast<CWPSTRUCT*>(lParam);
            // Counts every WM_SETTEXT delivered to a window on this thread, including those raised
            // by the setters.
            if (code == HC_ACTION && msg->message == WM_SETTEXT) ++setTexts[msg->hwnd];
            return CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    struct Case {
        const char* name;
        HWND hwnd;
        std::function<void(const std::string&)> set;
        std::function<std::string()> get;
    } cases[] = {
        {"form", Hwnd(form), [&](auto& t) { form.SetCaption(t); }, [&] { return form.Caption(); }},
        {"button", Hwnd(form.button), [&](auto& t) { form.button.SetCaption(t); },
         [&] { return form.button.Caption(); }},
        {"label", Hwnd(form.label), [&](auto& t) { form.label.SetCaption(t); }, [&] { return form.label.Caption(); }},
        {"edit", Hwnd(form.edit), [&](auto& t) { form.edit.SetText(t); }, [&] { return form.edit.Text(); }},
        {"combo", Hwnd(form.combo), [&](auto& t) { form.combo.SetText(t); }, [&] { return form.combo.Text(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setTexts.clear();
        c.set(kWarrior);
        c.set(kWarrior);
        // Two equal sets give only one WM_SETTEXT.
        EXPECT_EQ(setTexts[c.hwnd], 1);
        EXPECT_EQ(c.get(), kWarrior);
        // A text shows up to its first NUL, and counts as the same as that part.
        c.set(kMage + std::string(4, '\0'));
        c.set(kMage);
        EXPECT_EQ(setTexts[c.hwnd], 2);
        EXPECT_EQ(c.get(), kMage);
    }
    UnhookWindowsHookEx(hook);
}

TEST_F(Controls, ArrowClicksStepThePositionAndRaiseClickAlsoAtTheEnds) {
    struct Case {
        const char* name;
        UpDown* upDown;
        int start;
        bool up;
        int expected;
    } cases[] = {
        {"right arrow", &form.horizontal, 2, true, 3},  {"left arrow", &form.horizontal, 2, false, 1},
        {"right at max", &form.horizontal, 5, true, 5}, {"left at min", &form.horizontal, 0, false, 0},
        {"upper arrow", &form.vertical, 4, true, 5},    {"lower arrow", &form.vertical, 4, false, 3},
        {"upper at max", &form.vertical, 9, true, 9},   {"lower at min", &form.vertical, 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.upDown->SetPosition(c.start);
        HWND hwnd = Hwnd(*c.upDown);
        RECT rc;
        GetClientRect(hwnd, &rc);
        bool horizontal = c.upDown == &form.horizontal;
        // Horizontal: the right half is up. Vertical: the upper half.
        int x = horizontal ? (c.up ? rc.right * 3 / 4 : rc.right / 4) : rc.right / 2;
        int y = horizontal ? rc.bottom / 2 : (c.up ? rc.bottom / 4 : rc.bottom * 3 / 4);
        std::string name = horizontal ? "horizontal " : "vertical ";
        // At either end the click still raises onClick once, with the position unchanged: "right
        // at max" from 5 logs "horizontal 5".
        EXPECT_EQ(Run([&] { ClickAt(hwnd, x, y); }), (Log{name + std::to_string(c.expected), "returned"}));
        EXPECT_EQ(c.upDown->Position(), c.expected);
    }
}

TEST_F(Controls, UpDownPositionFromCodeStaysInRangeAndRaisesNothing) {
    struct Case {
        int set, expected;
    } cases[] = {{3, 3}, {-4, 0}, {99, 5}, {5, 5}};
    // The horizontal range is 0 to 5: -4 clamps to 0, 99 clamps to 5, and no setting raises an
    // event.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(Run([&] { form.horizontal.SetPosition(c.set); }), (Log{"returned"}));
        EXPECT_EQ(form.horizontal.Position(), c.expected);
    }
    // Raising the maximum keeps the position 5 and lets a later setting reach 7.
    form.horizontal.SetMax(8);
    EXPECT_EQ(form.horizontal.Max(), 8);
    EXPECT_EQ(form.horizontal.Position(), 5);
    form.horizontal.SetPosition(7);
    EXPECT_EQ(form.horizontal.Position(), 7);
}

TEST_F(Controls, CheckBoxFlipsOnAClickAndNotFromCode) {
    // BM_CLICK toggles, and the handler sees the new state; SetChecked from code raises nothing.
    EXPECT_EQ(Run([&] { SendMessageW(Hwnd(form.check), BM_CLICK, 0, 0); }), (Log{"checked", "returned"}));
    EXPECT_EQ(Run([&] { SendMessageW(Hwnd(form.check), BM_CLICK, 0, 0); }), (Log{"unchecked", "returned"}));
    EXPECT_EQ(Run([&] { form.check.SetChecked(true); }), (Log{"returned"}));
    EXPECT_TRUE(form.check.Checked());
}

TEST_F(Controls, ButtonIsClickedByMouseEnterSpaceAndItsAccelerator) {
    HWND button = Hwnd(form.button);
    form.button.SetFocus();
    ASSERT_EQ(GetFocus(), button);
    // BM_CLICK clicks at once; keys are posted and reach the button through the event loop's dialog keys.
    struct Case {
        const char* name;
        std::function<void()> act;
        Log expected;
    } cases[] = {
        {"click", [&] { SendMessageW(button, BM_CLICK, 0, 0); }, {"button", "returned"}},
        {"enter", [&] { PostMessageW(button, WM_KEYDOWN, VK_RETURN, 1); }, {"returned", "button"}},
        {"space",
         [&] {
             PostMessageW(button, WM_KEYDOWN, VK_SPACE, 1);
             // Key-up lParam: repeat count 1, with the previous-state and transition bits set.
             PostMessageW(button, WM_KEYUP, VK_SPACE, 0xC0000001);
         },
         {"returned", "button"}},
        {"alt+x from the edit",
         [&] {
             form.edit.SetFocus();
             // Bit 29 is the Alt flag of a WM_SYSCHAR, making this Alt+X, the button's accelerator
             // from its caption.
             PostMessageW(Hwnd(form.edit), WM_SYSCHAR, 'x', 1 << 29);
         },
         {"returned", "button"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.act), c.expected);
    }
    // The Win32 window itself is disabled too, not only the wrapper's state.
    form.button.SetEnabled(false);
    EXPECT_FALSE(form.button.Enabled());
    EXPECT_FALSE(IsWindowEnabled(button));
}

TEST_F(Controls, TabFollowsCreationOrderOverControlsInTheTabOrder) {
    form.edit.SetFocus();
    // edit (0), button (0), check (1), combo (2), arrows; shortEdit and readOnlyEdit are not in it.
    HWND expected[] = {Hwnd(form.button), Hwnd(form.check), ComboEdit(form.combo), Hwnd(form.edit)};
    // Each Tab is posted to whatever has the focus and pumped, so the event loop's dialog-key
    // handling moves it. The last step wraps from the combo box back to edit.
    for (HWND next : expected) {
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
        PumpUntilIdle();
        EXPECT_EQ(GetFocus(), next);
    }
}

TEST_F(Controls, TabIntoAnEditLeavesItsTextUnselectedSoTypingGoesInBesideIt) {
    form.edit.SetText("5");
    form.combo.SetFocus();
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);  // from the last in the tab order round to the edit
    PumpUntilIdle();
    ASSERT_EQ(GetFocus(), Hwnd(form.edit));
    DWORD start = 0, end = 0;
    SendMessageW(Hwnd(form.edit), EM_GETSEL, WPARAM(&start), LPARAM(&end));
    // Equal start and end mean nothing is selected, so a typed character does not replace "5".
    EXPECT_EQ(start, end);
    PostMessageW(GetFocus(), WM_KEYDOWN, '1', 1);  // the event loop makes the character of it
    PumpUntilIdle();
    EXPECT_EQ(form.edit.Text(), "15");  // the caret at the start of a text set by code
}

TEST_F(Controls, EscDoesNothingButCloseADroppedList) {
    auto esc = [] {
        HWND focus = GetFocus();
        PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageW(focus, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    };
    struct Case {
        const char* name;
        HWND focus;
    } cases[] = {
        {"edit", Hwnd(form.edit)},
        {"button", Hwnd(form.button)},
        {"check box", Hwnd(form.check)},
        {"combo box", ComboEdit(form.combo)},
    };
    form.edit.SetText("abc");
    // Focus, visibility and the edit's text must all come through Esc unchanged, whichever control
    // has the focus.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFocus(c.focus);
        EXPECT_EQ(Run(esc), (Log{"returned"}));
        EXPECT_TRUE(form.Visible());
        EXPECT_EQ(GetFocus(), c.focus);
        EXPECT_EQ(form.edit.Text(), "abc");
    }
    // What the dialog manager would send for Esc and for Enter with nothing to press.
    EXPECT_EQ(Run([&] { SendMessageW(Hwnd(form), WM_COMMAND, IDCANCEL, 0); }), (Log{"returned"}));
    EXPECT_EQ(Run([&] { SendMessageW(Hwnd(form), WM_COMMAND, IDOK, 0); }), (Log{"returned"}));

    SetFocus(ComboEdit(form.combo));
    // With the list dropped, Esc must close it, and still log nothing and leave the form shown.
    SendMessageW(Hwnd(form.combo), CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(SendMessageW(Hwnd(form.combo), CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Run(esc), (Log{"returned"}));
    EXPECT_FALSE(SendMessageW(Hwnd(form.combo), CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_TRUE(form.Visible());
}

TEST_F(Controls, AnEditDesignedWithTheArrowShowsItOverItsText) {
    HCURSOR arrow = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    HCURSOR beam = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_IBEAM));
    struct Case {
        const char* name;
        HWND edit;
        HCURSOR expected;
    } cases[] = {{"arrow", Hwnd(form.arrowEdit), arrow}, {"default", Hwnd(form.edit), beam}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the cursor first means the one found afterwards can only come from the edit's
        // WM_SETCURSOR handling.
        SetCursor(nullptr);
        SendMessageW(c.edit, WM_SETCURSOR, WPARAM(c.edit), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor(), c.expected);
    }
}

TEST_F(Controls, DisablingTheFocusedControlPassesTheFocusOn) {
    form.button.SetFocus();
    // The focus moves on to the next control, the check box, rather than being left on a disabled
    // window.
    form.button.SetEnabled(false);
    EXPECT_EQ(GetFocus(), Hwnd(form.check));
    form.button.SetEnabled(true);
    EXPECT_TRUE(form.button.Enabled());
}

// A form that asks for the focus on one of its buttons before it is ever shown.
class FocusForm : public Form {
public:
    // Never shown at creation; second asks for the focus before the form was ever active.
    FocusForm() : Form({.caption = "Focus", .clientWidth = 200, .clientHeight = 100, .left = 300, .top = 200}) {
        first.Create({.parent = this, .left = 10, .top = 10, .caption = "First"});
        second.Create({.parent = this, .left = 10, .top = 40, .caption = "Second"});
        second.SetFocus();
    }
    Button first, second;
};

TEST_F(Controls, FocusAskedForBeforeActivationArrivesWithItAndComesBackAfterwards) {
    FocusForm& other = app.CreateForm<FocusForm>();
    other.Show();
    PumpUntilIdle();
    // The focus asked for before the first show arrives when the form is activated.
    EXPECT_EQ(GetFocus(), Hwnd(other.second));

    other.first.SetFocus();  // the form is active: at once
    EXPECT_EQ(GetFocus(), Hwnd(other.first));
    form.Show();
    PumpUntilIdle();
    EXPECT_TRUE(IsChild(Hwnd(form), GetFocus()));
    // Kept while the other form is active; the focus stays on form's control.
    other.second.SetFocus();  // not active: kept for later
    EXPECT_TRUE(IsChild(Hwnd(form), GetFocus()));
    other.Show();
    PumpUntilIdle();
    EXPECT_EQ(GetFocus(), Hwnd(other.second));
    // Switching away and back restores the control that had the focus when the form was left.
    form.Show();
    other.Show();
    PumpUntilIdle();
    EXPECT_EQ(GetFocus(), Hwnd(other.second));  // the control that had it when the form was left
}

}  // namespace
}  // namespace tarvel::ui
