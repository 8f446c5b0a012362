// The item editor's grid under Wine: one key typed into an edit (the whole grid taken over, then refilled
// from the model: 104 edits compared, only a changed one sent its text) against the same refill with
// nothing changed. Run by hand: wine build/win64/bench/win/item_grid_bench.exe [keystrokes]
// It prints the median time of one action over batches of keystrokes.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "Editor.h"
#include "GameFolder.h"
#include "hero/windows/SaveEditor.h"
#include "items/windows/ItemsEdit.h"
#include "platform/ui/Application.h"
#include "platform/ui/win32/Win32Native.h"
#include "shell/windows/TarvelEditor.h"

namespace {

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(frequency.QuadPart);
}

// The median over batches of the time of one action, in microseconds; the paints it leaves run between
// the batches, untimed.
double MedianMicros(int batches, int perBatch, const std::function<void(int)>& action) {
    std::vector<double> times;
    int n = 0;
    for (int b = 0; b < batches; ++b) {
        double start = Now();
        for (int i = 0; i < perBatch; ++i) action(n++);
        times.push_back((Now() - start) * 1e6 / perBatch);
        Pump();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tarvel;
    int perBatch = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    fixtures::TempFolder game;
    fixtures::BuildDemoFolder(game.Path());
    ui::Application app;
    CreateEditor(app, PlatformFiles(), game.Path());
    Pump();
    TarvelEdit->SlotButtonClick(4);
    Pump();
    SaveEdit->Button1Click();
    Pump();
    if (!Items->Visible()) {
        std::fprintf(stderr, "item_grid_bench: the item editor did not open\n");
        return 1;
    }
    HWND a2 = Items->Cell('A', 2).Native()->hwnd;
    // The key replaces the selected text with one digit, another each time: one change, one take-over
    // and one refill of the grid, in which the typed edit already shows its stored text.
    auto keystroke = [&](int i) {
        SendMessageW(a2, EM_SETSEL, 0, -1);
        SendMessageW(a2, WM_CHAR, WPARAM('1' + i % 9), 1);
    };
    auto refill = [&](int) { Items->ShowItems(); };
    const int batches = 15;
    MedianMicros(3, perBatch, keystroke);  // warm up
    double typed = MedianMicros(batches, perBatch, keystroke);
    double unchanged = MedianMicros(batches, perBatch, refill);
    std::printf("keystroke into the item grid (take-over and refill of 104 edits): %.1f us\n", typed);
    std::printf("refill of the grid with nothing changed:                         %.1f us\n", unchanged);
    std::printf("ratio: %.2f\n", typed / unchanged);
    return 0;
}
