// A form's events on the real windows: the activation rule, hidden before the window disappears, the close
// box, the event loop's end, and the end at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ToolkitDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

namespace tarvel::ui {
namespace {

using testing::BoxAnswerer;
using testing::ClickAt;
using testing::Hwnd;
using testing::PumpUntilIdle;

std::vector<std::string> events;

// A form that writes each of its events into `events` as "<name> <event>"; its hidden event also notes
// whether the window was still on the screen.
template <char Name>
class LogForm : public Form {
public:
    LogForm()
        : Form({.caption = std::string("Form ") + Name,
                .clientWidth = 200,
                .clientHeight = 120,
                .left = 40 + 60 * (Name - 'A'),
                .top = 40 + 40 * (Name - 'A'),
                .visible = Name != 'H'}) {
        auto log = [](const char* what) { return [what] { events.push_back(std::string(1, Name) + " " + what); }; };
        onCreate = log("create");
        onDestroy = log("destroy");
        onShow = log("show");
        onHide = [this] { events.push_back(std::string(1, Name) + (Visible() ? " hide (visible)" : " hide (gone)")); };
        onActivate = log("activate");
        onDeactivate = log("deactivate");
        onPaint = log("paint");
        onResize = log("resize");
        onClick = log("click");
    }
};
using FormA = LogForm<'A'>;
using FormB = LogForm<'B'>;
using FormC = LogForm<'C'>;
using HiddenForm = LogForm<'H'>;

// Paint and resize come whenever the system likes; the activation rule is about the others.
std::vector<std::string> Without(std::initializer_list<const char*> kinds) {
    std::vector<std::string> kept;
    for (const std::string& e : events) {
        bool drop = false;
        for (const char* kind : kinds) drop |= e.ends_with(std::string(" ") + kind);
        if (!drop) kept.push_back(e);
    }
    return kept;
}
std::vector<std::string> Activity() { return Without({"paint", "resize"}); }

using Events = std::vector<std::string>;

class FormEvents : public ::testing::Test {
protected:
    FormEvents() {
        events.clear();
        app.SetTitle("Tarvel Editor");
    }
    void Settle() { PumpUntilIdle(); }
    Application app;
};

TEST_F(FormEvents, FirstFormIsActivatedOnItsFirstShowAndSwitchingRaisesBothSides) {
    FormA& a = app.CreateForm<FormA>();
    Settle();
    EXPECT_EQ(Activity(), (Events{"A create", "A show", "A activate"}));
    EXPECT_EQ(GetActiveWindow(), Hwnd(a));

    events.clear();
    FormB& b = app.CreateForm<FormB>();
    Settle();
    EXPECT_EQ(Activity(), (Events{"B create", "B show", "A deactivate", "B activate"}));
    EXPECT_EQ(GetActiveWindow(), Hwnd(b));

    // The player brings A to the front, then B again.
    struct Case {
        Form* to;
        Events expected;
    } cases[] = {{&a, {"B deactivate", "A activate"}}, {&b, {"A deactivate", "B activate"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.back());
        events.clear();
        SetForegroundWindow(Hwnd(*c.to));
        Settle();
        EXPECT_EQ(Activity(), c.expected);
        EXPECT_EQ(GetActiveWindow(), Hwnd(*c.to));
    }

    // Show on a form that is already visible only brings it to the front.
    events.clear();
    a.Show();
    Settle();
    EXPECT_EQ(Activity(), (Events{"B deactivate", "A activate"}));
}

TEST_F(FormEvents, HiddenFormIsCreatedWithoutEventsAndShowActivatesIt) {
    FormA& a = app.CreateForm<FormA>();
    HiddenForm& h = app.CreateForm<HiddenForm>();
    Settle();
    EXPECT_FALSE(h.Visible());
    EXPECT_EQ(Activity(), (Events{"A create", "A show", "A activate", "H create"}));

    events.clear();
    h.Show();
    Settle();
    EXPECT_TRUE(h.Visible());
    EXPECT_EQ(Activity(), (Events{"H show", "A deactivate", "H activate"}));
    EXPECT_EQ(GetActiveWindow(), Hwnd(h));
    (void)a;
}

TEST_F(FormEvents, HidingTheActiveFormActivatesTheFormActiveBeforeIt) {
    FormA& a = app.CreateForm<FormA>();
    FormB& b = app.CreateForm<FormB>();
    FormC& c = app.CreateForm<FormC>();
    SetForegroundWindow(Hwnd(b));  // order of activation: A, C, B
    SetForegroundWindow(Hwnd(c));  // A, B, C
    Settle();

    // A is put on top of the others without being activated: the order of activation, not the order on
    // the screen, says who comes next.
    SetWindowPos(Hwnd(a), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Settle();
    events.clear();
    c.Hide();
    Settle();
    EXPECT_EQ(Activity(), (Events{"C hide (visible)", "C deactivate", "B activate"}));
    EXPECT_EQ(GetActiveWindow(), Hwnd(b));
    EXPECT_FALSE(c.Visible());

    events.clear();
    b.Close();  // not the main form: only hidden
    EXPECT_FALSE(PumpUntilIdle());
    EXPECT_EQ(Activity(), (Events{"B hide (visible)", "B deactivate", "A activate"}));
    EXPECT_EQ(GetActiveWindow(), Hwnd(a));

    // Hiding a form that is not active changes no activation; hiding a hidden one raises nothing.
    b.Show();
    Settle();
    events.clear();
    a.Hide();
    c.Hide();
    Settle();
    EXPECT_EQ(Activity(), (Events{"A hide (visible)"}));
    EXPECT_EQ(GetActiveWindow(), Hwnd(b));
}

TEST_F(FormEvents, ChildThatEnablesItsParentWhenHiddenHandsTheActivationBack) {
    FormA& a = app.CreateForm<FormA>();
    FormB& b = app.CreateForm<FormB>();
    Settle();
    // As a child window does: it disables its parent while active and enables it again when it hides.
    a.SetEnabled(false);
    b.onHide = [&] {
        events.push_back(b.Visible() ? "B hide (visible)" : "B hide (gone)");
        a.SetEnabled(true);
    };
    events.clear();
    b.Close();
    Settle();
    EXPECT_EQ(Activity(), (Events{"B hide (visible)", "B deactivate", "A activate"}));
    EXPECT_EQ(GetActiveWindow(), Hwnd(a));
    EXPECT_TRUE(a.Enabled());
}

TEST_F(FormEvents, ShowModalWaitsUntilHiddenAndEnablesOnlyTheFormsItDisabled) {
    FormA& a = app.CreateForm<FormA>();
    FormB& b = app.CreateForm<FormB>();
    HiddenForm& h = app.CreateForm<HiddenForm>();
    b.SetEnabled(false);  // disabled by someone else: stays so
    SetForegroundWindow(Hwnd(a));
    Settle();
    events.clear();

    bool aEnabledMeanwhile = true, hActiveMeanwhile = false;
    testing::WhileWaiting answer([&] {
        if (!h.Visible()) return false;
        aEnabledMeanwhile = a.Enabled();
        hActiveMeanwhile = GetActiveWindow() == Hwnd(h);
        h.Close();
        return true;
    });
    h.ShowModal();
    EXPECT_TRUE(answer.Done());
    EXPECT_FALSE(aEnabledMeanwhile);
    EXPECT_TRUE(hActiveMeanwhile);
    EXPECT_TRUE(a.Enabled());
    EXPECT_FALSE(b.Enabled());
    EXPECT_FALSE(h.Visible());
    Settle();
    EXPECT_EQ(GetActiveWindow(), Hwnd(a));
    EXPECT_EQ(Activity(),
              (Events{"H show", "A deactivate", "H activate", "H hide (visible)", "H deactivate", "A activate"}));
}

TEST_F(FormEvents, MessageBoxesAndOtherWindowsRaiseNoActivation) {
    FormA& a = app.CreateForm<FormA>();
    Settle();

    events.clear();
    {
        BoxAnswerer answerer;
        app.ShowError("Something");
        EXPECT_EQ(answerer.Boxes().size(), 1u);
    }
    Settle();
    EXPECT_EQ(Activity(), Events{});
    EXPECT_EQ(GetActiveWindow(), Hwnd(a));

    // A window that is not a form, as another application's would be: leaving for it and coming back
    // raise nothing.
    HWND other = CreateWindowExW(0, L"STATIC", L"Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 400, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    SetForegroundWindow(other);
    Settle();
    EXPECT_EQ(GetActiveWindow(), other);
    SetForegroundWindow(Hwnd(a));
    Settle();
    EXPECT_EQ(GetActiveWindow(), Hwnd(a));
    EXPECT_EQ(Activity(), Events{});
    DestroyWindow(other);
}

TEST_F(FormEvents, PaintResizeAndBackgroundClick) {
    FormA& a = app.CreateForm<FormA>();
    Settle();
    HWND hwnd = Hwnd(a);

    struct Case {
        const char* name;
        void (*act)(HWND);
        const char* expected;
    } cases[] = {
        {"paint", [](HWND h) { InvalidateRect(h, nullptr, TRUE), UpdateWindow(h); }, "A paint"},
        {"minimise", [](HWND h) { ShowWindow(h, SW_MINIMIZE); }, "A resize"},
        {"restore", [](HWND h) { ShowWindow(h, SW_RESTORE); }, "A resize"},
        {"click", [](HWND h) { ClickAt(h, 20, 30); }, "A click"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        c.act(hwnd);
        Settle();
        EXPECT_NE(std::find(events.begin(), events.end(), c.expected), events.end());
    }

    // Pressed on the background but let go outside it is no click.
    events.clear();
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 30));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(-5, 500));
    Settle();
    EXPECT_EQ(std::count(events.begin(), events.end(), "A click"), 0);
}

// Minimised without the program's own minimise (another program's ShowWindow), the main form still comes
// back by its restore command, the task bar's.
TEST_F(FormEvents, AMainFormMinimisedFromOutsideComesBackByItsRestoreCommand) {
    FormA& a = app.CreateForm<FormA>();
    Settle();
    HWND hwnd = Hwnd(a);
    ShowWindow(hwnd, SW_MINIMIZE);
    Settle();
    ASSERT_TRUE(IsIconic(hwnd));
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    Settle();
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST_F(FormEvents, ClosingTheMainFormEndsRunWithZeroAndEndsTheFormsInReverse) {
    FormA& a = app.CreateForm<FormA>();
    FormB& b = app.CreateForm<FormB>();
    Settle();
    PostMessageW(Hwnd(b), WM_CLOSE, 0, 0);  // the close box of a form that is not the main one
    EXPECT_FALSE(PumpUntilIdle());
    EXPECT_FALSE(b.Visible());
    EXPECT_TRUE(a.Visible());

    events.clear();
    PostMessageW(Hwnd(a), WM_CLOSE, 0, 0);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(Activity(), (Events{"B destroy", "A hide (visible)", "A destroy"}));
}

TEST_F(FormEvents, HideOfTheMainFormDoesNotEndTheLoop) {
    FormA& a = app.CreateForm<FormA>();
    Settle();
    a.Hide();
    EXPECT_FALSE(PumpUntilIdle());
    EXPECT_FALSE(a.Visible());
    a.Close();
    EXPECT_TRUE(PumpUntilIdle());
}

TEST(FormEnd, HaltEndsTheFormsThenTheProcessWithItsCode) {
    auto run = [](int code) {
        Application app;
        Form& a = app.CreateForm<FormA>();
        a.onHide = [] { std::fprintf(stderr, "hidden;"); };
        a.onDestroy = [] { std::fprintf(stderr, "destroyed;"); };
        app.Halt(code);
    };
    EXPECT_EXIT(run(0), ::testing::ExitedWithCode(0), "hidden;destroyed;");
    EXPECT_EXIT(run(3), ::testing::ExitedWithCode(3), "hidden;destroyed;");
}

}  // namespace
}  // namespace tarvel::ui
