/*
 * Routes the Dialogs calls to the message and question windows; telling and asking fall back to a
 * message box, and the fit checks ask each window's label.
 */
#include "shell/windows/WindowDialogs.h"

#include "shell/windows/InfoShow.h"
#include "shell/windows/YNShow.h"

namespace tarvel {

void WindowDialogs::ShowInfo(std::string_view text) { TellPlayer(text); }
bool WindowDialogs::AskYesNo(std::string_view text) { return AskPlayer(text); }
bool WindowDialogs::InfoFits(std::string_view text) { return OKWin->Info.Fits(text); }
bool WindowDialogs::QuestionFits(std::string_view text) { return YNWin->Info.Fits(text); }

}  // namespace tarvel
