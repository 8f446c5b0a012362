// The dispatch point on the real windows: an error raised in any handler becomes exactly one error box,
// captioned with the application's title, and the program goes on.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ToolkitDriver.h"
#include "platform/files/IoError.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/UpDown.h"

namespace tarvel::ui {
namespace {

using testing::BoxAnswerer;
using testing::ClickAt;
using testing::Hwnd;
using testing::PumpUntilIdle;

// Checks that an exception thrown from any form or control handler is caught where the message is
// dispatched and shown as exactly one message box captioned with the application's title, after
// which the program keeps running. FailingForm gives its button, edit, up-down and background
// click one shared lambda. That lambda logs "before", calls toThrow and then logs "after", so a
// log holding only "before" shows the handler stopped at the throw. Each test sets toThrow before
// it triggers a handler, and BoxAnswerer records the boxes that appear.
std::function<void()> toThrow;  // what the handlers of the next form raise

class FailingForm : public Form {
public:
    FailingForm()
        : Form(
              {.caption = "Failing", .clientWidth = 300, .clientHeight = 200, .left = 30, .top = 30, .visible = true}) {
        button.Create({.parent = this, .left = 10, .top = 10, .width = 80, .height = 25, .caption = "Go"});
        edit.Create({.parent = this, .left = 10, .top = 50, .width = 80, .height = 24});
        arrows.Create({.parent = this, .left = 10, .top = 90, .width = 40, .height = 20, .horizontal = true});
        auto fail = [this] {
            log.push_back("before");
            toThrow();
            log.push_back("after");
        };
        // One chained assignment gives all four handlers the same lambda, so the cases differ only
        // in how the handler is reached.
        button.onClick = edit.onChange = arrows.onClick = onClick = fail;
    }
    Button button;
    Edit edit;
    UpDown arrows;
    std::vector<std::string> log;
};

class ErrorBox : public ::testing::Test {
protected:
    // The title is set before any form exists, because every box caption is checked against it.
    ErrorBox() { app.SetTitle("Tarvel Editor"); }
    Application app;
};

TEST_F(ErrorBox, AnErrorInAnyHandlerGivesOneBoxAndTheProgramGoesOn) {
    // This is set before the form is created, since the handlers read toThrow only when they fire.
    toThrow = [] { throw IoError(kIoReadBeyondEnd); };
    FailingForm& form = app.CreateForm<FailingForm>();
    PumpUntilIdle();
    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"button", [&] { SendMessageW(Hwnd(form.button), BM_CLICK, 0, 0); }},
        {"edit change inside SetText", [&] { form.edit.SetText("1"); }},
        {"arrow", [&] { ClickAt(Hwnd(form.arrows), 30, 10); }},
        {"form background", [&] { ClickAt(Hwnd(form), 200, 150); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.log.clear();
        // A fresh answerer for each case keeps Boxes() limited to the boxes raised by that case.
        BoxAnswerer answerer;
        c.act();
        // Pumping before counting lets any queued messages from the action reach the form's
        // handlers.
        PumpUntilIdle();
        ASSERT_EQ(answerer.Boxes().size(), 1u);
        const BoxAnswerer::Box& box = answerer.Boxes()[0];
        EXPECT_EQ(box.caption, L"Tarvel Editor");
        EXPECT_EQ(box.text, L"Read beyond end of file.");
        EXPECT_TRUE(box.foundByTitle);
        // Owned by the active form, which takes no input meanwhile and gets it back afterwards.
        EXPECT_EQ(box.owner, Hwnd(form));
        EXPECT_FALSE(box.ownerEnabled);
        EXPECT_TRUE(form.Enabled());
        EXPECT_EQ(form.log, std::vector<std::string>{"before"});  // the handler ended at the error
    }
}

// IoError codes map to fixed texts, and an unknown code such as 123 becomes "I/O error 123.". A
// message that already ends in a full stop gets no second one, and a thrown non-exception value
// such as 42 shows "Unknown error.".
TEST_F(ErrorBox, TheBoxShowsTheErrorsTextWithAFullStop) {
    FailingForm& form = app.CreateForm<FailingForm>();
    struct Case {
        std::function<void()> raise;
        std::wstring text;
    } cases[] = {
        {[] { throw IoError(kIoFileNotFound); }, L"File not found."},
        {[] { throw IoError(kIoAccessDenied); }, L"File access denied."},
        {[] { throw IoError(123); }, L"I/O error 123."},
        {[] { throw std::runtime_error("Stopped."); }, L"Stopped."},
        {[] { throw std::runtime_error("\xCE\xF8\xE8\xE1\xEA\xE0"); }, L"\u041E\u0448\u0438\u0431\u043A\u0430."},
        {[] { throw 42; }, L"Unknown error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        toThrow = c.raise;
        BoxAnswerer answerer;
        // No pump is needed here: the sent BM_CLICK runs the handler before SendMessageW returns,
        // so the box is already recorded.
        SendMessageW(Hwnd(form.button), BM_CLICK, 0, 0);
        ASSERT_EQ(answerer.Boxes().size(), 1u);
        EXPECT_EQ(answerer.Boxes()[0].text, c.text);
    }
}

class FailingAtCreation : public Form {
public:
    FailingAtCreation() : Form({.caption = "Created", .clientWidth = 100, .clientHeight = 80, .visible = true}) {
        onCreate = [] { throw IoError(kIoReadBeyondEnd); };
    }
};

TEST_F(ErrorBox, AnErrorAtCreationIsReportedWithoutAnOwnerAndTheFormIsStillShown) {
    // The answerer must exist before CreateForm, because onCreate throws during creation.
    BoxAnswerer answerer;
    Form& form = app.CreateForm<FailingAtCreation>();
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].text, L"Read beyond end of file.");
    EXPECT_EQ(answerer.Boxes()[0].owner, nullptr);
    // The error from onCreate does not stop the form from being shown.
    EXPECT_TRUE(form.Visible());
}

}  // namespace
}  // namespace tarvel::ui
