#pragma once
// A push button; its caption may mark an accelerator with '&'.

#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/Control.h"

namespace tarvel::ui {

struct ButtonArgs {
    Form* parent = nullptr;
    int left = 0, top = 0, width = 75, height = 25;
    std::string caption;  // Windows-1251
    Font font;
    int tabOrder = 0;
    bool enabled = true;
};

class Button : public Control {
public:
    void Create(const ButtonArgs& args);
    std::string Caption() const;
    // Replaced only when it differs. Like every caption, it ends at its first NUL byte.
    void SetCaption(std::string_view caption);

    std::function<void()> onClick;
};

}  // namespace tarvel::ui
