// The slot chooser and the start and end of the program, on the headless backend.

#include <typeinfo>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "EditorSession.h"
#include "hero/windows/SaveEditor.h"
#include "items/windows/ItemsEdit.h"
#include "shell/windows/InfoShow.h"
#include "shell/windows/TarvelEditor.h"
#include "shell/windows/YNShow.h"

namespace tarvel {
namespace {

using SlotChooser = EditorSession;

// These are the captions a slot button shows for an empty slot and for a slot whose save failed to
// open. Tests compare them through W, as they do the named captions.
const char* kEmpty = "- пусто -";
const char* kUnreadable = "- ошибка чтения -";

// With no index file, all ten buttons show the empty caption and are disabled. Exit is then the
// focused, clickable control, and no error is reported for the missing index.
TEST_F(SlotChooser, StartsWithoutTheGameFiles) {
    Start();
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(TarvelEdit->SlotButton(k).Caption(), W(kEmpty));
        EXPECT_FALSE(TarvelEdit->SlotButton(k).Enabled());
    }
    EXPECT_TRUE(hl::Clickable(TarvelEdit->ExitButton));
    EXPECT_TRUE(hl::HasFocus(TarvelEdit->ExitButton));
    EXPECT_TRUE(hl::Errors().empty());
}

// Forms() lists the windows in the order they were created, so the index checks hold that order.
// Only the slot chooser is visible, enabled and active, and heroEditorActive starts false.
TEST_F(SlotChooser, CreatesFiveWindowsInOrderAndOnlyTheMainOneStaysVisible) {
    WriteIndex({"Один"});
    WriteSave(1, fixtures::Background(fixtures::kSaveFileSize, 1));
    Start();
    const auto& forms = ui::App().Forms();
    ASSERT_EQ(forms.size(), 5u);
    EXPECT_EQ(forms[0].get(), TarvelEdit);
    EXPECT_EQ(forms[1].get(), SaveEdit);
    EXPECT_EQ(forms[2].get(), Items);
    EXPECT_EQ(forms[3].get(), OKWin);
    EXPECT_EQ(forms[4].get(), YNWin);
    EXPECT_EQ(ui::App().Title(), "Tarvel Editor");
    EXPECT_TRUE(TarvelEdit->Visible());
    EXPECT_FALSE(SaveEdit->Visible()) << "the hero editor hides itself at its first paint";
    EXPECT_FALSE(Items->Visible());
    EXPECT_FALSE(OKWin->Visible());
    EXPECT_FALSE(YNWin->Visible());
    EXPECT_TRUE(TarvelEdit->Enabled());
    EXPECT_FALSE(Shared().heroEditorActive);
    EXPECT_EQ(hl::ActiveForm(), TarvelEdit);
    EXPECT_TRUE(hl::Clickable(TarvelEdit->Button01));
}

// Names go to slots in the order of the list, and an empty name leaves its slot empty. Here only
// slots 2 and 7 are named; slots 8 to 10 are past the list and stay empty too.
TEST_F(SlotChooser, CaptionsAndEnablesTheNamedSlots) {
    WriteIndex({"", "Ёлки у брода", "", "", "", "", "abc"});
    Start();
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        bool named = k == 2 || k == 7;
        EXPECT_EQ(TarvelEdit->SlotButton(k).Enabled(), named);
        EXPECT_EQ(TarvelEdit->SlotButton(k).Caption(), k == 2   ? W("Ёлки у брода")
                                                       : k == 7 ? std::string("abc")
                                                                : W(kEmpty));
    }
}

// The first 50 bytes of a raw 500-byte index hold a name with no terminator. The expression 'a' +
// i % 26 runs a to z twice, then a to x, and all 50 characters must reach the caption.
TEST_F(SlotChooser, ShowsAllFiftyCharactersOfAFullName) {
    fixtures::Bytes index(500, 0);
    for (size_t i = 0; i < 50; ++i) index[i] = uint8_t('a' + i % 26);
    fixtures::WriteAll(game / "TARVEL.SAV", index);
    Start();
    EXPECT_EQ(TarvelEdit->Button01.Caption().size(), 50u);
}

