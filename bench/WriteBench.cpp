// A write into a save with its guards (the lock, the copy, the mark, the flushes) against the byte operations
// it asks for, with the Backup folder empty, holding the 21 copies a player's folder settles at, and holding
// those and 100,000 files of other names besides. The same program runs natively and, built by the Windows
// presets, under Wine. Run by hand, never by the tests.
//
// One write is the command line's `hero SLOT HERO --set`: the lock taken, the save opened and its ten heroes
// read, then the guarded write of the ten heroes (the copy of the save, the mark, the heroes, the save
// flushed and closed, the mark removed), each write a new run of the program (it remembers no copy), each
// one changing the save, so that each takes a copy and prunes the oldest. For each folder it tells, in one
// run, medians over the runs:
//   calls      the write's operations through the files layer: file operations (opens, closes, seeks,
//              reads, writes) and operations on paths (the lock, listings, kinds, stamps, identities,
//              removals, renames, flushes)
//   byte ops   its file operations alone
//   write      the whole write on the platform's files, flushes included
//   no flush   the same write through a files layer that passes everything on but the flushes
//   bytes      its file operations replayed alone on the platform's files, without the program around them
//   and the ratios no flush / bytes (the machinery besides the flushes over the byte operations) and write
//   against the write with an empty Backup folder.
//
//   write_bench [RUNS] [OTHER_FILES]      (defaults 15 and 100000)
//   write_bench --calls                   what each kind of operation on paths costs, one by one

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "GameFolder.h"
#include "PlatformReplay.h"
#include "SaveFile.h"
#include "TracedFiles.h"
#include "app/Backup.h"
#include "app/SaveGuard.h"
#include "hero/format/HeroBlock.h"
#include "platform/files/RecordFile.h"

namespace tarvel::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSave = "TARVEL.SA0";

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One write as `hero 1 1 --set Money=...` makes it, through files; money makes each write change the save.
void Write(FileSystem& files, const std::string& game, int32_t money) {
    ResetBackups();
    WriteLock lock(files, game, kSave);
    auto save = files.NewFile();
    save->Assign(game + kSave);
    save->Reset(1);
    if (save->LastOpenResult() != 0) throw std::runtime_error("the save does not open");
    HeroRecord heroes[kHeroCount + 1];
    for (int n = 1; n <= kHeroCount; ++n) ReadCharacter(*save, n, heroes[n]);
    heroes[1].Money = money;
    WriteGuarded(files, game, kSave, *save, [&](RecordFile& file) {
        for (int n = 1; n <= kHeroCount; ++n) SaveCharacter(file, n, heroes[n]);
        if (file.IsOpen()) file.Close();
    });
}

struct Figures {
    std::string folder;
    int64_t calls = 0, pathCalls = 0, byteOps = 0;
    double write = 0, noFlush = 0, bytes = 0;
};

Figures Measure(const std::string& label, int runs, int otherFiles) {
    fixtures::TempFolder game;
    fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Начало"}));
    fixtures::WriteAll(game / kSave, fixtures::SaveWithHeroes(10, 5));
    PrepareBackupFolder(PlatformFiles(), game.Path(), kSave);
    const std::string backup = BackupFolderOf(game.Path());
    for (int i = 0; i < otherFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "note%06d.txt", i);
        fixtures::WriteAll(backup + name, {uint8_t(i)});
    }
    int32_t money = 1000;
    // The copies a player's folder settles at: the original and the 20 newest.
    const bool steady = label != "empty";
    if (steady)
        for (int i = 0; i < kBackupsKept + 1; ++i) Write(PlatformFiles(), game.Path(), ++money);

    // An empty folder stays empty of copies: each write is its first.
    auto empty = [&] {
        if (steady) return;
        for (const BackupCopy& c : ListBackups(PlatformFiles(), game.Path(), kSave))
            PlatformFiles().Remove(backup + c.name);
    };
    Figures f{.folder = label};
    std::vector<double> write, noFlush, bytes;
    fixtures::TracedFiles traced(PlatformFiles());
    traced.SetLogging(fixtures::TracedFiles::Logging::None);
    for (int run = 0; run < runs; ++run) {
        empty();
        auto t0 = Clock::now();
        Write(PlatformFiles(), game.Path(), ++money);
        write.push_back(Seconds(t0));

        empty();
        traced.Restart();
        t0 = Clock::now();
        Write(traced, game.Path(), ++money);
        noFlush.push_back(Seconds(t0));
        f.byteOps = traced.Counts().Total();
        f.pathCalls = int64_t(traced.PathLog().size());
        f.calls = f.byteOps + f.pathCalls;
    }
    // The byte operations of one more write, noted, then replayed alone.
    empty();
    traced.Restart();
    traced.SetLogging(fixtures::TracedFiles::Logging::All);
    Write(traced, game.Path(), ++money);
    PlatformReplay replay(traced.Log());
    for (int run = 0; run < runs; ++run) {
        replay.Prepare();
        const auto t0 = Clock::now();
        replay.Run();
        bytes.push_back(Seconds(t0));
    }
    replay.Prepare();
    f.write = Median(write);
    f.noFlush = Median(noFlush);
    f.bytes = Median(bytes);
    return f;
}

