#pragma once
// A text on a form, one line, drawn on the form's background; '&' is shown as it is.

#include <string>
#include <string_view>

#include "platform/ui/Control.h"

namespace tarvel::ui {

struct LabelArgs {
    Form* parent = nullptr;
    int left = 0, top = 0, width = 0, height = 0;  // width 0: as wide as the caption
    std::string caption;                           // Windows-1251
    Font font;
    bool centered = false;
};

class Label : public Control {
public:
    void Create(const LabelArgs& args);
    std::string Caption() const;
    void SetCaption(std::string_view caption);
    // Whether the text (Windows-1251) shows whole on the label's line, in its font and within its width; a
    // label as wide as its caption fits every text.
    bool Fits(std::string_view text) const;
};

}  // namespace tarvel::ui
