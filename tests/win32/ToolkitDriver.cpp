/*
 * Test helpers that drive the toolkit's real windows. PumpUntilIdle drains the thread's queue
 * through win32::DispatchOne, and ClickAt and Type send their messages straight to the window.
 * WhileWaiting and BoxAnswerer each start a 10 ms thread timer whose static callback finds the
 * live object through a file-level pointer. That pointer holds the last one constructed, and its
 * destructor clears it. Their timers fire inside whatever loop pumps this thread, modal ones
 * included.
 */
#include "ToolkitDriver.h"

#include "platform/text/CodePage.h"

namespace tarvel::ui::testing {

bool PumpUntilIdle() {
    bool quit = false;
    MSG msg;
    // WM_QUIT is only noted; draining goes on, so messages queued after it are still dispatched.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = true;
            continue;
        }
        win32::DispatchOne(msg);
    }
    return quit;
}

void ClickAt(HWND hwnd, int x, int y) {
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void Type(HWND hwnd, const std::string& win1251) {
    int end = GetWindowTextLengthW(hwnd);  // from the end of the text on, as after a click behind it
    SendMessageW(hwnd, EM_SETSEL, WPARAM(end), LPARAM(end));
    // Each WM_CHAR carries one UTF-16 unit, with a repeat count of 1 in lParam.
    for (char16_t c : Utf16FromWin1251(win1251)) SendMessageW(hwnd, WM_CHAR, WPARAM(c), 1);
}

std::wstring TextOf(HWND hwnd) {
    // The extra unit leaves room for the terminator GetWindowTextW writes; resizing to the count
    // it copied drops it.
    std::wstring text(size_t(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(hwnd, text.data(), int(text.size()))));
    return text;
}

namespace {
BOOL CALLBACK FirstDialog(HWND hwnd, LPARAM param) {
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    // TRUE skips this window and keeps enumerating; FALSE stops at the first match.
    if (std::wstring(cls) != L"#32770" || !IsWindowVisible(hwnd)) return TRUE;
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
}

WhileWaiting* waiting = nullptr;
}  // namespace

HWND FindThreadDialog() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FirstDialog, LPARAM(&found));
    return found;
}

WhileWaiting::WhileWaiting(std::function<bool()> step)
    : step_(std::move(step)), timer_(SetTimer(nullptr, 0, 10, OnTimer)) {
    waiting = this;
}

WhileWaiting::~WhileWaiting() {
    KillTimer(nullptr, timer_);
    waiting = nullptr;
}

void CALLBACK WhileWaiting::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (!waiting || waiting->done_) return;
    waiting->done_ = true;  // the step may itself run a nested loop, in which this timer fires again
    // A false result clears done_, so the next tick runs the step again.
    waiting->done_ = waiting->step_();
}

namespace {
BoxAnswerer* answerer = nullptr;

BOOL CALLBACK AnswerBox(HWND hwnd, LPARAM param) {
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    if (std::wstring(cls) != L"#32770" || !IsWindowVisible(hwnd)) return TRUE;
    auto& boxes = *reinterpret_cast<std::vector<BoxAnswerer::Box>*>(param);
    wchar_t text[512] = {};
    GetDlgItemTextW(hwnd, 0xFFFF, text, 512);
    HWND owner = GetWindow(hwnd, GW_OWNER);
    boxes.push_back(
        {TextOf(hwnd), text, FindWindowW(L"#32770", L"Tarvel Editor") == hwnd, owner, owner && IsWindowEnabled(owner)});
    // Returning TRUE goes on enumerating, so every visible box found in this tick is recorded and
    // clicked.
    SendMessageW(GetDlgItem(hwnd, IDOK), BM_CLICK, 0, 0);
    return TRUE;
}
}  // namespace

BoxAnswerer::BoxAnswerer() : timer_(SetTimer(nullptr, 0, 10, OnTimer)) { answerer = this; }

BoxAnswerer::~BoxAnswerer() {
    KillTimer(nullptr, timer_);
    answerer = nullptr;
}

void CALLBACK BoxAnswerer::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (answerer) EnumThreadWindows(GetCurrentThreadId(), AnswerBox, LPARAM(&answerer->boxes_));
}

}  // namespace tarvel::ui::testing
