#pragma once
// The headless backend keeps every control and form in memory; the driver reads and drives them.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Types.h"

namespace tarvel::ui {

enum class ControlKind { Button, Label, Edit, ComboBox, UpDown, CheckBox };

struct ControlNative {
    Control* self = nullptr;
    ControlKind kind = ControlKind::Button;
    int left = 0, top = 0, width = 0, height = 0;
    Font font;
    int tabOrder = -1;
    bool enabled = true;
    std::string text;  // caption or contents
    // Edits
    int maxLength = 0;
    bool readOnly = false;
    bool border = true;
    size_t caret = 0;
    Face face = Face::ButtonFace;
    Cursor cursor = Cursor::Default;
    // Labels
    bool centered = false;
    int maxWidth = 0;
    // Up-downs
    int position = 0;
    bool horizontal = false;
    // Check boxes
    bool checked = false;
};

struct FormNative {
    Form* self = nullptr;
    FormArgs args;
    std::string caption;
    bool visible = false;
    bool enabled = true;
    bool minimized = false;
    bool needsPaint = false;
    std::vector<Control*> controls;  // in the order of their creation
    Control* focus = nullptr;
    // While the form runs modally: the forms it disabled.
    bool modal = false;
    std::vector<Form*> disabledByModal;
};

// A file dialog as the headless backend saw it.
struct FileDialogSeen {
    bool save = false;
    std::string title, filterName, filterPattern, defaultExt;
    FileDialogOptions options;
};

struct AppNative {
    Form* active = nullptr;
    std::vector<Form*> activeBefore;  // forms that were active, the latest last
    bool firstActivationDone = false;
    bool loopEnded = false;
    std::optional<int> exitCode;
    std::vector<std::string> errors;        // the error boxes shown, in order
    std::vector<std::string> notices;       // the notice boxes shown, in order
    std::vector<std::string> boxQuestions;  // the question boxes asked, in order
    std::vector<bool> boxAnswers;           // the answers the next question boxes get; No when none is left
    // What the test does inside a modal loop and in a file dialog, in turn.
    std::vector<std::function<void(Form&)>> modalAnswers;
    std::vector<std::optional<std::string>> fileAnswers;
    std::vector<FileDialogSeen> fileDialogs;
};

// The focus moves to form f from the form that had it, as the platform moves it.
void ActivateForm(Form* f);
// Form f goes out of sight while it is active: the focus goes back to the form that had it before.
void PassActivationOn(Form* f);

}  // namespace tarvel::ui
