#pragma once
// A single-line edit. A change of its text, by the player or by SetText, raises onChange at once,
// nested inside the call that changed it. Tabbing into it leaves its text unselected and its caret where
// it was (at the start after a text set by code), so that what is typed goes in beside the text.

#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/Control.h"

namespace tarvel::ui {

struct EditArgs {
    Form* parent = nullptr;
    int left = 0, top = 0, width = 0, height = 0;
    int maxLength = 0;  // limits typing only; 0 for none
    Font font;
    int tabOrder = -1;  // -1: not in the tab order
    bool readOnly = false;
    bool enabled = true;
    bool border = true;
    Face face = Face::ButtonFace;
    Cursor cursor = Cursor::Default;
};

class Edit : public Control {
public:
    void Create(const EditArgs& args);
    std::string Text() const;  // Windows-1251
    // Replaces the text only when it differs; then onChange runs before this returns.
    void SetText(std::string_view text);
    bool ReadOnly() const;
    // A read-only edit takes no typing; text set by code still changes it and raises onChange.
    void SetReadOnly(bool readOnly);

    std::function<void()> onChange;
};

}  // namespace tarvel::ui
