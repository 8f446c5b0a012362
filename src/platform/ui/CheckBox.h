#pragma once
// A check box with a caption. A click by the player flips it and raises onClick.

#include <functional>
#include <string>

#include "platform/ui/Control.h"

namespace tarvel::ui {

struct CheckBoxArgs {
    Form* parent = nullptr;
    int left = 0, top = 0, width = 0, height = 0;
    std::string caption;  // Windows-1251
    Font font;
    int tabOrder = -1;
    bool checked = false;
};

class CheckBox : public Control {
public:
    void Create(const CheckBoxArgs& args);
    bool Checked() const;
    void SetChecked(bool checked);  // raises nothing

    std::function<void()> onClick;
};

}  // namespace tarvel::ui
