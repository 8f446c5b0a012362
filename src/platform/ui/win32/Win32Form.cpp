// A form is a top-level window of our one class; its window procedure turns the window's messages into
// the form's events and routes the controls' notifications to them.

#include <algorithm>

#include "platform/ui/Form.h"
#include "platform/ui/win32/Win32Native.h"

namespace tarvel::ui {
namespace {

// Posted to the main form when it came back from its minimise by other means than its system command, so
// that the other forms come back once it is shown again.
constexpr UINT kBringBackProgram = WM_APP + 1;

void Raise(Form& form, const std::function<void()>& handler) {
    if (!form.Native()->dying) App().Dispatch(handler);
}

Control* ControlOf(HWND form, HWND child) {
    if (!child || GetParent(child) != form) return nullptr;
    return reinterpret_cast<Control*>(GetWindowLongPtrW(child, GWLP_USERDATA));
}

void MoveToFront(std::vector<Form*>& order, Form* form) {
    std::erase(order, form);
    order.push_back(form);
}

// Gives the keyboard focus to the control asked for, else to the one that had it, else to the first in the
// tab order. DefWindowProc would give it to the form itself, where Tab and Enter reach nothing.
void FocusOnActivate(FormNative& native) {
    HWND target = native.focusOnActivate;
    if (!target || !IsWindow(target) || !IsChild(native.hwnd, target) || !IsWindowEnabled(target) ||
        !IsWindowVisible(target))
        target = GetNextDlgTabItem(native.hwnd, nullptr, FALSE);
    SetFocus(target ? target : native.hwnd);
}

// Wine leaves no active window when the active one hides while the others are disabled, and enabling one
// afterwards does not activate it. So the form that was active before the hiding one, and can take the
// focus again, is activated here, while the hiding one is still visible: both see each other in WM_ACTIVATE.
void HandOverActivation(Form& hiding) {
    AppNative& app = win32::Native();
    for (auto it = app.activationOrder.rbegin(); it != app.activationOrder.rend(); ++it) {
        Form* form = *it;
        HWND hwnd = form->Native()->hwnd;
        if (form == &hiding || !IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) continue;
        app.handingOverFrom = hiding.Native()->hwnd;
        SetForegroundWindow(hwnd);
        if (GetActiveWindow() != hwnd) SetActiveWindow(hwnd);
        app.handingOverFrom = nullptr;
        return;
    }
}

HWND MainHwnd() {
    Form* main = App().MainForm();
    return main ? main->Native()->hwnd : nullptr;
}

// The program is one button on the task bar, the main form's, which is captioned with the application's
// title: the other forms are owned by the main form and have none. Minimising any form minimises the main
// form and takes the others along, hidden without their hidden events; restoring brings them back as they
// were, the form that was active active again, so that no form hears of an activation in between.
void MinimizeProgram() {
    HWND main = MainHwnd();
    if (!main || IsIconic(main)) return;
    AppNative& app = win32::Native();
    HWND active = GetActiveWindow();
    app.activeBeforeMinimize = win32::IsOurForm(active) ? active : nullptr;
    app.minimizing = true;
    app.minimized = true;
    app.hiddenByMinimize.clear();
    for (const auto& form : App().Forms())
        if (HWND h = form->Native()->hwnd; h != main && IsWindowVisible(h)) {
            app.hiddenByMinimize.push_back(h);
            ShowWindow(h, SW_HIDE);
        }
    ShowWindow(main, SW_MINIMIZE);
    app.minimizing = false;
}

void RestoreProgram() {
    HWND main = MainHwnd();
    AppNative& app = win32::Native();
    // Minimised by the program, or by another way (another program's ShowWindow): either comes back.
    if (!main || (!app.minimized && !IsIconic(main)) || app.minimizing) return;
    app.minimized = false;
    app.minimizing = true;
    if (IsIconic(main)) ShowWindow(main, SW_SHOWNOACTIVATE);
    for (HWND h : app.hiddenByMinimize) ShowWindow(h, SW_SHOWNA);
    app.hiddenByMinimize.clear();
    app.minimizing = false;
    HWND target = app.activeBeforeMinimize;
    app.activeBeforeMinimize = nullptr;
    if (!target || !IsWindowVisible(target) || !IsWindowEnabled(target)) {
        target = nullptr;
        for (auto it = app.activationOrder.rbegin(); it != app.activationOrder.rend() && !target; ++it)
            if (HWND h = (*it)->Native()->hwnd; IsWindowVisible(h) && IsWindowEnabled(h)) target = h;
    }
    if (!target) return;
    // Another program's ShowWindow or SetForegroundWindow has made the main form active on the way: the
    // form that was active comes back from it, but from nothing the player did in the program.
    app.restoring = true;
    SetForegroundWindow(target);
    if (GetActiveWindow() != target) SetActiveWindow(target);
    app.restoring = false;
}

void OnActivate(Form& form, WPARAM wParam, HWND other) {
    AppNative& app = win32::Native();
    FormNative& native = *form.Native();
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(native.hwnd, focus)) native.focusOnActivate = focus;
        if (!app.ending && !app.restoring && win32::IsOurForm(other)) Raise(form, form.onDeactivate);
        return;
    }
    // Activated while the program is minimised (another program's SetForegroundWindow, a task switcher):
    // the program comes back, the form that was active active again.
    if (app.minimized && !app.minimizing) {
        PostMessageW(MainHwnd(), kBringBackProgram, 0, 0);
        return;
    }
    MoveToFront(app.activationOrder, &form);
    if (!other) other = app.handingOverFrom;
    bool first = !app.anyFormActivated;
    app.anyFormActivated = true;
    if (!HIWORD(wParam)) FocusOnActivate(native);  // not while minimised
    if (!app.ending && !app.restoring && (first || win32::IsOurForm(other))) {
        App().SetActivatedFrom(win32::IsOurForm(other) ? win32::FormOf(other) : nullptr);
        Raise(form, form.onActivate);
    }
}