// Slot 3 opens TARVEL.SA2, so the file's digit is the slot number minus one. The hero editor's
// title is "Editing - " followed by the slot's name. While the editor is up, the disabled chooser
// refuses clicks.
TEST_F(SlotChooser, OpensASlotAndShowsTheHeroEditor) {
    WriteIndex({"", "", "abc"});
    WriteSave(3, fixtures::Background(fixtures::kSaveFileSize, 3));
    Start();
    ASSERT_TRUE(hl::Click(TarvelEdit->Button03));
    EXPECT_EQ(Shared().currentSlot, 3);
    EXPECT_TRUE(Shared().saveFile->IsOpen());
    EXPECT_EQ(Shared().saveFile->Path(), game / "TARVEL.SA2");
    EXPECT_TRUE(SaveEdit->Visible());
    EXPECT_EQ(hl::ActiveForm(), SaveEdit);
    EXPECT_EQ(SaveEdit->Caption(), "Editing - abc");
    EXPECT_FALSE(TarvelEdit->Enabled()) << "the hero editor holds the slot chooser while it is up";
    EXPECT_FALSE(hl::Click(TarvelEdit->Button03));

    // The close box only hides the hero editor. The chooser is enabled and active again, and the
    // program keeps running.
    ASSERT_TRUE(hl::CloseBox(*SaveEdit));
    EXPECT_FALSE(SaveEdit->Visible());
    EXPECT_TRUE(TarvelEdit->Enabled());
    EXPECT_FALSE(Shared().heroEditorActive);
    EXPECT_EQ(hl::ActiveForm(), TarvelEdit);
    EXPECT_FALSE(hl::Ended()) << "closing the hero editor does not end the program";
    EXPECT_TRUE(hl::Errors().empty());
}

// Slot 4 is named, but TARVEL.SA3 does not exist. The click sets currentSlot without opening a
// save, and the button is marked instead of an error being raised. Minimizing and restoring
// refreshes the buttons from the index, which puts the name back.
TEST_F(SlotChooser, MarksASlotWhoseSaveDoesNotOpenUntilTheNextRefresh) {
    WriteIndex({"", "", "", "Четыре"});
    Start();
    ASSERT_TRUE(hl::Click(TarvelEdit->Button04));
    EXPECT_EQ(TarvelEdit->Button04.Caption(), W(kUnreadable));
    EXPECT_FALSE(TarvelEdit->Button04.Enabled());
    EXPECT_EQ(Shared().currentSlot, 4);
    EXPECT_FALSE(Shared().saveFile->IsOpen());
    EXPECT_FALSE(SaveEdit->Visible());
    EXPECT_TRUE(hl::Errors().empty()) << "a save that does not open is marked, not reported";

    ASSERT_TRUE(hl::Minimize(*TarvelEdit));
    ASSERT_TRUE(hl::Restore(*TarvelEdit));
    EXPECT_EQ(TarvelEdit->Button04.Caption(), W("Четыре"));
    EXPECT_TRUE(TarvelEdit->Button04.Enabled());
}

// With the index gone, the refresh has no names to put back, so the mark from the failed open
// stays.
TEST_F(SlotChooser, MarkStaysWhileTheIndexCannotBeRead) {
    WriteIndex({"", "", "", "Четыре"});
    Start();
    ASSERT_TRUE(hl::Click(TarvelEdit->Button04));
    fixtures::Remove(game / "TARVEL.SAV");
    ASSERT_TRUE(hl::Paint(*TarvelEdit));
    EXPECT_EQ(TarvelEdit->Button04.Caption(), W(kUnreadable));
    EXPECT_FALSE(TarvelEdit->Button04.Enabled());
}

