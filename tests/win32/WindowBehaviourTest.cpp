// The editor's windows on the real backend, as the keyboard and the item grid's refill reach them.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Editor.h"
#include "GameFolder.h"
#include "NamedControls.h"
#include "ToolkitDriver.h"
#include "app/EditorState.h"
#include "platform/ui/Application.h"

namespace tarvel {
namespace {

using ui::testing::Hwnd;
using ui::testing::PumpUntilIdle;
using ui::testing::Type;

class EditorWindows : public ::testing::Test {
protected:
    void SetUp() override {
        fixtures::BuildDemoFolder(game.Path());
        CreateEditor(app, PlatformFiles(), game.Path());
        PumpUntilIdle();
    }
    // Opens slot 4 (ten heroes) in the hero editor.
    void OpenSlot() {
        TarvelEdit->SlotButtonClick(4);
        PumpUntilIdle();
        ASSERT_TRUE(SaveEdit->Visible());
    }
    void OpenItems() {
        OpenSlot();
        SaveEdit->Button1Click();
        PumpUntilIdle();
        ASSERT_TRUE(Items->Visible());
    }
    static void Key(WPARAM key) {
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
        PostMessageW(GetFocus(), WM_KEYUP, key, 0xC0000001);
        PumpUntilIdle();
    }

    fixtures::TempFolder game;
    ui::Application app;
};

TEST_F(EditorWindows, TypingAfterTabGoesInBesideTheText) {
    OpenSlot();
    SaveEdit->MoneyX.SetText("5");
    SaveEdit->Cancel.SetFocus();
    Key(VK_TAB);
    ASSERT_EQ(GetFocus(), Hwnd(SaveEdit->MoneyX));
    Key('1');
    EXPECT_EQ(SaveEdit->MoneyX.Text(), "15");
    EXPECT_EQ(Heroes().heroTable[1].Money, 15);
}

TEST_F(EditorWindows, EscDoesNothingInAnyWindow) {
    OpenItems();
    ShowInfo("message");
    PumpUntilIdle();
    // Each window in turn, with the focus on its first control; the question window waits for an answer.
    struct Case {
        const char* name;
        ui::Form* form;
    } cases[] = {{"message", OKWin}, {"items", Items}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.form->Show();
        PumpUntilIdle();
        ASSERT_TRUE(IsChild(Hwnd(*c.form), GetFocus()));
        HWND focus = GetFocus();
        Key(VK_ESCAPE);
        EXPECT_TRUE(c.form->Visible());
        EXPECT_EQ(GetFocus(), focus);
    }
    Items->Button1Click();  // the hero editor and the slot chooser can take the keyboard again
    OKWin->Button1Click();
    PumpUntilIdle();
    SaveEdit->Show();
    PumpUntilIdle();
    Key(VK_ESCAPE);
    EXPECT_TRUE(SaveEdit->Visible());
    SaveEdit->CancelClick();
    PumpUntilIdle();
    TarvelEdit->Show();
    PumpUntilIdle();
    Key(VK_ESCAPE);
    EXPECT_TRUE(TarvelEdit->Visible());
    EXPECT_FALSE(PumpUntilIdle()) << "the program goes on";

    bool escaped = false, stillOpen = false;
    ui::testing::WhileWaiting answer([&] {
        if (!YNWin->Visible()) return false;
        if (!escaped) {
            escaped = true;
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
            return false;
        }
        stillOpen = YNWin->Visible();
        PostMessageW(Hwnd(YNWin->No), BM_CLICK, 0, 0);
        return true;
    });
    EXPECT_FALSE(AskYesNo("question"));
    EXPECT_TRUE(stillOpen);
}

// The windows of this thread that have a button on the task bar: visible, not tool windows, and either
// owned by no window or asking for a button.
std::vector<HWND> TaskBarWindows() {
    std::vector<HWND> found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) CALLBACK -> BOOL {
            LONG ex = GetWindowLongW(h, GWL_EXSTYLE);
            if (IsWindowVisible(h) && !(ex & WS_EX_TOOLWINDOW) && (!GetWindow(h, GW_OWNER) || (ex & WS_EX_APPWINDOW)))
                reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        LPARAM(&found));
    return found;
}

TEST_F(EditorWindows, TheProgramHasOneTaskBarButtonCaptionedWithItsTitle) {
    auto oneButton = [&](const char* when) {
        SCOPED_TRACE(when);
        std::vector<HWND> buttons = TaskBarWindows();
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(ui::testing::TextOf(buttons[0]), L"Tarvel Editor");
        EXPECT_EQ(app.Title(), "Tarvel Editor");
        EXPECT_EQ(HICON(GetClassLongPtrW(buttons[0], GCLP_HICON)),
                  LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1)));
    };
    oneButton("at start");
    OpenItems();
    oneButton("with the hero and item editors");
    ShowInfo("message");
    PumpUntilIdle();
    oneButton("with the message window");
    bool asked = false;
    ui::testing::WhileWaiting answer([&] {
        if (!YNWin->Visible()) return false;
        oneButton("with the question window");
        asked = true;
        PostMessageW(Hwnd(YNWin->No), BM_CLICK, 0, 0);
        return true;
    });
    AskYesNo("question");
    EXPECT_TRUE(asked);
}

