#pragma once
// The message and question windows, for the format halves that tell and ask the player.

#include "app/Dialogs.h"

namespace tarvel {

class WindowDialogs final : public Dialogs {
public:
    void ShowInfo(std::string_view text) override;
    bool AskYesNo(std::string_view text) override;
    bool InfoFits(std::string_view text) override;
    bool QuestionFits(std::string_view text) override;
};

}  // namespace tarvel
