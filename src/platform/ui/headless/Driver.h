#pragma once
// The headless driver: what a player (and the platform) does to the windows, for tests. Every action is
// refused, returning false, where the real screen would not let it through: a disabled control or form,
// a hidden form, an ended program. After each action the pending paints run, as an idle event loop would.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"
#include "platform/ui/UpDown.h"
#include "platform/ui/headless/Native.h"

namespace tarvel::ui::headless {

// Runs what the event loop runs when it starts: the first paints.
void Start();

bool Click(Button& button);
bool Click(CheckBox& box);
// Pastes the text over the edit's whole contents, as one change (the maximum length cuts it).
bool Type(Edit& edit, std::string_view text);
// Types the characters one by one at the caret, each its own change, as the keyboard does.
bool TypeKeys(Edit& edit, std::string_view keys);
bool Type(ComboBox& box, std::string_view text);
bool Pick(ComboBox& box, size_t index);
// Clicks the right ("up") or left arrow.
bool ClickArrow(UpDown& updown, bool up);

// The player clicks into the form: it becomes the active form.
bool Activate(Form& form);
// Some of the form must be drawn again.
bool Paint(Form& form);
bool ClickBackground(Form& form);
bool Minimize(Form& form);
bool Restore(Form& form);
bool CloseBox(Form& form);

Form* ActiveForm();
bool HasFocus(const Control& control);
bool Clickable(const Control& control);

// The error boxes shown so far, each answered with OK at once.
const std::vector<std::string>& Errors();
void ClearErrors();
// The notice boxes shown since the start, in order.
const std::vector<std::string>& Notices();
// The question boxes asked since the start, in order, and the answer the next one gets (No when none).
const std::vector<std::string>& BoxQuestions();
void AnswerBox(bool yes);

// What the player does in the next modal form, while it waits: usually a click on one of its buttons.
// A modal form left without an answer, or still open after it, fails the action that showed it.
void AnswerModal(std::function<void(Form&)> answer);
// The next file dialog returns this path (UTF-8), or nothing for Cancel. A dialog without an answer fails.
void AnswerFileDialog(std::optional<std::string> path);
// The file dialogs shown so far.
const std::vector<FileDialogSeen>& FileDialogs();

bool Ended();
int ExitCode();  // -1 while running

const ControlNative& Look(const Control& control);
const FormNative& Look(const Form& form);

}  // namespace tarvel::ui::headless