TEST_F(EditorWindows, MinimisingAndRestoringKeepTheWindowChain) {
    OpenSlot();
    SaveEdit->MoneyX.SetText("4321");
    PumpUntilIdle();
    ASSERT_EQ(GetActiveWindow(), Hwnd(*SaveEdit));
    SendMessageW(Hwnd(*SaveEdit), WM_SYSCOMMAND, SC_MINIMIZE, 0);  // the hero editor's minimise box
    PumpUntilIdle();
    EXPECT_TRUE(IsIconic(Hwnd(*TarvelEdit)));
    EXPECT_FALSE(SaveEdit->Visible());
    EXPECT_FALSE(TarvelEdit->Enabled()) << "the hero editor was not hidden: the chain holds";
    EXPECT_TRUE(Shared().heroEditorActive);

    SendMessageW(Hwnd(*TarvelEdit), WM_SYSCOMMAND, SC_RESTORE, 0);  // the task bar button
    PumpUntilIdle();
    EXPECT_FALSE(IsIconic(Hwnd(*TarvelEdit)));
    EXPECT_TRUE(TarvelEdit->Visible());
    EXPECT_TRUE(SaveEdit->Visible());
    EXPECT_FALSE(Items->Visible());
    EXPECT_EQ(GetActiveWindow(), Hwnd(*SaveEdit));
    EXPECT_FALSE(TarvelEdit->Enabled());
    EXPECT_EQ(SaveEdit->MoneyX.Text(), "4321");

    // The chain goes on: the item editor over the hero editor, then back down to the slot chooser.
    SaveEdit->Button1Click();
    PumpUntilIdle();
    EXPECT_TRUE(Items->Visible());
    EXPECT_FALSE(SaveEdit->Enabled());
    Items->Button1Click();
    PumpUntilIdle();
    EXPECT_TRUE(SaveEdit->Enabled());
    EXPECT_EQ(GetActiveWindow(), Hwnd(*SaveEdit));
    SaveEdit->CancelClick();
    PumpUntilIdle();
    EXPECT_TRUE(TarvelEdit->Enabled());
    EXPECT_EQ(GetActiveWindow(), Hwnd(*TarvelEdit));
}

// Counts the texts sent to the edits of one window.
class SetTextCounter {
public:
    explicit SetTextCounter(HWND form) : form_(form) {
        current_ = this;
        hook_ = SetWindowsHookExW(WH_CALLWNDPROC, OnCall, nullptr, GetCurrentThreadId());
    }
    ~SetTextCounter() {
        UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    std::map<HWND, int> sent;

private:
    static LRESULT CALLBACK OnCall(int code, WPARAM wParam, LPARAM lParam) {
        auto* call = reinterpret_cast<CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && call->message == WM_SETTEXT && GetParent(call->hwnd) == current_->form_) {
            wchar_t cls[16] = {};
            GetClassNameW(call->hwnd, cls, 16);
            if (lstrcmpiW(cls, L"Edit") == 0) ++current_->sent[call->hwnd];
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline SetTextCounter* current_ = nullptr;
    HWND form_;
    HHOOK hook_;
};

TEST_F(EditorWindows, ARefillSendsNoTextToAnEditThatShowsItAlready) {
    OpenItems();
    {
        SetTextCounter counter(Hwnd(*Items));
        Items->ShowItems();
        EXPECT_TRUE(counter.sent.empty()) << counter.sent.size() << " edits were sent their own text";
    }
    // A key typed into one edit: the grid is taken over and refilled, and only that edit's text, which
    // the refill writes as the stored number, goes out.
    ui::Edit& a2 = Items->Cell('A', 2);
    a2.SetText("7");
    SetTextCounter counter(Hwnd(*Items));
    Type(Hwnd(a2), "x");  // 7x stores 7, shown as 7
    EXPECT_EQ(a2.Text(), "7");
    EXPECT_EQ(counter.sent, (std::map<HWND, int>{{Hwnd(a2), 1}}));
}

}  // namespace
}  // namespace tarvel
