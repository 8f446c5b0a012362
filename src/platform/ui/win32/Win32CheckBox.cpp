// A check box: a BS_AUTOCHECKBOX BUTTON window, which flips itself on a click and then sends BN_CLICKED.

#include "platform/ui/CheckBox.h"
#include "platform/ui/win32/Win32Native.h"

namespace tarvel::ui {

void CheckBox::Create(const CheckBoxArgs& args) {
    parent_ = args.parent;
    win32::CreateChild(*this, *native_, *args.parent,
                       {.className = L"BUTTON",
                        .style = BS_AUTOCHECKBOX | DWORD(args.tabOrder >= 0 ? WS_TABSTOP : 0),
                        .left = args.left,
                        .top = args.top,
                        .width = args.width,
                        .height = args.height,
                        .text = args.caption,
                        .font = args.font});
    // The form answers its colour message with the form's own face and a transparent background,
    // so the box shows no colour of its own.
    native_->transparent = true;
    // This needs the window just made; onCommand is set only after it, so the starting state
    // raises no onClick.
    SetChecked(args.checked);
    // The box has flipped itself before BN_CLICKED arrives, so onClick already reads the new state
    // through Checked.
    native_->onCommand = [this](WORD code) {
        if (code == BN_CLICKED) App().Dispatch(onClick);
    };
}

// Only BST_CHECKED counts; any other state reads as false.
bool CheckBox::Checked() const { return SendMessageW(native_->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::SetChecked(bool checked) {
    SendMessageW(native_->hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace tarvel::ui