// A centred label's one line, centred in its width; what does not fit is cut off at both ends.
void DrawLabel(Form& form, const DRAWITEMSTRUCT& item) {
    Control* control = ControlOf(form.Native()->hwnd, item.hwndItem);
    if (!control) return;
    HDC dc = item.hDC;
    RECT rc = item.rcItem;
    FillRect(dc, &rc, GetSysColorBrush(win32::FaceColorIndex(form.Native()->face)));
    std::wstring text = win32::Wide(win32::WindowText(item.hwndItem));
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(item.hwndItem) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    if (control->Native()->textColor == TextColor::Red) SetTextColor(dc, RGB(255, 0, 0));
    DrawTextW(dc, text.c_str(), int(text.size()), &rc, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

LRESULT OnCtlColor(Form& form, HDC dc, HWND child) {
    Control* control = ControlOf(form.Native()->hwnd, child);
    if (!control) return 0;
    ControlNative& native = *control->Native();
    if (native.textColor == TextColor::Red) SetTextColor(dc, RGB(255, 0, 0));
    if (native.transparent) {
        int face = win32::FaceColorIndex(form.Native()->face);
        SetBkMode(dc, TRANSPARENT);
        SetBkColor(dc, GetSysColor(face));
        return LRESULT(GetSysColorBrush(face));
    }
    int face = win32::FaceColorIndex(native.face);
    SetBkColor(dc, GetSysColor(face));
    return LRESULT(GetSysColorBrush(face));
}

// A show or a hide of the form itself; an owner's minimise or restore, or the program's, leaves the
// forms as they are.
void OnShowWindow(Form& form, bool shown, LPARAM status) {
    FormNative& native = *form.Native();
    if (status != 0 || win32::Native().minimizing) return;
    if (shown) {
        Raise(form, form.onShow);
        return;
    }
    // Before the window disappears, so that a child can enable its parent for the hand-over.
    Raise(form, form.onHide);
    if (native.modal) {
        native.modal = false;
        for (Form* other : native.disabledByModal) other->SetEnabled(true);
        native.disabledByModal.clear();
    }
    if (GetActiveWindow() == native.hwnd && !win32::Native().ending && !native.dying) HandOverActivation(form);
}

// Minimising any form minimises the program; restoring the minimised main form brings it all back. True
// when the command is done.
bool OnSysCommand(HWND hwnd, WPARAM command) {
    if ((command & 0xFFF0) == SC_MINIMIZE) {
        MinimizeProgram();
        return true;
    }
    if ((command & 0xFFF0) == SC_RESTORE && IsIconic(hwnd)) {
        RestoreProgram();
        return true;
    }
    return false;
}

LRESULT OnEraseBackground(HWND hwnd, const FormNative& native, HDC dc) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, GetSysColorBrush(win32::FaceColorIndex(native.face)));
    return 1;
}

