// The system's dialogs that ask for a file to write or to read: GetSaveFileNameW and GetOpenFileNameW.

#include "platform/text/win32/Utf16.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/win32/Win32Native.h"
// after windows.h, which it needs
#include <commdlg.h>

namespace tarvel::ui {
namespace {

// comdlg32 and what it loads in turn (shell32, ole32 and more) come on the first dialog instead of at start:
// under Wine they add about a twentieth to the time until the main window shows.
using FileDialogFunction = BOOL(WINAPI*)(LPOPENFILENAMEW);
FileDialogFunction DialogFunction(bool save) {
    static HMODULE dll = LoadLibraryW(L"comdlg32.dll");
    if (!dll) return nullptr;
    FARPROC f = GetProcAddress(dll, save ? "GetSaveFileNameW" : "GetOpenFileNameW");
    return reinterpret_cast<FileDialogFunction>(reinterpret_cast<void*>(f));
}

// The process's current folder stays where it was whatever the options: the program names its files by
// full paths, and a dialog that moved it would hold the chosen folder open.
DWORD FileDialogFlags(bool save, const FileDialogOptions& options) {
    DWORD flags = OFN_NOCHANGEDIR;
    if (options.hideReadOnly) flags |= OFN_HIDEREADONLY;
    if (options.pathMustExist) flags |= OFN_PATHMUSTEXIST;
    if (options.fileMustExist && !save) flags |= OFN_FILEMUSTEXIST;
    return flags;
}

std::optional<std::string> AskFile(bool save, const FileDialogArgs& args) {
    // The filter is pairs of zero-ended texts, ended by an empty one; '|' is not understood.
    std::wstring filter = win32::Wide(args.filterName) + L'\0' + win32::Wide(args.filterPattern) + L'\0' + L'\0';
    std::wstring title = win32::Wide(args.title), defaultExt = win32::Wide(args.defaultExt);
    wchar_t path[MAX_PATH] = {};
    HWND active = GetActiveWindow();

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = args.owner ? args.owner->Native()->hwnd : win32::IsOurForm(active) ? active : nullptr;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    ofn.Flags = FileDialogFlags(save, args.options);
    FileDialogFunction dialog = DialogFunction(save);
    if (!dialog || !dialog(&ofn)) return std::nullopt;
    return Utf8FromWide(path);
}

}  // namespace

std::optional<std::string> AskFileToSave(const FileDialogArgs& args) { return AskFile(true, args); }
std::optional<std::string> AskFileToOpen(const FileDialogArgs& args) { return AskFile(false, args); }

}  // namespace tarvel::ui
