#pragma once
// A text on a form, one line, drawn on the form's background; '&' is shown as it is.

#include <string>
#include <string_view>

#include "platform/ui/Control.h"

namespace tarvel::ui {

// A caption wider than the label's room (its width, or the most that a label as wide as its caption may
// grow to) is drawn in a slightly smaller size of the label's font where one holds it: no smaller than
// seven eighths of the font's height (as the screen scales it). One that fits in none is cut.
struct LabelArgs {
    Form* parent = nullptr;
    int left = 0, top = 0, width = 0, height = 0;  // width 0: as wide as the caption
    int maxWidth = 0;                              // with width 0: how wide it may grow; 0: no bound
    std::string caption;                           // Windows-1251
    Font font;
    bool centered = false;
};

class Label : public Control {
public:
    void Create(const LabelArgs& args);
    std::string Caption() const;
    void SetCaption(std::string_view caption);
    // Whether the text (Windows-1251) shows whole on the label's line, in its font (or the smaller size
    // that it may give way to) and within its room; a label as wide as its caption without a bound fits
    // every text.
    bool Fits(std::string_view text) const;
};

}  // namespace tarvel::ui
