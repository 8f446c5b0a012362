#pragma once
// The message window: one line of text and "&OK". Shown without waiting.

#include <string_view>

#include "platform/ui/Button.h"
#include "platform/ui/Form.h"
#include "platform/ui/Label.h"

namespace tarvel {

class TOKWin : public ui::Form {
public:
    TOKWin();
    ~TOKWin() override;

    void Button1Click();

    ui::Button Button1;
    ui::Label Info;
};

extern TOKWin* OKWin;

// Shows the text (its first 255 characters) in the message window and returns at once.
void ShowInfo(std::string_view text);
// A message of the program's: in the message window when it shows whole on the window's one line (and
// then without waiting), else in a message box, which wraps, until the player closes it.
void TellPlayer(std::string_view text);
// Whether the text shows whole on the one line of a message or question window's label: within what the
// message holds, and within the label's width.
bool ShowsWhole(const ui::Label& line, std::string_view text);

}  // namespace tarvel
