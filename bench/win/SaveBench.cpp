// The hero editor's "&Save" in the real windows under Wine against the bare replay of its byte operations:
// a run's first Save (the copy taken) and a later one, each with the hiding of the editor and the slot
// chooser's refresh that follows; beside them "Cancel" (the same hiding, no write) and one refresh of the
// slot chooser alone. The Backup folder holds the 21 copies a player's folder settles at, or those and many
// files of other names. Run by hand:
//   wine build/win64/bench/win/save_bench.exe [RUNS] [OTHER_FILES]      (defaults 21 and 0)
// It prints medians over the runs, in milliseconds, and the Save's time less one refresh over its bytes.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "Editor.h"
#include "GameFolder.h"
#include "PlatformReplay.h"
#include "SaveFile.h"
#include "TracedFiles.h"
#include "app/Backup.h"
#include "app/SaveGuard.h"
#include "hero/format/HeroBlock.h"
#include "hero/windows/SaveEditor.h"
#include "platform/ui/Application.h"
#include "platform/ui/win32/Win32Native.h"
#include "shell/windows/TarvelEditor.h"

namespace {

using namespace tarvel;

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

// The median time of action in milliseconds; prepare runs before each, untimed, and the messages it left
// are handled before the clock starts. The messages the action leaves are part of it.
double MedianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& action) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        Pump();
        const double start = Now();
        action();
        Pump();
        times.push_back((Now() - start) * 1e3);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const int others = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;
    fixtures::TempFolder game;
    fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Начало", "У реки"}));
    fixtures::WriteAll(game / "TARVEL.SA0", fixtures::SaveWithHeroes(10, 5));
    const std::string backup = BackupFolderOf(game.Path());
    PrepareBackupFolder(PlatformFiles(), game.Path(), "TARVEL.SA0");
    for (int i = 0; i < others; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "note%06d.txt", i);
        fixtures::WriteAll(backup + name, {uint8_t(i)});
    }
    fixtures::TracedFiles traced(PlatformFiles());
    traced.SetLogging(fixtures::TracedFiles::Logging::None);
    ui::Application app;
    CreateEditor(app, traced, game.Path());
    Pump();
    auto editorUp = [] {
        if (!SaveEdit->Visible()) TarvelEdit->SlotButtonClick(1);
        Pump();
    };
    editorUp();
    if (!SaveEdit->Visible()) {
        std::fprintf(stderr, "save_bench: the hero editor did not open\n");
        return 1;
    }
    // The copies a player's folder settles at; each Save's change makes the next one copy.
    int money = 1000;
    auto change = [&] { Heroes().heroTable[1].Money = ++money; };
    for (int i = 0; i < kBackupsKept + 1; ++i) {
        editorUp();
        change();
        SaveEdit->SaveClick();
        Pump();
    }

    auto save = [&] {
        traced.Restart();
        SaveEdit->SaveClick();
    };
    // A later Save of the run: the save is as the run's last write left it, which its copy holds.
    auto later = [&] { editorUp(); };
    // A run's first Save: the run has forgotten its copies, and the save differs from the newest.
    auto runsFirst = [&] {
        editorUp();
        ResetBackups();
        change();
    };
    const double firstMs = MedianMs(runs, runsFirst, save);
    const int64_t firstOps = traced.Counts().Total();
    const double laterMs = MedianMs(runs, later, save);
    const int64_t laterOps = traced.Counts().Total();
    const double cancelMs = MedianMs(runs, editorUp, [] { SaveEdit->CancelClick(); });
    const double refreshMs = MedianMs(
        runs, [] {}, [] { TarvelEdit->OnOpen(); });

    // The byte operations of each Save, noted once more and replayed alone.
    auto bare = [&](const std::function<void()>& prepare) {
        prepare();
        Pump();
        traced.Restart();
        traced.SetLogging(fixtures::TracedFiles::Logging::All);
        SaveEdit->SaveClick();
        Pump();
        traced.SetLogging(fixtures::TracedFiles::Logging::None);
        bench::PlatformReplay replay(traced.Log());
        return MedianMs(
            runs, [&] { replay.Prepare(); }, [&] { replay.Run(); });
    };
    const double firstBare = bare(runsFirst);
    const double laterBare = bare(later);
    TarvelEdit->Close();

    std::printf("Backup: 21 copies and %d other files; medians of %d runs, ms\n", others, runs);
    std::printf("%-34s %8s %8s %8s %14s\n", "action", "ops", "time", "bare", "(t-refresh)/bare");
    std::printf("%-34s %8lld %8.2f %8.2f %14.2f\n", "hero \"&Save\", the run's first", static_cast<long long>(firstOps),
                firstMs, firstBare, (firstMs - refreshMs) / firstBare);
    std::printf("%-34s %8lld %8.2f %8.2f %14.2f\n", "hero \"&Save\", a later one", static_cast<long long>(laterOps),
                laterMs, laterBare, (laterMs - refreshMs) / laterBare);
    std::printf("%-34s %8s %8.2f\n", "\"Cancel\" (hide, refreshes)", "", cancelMs);
    std::printf("%-34s %8s %8.2f\n", "slot chooser refresh", "", refreshMs);
    return 0;
}