// A click on the background refreshes too. An emptied slot is disabled but keeps its caption.
// After the index is removed, a paint leaves slot 2 as it was, and it can still open its save.
TEST_F(SlotChooser, FollowsTheIndexAsTheGameChangesIt) {
    WriteIndex({"Один", "Два"});
    WriteSave(2, fixtures::Background(fixtures::kSaveFileSize, 2));
    Start();
    WriteIndex({"", "Два"});  // slot 1 emptied while the program runs
    ASSERT_TRUE(hl::ClickBackground(*TarvelEdit));
    EXPECT_FALSE(TarvelEdit->Button01.Enabled());
    EXPECT_EQ(TarvelEdit->Button01.Caption(), W("Один")) << "an emptied slot keeps its caption";

    fixtures::Remove(game / "TARVEL.SAV");  // the names read before stay usable
    ASSERT_TRUE(hl::Paint(*TarvelEdit));
    EXPECT_TRUE(TarvelEdit->Button02.Enabled());
    EXPECT_TRUE(hl::Click(TarvelEdit->Button02));
    EXPECT_TRUE(SaveEdit->Visible());
}

// Slot 2's save, TARVEL.SA1, is missing. After the failed open, saveFile holds that path but is
// closed, and no file is open at all. So slot 1's save, which stays open after the hero editor
// closes, was closed by the new open.
TEST_F(SlotChooser, AFailedOpenLeavesNoSaveOpen) {
    WriteIndex({"Один", "Два"});
    WriteSave(1, fixtures::Background(fixtures::kSaveFileSize, 1));
    Start();
    ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
    ASSERT_TRUE(hl::CloseBox(*SaveEdit));
    ASSERT_TRUE(hl::Click(TarvelEdit->Button02));
    EXPECT_FALSE(Shared().saveFile->IsOpen());
    EXPECT_EQ(Shared().saveFile->Path(), game / "TARVEL.SA1");
    EXPECT_EQ(files.OpenNow(), 0);
}

// A short index is told once; refreshes on paint and activation do not tell it again until a refresh has
// read the whole index, or the failure is another one.
TEST_F(SlotChooser, TellsAShortIndexOnce) {
    // The index is one byte short of its full 500, so the first refresh fails with this error and
    // leaves every button as it was.
    fixtures::Bytes index = fixtures::IndexOf({"Один", "Два"});
    index.resize(499);
    fixtures::WriteAll(game / "TARVEL.SAV", index);
    Start();
    ASSERT_EQ(hl::Errors(), std::vector<std::string>{"Read beyond end of file."});
    EXPECT_EQ(TarvelEdit->Button01.Caption(), W(kEmpty)) << "the failing refresh leaves the buttons as they were";

    // Four more refreshes, by paint, minimize, restore and background click, meet the same failure
    // but report nothing new.
    ASSERT_TRUE(hl::Paint(*TarvelEdit));
    ASSERT_TRUE(hl::Minimize(*TarvelEdit));
    ASSERT_TRUE(hl::Restore(*TarvelEdit));
    ASSERT_TRUE(hl::ClickBackground(*TarvelEdit));
    EXPECT_EQ(hl::Errors().size(), 1u);

    // A whole index refreshes the buttons and reports nothing. Because this read completed, the
    // next short read counts as new and is reported again.
    fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один", "Два"}));
    ASSERT_TRUE(hl::Paint(*TarvelEdit));
    EXPECT_EQ(TarvelEdit->Button01.Caption(), W("Один"));
    EXPECT_TRUE(TarvelEdit->Button01.Enabled());
    EXPECT_EQ(hl::Errors().size(), 1u);

    fixtures::WriteAll(game / "TARVEL.SAV", index);
    ASSERT_TRUE(hl::Paint(*TarvelEdit));
    EXPECT_EQ(hl::Errors().size(), 2u) << "after a complete read the failure is told again";

    ASSERT_TRUE(hl::Click(TarvelEdit->ExitButton));
    EXPECT_EQ(hl::ExitCode(), 0);
}

