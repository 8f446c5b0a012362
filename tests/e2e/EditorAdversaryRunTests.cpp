// The real exe's hero editor and item editor beside another writer, seeded: while a window is open on slot
// 1 with a value typed into it, the command line's tarvel.exe of the same build writes the save, or puts
// its original back, or another writer holds the lock of the saves and writes while the window's Save
// waits for it; then the player saves and answers a question that comes at random. After each Save:
// - no change of either writer is lost without a question: a save that is not the one the window read
//   is written only after the changed-on-disk question, and what the window wrote is in the save at its
//   path (not in a file that is no longer the save);
// - the save's state just before the write is kept in a copy in Backup, the one that a mark of the write
//   names.
// Now and then the editor is killed in its Save: then the save is as it was, or as written, or a mark
// names a copy of it as it was just before. Now and then the editor is started again, a new run.
// TARVEL_ADVERSARY_STEPS, TARVEL_ADVERSARY_SEED and TARVEL_ADVERSARY_SECONDS make a longer run or replay one; a failure
// names the seed and the steps.

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>

#include <sstream>
#include <string>

#include "EditorProcess.h"
#include "GameFolder.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "cli/RunTarvel.h"
#include "platform/text/CodePage.h"

namespace tarvel::e2e {
namespace {

using fixtures::Bytes;
using fixtures::HeroStart;
using fixtures::PutLe;

constexpr int kDefaultRounds = 40;
constexpr int kDefaultSeconds = 60;
constexpr size_t kHeroSize = 256;
// The mark of a write in progress beside its copy in Backup: "<copy>.writing".
constexpr const char* kMarkSuffix = ".writing";

constexpr const char* kWrite = "a write while a window is open";
constexpr const char* kRestore = "a restore while a window is open";
constexpr const char* kLock = "the lock held at Save";

// Where two saves differ, for a failure's message: "at 4424: 12 -> 13, ...", the first few.
std::string Differences(const Bytes& is, const Bytes& expected) {
    std::ostringstream text;
    if (is.size() != expected.size()) {
        text << "sizes " << is.size() << " and " << expected.size();
        return text.str();
    }
    int shown = 0;
    for (size_t i = 0; i < is.size() && shown < 12; ++i)
        if (is[i] != expected[i]) {
            text << "at " << i << ": " << int(is[i]) << " not " << int(expected[i]) << "; ";
            ++shown;
        }
    return text.str();
}

uint64_t EnvNumber(const char* name, uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : otherwise;
}

// Runs tarvel.exe with the arguments to its end, its outputs into nothing; its exit code.
DWORD RunTarvelExe(const std::string& args) {
    std::wstring exe = L"Z:";
    for (char c : std::string(TARVEL_CLI_EXE)) exe += c == '/' ? L'\\' : wchar_t(c);
    std::wstring cmd = L"\"" + exe + L"\" " + std::wstring(args.begin(), args.end());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                        &process)) {
        ADD_FAILURE() << "tarvel.exe did not start: " << GetLastError();
        return 9999;
    }
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 9999;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code;
}

// Runs the native tarvel of the native build on the game folder (its Unix path in the prefix) to its end,
// through the machine's shell: Wine starts a program of the machine's but does not wait for it, so the
// shell leaves its exit code in a file. Its exit code; 9999 when it did not end in time.
DWORD RunNativeTarvel(const std::string& args) {
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix == nullptr) {
        ADD_FAILURE() << "no WINEPREFIX";
        return 9999;
    }
    std::ostringstream game, done, line;
    game << prefix << "/drive_c/Program Files/Ulmarc/Tarvel/";
    done << prefix << "/tarvel-native-done";
    std::string dosDone = "Z:" + done.str();
    for (char& c : dosDone)
        if (c == '/') c = '\\';
    DeleteFileA(dosDone.c_str());
    line << "'" << TARVEL_NATIVE_CLI << "' --game '" << game.str() << "' " << args << " >/dev/null 2>&1; echo $? >'"
         << done.str() << ".part' && mv '" << done.str() << ".part' '" << done.str() << "'";
    const std::string text = line.str();
    std::wstring cmd = L"/bin/sh -c \"" + std::wstring(text.begin(), text.end()) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\bin\\sh", cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                        &process)) {
        ADD_FAILURE() << "the native tarvel did not start: " << GetLastError();
        return 9999;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int i = 0; i < 600; ++i) {
        if (fixtures::Exists(dosDone)) {
            const Bytes b = fixtures::ReadAll(dosDone);
            return DWORD(std::strtoul(std::string(b.begin(), b.end()).c_str(), nullptr, 10));
        }
        Sleep(50);
    }
    ADD_FAILURE() << "the native tarvel did not end within 30 s: " << args;
    return 9999;
}

