/*
 * A one-line message dialog reached through a global pointer. Its constructor registers it in
 * OKWin, and ShowInfo puts the text in its centred label and shows it. TellPlayer uses it only for
 * text the label shows whole, and otherwise the application's notice.
 */
#include "shell/windows/InfoShow.h"

#include "app/EditorState.h"
#include "app/windows/Fonts.h"
#include "platform/ui/Application.h"

namespace tarvel {

// Set by the constructor and cleared by the destructor, so ShowInfo and TellPlayer need the window
// to exist.
TOKWin* OKWin = nullptr;

TOKWin::TOKWin()
    : Form({.caption = "",
            .clientWidth = 488,
            .clientHeight = 83,
            .left = 288,
            .top = 177,
            .border = ui::Border::Dialog,
            .minimizeBox = false,
            .font = kSansSerif13}) {
    OKWin = this;
    Info.Create({.parent = this, .left = 8, .top = 12, .width = 473, .height = 19, .font = kTimes17, .centered = true});
    Button1.Create(
        {.parent = this, .left = 208, .top = 48, .width = 75, .height = 25, .caption = "&OK", .tabOrder = 0});
    Button1.onClick = [this] { Button1Click(); };
    Button1.SetFocus();
}

TOKWin::~TOKWin() { OKWin = nullptr; }

void TOKWin::Button1Click() { Close(); }

void ShowInfo(std::string_view text) {
    EditorState& s = Shared();
    s.messageText.Assign(text);
    OKWin->Info.SetCaption(s.messageText.Str());
    OKWin->SetCaption("");
    OKWin->Button1.SetFocus();
    OKWin->Show();
}

void TellPlayer(std::string_view text) {
    if (ShowsWhole(OKWin->Info, text))
        ShowInfo(text);
    else
        ui::App().ShowNotice(text);
}

bool ShowsWhole(const ui::Label& line, std::string_view text) {
    // Text longer than messageText can hold is rejected before the label is asked whether any font
    // size fits it.
    return text.size() <= decltype(EditorState::messageText)::kCapacity && line.Fits(text);
}

}  // namespace tarvel
