#pragma once
// TarvelEditor.exe as a separate process on the game folder of the Wine prefix, and its windows as another
// program sees them.

#include <windows.h>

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
    EditorProcess();  // starts the editor and waits for its main window
    ~EditorProcess();  // ends it if it still runs

    HWND MainWindow() const { return main_; }
    // The visible top-level window of the editor with this caption (Windows-1251), or null.
    HWND VisibleWindow(const std::string& caption) const;
    // The controls of a window of the class ("Button", "Edit", ...), top to bottom, then left to right.
    std::vector<ChildWindow> Children(HWND window, const wchar_t* className) const;
    // A click as BM_CLICK sends it; returns when the editor has handled it.
    void Click(HWND button) const;
    // Waits for the process to end; its exit code, or -1 when it did not end in time.
    int WaitForExit(DWORD ms = 10000);

private:
    PROCESS_INFORMATION process_{};
    HWND main_ = nullptr;
};

std::string TextOf(HWND hwnd);

}  // namespace tarvel::e2e
