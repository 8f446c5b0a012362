// The editor's actions on the headless backend, with real files: how long each takes, how many file
// operations it asks for, the least its rules allow, and how it compares with the same bytes moved by one
// buffered read and one write.
//
// Counters of every benchmark:
//   ops        file operations of one action (opens tried, closes, seeks, reads, writes)
//   least      the least the program's rules allow for it, worked out below from the files' layout
//   bare_us    the action's own operations replayed as bare system calls, without the program around them
//   x_bare     the action's time over that
//   limit_ops  system calls of the buffered replay: per file one open, one read of the whole range the
//              action read, one write of the whole range it wrote, one close
//   limit_us   the buffered replay's time
//   x_limit    the action's time over the replay's

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Editor.h"
#include "GameFolder.h"
#include "ItemTable.h"
#include "Replay.h"
#include "SaveFile.h"
#include "TracedFiles.h"
#include "app/Backup.h"
#include "app/SaveGuard.h"
#include "hero/format/HeroBlock.h"
#include "hero/windows/SaveEditor.h"
#include "items/windows/ItemsEdit.h"
#include "platform/ui/headless/Driver.h"
#include "shell/windows/InfoShow.h"
#include "shell/windows/TarvelEditor.h"
#include "shell/windows/YNShow.h"

namespace tarvel::bench {
namespace {

namespace hl = ui::headless;
using Clock = std::chrono::steady_clock;

// ---- The least file operations of each action -----------------------------------------------------------
//
// Save files are read and written one byte per operation at absolute positions; the index is read one byte
// per operation too. A variable that is opened while still open is closed first (one close, one open).

// The index: one open, 10 names × 50 bytes from byte 0 without a seek, one close.
constexpr int64_t kRefreshOps = 1 + 10 * 50 + 1;

// One hero read: a seek to the class byte (offset 0), one read; a seek over the game's bytes 1..46 to the
// level (47), then the level and the values up to 97 read on without seeking: 1 + 50 bytes.
constexpr int64_t kHeroReadOps = 2 + 1 + 51;
// One hero written: the save opened anew (a close and an open), then the same positions and bytes.
constexpr int64_t kHeroWriteOps = 2 + 2 + 1 + 51;

// The item lists of a hero: a seek to offset 98, six weapon and armour words, 32 inventory words and five
// jewellery words read on (43 × 2 bytes); a seek over 184..199 to the arrows word at 200 (2 bytes).
constexpr int64_t kItemListOps = 1 + 43 * 2 + 1 + 2;
// One item record: a seek to its position, then its 16 bytes.
constexpr int64_t kItemRecordOps = 1 + 16;
constexpr int kFilledRows = kEquipmentCount + kInventorySize;  // 12 + 32

// Slot chooser's refresh on a paint: the index.
constexpr int64_t kLeastRefresh = kRefreshOps;
// Opening slot 1: the save variable, still open on the save of the last choice, is rebound and opened (a
// close and an open); the hero editor takes the focus, which deactivates the main window: one refresh; its
// activation reads heroes 1 to 10, all in use (the block holds ten, so no unused record ends the run).
constexpr int64_t kLeastOpenSlot = 2 + kRefreshOps + 10 * kHeroReadOps;
// A run's first write into a save takes a copy of it first, through the save's own variable, which stays
// open for the write: a seek to its first byte and the copy created new, the save's bytes read and written on
// in blocks of kCopyBlock, then the copy closed. The Backup folder holds no copy of the save yet, so there is
// none to compare with. (Listing the folder, naming the copy and the lock are operations on paths, not on file
// variables.)
constexpr int64_t kCopyBlocks = int64_t((fixtures::kSaveFileSize + kCopyBlock - 1) / kCopyBlock);
constexpr int64_t kCopyOps = 1 + 1 + 2 * kCopyBlocks + 1;
// A later write finds the save changed by the one before it (its stamp is another), so it copies again and
// compares on the way with the newest copy, which already holds those bytes: the newest copy opened besides,
// each block read from it too, and it closed; the new copy is then removed again (on its path).
constexpr int64_t kCompareOps = kCopyOps + 1 + kCopyBlocks + 1;
// Every write into a save is marked while it runs: the mark created new, its one line in one write, closed
// (and removed after the write, again on its path).
constexpr int64_t kMarkOps = 1 + 1 + 1;
// The hero editor's "&Save", the run's first (see HeroEditorSave below): the copy, the mark, ten heroes written;
// the editor hides, the main window gets the focus back (activation: one refresh) and is drawn again where the
// editor covered it (paint: one refresh).
constexpr int64_t kLeastHeroSave = kCopyOps + kMarkOps + 10 * kHeroWriteOps + 2 * kRefreshOps;
// A later "&Save" of the same run: the copy compared and found the same, then the mark and the heroes.
constexpr int64_t kLeastHeroSaveAgain = kCompareOps + kMarkOps + 10 * kHeroWriteOps + 2 * kRefreshOps;
// The item editor's read on its activation, all 44 rows filled: the lists, then every record (the rules
// position the file at each record, wherever the last one ended).
constexpr int64_t kLeastItemRead = kItemListOps + kFilledRows * kItemRecordOps;
// The item editor's "&Save", the run's first: the copy, the mark, the 44 records written, each after a seek; the
// editor hides and uncovers the main window (paint: one refresh). The hero editor's activation reads nothing: it
// holds its heroes.
constexpr int64_t kLeastItemSave = kCopyOps + kMarkOps + kFilledRows * kItemRecordOps + kRefreshOps;
// Export to a new file: the open that looks for an existing one (and fails), the creation, the one 40-byte
// record in one write, the close.
constexpr int64_t kLeastExport = 1 + 1 + 1 + 1;
// Import: the open, the 40-byte record in one read, the close.
constexpr int64_t kLeastImport = 1 + 1 + 1;

// ---- The game folder --------------------------------------------------------------------------------------

using fixtures::Bytes;
using fixtures::ItemBytes;
using fixtures::Slot;

// Hero 1's 44 item indices, spread over the item table the way a long game leaves them.
constexpr uint16_t ItemIndex(int k) { return uint16_t(100 + 37 * k); }

// Ten heroes; hero 1 wears twelve items and carries 32.
Bytes BenchSave() {
    Bytes save = fixtures::SaveWithHeroes(10, 5);
    struct Worn {
        Slot slot;
        uint8_t type;
    };
    const Worn worn[] = {
        {Slot::Axe, fixtures::kAxe},
        {Slot::Bow, fixtures::kBow},
        {Slot::Sword, fixtures::kSword},
        {Slot::Plate, fixtures::kPlate},
        {Slot::Helm, fixtures::kHelm},
        {Slot::Shield, fixtures::kShield},
        {Slot::Amulet, fixtures::kAmulet},
        {Slot::Bracelet1, fixtures::kBracelet},
        {Slot::Bracelet2, fixtures::kBracelet},
        {Slot::Ring1, fixtures::kRing},
        {Slot::Ring2, fixtures::kRing},
        {Slot::Arrows, fixtures::kArrows},
    };
    int k = 0;
    auto item = [](uint8_t type, int k) {
        bool floats = type <= fixtures::kShield;
        return ItemBytes{.byte1 = type,
                         .byte2 = uint8_t(k),
                         .byte3 = uint8_t(2 * k),
                         .byte4 = uint8_t(3 * k),
                         .value5 = floats ? fixtures::FloatBits(1.5f * float(k)) : uint32_t(100 + k),
                         .value6 = floats ? fixtures::FloatBits(-0.25f * float(k)) : uint32_t(-k),
                         .word7 = uint16_t(1000 + k),
                         .word8 = uint16_t(7 * k)};
    };
    for (const Worn& w : worn) {
        fixtures::PutItem(save, ItemIndex(k), item(w.type, k));
        fixtures::PutSlot(save, 1, w.slot, ItemIndex(k));
        ++k;
    }
    const uint8_t carried[] = {fixtures::kPills, fixtures::kSword,  fixtures::kRing,   fixtures::kItem,
                               fixtures::kPlate, fixtures::kAmulet, fixtures::kArrows, fixtures::kBracelet};
    for (int e = 1; e <= kInventorySize; ++e) {
        fixtures::PutItem(save, ItemIndex(k), item(carried[(e - 1) % 8], k));
        fixtures::PutSlot(save, 1, fixtures::InventoryEntry(e), ItemIndex(k));
        ++k;
    }
    return save;
}

// The editor started on a game folder of its own: ten named slots, slot 1's save as above.
class Session {
public:
    Session() {
        fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Начало", "У реки", "Пещера", "Крепость", "Перевал",
                                                                   "Болото", "Столица", "Порт", "Башня", "Конец"}));
        fixtures::WriteAll(game / "TARVEL.SA0", BenchSave());
        app_ = std::make_unique<ui::Application>();
        CreateEditor(*app_, files, game.Path());
        hl::Start();
    }
    ~Session() { app_.reset(); }

    bool HeroEditorUp() {
        if (Items->Visible() && !hl::Click(Items->Button1)) return false;
        if (!SaveEdit->Visible() && !hl::Click(TarvelEdit->Button01)) return false;
        return SaveEdit->Visible() && SaveEdit->HeroCount() == 10;
    }
    bool ItemEditorUp() {
        if (Items->Visible()) return true;
        return HeroEditorUp() && hl::Click(SaveEdit->Button1) && Items->Visible();
    }
    bool AllUp() {
        if (SaveEdit->Visible() && !hl::Click(SaveEdit->Cancel)) return false;
        return TarvelEdit->Visible() && TarvelEdit->Enabled() && !Items->Visible();
    }
    std::string ExchangePath() const { return game / "amulet.tvx"; }
    // Puts the Backup folder back as it was before the run's first Save (the folder and its lock file, no
    // copies) and makes the editor forget the copy it took, so that the next Save is a run's first again.
    void ForgetCopies() {
        ResetBackups();
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(BackupFolderOf(game.Path()), error))
            if (entry.path().filename() != kLockFileName) std::filesystem::remove(entry.path(), error);
    }
    // After a Save: the copies of the save in the Backup folder, and no mark of a write left.
    bool CopiedAndUnmarked(size_t copies = 1) {
        return ListBackups(PlatformFiles(), game.Path(), "TARVEL.SA0").size() == copies &&
               InterruptedWrites(PlatformFiles(), game.Path()).empty();
    }

    fixtures::TempFolder game;
    fixtures::TracedFiles files;

