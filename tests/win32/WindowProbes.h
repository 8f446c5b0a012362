#pragma once
// What a test reads back from real windows: places, fonts, colours, cursors, hints and icons.

#include <windows.h>

#include <string>

namespace tarvel::ui::testing {

// A child's window rectangle on its parent's client area.
RECT RectOnParent(HWND child);
LOGFONTW LogFontOf(HFONT font);
inline LOGFONTW FontOf(HWND hwnd) { return LogFontOf(HFONT(SendMessageW(hwnd, WM_GETFONT, 0, 0))); }
// The width of the text in the control's own font (WM_GETFONT), in pixels.
int TextWidthIn(HWND control, const std::wstring& text);
// The width of the text in the font, in pixels.
int TextWidthInFont(HWND control, HFONT font, const std::wstring& text);
// How many columns of the control's client area its own painting puts ink into: pixels of another colour
// than its background, the colour most of it is painted in.
int InkedColumnsPainted(HWND control);
// How many columns the text's ink covers when it is drawn on one line in the control's font, in the
// control's background colour, where nothing cuts it: with InkedColumnsPainted, whether a control shows all
// of its text.
int InkedColumnsOfText(HWND control, const std::wstring& text);
// Whether the face is installed on the system, in any character set.
bool FaceInstalled(const std::wstring& face);
// The face the font draws with: the one the system picked for what the font asks.
std::wstring FaceDrawnBy(HFONT font);
// The colour a form paints its background in.
COLORREF FormBackground(HWND form);
// The colour of the brush a form gives a child to paint its background with (WM_CTLCOLOREDIT for an edit
// that can be typed into, WM_CTLCOLORSTATIC otherwise), and the text colour it sets for it.
COLORREF ControlBackground(HWND form, HWND child);
COLORREF TextColorOf(HWND form, HWND child);
// The mouse pointer that the window puts up when the mouse moves over its client area.
HCURSOR CursorOver(HWND hwnd);
// The tooltip text of a control, from the tooltip windows of its form; empty when it has none.
std::wstring HintOf(HWND form, HWND control);
// The program's own icon, from its resources; null when it has none.
HICON ProgramIcon();
// The build's Unix path as Wine shows it: the Unix root is drive Z:.
std::string WinePath(std::string unix);
// The whole window, frame and title bar included, as it is on the screen, written as a 24-bit BMP.
// Returns the picture's size, or 0 by 0 when it could not be written.
SIZE WriteScreenshot(HWND hwnd, const std::string& path);

}  // namespace tarvel::ui::testing
