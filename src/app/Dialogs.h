#pragma once
// How a format half tells the player something and asks a yes-or-no question without knowing of windows.
// The editor passes the message and question windows; tests pass their own. Texts are Windows-1251; the
// windows keep the first 255 characters of a longer one.

#include <string_view>

namespace tarvel {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows the text and returns at once, without waiting for the player.
    virtual void ShowInfo(std::string_view text) = 0;
    // Asks the question and returns when the player has answered: true for Yes.
    virtual bool AskYesNo(std::string_view text) = 0;
    // Whether the text shows whole on the one line of the message window, and of the question window.
    virtual bool InfoFits(std::string_view) { return true; }
    virtual bool QuestionFits(std::string_view) { return true; }
};

}  // namespace tarvel