// The lock of the saves as another writer holds it: the first byte of the lock file, as the program locks.
class HeldLock {
public:
    explicit HeldLock(const std::string& game) {
        CreateDirectoryA((game + "Backup").c_str(), nullptr);
        handle_ = CreateFileA((game + "Backup\\tarvel.lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        OVERLAPPED at{};
        held_ = handle_ != INVALID_HANDLE_VALUE &&
                LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
    }
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool Held() const { return held_; }
    void Release() {
        if (handle_ == INVALID_HANDLE_VALUE) return;
        OVERLAPPED at{};
        if (held_) UnlockFileEx(handle_, 0, 1, 0, &at);
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        held_ = false;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool held_ = false;
};

class EditorAdversary {
public:
    explicit EditorAdversary(uint64_t seed) : random_(seed) {
        game_ = FreshGameFolder();
        fixtures::WriteAll(game_ + "TARVEL.SAV", fixtures::IndexOf({kName}));
        Bytes save = fixtures::SaveWithHeroes(3, uint32_t(seed));
        fixtures::EquipHeroes(save, 3);
        // The hero editor writes zeros at 78 of every hero; the save has them there already, so that what
        // it writes is the heroes as the window read them.
        for (int n = 1; n <= 3; ++n) PutLe(save, HeroStart(n) + 78, 0, 2);
        fixtures::WriteAll(Save(), save);
    }

    void Round(int n) {
        round_ = n;
        // The other writer of this round, and whether the editor runs anew for it.
        enum Other { kNone, kCliWrite, kCliRestore, kLockHeld } other = Other(Pick(4));
        const char* names[] = {"nothing", kWrite, kRestore, kLock};
        const bool fresh = !editor_ || Pick(5) == 0;
        if (fresh) Start();
        const bool items = Pick(2) == 0;
        const bool yes = Pick(3) != 0;
        const int typed = items ? 1 + Pick(999) : 1 + Pick(99999);
        const uint32_t otherMoney = uint32_t(100000 + Pick(900000));
        const bool native = Pick(2) == 0;
        // Now and then the editor is killed in its Save: this long after the click, or after its Yes.
        const int killAfter = Pick(4) == 0 ? Pick(300) : -1;
        Note(std::string(items ? "the item editor" : "the hero editor") + " types " + std::to_string(typed) +
             "; the other writer: " + names[other] +
             (other == kCliWrite ? (native ? " (tarvel)" : " (tarvel.exe)") : "") + "; answers " +
             (yes ? "Yes" : "No") + (fresh ? "; a new run" : "") +
             (killAfter >= 0 ? "; killed " + std::to_string(killAfter) + " ms into its Save" : ""));

        HWND main = editor_->MainWindow();
        ASSERT_NE(main, nullptr);
        editor_->Click(editor_->Children(main, L"Button")[0].hwnd);
        HWND hero = editor_->VisibleWindow("Editing - " + Win1251FromUtf8(kName));
        ASSERT_NE(hero, nullptr) << Where();
        // The hero editor shows the hero it showed last in the run: hero 1 for the hero editor's edit, hero
        // 2 for the item editor's.
        HWND selector = editor_->ControlAt(hero, L"msctls_updown32", 408, 240);
        ASSERT_NE(selector, nullptr) << Where();
        if (fresh) firstPosition_ = Position(selector);
        const int wanted = firstPosition_ + (items ? 1 : 0);
        for (int i = 0; i < 10 && Position(selector) != wanted; ++i)
            editor_->ClickArrow(selector, Position(selector) < wanted);
        ASSERT_EQ(Position(selector), wanted) << Where();
        HWND window = hero;
        if (items) {
            editor_->Click(editor_->ControlAt(hero, L"Button", 272, 240));  // "&Items"
            window = editor_->VisibleWindow("Items");
            ASSERT_NE(window, nullptr) << Where();
        }
        const Bytes read = fixtures::ReadAll(Save());
        // Hero 1's money, or hero 2's sword's Value5.
        HWND edit = items ? editor_->ControlAt(window, L"Edit", 204, 120) : editor_->ControlAt(window, L"Edit", 88, 14);
        const POINT saveAt = items ? POINT{16, 358} : POINT{16, 240};
        const POINT cancelAt = items ? POINT{112, 358} : POINT{112, 240};
        HWND saveButton = editor_->ControlAt(window, L"Button", saveAt.x, saveAt.y);
        ASSERT_NE(edit, nullptr) << Where();
        ASSERT_NE(saveButton, nullptr) << Where();
        editor_->Type(edit, std::to_string(typed));

        std::unique_ptr<HeldLock> lock;
        if (other == kCliWrite) {
            // Either build of the command line.
            const std::string args = "hero 1 3 --set Money=" + std::to_string(otherMoney);
            EXPECT_EQ(native ? RunNativeTarvel(args) : RunTarvelExe(args), 0u) << Where();
        } else if (other == kCliRestore) {
            // The native build: it replaces the save by a rename, which the Windows build does not do over a
            // save that a window holds open.
            const DWORD code = RunNativeTarvel("restore 1 --original");
            EXPECT_TRUE(code == 0 || code == DWORD(cli::kExitFailed)) << Where() << code;
        } else if (other == kLockHeld) {
            // Another writer at work: it holds the lock when the Save begins, and changes the save while the
            // Save waits for it.
            lock = std::make_unique<HeldLock>(game_);
            ASSERT_TRUE(lock->Held()) << Where();
        }
        editor_->PostClick(saveButton);
        if (lock) {
            Sleep(300);
            Bytes changed = fixtures::ReadAll(Save());
            PutLe(changed, HeroStart(3) + 48, otherMoney, 4);
            fixtures::WriteAll(Save(), changed);
            Sleep(1200);
        }
        const Bytes before = fixtures::ReadAll(Save());
        if (lock) lock->Release();
        if (killAfter >= 0 && before == read) {
            Sleep(DWORD(killAfter));
            Killed(read, before, items, typed);
            return;
        }
        // The question, an error, or the window closed by the Save.
        bool asked = false;
        const std::string question = Win1251FromUtf8(kQuestion);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        HWND box = nullptr;
        while (IsWindowVisible(window) && std::chrono::steady_clock::now() < until) {
            HWND q = editor_->WaitForWindow(
                [&](HWND h) {
                    for (const ChildWindow& label : editor_->Children(h, L"Static"))
                        if (label.text == question) return true;
                    return false;
                },
                0);
            if (q != nullptr && !asked) {
                asked = true;
                HWND answer = ButtonNamed(q, yes ? "&Yes" : "&No");
                ASSERT_NE(answer, nullptr) << Where();
                editor_->PostClick(answer);
                if (killAfter >= 0 && yes) {
                    Sleep(DWORD(killAfter));
                    Killed(read, before, items, typed);
                    return;
                }
                for (int i = 0; i < 100 && IsWindowVisible(q); ++i) Sleep(50);
                Sleep(300);
                if (!yes) break;
                continue;
            }
            box = editor_->WaitForWindow(
                [](HWND h) {
                    wchar_t cls[16] = {};
                    GetClassNameW(h, cls, 16);
                    return std::wstring(cls) == L"#32770" && TextOf(h) == "Tarvel Editor";
                },
                0);
            if (box != nullptr) break;
            Sleep(50);
        }
        const Bytes now = fixtures::ReadAll(Save());
        if (box != nullptr) {
            ADD_FAILURE() << Where() << "the Save failed: " << Utf8FromWin1251(TextOf(GetDlgItem(box, 0xFFFF)));
            PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
            Sleep(300);
        }
        const bool saved = !IsWindowVisible(window);
        if (!saved) {
            EXPECT_TRUE(asked && !yes) << Where() << "the window stays open only after No";
            EXPECT_TRUE(now == before) << Where() << "No writes nothing: " << Differences(now, before);
            editor_->Click(editor_->ControlAt(window, L"Button", cancelAt.x, cancelAt.y));
        } else {
            EXPECT_TRUE(!asked || yes) << Where() << "No keeps the window open";
            if (before != read) {
                EXPECT_TRUE(asked) << Where()
                                   << "the save changed since the window read it, and the Save wrote over it without "
                                      "a question";
            }
            const Bytes expected = Written(read, before, items, typed);
            EXPECT_TRUE(now == expected) << Where()
                                         << "what the window wrote is the save at its path, over the save just before: "
                                         << Differences(now, expected);
            bool kept = false;
            for (const auto& [name, bytes] : BackupCopies(game_))
                kept = kept || (!name.ends_with(kMarkSuffix) && !name.ends_with(".partial") && bytes == before);
            EXPECT_TRUE(kept) << Where() << "no copy holds the save as it was just before the write";
        }
        // Back to the slot chooser: the item editor closes into the hero editor.
        if (items && IsWindowVisible(hero)) editor_->Click(editor_->ControlAt(hero, L"Button", 112, 240));
        for (int i = 0; i < 100 && !IsWindowEnabled(main); ++i) Sleep(50);
        EXPECT_TRUE(IsWindowEnabled(main)) << Where() << "back at the slot chooser";
    }

    const std::vector<std::string>& Steps() const { return steps_; }

private:
    static constexpr const char* kName = "Соперник";
    static constexpr const char* kQuestion = "Сохранение изменено извне после чтения. Перезаписать?";

    std::string Save() const { return game_ + "TARVEL.SA0"; }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    void Note(const std::string& what) {
        steps_.push_back(std::to_string(round_) + ": " + what);
        if (std::getenv("TARVEL_ADVERSARY_SHOW") != nullptr) std::cout << steps_.back() << std::endl;
    }
    std::string Where() const { return "round " + std::to_string(round_) + ": "; }

    void Start() {
        editor_.reset();
        editor_ = std::make_unique<EditorProcess>();
    }

    // The editor killed in its Save: the save is as it was just before, or as the window writes it, or a
    // mark of the write names a copy that holds it as it was. Then the player, told of it at the next start,
    // goes on with the save as it is: the marks go, and the editor starts anew.
    void Killed(const Bytes& read, const Bytes& before, bool items, int typed) {
        editor_.reset();
        const Bytes now = fixtures::ReadAll(Save());
        const std::map<std::string, Bytes> files = BackupCopies(game_);
        bool covered = now == before || now == Written(read, before, items, typed);
        for (const auto& [name, bytes] : files) {
            if (!name.starts_with("TARVEL.SA0.") || !name.ends_with(kMarkSuffix)) continue;
            auto copy = files.find(name.substr(0, name.size() - std::string(kMarkSuffix).size()));
            covered = covered || (copy != files.end() && copy->second == before);
        }
        EXPECT_TRUE(covered) << Where()
                             << "killed in its Save, the save is neither as it was, nor as written, nor covered by a "
                                "mark that names a copy of it as it was";
        for (const auto& [name, bytes] : files)
            if (name.ends_with(kMarkSuffix)) DeleteFileA((game_ + "Backup\\" + name).c_str());
    }

    static int Position(HWND updown) {
        DWORD_PTR pos = 0;
        SendMessageTimeoutW(updown, UDM_GETPOS32, 0, 0, SMTO_ABORTIFHUNG, 5000, &pos);
        return int(pos);
    }

    HWND ButtonNamed(HWND window, const std::string& text) const {
        for (const ChildWindow& b : editor_->Children(window, L"Button"))
            if (b.text == text) return b.hwnd;
        return nullptr;
    }

    // The save after the window's write over `before`: the hero editor writes every hero as it read them,
    // hero 1's money typed; the item editor writes hero 2's items as it read them, its sword's Value5 typed.
    static Bytes Written(const Bytes& read, Bytes before, bool items, int typed) {
        if (items) {
            for (int item = 41; item <= 50; ++item)
                std::copy_n(read.begin() + long(fixtures::ItemStart(item)), 16,
                            before.begin() + long(fixtures::ItemStart(item)));
            PutLe(before, fixtures::ItemStart(43) + 4, fixtures::FloatBits(float(typed)), 4);
        } else {
            for (int n = 1; n <= 3; ++n)
                std::copy_n(read.begin() + long(HeroStart(n)), kHeroSize, before.begin() + long(HeroStart(n)));
            PutLe(before, HeroStart(1) + 48, uint32_t(typed), 4);
        }
        return before;
    }

    std::mt19937_64 random_;
    std::string game_;
    std::unique_ptr<EditorProcess> editor_;
    int firstPosition_ = 0;  // the selector's position at hero 1
    std::vector<std::string> steps_;
    int round_ = 0;
};

TEST(EditorAdversaryRun, NoChangeOfEitherWriterIsLostWithoutAQuestion) {
    const uint64_t seed = EnvNumber("TARVEL_ADVERSARY_SEED", uint64_t(std::random_device{}()));
    const bool asked = std::getenv("TARVEL_ADVERSARY_STEPS") != nullptr;
    const int rounds = int(EnvNumber("TARVEL_ADVERSARY_STEPS", kDefaultRounds));
    const auto bound = std::chrono::seconds(EnvNumber("TARVEL_ADVERSARY_SECONDS", asked ? 0 : kDefaultSeconds));
    EditorAdversary adversary(seed);
    const auto start = std::chrono::steady_clock::now();
    int done = 0;
    while (done < rounds && !::testing::Test::HasFailure()) {
        if (bound.count() > 0 && std::chrono::steady_clock::now() - start > bound) break;
        adversary.Round(++done);
    }
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    std::cout << "[adversary] the editor: seed " << seed << ": " << done << " rounds in " << took.count() << " s\n";
    if (::testing::Test::HasFailure()) {
        std::string list;
        for (const std::string& step : adversary.Steps()) list += step + "\n";
        ADD_FAILURE() << "replay with TARVEL_ADVERSARY_SEED=" << seed << "; the rounds:\n" << list;
    }
}

}  // namespace
}  // namespace tarvel::e2e
