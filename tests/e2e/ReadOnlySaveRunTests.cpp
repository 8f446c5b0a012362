// "&Save" of the real exe's hero editor and item editor on a save that became read-only while the window
// was open: the copy before the write only reads the save, so it is taken, and the Save goes on to the
// write, which meets the save as the files convention has it: failing before its first byte, it tells its
// error alone and leaves no mark.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "EditorProcess.h"
#include "GameFolder.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "platform/text/CodePage.h"

namespace tarvel::e2e {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

const std::wstring kSavePath = L"C:\\Program Files\\Ulmarc\\Tarvel\\TARVEL.SA0";

bool OpensForWriting() {
    HANDLE h = CreateFileW(kSavePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// The save made read-only for everyone, root among them: the file system's immutable flag, set by the
// machine's chattr, which Wine runs as a program of its own. As root, the read-only attribute would not
// stop a write.
class ReadOnlySave {
public:
    ReadOnlySave() { on_ = Chattr("+i", false); }
    ~ReadOnlySave() {
        if (on_) Chattr("-i", true);
    }
    bool On() const { return on_; }

private:
    static bool Chattr(const char* flag, bool writable) {
        // Run in the game folder, whose path Wine gives the program as its own.
        std::wstring command = L"chattr " + std::wstring(flag, flag + 2) + L" TARVEL.SA0";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(L"Z:\\usr\\bin\\chattr", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            L"C:\\Program Files\\Ulmarc\\Tarvel", &si, &pi))
            return false;
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        // Wine does not wait for the end of a program of the machine's: the flag shows when it is set.
        for (int i = 0; i < 100; ++i) {
            if (OpensForWriting() == writable) return true;
            Sleep(50);
        }
        return false;
    }
    bool on_ = false;
};

HWND ErrorBox(const EditorProcess& editor) {
    return editor.WaitForWindow([](HWND h) {
        wchar_t cls[16] = {};
        GetClassNameW(h, cls, 16);
        return std::wstring(cls) == L"#32770" && TextOf(h) == "Tarvel Editor";
    });
}

struct Case {
    const char* what;
    // From the hero editor of slot 1 to the window that saves.
    std::function<HWND(const EditorProcess&, HWND hero)> open;
    POINT edit;
    POINT save;
    // The standard error report that the write gives.
    const char* report;
};

TEST(ReadOnlySaveRun, SaveCopiesTheSaveAndTellsWhatTheWriteMeets) {
    const Case cases[] = {
        // The hero editor opens the save again before it writes; that open fails, and the first seek
        // meets a file that is not open.
        {"the hero editor",
         [](const EditorProcess&, HWND hero) { return hero; },
         {88, 14},
         {16, 240},
         "I/O error 103."},
        // The item editor writes through the save as the slot chooser opened it, for reading and writing.
        {"the item editor",
         [](const EditorProcess& editor, HWND hero) {
             editor.Click(editor.ControlAt(hero, L"Button", 272, 240));  // "&Items"
             return editor.VisibleWindow("Items");
         },
         {204, 120},
         {16, 358},
         "File access denied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string game = FreshGameFolder();
        fixtures::WriteAll(game + "TARVEL.SAV", fixtures::IndexOf({"Только чтение"}));
        Bytes original = fixtures::SaveWithHeroes(3, 33);
        fixtures::EquipHeroes(original, 3);
        fixtures::WriteAll(game + "TARVEL.SA0", original);

        EditorProcess editor;
        ASSERT_NE(editor.MainWindow(), nullptr);
        editor.Click(editor.Children(editor.MainWindow(), L"Button")[0].hwnd);
        HWND hero = editor.VisibleWindow("Editing - " + Win1251FromUtf8("Только чтение"));
        ASSERT_NE(hero, nullptr);
        HWND window = c.open(editor, hero);
        ASSERT_NE(window, nullptr);
        editor.Type(editor.ControlAt(window, L"Edit", c.edit.x, c.edit.y), "55");

        {
            ReadOnlySave readOnly;
            if (!readOnly.On()) GTEST_SKIP() << "the save cannot be made read-only here (chattr, as root)";
            editor.PostClick(editor.ControlAt(window, L"Button", c.save.x, c.save.y));
            HWND box = ErrorBox(editor);
            ASSERT_NE(box, nullptr) << "the Save tells of its failure";
            const std::string text = TextOf(GetDlgItem(box, 0xFFFF));
            // Not a byte was written: the error alone, no word of a save written in part.
            EXPECT_EQ(text, c.report) << Utf8FromWin1251(text);
            PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
            Sleep(300);
            EXPECT_TRUE(IsWindowVisible(window)) << "the window stays open";
        }
        EXPECT_EQ(fixtures::ReadAll(game + "TARVEL.SA0"), original) << "nothing written";
        const std::map<std::string, Bytes> copies = BackupCopies(game);
        ASSERT_FALSE(copies.empty()) << "the copy was taken";
        bool copied = false;
        for (const auto& [name, bytes] : copies) {
            copied = copied || (!name.ends_with(".writing") && bytes == original);
            EXPECT_FALSE(name.ends_with(".writing")) << "no mark stays: " << name;
        }
        EXPECT_TRUE(copied);
    }
}

}  // namespace
}  // namespace tarvel::e2e