LRESULT OnPaint(HWND hwnd, Form& form) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    Raise(form, form.onPaint);
    EndPaint(hwnd, &ps);
    return 0;
}

void OnSize(HWND hwnd, Form& form, WPARAM kind) {
    // The main form back from the program's minimise by another way than its restore command (another
    // program's ShowWindow): the others come back with it, once it is shown.
    AppNative& app = win32::Native();
    if (hwnd == MainHwnd() && kind != SIZE_MINIMIZED && app.minimized && !app.minimizing)
        PostMessageW(hwnd, kBringBackProgram, 0, 0);
    Raise(form, form.onResize);
}

// A click on the form's background: the button goes down and comes up again inside it.
LRESULT OnLeftButtonDown(HWND hwnd, FormNative& native) {
    native.leftButtonDown = true;
    SetCapture(hwnd);
    return 0;
}

LRESULT OnLeftButtonUp(HWND hwnd, Form& form, LPARAM at) {
    FormNative& native = *form.Native();
    if (!native.leftButtonDown) return 0;
    native.leftButtonDown = false;
    ReleaseCapture();
    RECT rc;
    GetClientRect(hwnd, &rc);
    POINT pt{short(LOWORD(at)), short(HIWORD(at))};
    if (PtInRect(&rc, pt)) Raise(form, form.onClick);
    return 0;
}

LRESULT OnCommand(HWND hwnd, const FormNative& native, WPARAM wParam, LPARAM lParam) {
    // IDOK and IDCANCEL without a control: Enter with no push button focused, and Esc, which the dialog
    // manager sends. No control has these numbers, and the windows answer neither.
    if (!lParam && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) return 0;
    if (native.dying) return 0;
    if (Control* control = ControlOf(hwnd, HWND(lParam)); control && control->Native()->onCommand)
        control->Native()->onCommand(HIWORD(wParam));
    return 0;
}

LRESULT OnScroll(HWND hwnd, const FormNative& native, WPARAM wParam, LPARAM lParam) {
    if (native.dying) return 0;
    if (Control* control = ControlOf(hwnd, HWND(lParam)); control && control->Native()->onScroll)
        control->Native()->onScroll(LOWORD(wParam));
    return 0;
}

// A child asks its form first: the arrow over the controls designed with it. True when it is set.
bool OnSetCursor(HWND hwnd, HWND child, LPARAM hit) {
    Control* control = ControlOf(hwnd, child);
    if (!control || !control->Native()->arrowCursor || LOWORD(hit) != HTCLIENT) return false;
    SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
    return true;
}

// IsDialogMessage asks a window for DM_GETDEFID and sends it WM_NEXTDLGCTL; only a dialog's own procedure
// would answer them. Enter clicks the focused push button.
LRESULT OnGetDefaultId(HWND hwnd) {
    Control* focused = ControlOf(hwnd, GetFocus());
    if (focused && focused->Native()->pushButton && IsWindowEnabled(focused->Native()->hwnd))
        return MAKELRESULT(GetDlgCtrlID(focused->Native()->hwnd), DC_HASDEFID);
    return 0;
}

LRESULT OnNextDialogControl(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    HWND next = LOWORD(lParam) ? HWND(wParam) : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
    if (next) SetFocus(next);  // an edit's text stays unselected, as on Tab
    return 0;
}

// The form from the window: kept in it at its creation, from lpCreateParams.
Form* FormOfWindow(HWND hwnd, UINT msg, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->Native()->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(form));
    }
    return reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

}  // namespace

