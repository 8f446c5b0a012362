// The message and question windows on the headless backend.

#include "EditorSession.h"
#include "hero/windows/SaveEditor.h"
#include "items/windows/ItemsEdit.h"
#include "shell/windows/InfoShow.h"
#include "shell/windows/TarvelEditor.h"
#include "shell/windows/YNShow.h"

namespace tarvel {
namespace {

using Messages = EditorSession;

// ShowInfo returns without a modal loop, so the main window can still be activated while the
// message is up. A second ShowInfo reuses the same window: it replaces the text and brings the
// window to the front. OK then hides it.
TEST_F(Messages, ShowInfoDoesNotWait) {
    Start();
    ShowInfo("first");
    EXPECT_TRUE(OKWin->Visible());
    EXPECT_EQ(OKWin->Info.Caption(), "first");
    // The text goes only into the Info label; the window's own title stays empty.
    EXPECT_EQ(OKWin->Caption(), "");
    EXPECT_TRUE(hl::HasFocus(OKWin->Button1));
    EXPECT_TRUE(hl::Activate(*TarvelEdit)) << "the other windows go on working while the message is up";
    ShowInfo("second");
    EXPECT_EQ(OKWin->Info.Caption(), "second");
    EXPECT_EQ(hl::ActiveForm(), OKWin) << "brought to the front";
    ASSERT_TRUE(hl::Click(OKWin->Button1));
    EXPECT_FALSE(OKWin->Visible());
    // The shared messageText still holds the last text shown after the window is hidden.
    EXPECT_EQ(Shared().messageText.Str(), "second");
}

// ShowInfo and AskYesNo both keep at most 255 characters in the shared messageText. Given 300 'x',
// the label and the shared text get the first 255.
TEST_F(Messages, TextsAreCutTo255Characters) {
    Start();
    ShowInfo(std::string(300, 'x'));
    EXPECT_EQ(Shared().messageText.Size(), 255u);
    EXPECT_EQ(OKWin->Info.Caption(), std::string(255, 'x'));
    // AnswerModal must be set before AskYesNo, because AskYesNo blocks in its modal loop. The
    // handler runs once the question is up, and its click on No is what lets the call return.
    hl::AnswerModal([](ui::Form&) { hl::Click(YNWin->No); });
    AskYesNo(std::string(300, 'y'));
    EXPECT_EQ(Shared().messageText.Str(), std::string(255, 'y'));
}

TEST_F(Messages, AskYesNoReturnsTheAnswer) {
    // Each case is one way to answer. The field yes is what both AskYesNo's result and
    // Shared().answerYes must be afterwards, so the close box counts as No.
    struct Case {
        const char* name;
        std::function<void()> answer;
        bool yes;
    };
    const Case cases[] = {
        {"Yes", [] { hl::Click(YNWin->Yes); }, true},
        {"No", [] { hl::Click(YNWin->No); }, false},
        {"close box", [] { hl::CloseBox(*YNWin); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts a fresh session and tears it down at the end of the loop, so no window
        // state carries into the next case.
        Start();
        bool focusOnYes = false;
        std::string label;
        // These checks run while the question is up: the focus starts on Yes, the text is in Info,
        // the title is empty, and the main window's Exit cannot be clicked because the question
        // holds the other windows.
        hl::AnswerModal([&](ui::Form&) {
            focusOnYes = hl::HasFocus(YNWin->Yes);
            label = YNWin->Info.Caption();
            EXPECT_EQ(YNWin->Caption(), "");
            EXPECT_FALSE(hl::Click(TarvelEdit->ExitButton)) << "the other windows take no input";
            c.answer();
        });
        EXPECT_EQ(AskYesNo("Question?"), c.yes);
        EXPECT_EQ(Shared().answerYes, c.yes);
        EXPECT_TRUE(focusOnYes);
        EXPECT_EQ(label, "Question?");
        EXPECT_FALSE(YNWin->Visible());
        EXPECT_TRUE(TarvelEdit->Enabled());
        TearDown();
    }
}

// Slot 1 is opened first, so the hero editor has already disabled the slot chooser. The question
// then disables the hero editor. Afterwards only the hero editor may be enabled again, and the
// focus must return to it.
TEST_F(Messages, AfterAQuestionOnlyTheWindowsItDisabledAreEnabled) {
    WriteIndex({"Один"});
    WriteSave(1, fixtures::Background(fixtures::kSaveFileSize, 1));
    Start();
    ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
    ASSERT_FALSE(TarvelEdit->Enabled());
    hl::AnswerModal([](ui::Form&) {
        EXPECT_FALSE(SaveEdit->Enabled());
        hl::Click(YNWin->Yes);
    });
    EXPECT_TRUE(AskYesNo("?"));
    EXPECT_TRUE(SaveEdit->Enabled());
    EXPECT_FALSE(TarvelEdit->Enabled()) << "the hero editor still holds the slot chooser";
    EXPECT_EQ(hl::ActiveForm(), SaveEdit) << "the focus goes back where it was";
}

}  // namespace
}  // namespace tarvel