// What each kind of operation on paths costs on this platform, one by one: microseconds per call, over
// a folder that holds the 21 copies.
void CallCosts() {
    fixtures::TempFolder game;
    fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Начало"}));
    fixtures::WriteAll(game / kSave, fixtures::SaveWithHeroes(10, 5));
    PrepareBackupFolder(PlatformFiles(), game.Path(), kSave);
    int32_t money = 1;
    for (int i = 0; i < kBackupsKept + 1; ++i) Write(PlatformFiles(), game.Path(), ++money);
    FileSystem& files = PlatformFiles();
    const std::string save = game / kSave, backup = BackupFolderOf(game.Path());
    const std::string folder = backup.substr(0, backup.size() - 1);
    auto cost = [](const char* what, const std::function<void()>& call) {
        constexpr int kCalls = 200;
        const auto t0 = Clock::now();
        for (int i = 0; i < kCalls; ++i) call();
        std::printf("%-40s %9.1f us\n", what, Seconds(t0) * 1e6 / kCalls);
    };
    cost("KindOf(save)", [&] { files.KindOf(save); });
    cost("KindOf(Backup)", [&] { files.KindOf(folder); });
    cost("StampOf(save)", [&] { files.StampOf(save); });
    cost("IdOf(save)", [&] { files.IdOf(save); });
    cost("NamesIn(game folder)", [&] { files.NamesIn(game.Path()); });
    cost("ListBackupFolder (21 copies)", [&] { ListBackupFolder(files, game.Path()); });
    int same = 0, entries = 0;
    for (const FolderEntry& e : ListBackupFolder(files, game.Path()).entries) {
        ++entries;
        const std::optional<FileId> id = files.IdOf(backup + e.name);
        if (e.id && id && e.id->volume == id->volume && e.id->file == id->file) ++same;
    }
    std::printf("%d of the listing's %d identities as IdOf tells them\n", same, entries);
    cost("TryLock and release", [&] {
        std::unique_ptr<FileLock> held;
        files.TryLock(backup + kLockFileName, held);
    });
    cost("LockHeld", [&] { files.LockHeld(backup + kLockFileName); });
    cost("Remove(missing)", [&] { files.Remove(backup + "missing"); });
    cost("FullPathOf(save)", [&] { files.FullPathOf(save); });
    cost("LocalTimeNow", [] { LocalTimeNow(); });
    auto file = files.NewFile();
    file->Assign(save);
    cost("Reset and Close (no guard)", [&] {
        file->Reset(1);
        file->Close();
    });
    file->GuardOpens([](const OpenedFile&) { return 0; });
    cost("Reset and Close (guarded)", [&] {
        file->Reset(1);
        file->Close();
    });
    file->Reset(1);
    cost("Facts", [&] { file->Facts(); });
    cost("Seek and read a byte", [&] {
        file->Seek(5);
        file->ReadByte();
    });
    file->Close();
#ifdef _WIN32
    const std::wstring wide(save.begin(), save.end());
    HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    cost("CreateFileW and CloseHandle", [&] {
        HANDLE o = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        CloseHandle(o);
    });
    cost("GetFileInformationByHandle", [&] {
        BY_HANDLE_FILE_INFORMATION info{};
        GetFileInformationByHandle(h, &info);
    });
    cost("FileIdInfo", [&] {
        FILE_ID_INFO id{};
        GetFileInformationByHandleEx(h, FileIdInfo, &id, sizeof id);
    });
    cost("FileStandardInfo", [&] {
        FILE_STANDARD_INFO info{};
        GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info);
    });
    cost("GetFinalPathNameByHandleW", [&] {
        wchar_t path[1024];
        GetFinalPathNameByHandleW(h, path, 1024, FILE_NAME_NORMALIZED);
    });
    cost("GetFileAttributesW", [&] { GetFileAttributesW(wide.c_str()); });
    cost("FindFirstFileW of the save", [&] {
        WIN32_FIND_DATAW found{};
        HANDLE f = FindFirstFileW(wide.c_str(), &found);
        FindClose(f);
    });
    FILE_ID_INFO id{};
    GetFileInformationByHandleEx(h, FileIdInfo, &id, sizeof id);
    BY_HANDLE_FILE_INFORMATION info{};
    GetFileInformationByHandle(h, &info);
    std::printf("FileIdInfo volume %llu id %llu; by handle volume %lu index %lu:%lu\n",
                static_cast<unsigned long long>(id.VolumeSerialNumber),
                static_cast<unsigned long long>(*reinterpret_cast<const uint64_t*>(id.FileId.Identifier)),
                info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
    CloseHandle(h);
#endif
}

}  // namespace
}  // namespace tarvel::bench

namespace {

int Run(int argc, char** argv) {
    using namespace tarvel::bench;
    if (argc > 1 && std::string(argv[1]) == "--calls") {
        CallCosts();
        return 0;
    }
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    const int others = argc > 2 ? std::atoi(argv[2]) : 100000;
    std::printf("%-28s %7s %7s %8s %10s %10s %10s %9s %9s\n", "Backup holds", "calls", "byte", "on paths", "write ms",
                "noflush ms", "bytes ms", "x bytes", "+ms/empty");
    std::fflush(stdout);
    double emptyWrite = 0;
    const std::string many = "21 copies + " + std::to_string(others) + " others";
    for (const auto& [label, files] : {std::pair<std::string, int>{"empty", 0}, {"21 copies", 0}, {many, others}}) {
        const Figures f = Measure(label, runs, files);
        if (label == "empty") emptyWrite = f.write;
        std::printf("%-28s %7lld %7lld %8lld %10.2f %10.2f %10.2f %9.2f %9.1f\n", f.folder.c_str(),
                    static_cast<long long>(f.calls), static_cast<long long>(f.byteOps),
                    static_cast<long long>(f.pathCalls), f.write * 1e3, f.noFlush * 1e3, f.bytes * 1e3,
                    f.noFlush / f.bytes, (f.write - emptyWrite) * 1e3);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "write_bench: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "write_bench: failed\n");
    }
    return 1;
}
