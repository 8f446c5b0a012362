/*
 * The question window and the two ways of asking through it. AskYesNo puts the text in the shared
 * messageText, shows the window modally and returns the shared answerYes. Before closing, the Yes
 * and No clicks set answerYes. OnShow copies messageText into the label each time the window
 * opens. AskPlayer uses this window when the text fits its one line, and a message box otherwise.
 */
#include "shell/windows/YNShow.h"

#include "app/EditorState.h"
#include "app/windows/Fonts.h"
#include "platform/ui/Application.h"
#include "shell/windows/InfoShow.h"

namespace tarvel {

TYNWin* YNWin = nullptr;

TYNWin::TYNWin()
    : Form({.caption = "",
            .clientWidth = 543,
            .clientHeight = 80,
            .left = 425,
            .top = 240,
            .border = ui::Border::Dialog,
            .minimizeBox = false,
            .font = kSansSerif13}) {
    YNWin = this;
    Info.Create({.parent = this,
                 .left = 8,
                 .top = 12,
                 .width = 529,
                 .height = 19,
                 .caption = "Info",
                 .font = kTimes17,
                 .centered = true});
    Yes.Create({.parent = this, .left = 160, .top = 48, .width = 75, .height = 25, .caption = "&Yes", .tabOrder = 0});
    No.Create({.parent = this, .left = 296, .top = 48, .width = 75, .height = 25, .caption = "&No", .tabOrder = 1});
    Yes.onClick = [this] { YesClick(); };
    No.onClick = [this] { NoClick(); };
    onShow = [this] { OnShow(); };
    Yes.SetFocus();
}

TYNWin::~TYNWin() { YNWin = nullptr; }

void TYNWin::OnShow() {
    Info.SetCaption(Shared().messageText.Str());
    SetCaption("");
}

bool AskYesNo(std::string_view text) {
    EditorState& s = Shared();
    s.messageText.Assign(text);
    // No is preset, so closing the window without a click reads as No.
    s.answerYes = false;
    YNWin->Yes.SetFocus();
    YNWin->ShowModal();
    return s.answerYes;
}

bool AskPlayer(std::string_view text) {
    if (ShowsWhole(YNWin->Info, text)) return AskYesNo(text);
    EditorState& s = Shared();
    s.answerYes = ui::App().AskInBox(text);
    return s.answerYes;
}

void TYNWin::YesClick() {
    Shared().answerYes = true;
    Close();
}

void TYNWin::NoClick() {
    Shared().answerYes = false;
    Close();
}

}  // namespace tarvel
