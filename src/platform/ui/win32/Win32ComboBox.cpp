// An editable drop-down list: a CBS_DROPDOWN COMBOBOX. It notifies typing (CBN_EDITCHANGE, the new text in
// place) and picking (CBN_SELCHANGE, while its text is still the old one), but nothing for a text set by
// code: SetText raises onChange itself.

#include <algorithm>

#include "platform/ui/ComboBox.h"
#include "platform/ui/win32/Win32Native.h"

namespace tarvel::ui {

void ComboBox::Create(const ComboBoxArgs& args) {
    parent_ = args.parent;
    items_ = args.items;
    // A combo box's window height includes its dropped-down list.
    int listRows = std::clamp(int(items_.size()), 1, 8);
    win32::CreateChild(
        *this, *native_, *args.parent,
        {.className = L"COMBOBOX",
         .style = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | DWORD(args.tabOrder >= 0 ? WS_TABSTOP : 0),
         .left = args.left,
         .top = args.top,
         .width = args.width,
         .height = args.height * (1 + listRows),
         .font = args.font});
    for (const std::string& item : items_)
        SendMessageW(native_->hwnd, CB_ADDSTRING, 0, LPARAM(win32::Wide(item).c_str()));
    // The field beside the arrow is narrow in a narrow box: a pixel of margin on each side, not the font's
    // few, leaves its longest entry whole.
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (GetComboBoxInfo(native_->hwnd, &info) && info.hwndItem)
        SendMessageW(info.hwndItem, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(1, 1));
    native_->onCommand = [this](WORD code) {
        HWND hwnd = native_->hwnd;
        if (code == CBN_EDITCHANGE && !native_->settingText) {
            App().Dispatch(onChange);
        } else if (code == CBN_SELCHANGE) {
            LRESULT index = SendMessageW(hwnd, CB_GETCURSEL, 0, 0);
            if (index == CB_ERR) return;
            std::wstring entry(size_t(SendMessageW(hwnd, CB_GETLBTEXTLEN, WPARAM(index), 0)) + 1, L'\0');
            entry.resize(size_t(SendMessageW(hwnd, CB_GETLBTEXT, WPARAM(index), LPARAM(entry.data()))));
            native_->pickedText = win32::Narrow(entry);
            App().Dispatch(onChange);
            native_->pickedText.reset();
        }
    };
}

std::string ComboBox::Text() const {
    return native_->pickedText ? *native_->pickedText : win32::WindowText(native_->hwnd);
}

void ComboBox::SetText(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    if (Text() == text) return;
    native_->settingText = true;
    SetWindowTextW(native_->hwnd, win32::Wide(text).c_str());
    native_->settingText = false;
    App().Dispatch(onChange);
}

}  // namespace tarvel::ui
