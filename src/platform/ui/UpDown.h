#pragma once
// A pair of arrow buttons that step a position within a range, without wrapping and without a companion
// edit. onClick runs after each click on an arrow, also when the position stays at an end of the range.

#include <functional>
#include <string>

#include "platform/ui/Control.h"

namespace tarvel::ui {

struct UpDownArgs {
    Form* parent = nullptr;
    int left = 0, top = 0, width = 0, height = 0;
    int min = 0, max = 100, position = 0;
    bool horizontal = false;
    int tabOrder = -1;
    std::string hint;  // Windows-1251; shown while the mouse rests on the arrows; empty: none
};

class UpDown : public Control {
public:
    void Create(const UpDownArgs& args);
    int Position() const;
    void SetPosition(int position);  // kept within the range
    int Min() const { return min_; }
    int Max() const { return max_; }
    std::string Hint() const { return hint_; }
    // Sets the maximum; the position is left where it is, as the arrows keep it within the range.
    void SetMax(int max);

    std::function<void()> onClick;

protected:
    int min_ = 0, max_ = 100;
    std::string hint_;
};

}  // namespace tarvel::ui
