// Pictures of the three main windows at 96 and 120 dpi, on the demo game folder, for a reader to look at:
// build/win64/screenshots/<window>-<dpi>dpi.bmp.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Editor.h"
#include "GameFolder.h"
#include "NamedControls.h"
#include "ToolkitDriver.h"
#include "platform/ui/Application.h"

namespace tarvel {
namespace {

using ui::testing::Hwnd;
using ui::testing::PumpUntilIdle;

// The build's Unix path as Wine shows it: the Unix root is drive Z:.
std::string WinePath(std::string unix) {
    for (char& c : unix)
        if (c == '/') c = '\\';
    return "Z:" + unix;
}

// The whole window, frame and title bar included, as it is on the screen, written as a 24-bit BMP.
// Returns the picture's size, or 0 by 0 when it could not be written.
SIZE WriteScreenshot(HWND hwnd, const std::string& path) {
    RECT rc;
    GetWindowRect(hwnd, &rc);
    int width = rc.right - rc.left, height = rc.bottom - rc.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY);
    SelectObject(dc, old);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    int stride = (width * 3 + 3) & ~3;
    std::vector<char> bits(size_t(stride) * size_t(height));
    GetDIBits(dc, bitmap, 0, UINT(height), bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = DWORD(file.bfOffBits + bits.size());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return {0, 0};
    bool written = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&info, sizeof info, 1, out) == 1 &&
                   std::fwrite(bits.data(), bits.size(), 1, out) == 1;
    std::fclose(out);
    return written ? SIZE{width, height} : SIZE{0, 0};
}

class Screenshots : public ::testing::TestWithParam<int> {};

TEST_P(Screenshots, OfTheThreeMainWindows) {
    fixtures::TempFolder game;
    fixtures::BuildDemoFolder(game.Path());
    ui::Application app;
    app.Native()->dpi = GetParam();
    CreateEditor(app, PlatformFiles(), game.Path());
    PumpUntilIdle();
    std::string folder = WinePath(TARVEL_SCREENSHOTS);
    CreateDirectoryW(std::wstring(folder.begin(), folder.end()).c_str(), nullptr);
    auto take = [&](ui::Form& form, const char* name) {
        SCOPED_TRACE(name);
        form.Show();
        PumpUntilIdle();
        UpdateWindow(Hwnd(form));
        PumpUntilIdle();
        std::string path = folder + "\\" + name + "-" + std::to_string(GetParam()) + "dpi.bmp";
        SIZE size = WriteScreenshot(Hwnd(form), path);
        RECT rc;
        GetWindowRect(Hwnd(form), &rc);
        EXPECT_EQ(size.cx, rc.right - rc.left);
        EXPECT_EQ(size.cy, rc.bottom - rc.top);
    };
    take(*TarvelEdit, "slot-chooser");
    TarvelEdit->SlotButtonClick(4);  // ten heroes
    PumpUntilIdle();
    take(*SaveEdit, "hero-editor");
    SaveEdit->Button1Click();
    PumpUntilIdle();
    take(*Items, "item-editor");
}

INSTANTIATE_TEST_SUITE_P(Dpi, Screenshots, ::testing::Values(96, 120),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
}  // namespace tarvel
