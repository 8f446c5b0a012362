#pragma once
// An editable drop-down list. Typing into it or picking an entry raises onChange with the new text in
// place; so does SetText when it changes the text.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Control.h"

namespace tarvel::ui {

struct ComboBoxArgs {
    Form* parent = nullptr;
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::string> items;  // Windows-1251
    Font font;
    int tabOrder = -1;
};

class ComboBox : public Control {
public:
    void Create(const ComboBoxArgs& args);
    std::string Text() const;
    void SetText(std::string_view text);
    const std::vector<std::string>& Items() const { return items_; }

    std::function<void()> onChange;

private:
    std::vector<std::string> items_;
};

}  // namespace tarvel::ui