private:
    std::unique_ptr<ui::Application> app_;
};

// The time of one run: the best of a few batches' means; prepare runs before each run, untimed.
template <class Prepare, class Run>
double RunSeconds(Prepare prepare, Run run) {
    prepare();
    run();
    double best = 1e9;
    for (int batch = 0; batch < 5; ++batch) {
        constexpr int kRuns = 100;
        double sum = 0;
        for (int i = 0; i < kRuns; ++i) {
            prepare();
            auto t0 = Clock::now();
            run();
            sum += std::chrono::duration<double>(Clock::now() - t0).count();
        }
        best = std::min(best, sum / kRuns);
    }
    return best;
}

// Times action alone, after prepare has brought the editor to where the action starts; counts its file
// operations and sets them beside the least, the same operations as bare system calls, and the buffered
// limit. A first run, untimed, brings the editor to its steady state (the save variable open, as it stays).
template <class Prepare, class Action, class Done>
void Measure(benchmark::State& state, Session& s, int64_t least, Prepare prepare, Action action, Done done) {
    if (!prepare() || !action() || !done()) return state.SkipWithError("the first run did not end as it should");
    double total = 0;
    int64_t ops = -1;
    for (auto _ : state) {
        if (!prepare()) return state.SkipWithError("the editor did not get to where the action starts");
        s.files.Restart();
        s.files.SetLogging(fixtures::TracedFiles::Logging::None);
        auto t0 = Clock::now();
        bool acted = action();
        double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        total += seconds;
        if (!acted || !done()) return state.SkipWithError("the action was refused or did not end as it should");
        int64_t now = s.files.Counts().Total();
        if (ops >= 0 && now != ops) return state.SkipWithError("the action's file operations vary");
        ops = now;
    }
    // Once more, untimed, noting every operation and the bytes it moved.
    if (!prepare()) return state.SkipWithError("the editor did not get to where the action starts");
    s.files.Restart();
    s.files.SetLogging(fixtures::TracedFiles::Logging::All);
    if (!action() || !done() || s.files.Counts().Total() != ops)
        return state.SkipWithError("the noted run differs from the timed ones");
    if (!hl::Errors().empty()) return state.SkipWithError(("the editor reported: " + hl::Errors().front()).c_str());
    if (ops != least)
        return state.SkipWithError(
            ("the action asks for " + std::to_string(ops) + " file operations, the least is " + std::to_string(least))
                .c_str());

    BufferedReplay buffered(s.files.Touched(), s.files);
    BareReplay bare(s.files.Log());
    const double mean = total / double(state.iterations());
    const double floor = RunSeconds(
        [&] {
            buffered.Prepare();
            bare.Prepare();
        },
        [&] { bare.Run(); });
    const double limit = RunSeconds([&] { buffered.Prepare(); }, [&] { buffered.Run(); });
    state.counters["ops"] = double(ops);
    state.counters["least"] = double(least);
    state.counters["bare_us"] = floor * 1e6;
    state.counters["x_bare"] = mean / floor;
    state.counters["limit_ops"] = buffered.Ops();
    state.counters["limit_us"] = limit * 1e6;
    state.counters["x_limit"] = mean / limit;
}

