// The application's Win32 part: the form window class, the screen's resolution, the fonts, the event loop,
// the error box and the end at once.

#include "platform/text/CodePage.h"
#include "platform/ui/Backend.h"
#include "platform/ui/win32/Win32Native.h"

namespace tarvel::ui {

LRESULT CALLBACK FormWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // Win32Form.cpp

void AppNativeDeleter::operator()(AppNative* native) const {
    for (auto& [key, font] : native->fonts) DeleteObject(font);
    if (native->formClass) UnregisterClassW(win32::ClassAtom(native->formClass), native->instance);
    delete native;
}

namespace win32 {

std::wstring Wide(std::string_view win1251) {
    std::u16string text = Utf16FromWin1251(win1251);
    return std::wstring(text.begin(), text.end());
}

std::string Narrow(std::wstring_view text) { return Win1251FromUtf16(std::u16string(text.begin(), text.end())); }

std::string WindowText(HWND hwnd) {
    int length = GetWindowTextLengthW(hwnd);
    std::wstring text(size_t(length) + 1, L'\0');
    length = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(size_t(length));
    return Narrow(text);
}

bool SetWindowTextIfDiffers(HWND hwnd, std::string_view win1251) {
    win1251 = win1251.substr(0, win1251.find('\0'));  // a window's text ends at its first NUL
    if (WindowText(hwnd) == win1251) return false;
    SetWindowTextW(hwnd, Wide(win1251).c_str());
    return true;
}

AppNative& Native() { return *App().Native(); }

namespace {

// The combo box whose list is dropped down, of the control that has the focus, or null.
HWND DroppedComboBox(HWND focus) {
    for (HWND hwnd = focus; hwnd && !IsOurForm(hwnd); hwnd = GetParent(hwnd)) {
        wchar_t cls[16] = {};
        GetClassNameW(hwnd, cls, 16);
        if (lstrcmpiW(cls, L"ComboBox") == 0) return SendMessageW(hwnd, CB_GETDROPPEDSTATE, 0, 0) ? hwnd : nullptr;
    }
    return nullptr;
}

// The keys that our forms answer themselves, before the dialog manager: true when the message is done.
// Tab moves the focus along the tab order and leaves an edit's text unselected, its caret where it was
// (the dialog manager would select the whole text, so that the first key typed replaced it). Esc does
// nothing but close a dropped-down list: the windows have no cancel button.
bool FormKey(HWND form, const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR) return false;
    if (msg.wParam == VK_ESCAPE) {
        if (HWND combo = DroppedComboBox(GetFocus()); combo && msg.message == WM_KEYDOWN)
            SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
        return true;
    }
    if (msg.wParam != VK_TAB) return false;
    HWND focus = GetFocus();
    if (focus && (SendMessageW(focus, WM_GETDLGCODE, msg.wParam, LPARAM(&msg)) & (DLGC_WANTTAB | DLGC_WANTALLKEYS)))
        return false;
    if (msg.message == WM_CHAR) return true;
    bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    HWND from = focus && IsChild(form, focus) ? focus : nullptr;
    if (HWND next = GetNextDlgTabItem(form, from, back)) SetFocus(next);
    return true;
}

}  // namespace

void DispatchOne(MSG& msg) {
    // Tab and Esc as above; then Enter, Space and the '&' accelerators of the active form's controls.
    HWND active = GetActiveWindow();
    if (IsOurForm(active)) {
        if (FormKey(active, msg)) return;
        if (IsDialogMessageW(active, &msg)) return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

int Scale(int designPixels) { return MulDiv(designPixels, Native().dpi, 120); }

int FaceColorIndex(Face face) { return face == Face::Light3D ? COLOR_3DLIGHT : COLOR_BTNFACE; }

HFONT FontFor(const Font& font, HFONT formFont, int smaller) {
    if (font.face.empty()) return formFont ? formFont : HFONT(GetStockObject(DEFAULT_GUI_FONT));
    int charset = font.charset == Charset::Russian ? RUSSIAN_CHARSET
                  : font.charset == Charset::Oem   ? OEM_CHARSET
                                                   : DEFAULT_CHARSET;
    AppNative& app = Native();
    int height = font.height ? -(MulDiv(font.height, app.dpi, 120) - smaller) : 0;
    auto key = std::make_tuple(font.face, height, charset);
    if (auto it = app.fonts.find(key); it != app.fonts.end()) return it->second;
    HFONT created = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DWORD(charset), OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                InstalledFace(Wide(font.face)).c_str());
    app.fonts.emplace(key, created);
    return created;
}

bool IsOurForm(HWND hwnd) {
    return hwnd && GetClassLongPtrW(hwnd, GCW_ATOM) == Native().formClass &&
           GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

Form* FormOf(HWND hwnd) {
    return IsOurForm(hwnd) ? reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)) : nullptr;
}

}  // namespace win32

namespace backend {

std::unique_ptr<AppNative, AppNativeDeleter> NewAppNative() {
    std::unique_ptr<AppNative, AppNativeDeleter> native(new AppNative);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    native->instance = GetModuleHandleW(nullptr);
    HDC screen = GetDC(nullptr);
    native->dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FormWindowProc;
    wc.hInstance = native->instance;
    // The program's own icon, resource 1 of the exe; the system's where a program has none.
    wc.hIcon = LoadIconW(native->instance, MAKEINTRESOURCEW(1));
    if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = L"TarvelForm";  // the background is the form's own face, painted on WM_ERASEBKGND
    native->formClass = RegisterClassExW(&wc);
    return native;
}

void RunLoop(Application& app) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) win32::DispatchOne(msg);
    app.Native()->ending = true;
}

namespace {

int ShowBox(Application& app, std::string_view text, UINT kind) {
    HWND active = GetActiveWindow();
    HWND owner = win32::IsOurForm(active) ? active : nullptr;
    return MessageBoxW(owner, win32::Wide(text).c_str(), win32::Wide(app.Title()).c_str(), kind);
}

}  // namespace

void ShowErrorBox(Application& app, std::string_view text) { ShowBox(app, text, MB_OK | MB_ICONERROR); }
void ShowNoticeBox(Application& app, std::string_view text) { ShowBox(app, text, MB_OK | MB_ICONWARNING); }
bool AskBox(Application& app, std::string_view text) { return ShowBox(app, text, MB_YESNO | MB_ICONQUESTION) == IDYES; }

void Halt(Application& app, int exitCode) {
    app.Native()->ending = true;
    app.EndForms();
    ExitProcess(UINT(exitCode));
}

}  // namespace backend
}  // namespace tarvel::ui