// Before ending, slot 1's save is opened and the hero editor closed. The opens counted from that
// point onward must come to exactly two while the program ends. TearDown at the bottom of the loop
// lets the second way start fresh.
TEST_F(SlotChooser, EndsWithExitCodeZeroBothWays) {
    for (bool byExit : {true, false}) {
        SCOPED_TRACE(byExit ? "E&xit" : "close box");
        WriteIndex({"Один"});
        WriteSave(1, fixtures::Background(fixtures::kSaveFileSize, 1));
        Start();
        ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
        ASSERT_TRUE(hl::CloseBox(*SaveEdit));
        const int64_t opensBefore = files.Counts().opened;
        ASSERT_TRUE(byExit ? hl::Click(TarvelEdit->ExitButton) : hl::CloseBox(*TarvelEdit));
        EXPECT_TRUE(hl::Ended());
        EXPECT_EQ(hl::ExitCode(), 0);
        EXPECT_FALSE(TarvelEdit->Visible());
        // The window refreshes when it is hidden and when it is destroyed, its buttons still there.
        EXPECT_EQ(files.Counts().opened - opensBefore, 2);
        EXPECT_FALSE(hl::Click(TarvelEdit->Button01)) << "nothing runs after the end";
        TearDown();
    }
}

// Closing the hero editor leaves slot 1's save open, and Exit must still end the program with code
// 0.
TEST_F(SlotChooser, ExitWorksWhileASaveIsOpen) {
    WriteIndex({"Один"});
    WriteSave(1, fixtures::Background(fixtures::kSaveFileSize, 1));
    Start();
    ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
    ASSERT_TRUE(hl::CloseBox(*SaveEdit));
    ASSERT_TRUE(Shared().saveFile->IsOpen());
    ASSERT_TRUE(hl::Click(TarvelEdit->ExitButton));
    EXPECT_EQ(hl::ExitCode(), 0);
}

// Only the slot chooser ends the program. The message window's close box just hides it.
TEST_F(SlotChooser, ClosingTheOtherWindowsNeverEndsTheProgram) {
    Start();
    ShowInfo("x");
    ASSERT_TRUE(OKWin->Visible());
    ASSERT_TRUE(hl::CloseBox(*OKWin));
    EXPECT_FALSE(OKWin->Visible());
    EXPECT_FALSE(hl::Ended());
}

#ifndef _WIN32
// Pipes where the game's files should be: the index reads as missing and the save as not opening, at
// once, instead of the program waiting for a writer that never comes.
TEST_F(SlotChooser, PipesAreNoGameFiles) {
    // mkfifo returns 0 on success, and the pipe then stands where slot 4's save should be. Opening
    // it must fail at once, marking the button and keeping the hero editor hidden.
    WriteIndex({"", "", "", "Четыре"});
    fixtures::Remove(game / "TARVEL.SA3");
    ASSERT_EQ(mkfifo((game / "TARVEL.SA3").c_str(), 0666), 0);
    Start();
    ASSERT_TRUE(hl::Click(TarvelEdit->Button04));
    EXPECT_EQ(TarvelEdit->Button04.Caption(), W(kUnreadable));
    EXPECT_FALSE(SaveEdit->Visible());

    // A pipe in place of the index reads like a missing index at the next start: every slot is
    // empty and disabled, and no error is reported.
    fixtures::Remove(game / "TARVEL.SAV");
    ASSERT_EQ(mkfifo((game / "TARVEL.SAV").c_str(), 0666), 0);
    TearDown();
    Start();
    for (int k = 1; k <= 10; ++k) EXPECT_FALSE(TarvelEdit->SlotButton(k).Enabled()) << k;
    EXPECT_EQ(TarvelEdit->Button04.Caption(), W(kEmpty));
    EXPECT_TRUE(hl::Errors().empty());
}
#endif

}  // namespace
}  // namespace tarvel
