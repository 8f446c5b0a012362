// How the design's numbers reach the screen: sizes and positions scaled from 120 dpi, borders, fonts and the
// face colours.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ToolkitDriver.h"
#include "WindowProbes.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"

namespace tarvel::ui {
namespace {

using testing::FaceDrawnBy;
using testing::FaceInstalled;
using testing::Hwnd;
using testing::PumpUntilIdle;

// The faces the windows are designed in, and the faces drawn to the same widths that stand in for them,
// in the order they are wanted, where a face is not installed (as in a fresh Wine prefix).
const std::map<std::wstring, std::vector<std::wstring>> kTwins = {
    {L"Arial", {L"Liberation Sans", L"Arimo"}},
    {L"Times New Roman", {L"Liberation Serif", L"Tinos"}},
    {L"MS Sans Serif", {L"Microsoft Sans Serif", L"Liberation Sans", L"Arimo"}},
    {L"Courier New", {L"Liberation Mono", L"Cousine"}},
};

// The face a font of the design is to ask for on this system.
std::wstring FaceFor(const std::wstring& designed) {
    if (FaceInstalled(designed) || !kTwins.count(designed)) return designed;
    for (const std::wstring& twin : kTwins.at(designed))
        if (FaceInstalled(twin)) return twin;
    return designed;
}

// The slot chooser's numbers: a form of 335 by 387 with a button at 18, 16 of 300 by 24.
class DesignForm : public Form {
public:
    DesignForm()
        : Form({.caption = "Design",
                .clientWidth = 335,
                .clientHeight = 387,
                .left = 100,
                .top = 60,
                .face = Face::Light3D,
                .font = {.face = "Arial", .height = 17, .charset = Charset::Russian},
                .visible = true}) {
        button.Create({.parent = this,
                       .left = 18,
                       .top = 16,
                       .width = 300,
                       .height = 24,
                       .font = {.face = "Times New Roman", .height = 17, .charset = Charset::Russian}});
        oem.Create({.parent = this,
                    .left = 18,
                    .top = 48,
                    .width = 300,
                    .height = 24,
                    .font = {.face = "Courier New", .height = 12, .charset = Charset::Oem}});
        plain.Create({.parent = this,
                      .left = 18,
                      .top = 80,
                      .width = 300,
                      .height = 24,
                      .font = {.face = "Arial", .height = 20}});
        edit.Create({.parent = this, .left = 18, .top = 112, .width = 65, .height = 24, .face = Face::ButtonFace});
        label.Create({.parent = this, .left = 18, .top = 150, .caption = "Gold"});
        message.Create({.parent = this,
                        .left = 8,
                        .top = 180,
                        .width = 300,
                        .height = 19,
                        .font = {.face = "Times New Roman", .height = 17, .charset = Charset::Russian},
                        .centered = true});
    }
    Button button, oem, plain;
    Edit edit;
    Label label, message;
};

TEST(Layout, TheScreenOfTheTestsHas120Dpi) {
    Application app;
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 120);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(app.Native()->dpi, 120);
}

TEST(Layout, SizesPositionsAndFontsScaleWithTheDpi) {
    struct Case {
        int dpi;
        RECT form;    // left, top, client width, client height
        RECT button;  // on the form
        int fontHeight;
    } cases[] = {
        {120, {100, 60, 335, 387}, {18, 16, 318, 40}, -17},
        {96, {80, 48, 268, 310}, {14, 13, 254, 32}, -14},
        {144, {120, 72, 402, 464}, {22, 19, 382, 48}, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        Application app;
        app.Native()->dpi = c.dpi;  // what GetDeviceCaps would say on such a screen
        DesignForm& form = app.CreateForm<DesignForm>();
        PumpUntilIdle();
        RECT window, client;
        GetWindowRect(Hwnd(form), &window);
        GetClientRect(Hwnd(form), &client);
        EXPECT_EQ(window.left, c.form.left);
        EXPECT_EQ(window.top, c.form.top);
        EXPECT_EQ(client.right, c.form.right);
        EXPECT_EQ(client.bottom, c.form.bottom);
        RECT button = testing::RectOnParent(Hwnd(form.button));
        EXPECT_EQ(button.left, c.button.left);
        EXPECT_EQ(button.top, c.button.top);
        EXPECT_EQ(button.right, c.button.right);
        EXPECT_EQ(button.bottom, c.button.bottom);
        EXPECT_EQ(testing::FontOf(Hwnd(form.button)).lfHeight, c.fontHeight);
    }
}

TEST(Layout, FontsAreAskedByFaceHeightAndCharset) {
    Application app;
    DesignForm& form = app.CreateForm<DesignForm>();
    struct Case {
        const char* name;
        HWND hwnd;
        std::wstring face;
        int height;
        BYTE charset;
    } cases[] = {
        {"russian", Hwnd(form.button), L"Times New Roman", -17, RUSSIAN_CHARSET},
        {"oem", Hwnd(form.oem), L"Courier New", -12, OEM_CHARSET},
        {"default", Hwnd(form.plain), L"Arial", -20, DEFAULT_CHARSET},
        {"the form's, for an empty face", Hwnd(form.edit), L"Arial", -17, RUSSIAN_CHARSET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LOGFONTW lf = testing::FontOf(c.hwnd);
        EXPECT_EQ(lf.lfFaceName, FaceFor(c.face));
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(lf.lfCharSet, c.charset);
    }
    EXPECT_EQ(SendMessageW(Hwnd(form.edit), WM_GETFONT, 0, 0), LRESULT(form.Native()->font));
}

// A fresh Wine prefix, like the tests' own, has none of the faces of the designs, and the system would draw
// "Times New Roman" in a sans face of other widths; the program asks for an installed face drawn to the
// design's widths instead, and leaves alone a face that is installed or has no such twin.
TEST(Layout, AFaceThatIsNotInstalledIsAskedByAnInstalledFaceOfTheSameWidths) {
    ASSERT_TRUE(FaceInstalled(L"Liberation Serif")) << "fonts-liberation, from scripts/setup.sh";
    for (const wchar_t* face : {L"Arial", L"Times New Roman", L"MS Sans Serif"})
        EXPECT_FALSE(FaceInstalled(face)) << "the prefix of the tests is as fresh as a player's: no fonts of ours";
    struct Case {
        std::string face;
        Charset charset;
        std::wstring asked;
    } cases[] = {
        {"Times New Roman", Charset::Russian, L"Liberation Serif"},
        {"Arial", Charset::Russian, L"Liberation Sans"},
        {"Arial", Charset::Oem, L"Liberation Sans"},
        {"MS Sans Serif", Charset::Default, L"Liberation Sans"},
        {"Courier New", Charset::Oem, L"Liberation Mono"},
        {"Liberation Serif", Charset::Russian, L"Liberation Serif"},  // installed: as it is
        {"DejaVu Sans", Charset::Default, L"DejaVu Sans"},
        {"No Such Face", Charset::Russian, L"No Such Face"},  // no twin: the system's choice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        Application app;
        static LabelArgs args;
        args = {
            .left = 8, .top = 8, .caption = "Endurance", .font = {.face = c.face, .height = 17, .charset = c.charset}};
        struct LabelForm : Form {
            LabelForm() : Form({.caption = "Faces", .clientWidth = 240, .clientHeight = 60}) {
                args.parent = this;
                label.Create(args);
            }
            Label label;
        };
        LabelForm& form = app.CreateForm<LabelForm>();
        HFONT font = HFONT(SendMessageW(Hwnd(form.label), WM_GETFONT, 0, 0));
        LOGFONTW lf = testing::LogFontOf(font);
        EXPECT_EQ(lf.lfFaceName, c.asked);
        EXPECT_EQ(lf.lfHeight, -17);
        if (c.asked != L"No Such Face") {
            EXPECT_EQ(FaceDrawnBy(font), c.asked) << "drawn in the face it asks for";
        }
    }
}

TEST(Layout, BordersGiveTheDesignedTitleBar) {
    struct Case {
        const char* name;
        Border border;
        bool minimizeBox, systemMenu;
        bool hasMinimize, dialogFrame;
    } cases[] = {
        {"single with minimise box", Border::Single, true, true, true, false},
        {"single without", Border::Single, false, true, false, false},
        {"dialog", Border::Dialog, true, true, false, true},
        {"no box at all", Border::Single, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Application app;
        static FormArgs args;
        args = {.caption = "Border",
                .clientWidth = 240,
                .clientHeight = 90,
                .border = c.border,
                .systemMenu = c.systemMenu,
                .minimizeBox = c.minimizeBox};
        struct ArgsForm : Form {
            ArgsForm() : Form(args) {}
        };
        Form& form = app.CreateForm<ArgsForm>();
        LONG style = GetWindowLongW(Hwnd(form), GWL_STYLE), exStyle = GetWindowLongW(Hwnd(form), GWL_EXSTYLE);
        EXPECT_TRUE(style & WS_CAPTION);
        EXPECT_EQ(bool(style & WS_SYSMENU), c.systemMenu);
        EXPECT_FALSE(style & WS_MAXIMIZEBOX);
        EXPECT_FALSE(style & WS_THICKFRAME);  // not resizable
        EXPECT_EQ(bool(style & WS_MINIMIZEBOX), c.hasMinimize);
        EXPECT_EQ(bool(exStyle & WS_EX_DLGMODALFRAME), c.dialogFrame);
        RECT client;
        GetClientRect(Hwnd(form), &client);
        EXPECT_EQ(client.right, 240);
        EXPECT_EQ(client.bottom, 90);
        EXPECT_FALSE(form.Visible());
    }
}

TEST(Layout, FaceColoursPaintTheFormItsLabelsAndEdits) {
    Application app;
    DesignForm& form = app.CreateForm<DesignForm>();
    ASSERT_NE(GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(testing::FormBackground(Hwnd(form)), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(testing::ControlBackground(Hwnd(form), Hwnd(form.label)), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(testing::ControlBackground(Hwnd(form), Hwnd(form.edit)), GetSysColor(COLOR_BTNFACE));
}

TEST(Layout, LabelWithoutAWidthIsAsWideAsItsCaption) {
    Application app;
    DesignForm& form = app.CreateForm<DesignForm>();
    HWND label = Hwnd(form.label);
    auto captionWidth = [&] { return testing::TextWidthIn(label, testing::TextOf(label)); };
    // As wide as its caption's letters reach: their advances and the column that a hinted last letter may
    // draw beyond them, so that no column of them is cut.
    auto wholeWidth = [&](LONG width) {
        EXPECT_GE(width, captionWidth());
        EXPECT_LE(width, captionWidth() + 2);
        EXPECT_EQ(testing::InkedColumnsPainted(label), testing::InkedColumnsOfText(label, testing::TextOf(label)));
    };
    RECT rc;
    GetClientRect(label, &rc);
    EXPECT_GT(rc.right, 0);
    wholeWidth(rc.right);
    LONG before = rc.right;
    form.label.SetCaption("Gold & experience");  // '&' is shown as it is
    GetClientRect(label, &rc);
    wholeWidth(rc.right);
    EXPECT_GT(rc.right, before);
    EXPECT_TRUE(GetWindowLongW(label, GWL_STYLE) & SS_NOPREFIX);
}

// The columns of a window's client area in which its own painting puts dark ink.
std::vector<bool> InkedColumns(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    FillRect(dc, &rc, HBRUSH(GetStockObject(WHITE_BRUSH)));
    SendMessageW(hwnd, WM_PRINTCLIENT, WPARAM(dc), PRF_CLIENT | PRF_ERASEBKGND);
    std::vector<bool> inked(size_t(rc.right), false);
    for (int x = 0; x < rc.right; ++x)
        for (int y = 0; y < rc.bottom; ++y)
            if (COLORREF c = GetPixel(dc, x, y); GetRValue(c) + GetGValue(c) + GetBValue(c) < 200)
                inked[size_t(x)] = true;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return inked;
}

TEST(Layout, ACentredLabelShowsOneLineCentredAndCutsWhatDoesNotFit) {
    Application app;
    DesignForm& form = app.CreateForm<DesignForm>();
    HWND label = Hwnd(form.message);
    auto inkIn = [](const std::vector<bool>& inked, size_t from, size_t to) {
        return std::find(inked.begin() + long(from), inked.begin() + long(to), true) != inked.begin() + long(to);
    };
    form.message.SetCaption("WWW");
    std::vector<bool> inked = InkedColumns(label);
    size_t width = inked.size(), tenth = width / 10;
    EXPECT_FALSE(inkIn(inked, 0, 4 * tenth)) << "a short text stands in the middle";
    EXPECT_TRUE(inkIn(inked, 4 * tenth, 6 * tenth));
    EXPECT_FALSE(inkIn(inked, 6 * tenth, width));

    // Each half fits the width, the whole does not: wrapped, the first half would stand alone in the
    // middle; on one line the text runs over both ends, and the middle shows the blank between the halves.
    std::string half(12, 'W');
    form.message.SetCaption(half + " " + half);
    EXPECT_EQ(form.message.Caption(), half + " " + half);
    inked = InkedColumns(label);
    EXPECT_TRUE(inkIn(inked, 0, tenth)) << "cut at the left";
    EXPECT_TRUE(inkIn(inked, width - tenth, width)) << "cut at the right";
    EXPECT_FALSE(inkIn(inked, width / 2 - 1, width / 2 + 1)) << "the blank between the halves in the middle";
}

}  // namespace
}  // namespace tarvel::ui
