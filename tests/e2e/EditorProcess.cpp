/*
 * Drives the editor as a separate Windows process under Wine and reads its windows from outside.
 * The constructor launches the exe, retrying when needed, and polls until a visible top-level
 * window captioned "Tarvel Editor" appears. The destructor kills the process if it is still
 * running. Windows are found by listing the top-level windows owned by the process id and testing
 * each against a predicate every 50 ms until a deadline. Input goes in as window messages: sent
 * with a 5 s abort-if-hung timeout, or posted when the handler opens a modal dialog. Text crosses
 * as UTF-16 and is converted to and from Windows-1251.
 */
#include "EditorProcess.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "GameFolder.h"
#include "platform/text/CodePage.h"

namespace tarvel::e2e {

namespace fs = std::filesystem;

namespace {

// The exe's path as the build knows it, a Unix path: Wine shows the Unix root as drive Z:.
std::wstring ExePath() {
    std::string unix = TARVEL_EXE;
    std::wstring path = L"Z:";
    for (char c : unix) path += c == '/' ? L'\\' : wchar_t(c);
    return path;
}

// Carries the wanted process id into the EnumWindows callback through its LPARAM and collects the
// matching handles there.
struct Search {
    DWORD pid;
    std::vector<HWND> found;
};

// Returns the process's top-level windows whether visible or not, in enumeration order; callers
// check visibility themselves.
std::vector<HWND> TopLevelWindows(DWORD pid) {
    Search s{pid, {}};
    EnumWindows(
        [](HWND h, LPARAM p) CALLBACK -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (owner == s->pid) s->found.push_back(h);
            return TRUE;
        },
        LPARAM(&s));
    return s.found;
}

}  // namespace

// Reads at most 511 characters plus the terminator. If the editor hangs, the call gives up after 5
// s and the zeroed buffer yields "".
std::string TextOf(HWND hwnd) {
    wchar_t buf[512] = {};
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 512, LPARAM(buf), SMTO_ABORTIFHUNG, 5000, nullptr);
    return Win1251FromUtf16(std::u16string(reinterpret_cast<const char16_t*>(buf)));
}

// The returned path ends with a backslash, so callers append file names directly.
std::string FreshGameFolder() {
    fs::path folder = L"C:\\Program Files\\Ulmarc\\Tarvel";
    fs::remove_all(folder);
    fs::create_directories(folder);
    return "C:\\Program Files\\Ulmarc\\Tarvel\\";
}

EditorProcess::EditorProcess() {
    std::wstring exe = ExePath();
    // The exe path is quoted so that spaces in it stay one argument. CreateProcessW may write into
    // the command line, hence cmd.data().
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // Right after the prefix's desktop has started, Wine now and then refuses to create a process
    // (ERROR_INTERNAL_ERROR); it starts on a later try.
    DWORD error = 0;
    // Up to 10 tries 500 ms apart, about 5 s in all.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &process_)) {
            error = 0;
            break;
        }
        error = GetLastError();
        Sleep(500);
    }
    // On failure process_ stays zeroed and main_ stays null, which tests see through MainWindow().
    if (error != 0) {
        ADD_FAILURE() << "TarvelEditor.exe did not start: " << error;
        return;
    }
    // Waits up to 10 s for the first message loop, then polls the caption up to 200 × 50 ms = 10
    // s.
    WaitForInputIdle(process_.hProcess, 10000);
    for (int i = 0; i < 200 && !main_; ++i) {
        for (HWND h : TopLevelWindows(process_.dwProcessId))
            if (IsWindowVisible(h) && TextOf(h) == "Tarvel Editor") main_ = h;
        if (!main_) Sleep(50);
    }
    if (!main_) ADD_FAILURE() << "no main window";
    Sleep(300);  // the hero editor's first paint hides it
}

