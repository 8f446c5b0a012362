// The headless driver: what a player does to the windows of the headless backend, for tests.

#include <algorithm>
#include <stdexcept>

#include "platform/ui/Backend.h"
#include "platform/ui/Form.h"
#include "platform/ui/headless/Driver.h"

namespace tarvel::ui {
namespace headless {
namespace {

// The headless backend's shared state, reached through the application for the run: the active
// form, its history, the loop and exit flags and the queues of recorded boxes and of answers given
// by the test.
AppNative& A() { return *App().Native(); }

// Bounds the paints a single idle pass may run; reaching it means handlers keep asking one another
// for paints.
constexpr int kPaintLimit = 1000;

// What an idle event loop does: the pending paints, until none is left.
void Idle() {
    // Each round paints the first form, in creation order, whose paint is pending and that is
    // visible and not minimized; a hidden or minimized form keeps its paint pending. It stops as
    // soon as the loop has ended.
    for (int round = 0;; ++round) {
        if (A().loopEnded) return;
        Form* next = nullptr;
        for (auto& f : App().Forms()) {
            FormNative& n = *f->Native();
            if (n.needsPaint && n.visible && !n.minimized) {
                next = f.get();
                break;
            }
        }
        if (!next) return;
        // After 1000 paints with one still pending this throws; it is no HaltRequest, so it leaves
        // Act and reaches the test.
        if (round == kPaintLimit) throw std::runtime_error("the forms paint one another without end");
        // Cleared before the handler runs, so a handler that asks for its form to be drawn again
        // gets one more round.
        next->Native()->needsPaint = false;
        App().Dispatch(next->onPaint);
    }
}

// One action of the player, then the idle loop; an ending program ends its forms here.
template <class F>
bool Act(F&& action) {
    // Halt arrives as a HaltRequest thrown from inside a handler; the forms end here. The exit
    // code is set only after EndForms, so Ended() stays false while the forms' own events run.
    if (Ended()) return false;
    try {
        action();
        Idle();
    } catch (const HaltRequest& h) {
        A().loopEnded = true;
        App().EndForms();
        A().exitCode = h.exitCode;
        return true;
    }
    // Closing the main form only marks the loop ended, and Idle then skips the pending paints; the
    // forms end here with exit code 0, unless a halt already set a code.
    if (A().loopEnded && !A().exitCode) {
        App().EndForms();
        A().exitCode = 0;
    }
    return true;
}

// A form disabled by a modal form, a hidden one or a minimized one takes no input.
bool FormTakesInput(const Form& f) {
    const FormNative& n = *f.Native();
    return !Ended() && n.visible && n.enabled && !n.minimized;
}

void Focus(Control& c) {
    // Activation comes first and may raise deactivated and activated events; the focus is set
    // after them.
    ActivateForm(c.Parent());
    c.Parent()->Native()->focus = &c;
}

}  // namespace

void Start() {
    // An empty action, so that only the idle pass runs: the first paints of the forms shown at
    // their creation.
    Act([] {});
}

// A control with no form is never clickable; it also needs its own enabled flag.
bool Clickable(const Control& c) { return c.Parent() && FormTakesInput(*c.Parent()) && c.Native()->enabled; }

bool Click(Button& b) {
    if (!Clickable(b)) return false;
    return Act([&] {
        Focus(b);
        App().Dispatch(b.onClick);
    });
}

bool Click(CheckBox& box) {
    if (!Clickable(box)) return false;
    return Act([&] {
        Focus(box);
        // Flipped before onClick runs, so the handler reads the new state.
        box.Native()->checked = !box.Native()->checked;
        App().Dispatch(box.onClick);
    });
}

bool Type(Edit& edit, std::string_view text) {
    ControlNative& n = *edit.Native();
    if (!Clickable(edit) || n.readOnly) return false;
    return Act([&] {
        Focus(edit);
        // The maximum length cuts the paste: with 3, "abcdef" becomes "abc". If the result equals
        // the current text, nothing is raised, but the focus still moves and the paints still run.
        std::string pasted(text.substr(0, n.maxLength > 0 ? size_t(n.maxLength) : text.size()));
        if (pasted == n.text) return;
        n.text = pasted;
        n.caret = pasted.size();
        App().Dispatch(edit.onChange);
    });
}

bool TypeKeys(Edit& edit, std::string_view keys) {
    ControlNative& n = *edit.Native();
    if (!Clickable(edit) || n.readOnly) return false;
    return Act([&] {
        Focus(edit);
        for (char key : keys) {
            // Clamped before each key, because an onChange handler may have shortened the text
            // through SetText. For example "ab" with the caret at 2 and the keys "c\b" gives
            // "abc", then "ab", and raises two changes.
            n.caret = std::min(n.caret, n.text.size());
            if (key == '\b') {
                // Backspace at the start, or a character typed into a full edit, is skipped and
                // raises nothing.
                if (n.caret == 0) continue;
                n.text.erase(--n.caret, 1);
            } else {
                if (n.maxLength > 0 && n.text.size() >= size_t(n.maxLength)) continue;
                n.text.insert(n.caret++, 1, key);
            }
            App().Dispatch(edit.onChange);
            Idle();
        }
    });
}

bool Type(ComboBox& box, std::string_view text) {
    ControlNative& n = *box.Native();
    if (!Clickable(box)) return false;
    return Act([&] {
        Focus(box);
        if (n.text == text) return;
        n.text = text;
        App().Dispatch(box.onChange);
    });
}

bool Pick(ComboBox& box, size_t index) {
    ControlNative& n = *box.Native();
    // An index past the items is refused like a disabled control, and nothing runs.
    if (!Clickable(box) || index >= box.Items().size()) return false;
    return Act([&] {
        Focus(box);
        if (n.text == box.Items()[index]) return;
        n.text = box.Items()[index];
        App().Dispatch(box.onChange);
    });
}

bool ClickArrow(UpDown& updown, bool up) {
    if (!Clickable(updown)) return false;
    return Act([&] {
        // The form is activated, but the keyboard focus does not move to the arrows.
        ActivateForm(updown.Parent());
        ControlNative& n = *updown.Native();
        // At an end of the range the position stays put: with a range of 0 to 5 at 5, up leaves 5,
        // and onClick still runs.
        n.position = std::clamp(n.position + (up ? 1 : -1), updown.Min(), updown.Max());
        App().Dispatch(updown.onClick);
    });
}

bool Activate(Form& form) {
    if (!FormTakesInput(form)) return false;
    return Act([&] { ActivateForm(&form); });
}

bool Paint(Form& form) {
    // Needs no enabled flag, so a form disabled by a modal form still paints.
    if (Ended() || !form.Visible() || form.Native()->minimized) return false;
    return Act([&] { form.Native()->needsPaint = true; });
}

bool ClickBackground(Form& form) {
    if (!FormTakesInput(form)) return false;
    return Act([&] {
        ActivateForm(&form);
        App().Dispatch(form.onClick);
    });
}

bool Minimize(Form& form) {
    if (Ended() || !form.Visible() || form.Native()->minimized) return false;
    return Act([&] {
        form.Native()->minimized = true;
        App().Dispatch(form.onResize);
        // onResize runs first; then the focus goes back to the form that had it before, if this
        // one was active.
        PassActivationOn(&form);
    });
}

bool Restore(Form& form) {
    if (Ended() || !form.Visible() || !form.Native()->minimized) return false;
    return Act([&] {
        form.Native()->minimized = false;
        App().Dispatch(form.onResize);
        form.Native()->needsPaint = true;
        ActivateForm(&form);
    });
}

bool CloseBox(Form& form) {
    // A form designed without a system menu has no close box. Close on the main form only ends the
    // loop; Act then ends the forms.
    if (!FormTakesInput(form) || !form.Native()->args.systemMenu) return false;  // no box to click
    return Act([&] { form.Close(); });
}

Form* ActiveForm() { return A().active; }

// True only while the control's form is the active form and the control is the focus that form
// remembers.
bool HasFocus(const Control& c) { return c.Parent() && A().active == c.Parent() && c.Parent()->Native()->focus == &c; }

const std::vector<std::string>& Errors() { return A().errors; }
void ClearErrors() { A().errors.clear(); }
const std::vector<std::string>& Notices() { return A().notices; }
const std::vector<std::string>& BoxQuestions() { return A().boxQuestions; }
// Queued; AskBox takes the answers oldest first.
void AnswerBox(bool yes) { A().boxAnswers.push_back(yes); }

void AnswerModal(std::function<void(Form&)> answer) { A().modalAnswers.push_back(std::move(answer)); }
void AnswerFileDialog(std::optional<std::string> path) { A().fileAnswers.push_back(std::move(path)); }
const std::vector<FileDialogSeen>& FileDialogs() { return A().fileDialogs; }

// The program has ended once an exit code is recorded.
bool Ended() { return A().exitCode.has_value(); }
int ExitCode() { return A().exitCode.value_or(-1); }

const ControlNative& Look(const Control& control) { return *control.Native(); }
const FormNative& Look(const Form& form) { return *form.Native(); }

}  // namespace headless
}  // namespace tarvel::ui
