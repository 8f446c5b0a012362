// The real exe on a save that another program holds open, as the running game does: with sharing the
// save is edited and backed up; locked without it, its slot is marked unreadable and nothing is written.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "EditorProcess.h"
#include "GameFolder.h"
#include "SaveFile.h"
#include "platform/text/CodePage.h"

namespace tarvel::e2e {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using fixtures::HeroStart;

using fixtures::PutLe;

// The save held by this process, as another program holds it, until Release or the end of the test.
class Holder {
public:
    // Opens the save for reading and writing with the given share mode. With read and write
    // sharing the editor can open it too; with 0 no other open succeeds while this handle lives.
    // If the open fails, the handle stays invalid and Held is false.
    Holder(const std::wstring& path, DWORD share) {
        handle_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~Holder() { Release(); }
    bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes at most once: resetting the handle means the destructor's later call does nothing
    // after an early Release.
    void Release() {
        if (Held()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

class SharingRun : public ::testing::Test {
protected:
    // Each test gets a fresh folder whose index names slot 1 and whose TARVEL.SA0 holds three
    // heroes; original keeps those bytes for the checks at the end.
    void SetUp() override {
        game = FreshGameFolder();
        fixtures::WriteAll(game + "TARVEL.SAV", fixtures::IndexOf({"Общий"}));
        original = fixtures::SaveWithHeroes(3, 5);
        fixtures::WriteAll(game + "TARVEL.SA0", original);
    }
    void TearDown() override { editor.reset(); }

    // Called only after the test has taken its Holder, so the editor starts on a save that is
    // already held. The buttons are the ten slots followed by "E&xit" at index 10. EXPECT is used
    // here because ASSERT cannot stop a function that returns a value, so each caller checks the
    // count again with ASSERT.
    std::vector<ChildWindow> StartEditor() {
        editor = std::make_unique<EditorProcess>();
        EXPECT_NE(editor->MainWindow(), nullptr);
        auto slots = editor->Children(editor->MainWindow(), L"Button");
        EXPECT_EQ(slots.size(), 11u);
        return slots;
    }
    std::string HeroCaption() const { return "Editing - " + Win1251FromUtf8("Общий"); }

    const std::wstring savePath = L"C:\\Program Files\\Ulmarc\\Tarvel\\TARVEL.SA0";
    std::string game;
    Bytes original;
    std::unique_ptr<EditorProcess> editor;
};

TEST_F(SharingRun, ASaveSharedByAnotherProgramIsEditedAndBackedUp) {
    Holder held(savePath, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(held.Held());
    auto slots = StartEditor();
    ASSERT_EQ(slots.size(), 11u);
    editor->Click(slots[0].hwnd);
    HWND hero = editor->VisibleWindow(HeroCaption());
    ASSERT_NE(hero, nullptr);
    HWND money = editor->ControlAt(hero, L"Edit", 88, 14);
    ASSERT_NE(money, nullptr);
    editor->Type(money, "4321");
    editor->Click(editor->ControlAt(hero, L"Button", 16, 240));  // "&Save"
    EXPECT_FALSE(IsWindowVisible(hero)) << "saved without an error";
    held.Release();

    Bytes expected = original;
    // Beyond the typed money (4321 in 4 little-endian bytes at offset 48 of hero 1), the Save also
    // writes 0 in 2 bytes at offset 78 of every hero. All other bytes stay as read.
    for (int n = 1; n <= 3; ++n) PutLe(expected, HeroStart(n) + 78, 0, 2);
    PutLe(expected, HeroStart(1) + 48, 4321, 4);
    EXPECT_EQ(fixtures::ReadAll(game + "TARVEL.SA0"), expected);
    std::map<std::string, Bytes> copies = BackupCopies(game);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies.begin()->first.rfind("TARVEL.SA0.", 0), 0u) << copies.begin()->first;
    // Only the shape of the copy's name is checked, by its length against a sample name, not its
    // exact text.
    EXPECT_EQ(copies.begin()->first.size(), std::string("TARVEL.SA0.original-20261216-093015").size());
    EXPECT_EQ(copies.begin()->second, original);
}

TEST_F(SharingRun, ASaveLockedByAnotherProgramIsMarkedUnreadable) {
    // With no sharing, the editor's own open of the save fails, as it would against a game that
    // locks it.
    Holder held(savePath, 0);
    ASSERT_TRUE(held.Held());
    auto slots = StartEditor();
    ASSERT_EQ(slots.size(), 11u);
    ASSERT_TRUE(slots[0].enabled);
    editor->Click(slots[0].hwnd);
    EXPECT_EQ(TextOf(slots[0].hwnd), Win1251FromUtf8("- ошибка чтения -"));
    EXPECT_FALSE(IsWindowEnabled(slots[0].hwnd));
    Sleep(500);  // a hero editor would have had its paint by now
    EXPECT_EQ(editor->VisibleWindow(HeroCaption(), 0), nullptr) << "no hero editor";
    EXPECT_EQ(editor->VisibleWindow("Save Edit", 0), nullptr) << "no hero editor";
    EXPECT_TRUE(IsWindowEnabled(editor->MainWindow()));

    editor->Click(slots[10].hwnd);  // "E&xit"
    EXPECT_EQ(editor->WaitForExit(), 0);
    // The hold ends only after the program has exited. The save is then unchanged, and there is no
    // copy, because no Save was ever clicked.
    held.Release();
    EXPECT_EQ(fixtures::ReadAll(game + "TARVEL.SA0"), original);
    EXPECT_TRUE(BackupCopies(game).empty());
}

}  // namespace
}  // namespace tarvel::e2e