LRESULT CALLBACK FormWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Form* form = FormOfWindow(hwnd, msg, lParam);
    if (!form) return DefWindowProcW(hwnd, msg, wParam, lParam);
    FormNative& native = *form->Native();
    switch (msg) {
        case WM_SHOWWINDOW:
            OnShowWindow(*form, wParam != 0, lParam);
            break;
        case WM_ACTIVATE:
            OnActivate(*form, wParam, HWND(lParam));
            return 0;
        case WM_CLOSE:
            form->Close();
            return 0;
        case WM_SYSCOMMAND:
            if (OnSysCommand(hwnd, wParam)) return 0;
            break;
        case kBringBackProgram:
            RestoreProgram();
            return 0;
        case WM_ERASEBKGND:
            return OnEraseBackground(hwnd, native, HDC(wParam));
        case WM_PAINT:
            return OnPaint(hwnd, *form);
        case WM_SIZE:
            OnSize(hwnd, *form, wParam);
            break;
        case WM_LBUTTONDOWN:
            return OnLeftButtonDown(hwnd, native);
        case WM_LBUTTONUP:
            return OnLeftButtonUp(hwnd, *form, lParam);
        case WM_CAPTURECHANGED:
            native.leftButtonDown = false;
            break;
        case WM_COMMAND:
            return OnCommand(hwnd, native, wParam, lParam);
        case WM_HSCROLL:
        case WM_VSCROLL:
            return OnScroll(hwnd, native, wParam, lParam);
        case WM_DRAWITEM:
            if (auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam); item->CtlType == ODT_STATIC) {
                DrawLabel(*form, *item);
                return TRUE;
            }
            break;
        case WM_SETCURSOR:
            if (OnSetCursor(hwnd, HWND(wParam), lParam)) return TRUE;
            break;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
            if (LRESULT brush = OnCtlColor(*form, HDC(wParam), HWND(lParam))) return brush;
            break;
        case DM_GETDEFID:
            return OnGetDefaultId(hwnd);
        case WM_NEXTDLGCTL:
            return OnNextDialogControl(hwnd, wParam, lParam);
        case WM_NCDESTROY:
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            native.hwnd = nullptr;
            break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

Form::Form(const FormArgs& args) : native_(std::make_unique<FormNative>()), designedVisible_(args.visible) {
    AppNative& app = win32::Native();
    native_->face = args.face;
    native_->font = win32::FontFor(args.font, nullptr);

    // Without a system menu the title bar has no box at all, and the form cannot be closed from it.
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN | (args.systemMenu ? WS_SYSMENU : 0);
    DWORD exStyle = 0;
    if (args.border == Border::Dialog)
        exStyle |= WS_EX_DLGMODALFRAME;  // dialog frame, no icon; no minimise or maximise box
    else if (args.minimizeBox && args.systemMenu)
        style |= WS_MINIMIZEBOX;
    RECT rc{0, 0, win32::Scale(args.clientWidth), win32::Scale(args.clientHeight)};
    AdjustWindowRectEx(&rc, style, FALSE, exStyle);
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    if (args.left || args.top) {
        x = win32::Scale(args.left.value_or(0));
        y = win32::Scale(args.top.value_or(0));
    }
    // Owned by the main form: no button of its own on the task bar.
    CreateWindowExW(exStyle, win32::ClassAtom(app.formClass), win32::Wide(args.caption).c_str(), style, x, y,
                    rc.right - rc.left, rc.bottom - rc.top, MainHwnd(), nullptr, app.instance, this);
}

// Forms are destroyed only when the application ends; from here on activation raises nothing.
Form::~Form() {
    AppNative& app = win32::Native();
    app.ending = true;
    native_->dying = true;
    std::erase(app.activationOrder, this);
    if (native_->hwnd) DestroyWindow(native_->hwnd);
}

void Form::Show() {
    HWND hwnd = native_->hwnd;
    RestoreProgram();
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    if (GetActiveWindow() != hwnd) SetActiveWindow(hwnd);
}

void Form::ShowModal() {
    FormNative& n = *native_;
    n.disabledByModal.clear();
    for (const auto& other : App().Forms())
        if (other.get() != this && other->Visible() && other->Enabled()) {
            other->SetEnabled(false);
            n.disabledByModal.push_back(other.get());
        }
    n.modal = true;
    Show();
    // The others keep painting; their input is blocked by their being disabled.
    MSG msg;
    while (IsWindowVisible(n.hwnd)) {
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            PostQuitMessage(int(msg.wParam));  // for the outer loop, which ends the program
            break;
        }
        win32::DispatchOne(msg);
    }
}

void Form::Close() {
    if (this == App().MainForm())
        PostQuitMessage(0);
    else
        Hide();
}

void Form::Hide() {
    if (IsWindowVisible(native_->hwnd)) ShowWindow(native_->hwnd, SW_HIDE);
}

bool Form::Visible() const { return IsWindowVisible(native_->hwnd); }
bool Form::Enabled() const { return IsWindowEnabled(native_->hwnd); }
void Form::SetEnabled(bool enabled) { EnableWindow(native_->hwnd, enabled); }
std::string Form::Caption() const { return win32::WindowText(native_->hwnd); }
void Form::SetCaption(std::string_view caption) { win32::SetWindowTextIfDiffers(native_->hwnd, caption); }

}  // namespace tarvel::ui
