#pragma once
// Drives the toolkit's real windows from a test: pumps messages, clicks, types, and answers message boxes.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/Form.h"
#include "platform/ui/win32/Win32Native.h"

namespace tarvel::ui::testing {

inline HWND Hwnd(const Form& form) { return form.Native()->hwnd; }
inline HWND Hwnd(const Control& control) { return control.Native()->hwnd; }

// Runs every message already queued, as the event loop would; true when the loop was asked to end.
bool PumpUntilIdle();

// A left click at a point of a window's client area, as the mouse gives it.
void ClickAt(HWND hwnd, int x, int y);
// Typing at the end of an edit's text, one WM_CHAR per character (UTF-16 of the Windows-1251 text).
void Type(HWND hwnd, const std::string& win1251);
// What the player sees of a window's text, as UTF-16.
std::wstring TextOf(HWND hwnd);

// The first visible dialog window (#32770: message boxes, common dialogs) of this thread, or null.
HWND FindThreadDialog();

// Runs a step on a thread timer, inside whatever modal loop the test thread is in, until the step says it
// is done: so a test can act on a window that a call shows and waits for.
class WhileWaiting {
public:
    explicit WhileWaiting(std::function<bool()> step);
    ~WhileWaiting();
    WhileWaiting(const WhileWaiting&) = delete;
    WhileWaiting& operator=(const WhileWaiting&) = delete;
    bool Done() const { return done_; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    std::function<bool()> step_;
    UINT_PTR timer_;
    bool done_ = false;
};

// Answers every message box of this thread while it lives: records it and presses its OK button.
class BoxAnswerer {
public:
    struct Box {
        std::wstring caption, text;
        bool foundByTitle = false;  // FindWindowW(L"#32770", L"Tarvel Editor") gave this very box
        HWND owner = nullptr;
        bool ownerEnabled = false;  // while the box was up
    };
    BoxAnswerer();
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    const std::vector<Box>& Boxes() const { return boxes_; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    UINT_PTR timer_;
    std::vector<Box> boxes_;
};

}  // namespace tarvel::ui::testing