// ---- The actions ------------------------------------------------------------------------------------------

void SlotChooserRefresh(benchmark::State& state) {
    Session s;
    Measure(
        state, s, kLeastRefresh, [&] { return s.AllUp(); }, [&] { return hl::Paint(*TarvelEdit); },
        [&] { return TarvelEdit->Button10.Enabled(); });
}

void OpenSlotWithTenHeroes(benchmark::State& state) {
    Session s;
    Measure(
        state, s, kLeastOpenSlot, [&] { return s.AllUp(); }, [&] { return hl::Click(TarvelEdit->Button01); },
        [&] { return SaveEdit->Visible() && SaveEdit->HeroCount() == 10; });
}

// Each iteration is a run's first Save, which takes the copy of the save.
void HeroEditorSave(benchmark::State& state) {
    Session s;
    Measure(
        state, s, kLeastHeroSave,
        [&] {
            s.ForgetCopies();
            return s.HeroEditorUp();
        },
        [&] { return hl::Click(SaveEdit->Save); },
        [&] { return !SaveEdit->Visible() && TarvelEdit->Enabled() && s.CopiedAndUnmarked(); });
}

// Each iteration is a later Save of the same run: the first Save clears the game's own bytes of the heroes
// and the second copies the save as the first left it, which every later Save finds the same.
void HeroEditorSaveAgain(benchmark::State& state) {
    Session s;
    for (int i = 0; i < 2; ++i)
        if (!s.HeroEditorUp() || !hl::Click(SaveEdit->Save)) return state.SkipWithError("the first Saves failed");
    Measure(
        state, s, kLeastHeroSaveAgain, [&] { return s.HeroEditorUp(); }, [&] { return hl::Click(SaveEdit->Save); },
        [&] { return !SaveEdit->Visible() && TarvelEdit->Enabled() && s.CopiedAndUnmarked(2); });
}

