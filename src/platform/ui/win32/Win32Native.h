#pragma once
// The Win32 backend's parts of the application, its forms and their controls, and the helpers they share.
// Only the files of this folder (and the backend's own tests) include it.

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/Form.h"
#include "platform/ui/Types.h"

namespace tarvel::ui {

struct AppNative {
    HINSTANCE instance = nullptr;
    ATOM formClass = 0;
    // The screen's dots per inch; every size and position of the design (at 120) is scaled by it.
    int dpi = 120;
    std::map<std::tuple<std::string, int, int>, HFONT> fonts;
    // Our forms, most recently activated last; the one to hand the activation to when the active form hides.
    std::vector<Form*> activationOrder;
    bool anyFormActivated = false;
    // Set while a hiding form hands the activation over, for Wine, which may report no previous window.
    HWND handingOverFrom = nullptr;
    // The forms are ending: activation moves among them without raising events.
    bool ending = false;
    // While the program is minimised: the form that was active, to be active again when it is restored,
    // and the forms that went away with the main form. Set while they go and come back, without events.
    HWND activeBeforeMinimize = nullptr;
    std::vector<HWND> hiddenByMinimize;
    bool minimizing = false;
    // From the program's minimise until it is back: whatever brings the main form back (the task bar,
    // another program's ShowWindow or SetForegroundWindow) brings the others back with it.
    bool minimized = false;
    // While the program comes back from its minimise and the form that was active becomes active again:
    // that is no activation from another form, whichever of our windows the system activated first.
    bool restoring = false;
};

struct FormNative {
    HWND hwnd = nullptr;
    Face face = Face::ButtonFace;
    HFONT font = nullptr;
    int nextControlId = 100;  // above IDOK and IDCANCEL, which IsDialogMessage sends on Enter and Esc
    HWND focusOnActivate = nullptr;
    HWND tooltip = nullptr;  // the hints of its controls, made with the first one
    bool leftButtonDown = false;
    // The form's controls are being destroyed: its events must not reach the half-destroyed window.
    bool dying = false;
    // While the form runs modally: the forms it disabled, to enable again when it hides.
    bool modal = false;
    std::vector<Form*> disabledByModal;
};

struct ControlNative {
    HWND hwnd = nullptr;
    Face face = Face::ButtonFace;
    bool transparent = false;  // drawn on the form's face: labels, check boxes
    bool pushButton = false;
    bool autoSize = false;  // a label as wide as its caption
    int maxWidth = 0;       // how wide such a label may grow, on the screen; 0: as wide as its caption
    Font font;              // of the design
    bool arrowCursor = false;
    TextColor textColor = TextColor::Default;
    // A centred label draws its one line itself: the system's centred text would wrap.
    bool drawsItself = false;
    // A combo box's entry picked from its list, while its change runs: the box shows it only afterwards.
    std::optional<std::string> pickedText;
    bool settingText = false;
    std::string lastText;  // an edit's text at its last change
    // The control's own notifications, routed to it by its form.
    std::function<void(WORD code)> onCommand;
    std::function<void(WORD code)> onScroll;
};

namespace win32 {

std::wstring Wide(std::string_view win1251);
// Runs one message as the event loop does: the active form's dialog keys first.
void DispatchOne(MSG& msg);
std::string Narrow(std::wstring_view text);
std::string WindowText(HWND hwnd);
// Sets the window's text only when it differs; true when it did.
bool SetWindowTextIfDiffers(HWND hwnd, std::string_view win1251);

AppNative& Native();
int Scale(int designPixels);
int FaceColorIndex(Face face);
// The font of the design, on this screen; smaller asks for it that many pixels below the design's height
// there. An empty face name gives the form's font (or the system's, for a form), whatever smaller says.
HFONT FontFor(const Font& font, HFONT formFont, int smaller = 0);
// The face to ask for the face of a design by: itself where it is installed, else an installed face drawn
// to the same widths, else itself (Win32FontFaces.cpp).
std::wstring InstalledFace(const std::wstring& face);
bool IsOurForm(HWND hwnd);
Form* FormOf(HWND hwnd);
inline LPCWSTR ClassAtom(ATOM atom) { return reinterpret_cast<LPCWSTR>(ULONG_PTR(atom)); }

struct ChildArgs {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle = 0;
    int left = 0, top = 0, width = 0, height = 0;  // at 120 dpi
    std::string_view text;                         // Windows-1251
    Font font;
};
// Creates the control's window on its form, numbered in the order of creation, with its font, and keeps
// the control in the window so that the form can route notifications to it.
HWND CreateChild(Control& control, ControlNative& native, Form& parent, const ChildArgs& args);
// Shows the text as the control's hint while the mouse rests on it.
void AddHint(Form& parent, HWND control, std::string_view win1251);

}  // namespace win32
}  // namespace tarvel::ui
