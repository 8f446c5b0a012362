#pragma once
// The question window: one line of text, "&Yes" and "&No".

#include <string_view>

#include "platform/ui/Button.h"
#include "platform/ui/Form.h"
#include "platform/ui/Label.h"

namespace tarvel {

class TYNWin : public ui::Form {
public:
    TYNWin();
    ~TYNWin() override;

    void OnShow();
    void YesClick();
    void NoClick();

    ui::Button Yes, No;
    ui::Label Info;
};

extern TYNWin* YNWin;

// Asks the question (its first 255 characters) and returns only when the player has answered: true for
// "&Yes"; "&No" and the close box answer No. The other windows take no input meanwhile.
bool AskYesNo(std::string_view text);
// A question of the program's: in the question window when it shows whole on the window's one line, else
// in a message box with Yes and No, which wraps. AnswerYes holds the answer either way.
bool AskPlayer(std::string_view text);

}  // namespace tarvel