void ItemEditorRead(benchmark::State& state) {
    Session s;
    Measure(
        state, s, kLeastItemRead, [&] { return s.HeroEditorUp(); }, [&] { return hl::Click(SaveEdit->Button1); },
        [&] { return Items->Visible() && Items->InventoryItem.Max() == kInventorySize; });
}

// A run's first Save too.
void ItemEditorSave(benchmark::State& state) {
    Session s;
    Measure(
        state, s, kLeastItemSave,
        [&] {
            s.ForgetCopies();
            return s.ItemEditorUp();
        },
        [&] { return hl::Click(Items->Button26); },
        [&] { return !Items->Visible() && SaveEdit->Enabled() && s.CopiedAndUnmarked(); });
}

void ExportItem(benchmark::State& state) {
    Session s;
    Measure(
        state, s, kLeastExport,
        [&] {
            std::remove(s.ExchangePath().c_str());
            hl::AnswerFileDialog(s.ExchangePath());
            return s.ItemEditorUp();
        },
        [&] { return hl::Click(Items->ExportButton('A')); },
        [&] { return fixtures::Exists(s.ExchangePath()) && !YNWin->Visible(); });
}

void ImportItem(benchmark::State& state) {
    Session s;
    bool exported = s.ItemEditorUp() && (hl::AnswerFileDialog(s.ExchangePath()), hl::Click(Items->ExportButton('A')));
    if (!exported) return state.SkipWithError("no exchange file to import");
    Measure(
        state, s, kLeastImport,
        [&] {
            hl::AnswerFileDialog(s.ExchangePath());
            return s.ItemEditorUp();
        },
        [&] { return hl::Click(Items->ImportButton('A')); },
        [&] { return !OKWin->Visible() && ItemsModel()[EquipmentSlot::Amulet].Byte1 == fixtures::kAmulet; });
}

}  // namespace

#define TARVEL_ACTION(f) BENCHMARK(f)->UseManualTime()->Unit(benchmark::kMicrosecond)
TARVEL_ACTION(SlotChooserRefresh);
TARVEL_ACTION(OpenSlotWithTenHeroes);
TARVEL_ACTION(HeroEditorSave);
TARVEL_ACTION(HeroEditorSaveAgain);
TARVEL_ACTION(ItemEditorRead);
TARVEL_ACTION(ItemEditorSave);
TARVEL_ACTION(ExportItem);
TARVEL_ACTION(ImportItem);

}  // namespace tarvel::bench

BENCHMARK_MAIN();
