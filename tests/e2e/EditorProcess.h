#pragma once
// TarvelEditor.exe as a separate process on the game folder of the Wine prefix, and its windows as another
// program sees them.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarvel::e2e {

// The game's fixed folder, which a test fills before it starts the editor. Emptied on construction.
std::string FreshGameFolder();

struct ChildWindow {
    HWND hwnd;
    std::string text;  // Windows-1251
    RECT rect;         // on the screen
    bool enabled;
};

class EditorProcess {
public:
    EditorProcess();   // starts the editor and waits for its main window
    ~EditorProcess();  // ends it if it still runs

    HWND MainWindow() const { return main_; }
    // The visible top-level window of the editor with this caption (Windows-1251), waiting up to ms for
    // it (captions set on a paint come a little later); null when there is none by then.
    HWND VisibleWindow(const std::string& caption, DWORD ms = 10000) const;
    // Waits up to ms until no visible window of the editor has this caption.
    bool WindowGone(const std::string& caption, DWORD ms = 10000) const;
    // The controls of a window of the class ("Button", "Edit", ...), top to bottom, then left to right.
    std::vector<ChildWindow> Children(HWND window, const wchar_t* className) const;
    // The control of the class whose top-left corner lies at (left, top) of window's client area, as the
    // window is designed at 120 dpi (the test prefix runs at 120 dpi); null if there is none.
    HWND ControlAt(HWND window, const wchar_t* className, int left, int top) const;
    // A click as BM_CLICK sends it; returns when the editor has handled it.
    void Click(HWND button) const;
    // Types into an edit as the keyboard does: selects its whole text, then one WM_CHAR per character.
    void Type(HWND edit, const std::string& text) const;
    // Picks entry index of a drop-down list as the list does when the player clicks it.
    void Pick(HWND combo, int index) const;
    // Clicks the right ("up") or the left arrow of a horizontal up-down, and waits until its position has
    // moved, which is when the editor has handled the click.
    void ClickArrow(HWND updown, bool up) const;
    // Posts a click and returns at once, for a button whose command waits in a dialog.
    void PostClick(HWND button) const;
    // Waits for a visible window of the editor for which found(hwnd) holds; null after the time.
    HWND WaitForWindow(const std::function<bool(HWND)>& found, DWORD ms = 10000) const;
    // Answers the system's file dialog with this caption: types the path as the file name and confirms.
    bool AnswerFileDialog(const std::string& caption, const std::wstring& path) const;
    // Waits for the process to end; its exit code, or -1 when it did not end in time.
    int WaitForExit(DWORD ms = 10000);

private:
    PROCESS_INFORMATION process_{};
    HWND main_ = nullptr;
};

std::string TextOf(HWND hwnd);

// The files of the game folder's Backup folder with their bytes, but for the writers' lock file.
std::map<std::string, std::vector<uint8_t>> BackupCopies(const std::string& game);

}  // namespace tarvel::e2e