EditorProcess::~EditorProcess() {
    if (!process_.hProcess) return;
    // A zero-timeout wait tells whether the process still runs. Only then is it terminated, with
    // up to 5 s for it to exit before the handles close.
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

HWND EditorProcess::VisibleWindow(const std::string& caption, DWORD ms) const {
    return WaitForWindow([&](HWND h) { return TextOf(h) == caption; }, ms);
}

// Uses zero-wait snapshots every 50 ms; with ms = 10000 that is 201 checks, at 0, 50, …, 10000 ms.
bool EditorProcess::WindowGone(const std::string& caption, DWORD ms) const {
    for (DWORD waited = 0;; waited += 50) {
        if (!VisibleWindow(caption, 0)) return true;
        if (waited >= ms) return false;
        Sleep(50);
    }
}

// EnumChildWindows also visits nested descendants. Class names are compared case-insensitively and
// cut at 63 characters.
std::vector<ChildWindow> EditorProcess::Children(HWND window, const wchar_t* className) const {
    struct Collect {
        const wchar_t* cls;
        std::vector<ChildWindow> found;
    } c{className, {}};
    EnumChildWindows(
        window,
        [](HWND h, LPARAM p) CALLBACK -> BOOL {
            auto* c = reinterpret_cast<Collect*>(p);
            wchar_t cls[64] = {};
            GetClassNameW(h, cls, 64);
            if (_wcsicmp(cls, c->cls) == 0) {
                ChildWindow w{h, TextOf(h), {}, IsWindowEnabled(h) != FALSE};
                GetWindowRect(h, &w.rect);
                c->found.push_back(w);
            }
            return TRUE;
        },
        LPARAM(&c));
    // Sorting by screen top, then left, makes index 0 the top-left control: a control at top 50
    // comes before one at top 60, whatever their lefts.
    std::sort(c.found.begin(), c.found.end(), [](const ChildWindow& a, const ChildWindow& b) {
        return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left;
    });
    return c.found;
}

// The match is exact to the pixel after converting screen to client coordinates, so a control even
// one pixel off is not found.
HWND EditorProcess::ControlAt(HWND window, const wchar_t* className, int left, int top) const {
    for (const ChildWindow& c : Children(window, className)) {
        POINT at{c.rect.left, c.rect.top};
        ScreenToClient(window, &at);
        if (at.x == left && at.y == top) return c.hwnd;
    }
    return nullptr;
}

void EditorProcess::Type(HWND edit, const std::string& text) const {
    // Selecting 0 to -1 selects all, so the first character replaces the old text; lParam 1 is the
    // repeat count.
    SendMessageTimeoutW(edit, EM_SETSEL, 0, -1, SMTO_ABORTIFHUNG, 5000, nullptr);
    for (char16_t c : Utf16FromWin1251(text)) SendMessageTimeoutW(edit, WM_CHAR, c, 1, SMTO_ABORTIFHUNG, 5000, nullptr);
    Sleep(100);
}

void EditorProcess::Pick(HWND combo, int index) const {
    SendMessageTimeoutW(combo, CB_SETCURSEL, WPARAM(index), 0, SMTO_ABORTIFHUNG, 5000, nullptr);
    // CB_SETCURSEL alone does not notify the parent, so the CBN_SELCHANGE a real pick produces is
    // sent by hand.
    SendMessageTimeoutW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), LPARAM(combo),
                        SMTO_ABORTIFHUNG, 5000, nullptr);
    Sleep(100);
}

void EditorProcess::ClickArrow(HWND updown, bool up) const {
    RECT r{};
    GetClientRect(updown, &r);
    // Right three-quarters for up, left quarter for down, halfway down: a 40×20 control is clicked
    // at x 30 or 10, y 10.
    LPARAM at = MAKELPARAM(up ? r.right * 3 / 4 : r.right / 4, r.bottom / 2);
    auto position = [&] {
        DWORD_PTR pos = 0;
        SendMessageTimeoutW(updown, UDM_GETPOS32, 0, 0, SMTO_ABORTIFHUNG, 5000, &pos);
        return pos;
    };
    DWORD_PTR before = position();
    // Posted, so the up-down handles the press and release in the editor's own thread as it would
    // a mouse click.
    PostMessageW(updown, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(updown, WM_LBUTTONUP, 0, at);
    // Polls up to 10 s for the position to change; if it never moves, the full wait runs out
    // silently.
    for (int i = 0; i < 200 && position() == before; ++i) Sleep(50);
    Sleep(100);
}

void EditorProcess::PostClick(HWND button) const { PostMessageW(button, BM_CLICK, 0, 0); }

// The window list is checked once even when ms is 0, so VisibleWindow(caption, 0) is a single
// snapshot.
HWND EditorProcess::WaitForWindow(const std::function<bool(HWND)>& found, DWORD ms) const {
    for (DWORD waited = 0;; waited += 50) {
        for (HWND h : TopLevelWindows(process_.dwProcessId))
            if (IsWindowVisible(h) && found(h)) return h;
        if (waited >= ms) return nullptr;
        Sleep(50);
    }
}

bool EditorProcess::AnswerFileDialog(const std::string& caption, const std::wstring& path) const {
    // "#32770" is the system dialog class; the caption picks out the wanted file dialog.
    HWND dialog = WaitForWindow([&](HWND h) {
        wchar_t cls[16] = {};
        GetClassNameW(h, cls, 16);
        return std::wstring(cls) == L"#32770" && TextOf(h) == caption;
    });
    if (!dialog) return false;
    Sleep(200);
    // 0x47C is the dialog's file name box.
    SendMessageTimeoutW(GetDlgItem(dialog, 0x47C), WM_SETTEXT, 0, LPARAM(path.c_str()), SMTO_ABORTIFHUNG, 5000,
                        nullptr);
    // Posted so this call does not block while the dialog closes; the loop then polls up to 5 s
    // until the dialog is destroyed or hidden.
    PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    for (int i = 0; i < 100 && IsWindow(dialog) && IsWindowVisible(dialog); ++i) Sleep(50);
    Sleep(200);
    return true;
}

void EditorProcess::Click(HWND button) const {
    // Sent, so it returns only after the handler has run; a handler that enters a modal dialog
    // holds it until the 5 s timeout, a case PostClick covers.
    SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
    Sleep(200);  // paints and activations that the click set off
}

int EditorProcess::WaitForExit(DWORD ms) {
    // A timeout or a failed wait gives -1; an exit code of 0xFFFFFFFF also reads as -1.
    if (WaitForSingleObject(process_.hProcess, ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return int(code);
}

// Keys are bare file names. A missing Backup folder gives an empty map, and subfolders' contents
// are not descended into.
std::map<std::string, std::vector<uint8_t>> BackupCopies(const std::string& game) {
    std::map<std::string, std::vector<uint8_t>> copies;
    const fs::path folder = fs::path(game) / "Backup";
    if (!fs::exists(folder)) return copies;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.path().filename() != "tarvel.lock")
            copies[e.path().filename().string()] = fixtures::ReadAll(e.path().string());
    return copies;
}

}  // namespace tarvel::e2e
