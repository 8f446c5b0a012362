// The editor's five windows on the real backend, held to their design at 96 and 120 dpi: every control's
// kind, place and size, caption, font (as WM_GETFONT gives it), maximum length, state at start and tab
// order as the dialog manager walks it, and each window's client size, border, boxes and caption.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Editor.h"
#include "GameFolder.h"
#include "NamedControls.h"
#include "ToolkitDriver.h"
#include "WindowDesigns.h"
#include "WindowProbes.h"
#include "items/windows/ItemsEdit.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"

namespace tarvel::designs {
namespace {

using ui::testing::Hwnd;
using ui::testing::PumpUntilIdle;
using ui::testing::TextOf;
using namespace ui::testing;

std::wstring Wide(const std::string& utf8) {
    std::u16string text = Utf16FromWin1251(Win1251FromUtf8(utf8));
    return std::wstring(text.begin(), text.end());
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

bool IsKind(HWND hwnd, Kind kind) {
    std::wstring cls = ClassOf(hwnd);
    LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    switch (kind) {
        case Kind::Button:
            return lstrcmpiW(cls.c_str(), L"Button") == 0 && (style & BS_TYPEMASK) == BS_PUSHBUTTON;
        case Kind::CheckBox:
            return lstrcmpiW(cls.c_str(), L"Button") == 0 && (style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
        case Kind::Edit:
            return lstrcmpiW(cls.c_str(), L"Edit") == 0 && !(style & ES_MULTILINE);
        case Kind::Label:
            return lstrcmpiW(cls.c_str(), L"Static") == 0;
        case Kind::ComboBox:
            return lstrcmpiW(cls.c_str(), L"ComboBox") == 0 && (style & 3) == CBS_DROPDOWN;
        case Kind::UpDown:
            return lstrcmpiW(cls.c_str(), UPDOWN_CLASSW) == 0 && (style & UDS_HORZ);
    }
    return false;
}

class WindowLayout : public ::testing::TestWithParam<int> {
protected:
    // An empty game folder: the windows as they are at start, before any slot has a name.
    void SetUp() override {
        app.Native()->dpi = GetParam();  // what GetDeviceCaps gives on such a screen
        CreateEditor(app, PlatformFiles(), game.Path());
        PumpUntilIdle();
    }
    int S(int design) const { return MulDiv(design, GetParam(), 120); }
    int FontHeight(int design) const { return -MulDiv(design, GetParam(), 120); }

    void CheckFont(HFONT font, HFONT formFont, const FontDesign& d, const std::string& what) {
        SCOPED_TRACE(what + " font");
        if (!d.face && !d.height && d.charset == Charset::NotGiven) {
            if (formFont && !d.red) {
                EXPECT_EQ(font, formFont) << "the window's font";
            }
            return;  // for a window: the system's, not given
        }
        LOGFONTW lf = LogFontOf(font);
        if (d.face) {
            // The design's face where it is installed; else one of the same widths (LayoutTest checks
            // which), in which it is drawn.
            if (FaceInstalled(Wide(d.face))) {
                EXPECT_EQ(std::wstring(lf.lfFaceName), Wide(d.face));
            } else {
                EXPECT_NE(std::wstring(lf.lfFaceName), Wide(d.face)) << "asked by a face that is installed";
                EXPECT_EQ(FaceDrawnBy(font), std::wstring(lf.lfFaceName));
            }
        }
        if (d.height) {
            EXPECT_EQ(lf.lfHeight, FontHeight(d.height));
        }
        if (d.charset == Charset::Russian) {
            EXPECT_EQ(lf.lfCharSet, RUSSIAN_CHARSET);
        }
        if (d.charset == Charset::Oem) {
            EXPECT_EQ(lf.lfCharSet, OEM_CHARSET);
        }
    }

    void CheckForm(const FormDesign& d) {
        SCOPED_TRACE(d.name);
        ui::Form* form = FormNamed(d.name);
        ASSERT_NE(form, nullptr);
        HWND hwnd = Hwnd(*form);
        RECT client, window;
        GetClientRect(hwnd, &client);
        GetWindowRect(hwnd, &window);
        EXPECT_EQ(client.right, S(d.clientWidth));
        EXPECT_EQ(client.bottom, S(d.clientHeight));
        if (d.left) {
            EXPECT_EQ(window.left, S(*d.left));
        }
        if (d.top) {
            EXPECT_EQ(window.top, S(*d.top));
        }
        EXPECT_EQ(TextOf(hwnd), Wide(d.caption));
        LONG style = GetWindowLongW(hwnd, GWL_STYLE), exStyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
        EXPECT_EQ((style & WS_CAPTION), WS_CAPTION);
        EXPECT_EQ(bool(style & WS_SYSMENU), d.systemMenu);
        EXPECT_EQ(bool(style & WS_MINIMIZEBOX), d.minimizeBox);
        EXPECT_FALSE(style & WS_MAXIMIZEBOX);
        EXPECT_FALSE(style & WS_THICKFRAME);
        EXPECT_EQ(bool(exStyle & WS_EX_DLGMODALFRAME), d.border == Border::Dialog);
        EXPECT_EQ(form->DesignedVisible(), d.visibleWhenCreated);
        EXPECT_EQ(FormBackground(hwnd), GetSysColor(d.light3D ? COLOR_3DLIGHT : COLOR_BTNFACE));
        CheckFont(form->Native()->font, nullptr, d.font, "window");
        if (d.icon) {
            HICON icon = ProgramIcon();
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(HICON(GetClassLongPtrW(hwnd, GCLP_HICON)), icon);
        }

        std::map<std::string, ui::Control*> controls = ControlsOf(d.name);
        EXPECT_EQ(controls.size(), d.controls.size());
        int children = 0;
        for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++children;
        EXPECT_EQ(children, int(d.controls.size())) << "no control beyond the design";
        for (const ControlDesign& c : d.controls) {
            ASSERT_TRUE(controls.count(c.name)) << c.name;
            CheckControl(*form, c, controls);
        }
        CheckTexts(d, controls);
        CheckComboBoxes(d, controls);
        CheckTabOrder(hwnd, d, controls);
        if (!d.focus.empty()) {
            EXPECT_EQ(form->Native()->focusOnActivate, Hwnd(*controls[d.focus]));
        }
    }

    void CheckControl(ui::Form& form, const ControlDesign& c, std::map<std::string, ui::Control*>& controls) {
        SCOPED_TRACE(c.name);
        HWND hwnd = Hwnd(*controls[c.name]);
        EXPECT_TRUE(IsKind(hwnd, c.kind)) << "class " << std::string(ClassOf(hwnd).begin(), ClassOf(hwnd).end());
        RECT rc = RectOnParent(hwnd);
        if (c.width) {
            EXPECT_EQ(rc.left, S(c.left));
            EXPECT_EQ(rc.top, S(c.top));
            EXPECT_EQ(rc.right - rc.left, S(c.width));
            // A combo box's field is as high as its font needs; the system keeps it so.
            if (c.kind != Kind::ComboBox) {
                EXPECT_EQ(rc.bottom - rc.top, S(c.height));
            }
        } else if (c.left || c.top) {
            EXPECT_EQ(rc.left, S(c.left));
            EXPECT_EQ(rc.top, S(c.top));
        }
        if (!c.beside.empty()) {
            RECT next = RectOnParent(Hwnd(*controls[c.beside]));
            EXPECT_LE(rc.right, next.left) << "left of " << c.beside;
            EXPECT_LT(rc.top, next.bottom);
            EXPECT_GT(rc.bottom, next.top);
            if (!c.before.empty()) {
                EXPECT_GE(rc.left, RectOnParent(Hwnd(*controls[c.before])).right);
            }
        }
        if (c.caption) {
            EXPECT_EQ(TextOf(hwnd), Wide(*c.caption));
        }
        if (c.kind != Kind::UpDown)  // arrows without text
            CheckFont(HFONT(SendMessageW(hwnd, WM_GETFONT, 0, 0)), form.Native()->font, c.font, c.name);
        if (c.font.red) {
            EXPECT_EQ(TextColorOf(Hwnd(form), hwnd), RGB(255, 0, 0));
        }
        LONG style = GetWindowLongW(hwnd, GWL_STYLE);
        EXPECT_EQ(bool(IsWindowEnabled(hwnd)), c.enabled);
        EXPECT_EQ(bool(style & WS_TABSTOP), c.tab >= 0);
        if (c.kind == Kind::Edit) {
            LRESULT limit = SendMessageW(hwnd, EM_GETLIMITTEXT, 0, 0);
            if (c.maxLength) {
                EXPECT_EQ(limit, c.maxLength);
            } else {
                EXPECT_GT(limit, 255) << "no maximum length";
            }
            EXPECT_EQ(bool(style & ES_READONLY), c.readOnly);
            LONG exStyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
            EXPECT_EQ(bool((exStyle & WS_EX_CLIENTEDGE) || (style & WS_BORDER)), c.border);
            EXPECT_EQ(ControlBackground(Hwnd(form), hwnd), GetSysColor(c.light3D ? COLOR_3DLIGHT : COLOR_BTNFACE));
            auto cursor = reinterpret_cast<LPCWSTR>(c.arrowCursor ? IDC_ARROW : IDC_IBEAM);
            EXPECT_EQ(CursorOver(hwnd), LoadCursorW(nullptr, cursor));
        }
        if (c.kind == Kind::UpDown) {
            int min = 0, max = 0;
            SendMessageW(hwnd, UDM_GETRANGE32, WPARAM(&min), LPARAM(&max));
            EXPECT_EQ(min, c.min);
            EXPECT_EQ(max, c.max);
            EXPECT_EQ(SendMessageW(hwnd, UDM_GETPOS32, 0, 0), c.position);
            EXPECT_FALSE(style & UDS_WRAP);
            EXPECT_EQ(SendMessageW(hwnd, UDM_GETBUDDY, 0, 0), 0);
        }
        if (c.kind == Kind::CheckBox) {
            EXPECT_EQ(SendMessageW(hwnd, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        }
        if (c.hint) {
            EXPECT_EQ(HintOf(Hwnd(form), hwnd), Wide(*c.hint));
        }
    }

    // Each control's text shows whole: a label as wide as its text runs into no other control on its line,
    // and a text within a control of a given width fits in it (a button's with its border's room).
    void CheckTexts(const FormDesign& d, std::map<std::string, ui::Control*>& controls) {
        for (const ControlDesign& c : d.controls) {
            if (!c.caption || c.caption->empty() || (c.kind != Kind::Label && c.kind != Kind::Button)) continue;
            SCOPED_TRACE(c.name + " \"" + *c.caption + "\"");
            HWND hwnd = Hwnd(*controls[c.name]);
            std::wstring text = TextOf(hwnd);
            if (c.kind == Kind::Button) std::erase(text, L'&');  // the accelerator's mark is not shown
            RECT client;
            GetClientRect(hwnd, &client);
            int room = client.right - (c.kind == Kind::Button ? 2 * GetSystemMetrics(SM_CXEDGE) : 0);
            EXPECT_LE(TextWidthIn(hwnd, text), room) << "the text is cut";
            if (c.kind != Kind::Label) continue;
            EXPECT_EQ(InkedColumnsPainted(hwnd), InkedColumnsOfText(hwnd, text)) << "a column of its letters is cut";
            if (c.width) continue;
            RECT rc = RectOnParent(hwnd);
            for (const ControlDesign& other : d.controls) {
                if (other.name == c.name) continue;
                RECT o = RectOnParent(Hwnd(*controls[other.name]));
                int middle = (rc.top + rc.bottom) / 2;  // of the label's line
                bool sameLine = o.top <= middle && middle < o.bottom;
                EXPECT_FALSE(sameLine && rc.left < o.right && o.left < rc.right) << "runs under " << other.name;
            }
        }
    }

    // Each entry of a combo box shows whole in its field, beside its arrow, not under it.
    void CheckComboBoxes(const FormDesign& d, std::map<std::string, ui::Control*>& controls) {
        for (const ControlDesign& c : d.controls) {
            if (c.kind != Kind::ComboBox) continue;
            SCOPED_TRACE(c.name);
            HWND combo = Hwnd(*controls[c.name]);
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            ASSERT_TRUE(GetComboBoxInfo(combo, &info));
            EXPECT_LE(info.rcItem.right, info.rcButton.left) << "the field ends where the arrow begins";
            RECT field;
            GetClientRect(info.hwndItem, &field);
            LRESULT margins = SendMessageW(info.hwndItem, EM_GETMARGINS, 0, 0);
            int room = field.right - LOWORD(margins) - HIWORD(margins);
            // The tests' screen has 120 dpi, whatever the program lays its windows out for: the system
            // draws the arrow at its width for 120, and on a screen of the dpi tested draws it narrower.
            int arrow = info.rcButton.right - info.rcButton.left;
            HDC screen = GetDC(nullptr);
            room += arrow - MulDiv(arrow, GetParam(), GetDeviceCaps(screen, LOGPIXELSX));
            ReleaseDC(nullptr, screen);
            LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
            ASSERT_GT(count, 0);
            for (LRESULT i = 0; i < count; ++i) {
                std::wstring entry(size_t(SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(i), 0)) + 1, L'\0');
                entry.resize(size_t(SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(entry.data()))));
                SCOPED_TRACE(std::string(entry.begin(), entry.end()));
                EXPECT_LE(TextWidthIn(info.hwndItem, entry), room) << "the entry is cut or runs under the arrow";
            }
        }
    }

    // The tab stops in the order the dialog manager walks them (the windows' order of children), and the
    // walk itself over the controls that can take the focus now.
    void CheckTabOrder(HWND form, const FormDesign& d, std::map<std::string, ui::Control*>& controls) {
        std::vector<const ControlDesign*> designed;
        for (const ControlDesign& c : d.controls)
            if (c.tab >= 0) designed.push_back(&c);
        std::sort(designed.begin(), designed.end(), [](auto* a, auto* b) { return a->tab < b->tab; });
        std::vector<HWND> expected, reachable;
        for (const ControlDesign* c : designed) {
            HWND hwnd = Hwnd(*controls[c->name]);
            expected.push_back(hwnd);
            if (IsWindowEnabled(hwnd)) reachable.push_back(hwnd);
        }
        std::vector<HWND> stops;
        for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) stops.push_back(child);
        EXPECT_EQ(stops, expected) << "tab order";
        ASSERT_FALSE(reachable.empty());
        std::vector<HWND> walked;
        HWND at = nullptr;
        for (size_t i = 0; i < reachable.size(); ++i) walked.push_back(at = GetNextDlgTabItem(form, at, FALSE));
        EXPECT_EQ(walked, reachable) << "the dialog manager's walk";
        EXPECT_EQ(GetNextDlgTabItem(form, at, FALSE), reachable.front()) << "round again";
    }

    fixtures::TempFolder game;
    ui::Application app;
};

TEST_P(WindowLayout, EveryWindowFollowsItsDesign) {
    for (const FormDesign& d : WindowDesigns()) CheckForm(d);
}

// The inventory row's label reads its entry's number: for every entry a save can hold it stays whole and
// ends before the first edit of its row, in the design's size of its font as long as that holds it.
TEST_P(WindowLayout, TheInventoryCaptionStaysOffItsRowsEditForEveryEntry) {
    HWND label = Hwnd(Items->RowLabel('V'));
    HWND firstEdit = Hwnd(Items->Cell('V', 1));
    ASSERT_EQ(Items->InventoryItem.Max(), 32) << "the most a save holds";
    const LOGFONTW design = FontOf(Hwnd(Items->RowLabel('A')));
    for (int entry = 1; entry <= 32; ++entry) {
        SCOPED_TRACE(entry);
        Items->InventoryItem.SetPosition(entry);
        Items->InventoryItemClick();
        std::wstring caption = TextOf(label);
        ASSERT_EQ(caption, Wide("Инвентарь " + std::to_string(entry)));
        EXPECT_LE(RectOnParent(label).right, RectOnParent(firstEdit).left) << "reaches into V1";
        RECT client;
        GetClientRect(label, &client);
        EXPECT_LE(TextWidthIn(label, caption), client.right) << "the caption is cut";
        EXPECT_EQ(InkedColumnsPainted(label), InkedColumnsOfText(label, caption)) << "a column of it is cut";
        LOGFONTW lf = FontOf(label);
        EXPECT_EQ(std::wstring(lf.lfFaceName), std::wstring(design.lfFaceName));
        if (entry < 10) {
            EXPECT_EQ(lf.lfHeight, design.lfHeight) << "the design's size where it holds the caption";
        } else {
            EXPECT_GE(-lf.lfHeight * 8 * 120, 7 * 17 * GetParam()) << "at least seven eighths of the design's 17";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, WindowLayout, ::testing::Values(96, 120),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
}  // namespace tarvel::designs
