// The hero editor on the headless backend: loading, the change handlers, the redisplay, Save and Cancel.

#include "EditorSession.h"
#include "SaveFile.h"
#include "app/ParseInteger.h"
#include "hero/format/HeroBlock.h"
#include "hero/windows/SaveEditor.h"
#include "items/windows/ItemsEdit.h"
#include "shell/windows/TarvelEditor.h"

namespace tarvel {
namespace {

using fixtures::Bytes;
using fixtures::HeroStart;
using fixtures::PutLe;

// Fixture for the hero-editor tests. OpenWith writes the index and the saves, then opens slot 1.
// `original` keeps slot 1's bytes so that tests can compare the file after Save or Cancel.
// SavedUnedited gives the bytes that Save is expected to leave when no hero was changed.
class HeroEditor : public EditorSession {
protected:
    // Slot 1 ("Один") holds save, slot 2 ("Два") a second one when given; the editor starts and slot 1 opens.
    void OpenWith(const Bytes& save, const Bytes& second = {}) {
        // Naming slot 2 as well lets tests that pass a second save open it through Button02.
        WriteIndex({"Один", "Два"});
        WriteSave(1, save);
        if (!second.empty()) WriteSave(2, second);
        // Kept before the editor starts, so the bytes compare as written, whatever the editor does
        // to the file later.
        original = save;
        Start();
        // A fatal assertion here returns only from OpenWith, not from the test, so callers go on
        // after a failed open.
        ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
        ASSERT_TRUE(SaveEdit->Visible());
    }
    // Slot n maps to "TARVEL.SA" followed by the digit n-1: slot 1 reads TARVEL.SA0 and slot 10
    // reads TARVEL.SA9.
    Bytes OnDisk(int slot = 1) { return fixtures::ReadAll(game.Path() + "TARVEL.SA" + char('0' + slot - 1)); }
    // Returns a reference into the editor's own table, so a test sees at once what a change
    // handler stored. Hero(1) is the first hero, the one at selector position 1.
    HeroRecord& Hero(int n) { return Heroes().heroTable[n]; }

    // What "&Save" leaves in a save whose heroes 1..count were not edited: offset 78 zeroed, nothing else.
    static Bytes SavedUnedited(Bytes save, int count) {
        // Each hero from 1 to count gets a two-byte zero at its offset 78. For count 3 that is six
        // bytes across three records, and every other byte stays as given.
        for (int n = 1; n <= count; ++n) PutLe(save, HeroStart(n) + 78, 0, 2);
        return save;
    }

    Bytes original;
};

TEST_F(HeroEditor, CountsTheHeroesAndRangesTheSelector) {
    // The editor is opened afresh for each count, and 0 checks a save with no heroes in use.
    for (int count : {0, 1, 3, 10}) {
        SCOPED_TRACE(count);
        OpenWith(fixtures::SaveWithHeroes(count, 7));
        EXPECT_EQ(SaveEdit->HeroCount(), count);
        // The selector's top is never below 1, so a save with 0 heroes still gives a range of 1 to
        // 1.
        EXPECT_EQ(SaveEdit->CharPos.Max(), std::max(1, count));
        EXPECT_EQ(SaveEdit->CharPos.Position(), 1);
        EXPECT_FALSE(TarvelEdit->Enabled());
        // Twelve steps is more than any count tried, so the position must stop at the last hero.
        for (int i = 0; i < 12; ++i) ASSERT_TRUE(hl::ClickArrow(SaveEdit->CharPos, true));
        EXPECT_EQ(SaveEdit->CharPos.Position(), std::max(1, count)) << "no wrap-around";
        EXPECT_EQ(Heroes().currentHero, std::max(1, count));
        for (int i = 0; i < 12; ++i) ASSERT_TRUE(hl::ClickArrow(SaveEdit->CharPos, false));
        EXPECT_EQ(SaveEdit->CharPos.Position(), 1);
        EXPECT_TRUE(hl::Errors().empty());
        // Called by hand so that each count's run ends before the next OpenWith starts the editor
        // again.
        TearDown();
    }
}

TEST_F(HeroEditor, ShowsTheHeroAtTheSelector) {
    OpenWith(fixtures::SaveWithHeroes(3, 7));
    EXPECT_EQ(SaveEdit->Caption(), "Editing - " + W("Один"));
    // One step up moves the selector, and with it the shown hero, from 1 to 2.
    ASSERT_TRUE(hl::ClickArrow(SaveEdit->CharPos, true));
    const fixtures::HeroBytes h = fixtures::SampleHero(2);
    EXPECT_EQ(Heroes().currentHero, 2);
    struct Shown {
        const ui::Edit& edit;
        int64_t value;
    };
    // Fencing and accuracy are shown in whole units of stored hundredths, and damage in
    // sixteenths. A stored fencing of 1300, for example, shows "13".
    const Shown shown[] = {
        {SaveEdit->Level, h.level},
        {SaveEdit->ClassID, h.classId},
        {SaveEdit->MoneyX, h.money},
        {SaveEdit->XP, h.xp},
        {SaveEdit->FreeXP, h.freeXp},
        {SaveEdit->Fencing, h.fencing / 100},
        {SaveEdit->Accuracy, h.accuracy / 100},
        {SaveEdit->Damage, h.damage / 16},
        {SaveEdit->Charisma, h.charisma},
        {SaveEdit->Charisma2, h.charisma2},
        {SaveEdit->Strength2, h.strength2},
        {SaveEdit->Dexterity2, h.dexterity2},
        {SaveEdit->Endurance2, h.endurance2},
        {SaveEdit->Poisoning, h.poisoning},
        {SaveEdit->BaseSH, h.baseSh},
        {SaveEdit->Identification, h.identification},
    };
    for (const Shown& s : shown) EXPECT_EQ(s.edit.Text(), DecimalText(s.value));
    // The class name is the entry of HeroClassNames at the hero's class ID.
    EXPECT_EQ(SaveEdit->ClassName.Text(), HeroClassNames()[h.classId]);
}

TEST_F(HeroEditor, ChangeHandlersStoreByTheirRulesAndShowTheStoredValue) {
    OpenWith(fixtures::SaveWithHeroes(3, 7));
    // A copy of hero 2, compared at the end to prove that typing touched only hero 1.
    const HeroRecord hero2 = Hero(2);
    struct Case {
        const char* name;
        ui::Edit& edit;
        const char* typed;
        std::function<int64_t(const HeroRecord&)> field;
        int64_t stored;
    };
    TSaveEdit& w = *SaveEdit;
    // The cases run in order on hero 1. Each row states the rule that applies: level is held at 13
    // for both 14 and -5; "$1F" reads as hex 31; -1 stored in the 16-bit armour gives 65535;
    // identification and bargain stop at 100; fencing and accuracy stop at 655, since 655
    // hundredths is 65500 while 656 would be 65600, past 16 bits; trailing letters and a leading
    // space are ignored; an empty field stores 0.
    const Case cases[] = {
        {"gold", w.MoneyX, "500", [](const HeroRecord& h) { return h.Money; }, 500},
        {"gold emptied", w.MoneyX, "", [](const HeroRecord& h) { return h.Money; }, 0},
        {"gold negative", w.MoneyX, "-99999", [](const HeroRecord& h) { return h.Money; }, -99999},
        {"experience", w.XP, "007", [](const HeroRecord& h) { return h.XP; }, 7},
        {"free experience", w.FreeXP, "12a", [](const HeroRecord& h) { return h.FreeXP; }, 12},
        {"level 14", w.Level, "14", [](const HeroRecord& h) { return h.Level; }, 13},
        {"level -5", w.Level, "-5", [](const HeroRecord& h) { return h.Level; }, 13},
        {"level 9", w.Level, "9", [](const HeroRecord& h) { return h.Level; }, 9},
        {"sorcery in hex", w.Sorcery, "$1F", [](const HeroRecord& h) { return h.Sorcery; }, 31},
        {"armour negative", w.BaseSH, "-1", [](const HeroRecord& h) { return h.BaseSH; }, 65535},
        {"identification", w.Identification, "150", [](const HeroRecord& h) { return h.Identification; }, 100},
        {"bargain negative", w.Bargain, "-1", [](const HeroRecord& h) { return h.Bargain; }, 100},
        {"health", w.Damage, "99", [](const HeroRecord& h) { return h.Damage; }, 99},
        {"health over", w.Damage, "101", [](const HeroRecord& h) { return h.Damage; }, 100},
        {"fencing 655", w.Fencing, "655", [](const HeroRecord& h) { return h.Fencing; }, 655},
        {"fencing 999", w.Fencing, "999", [](const HeroRecord& h) { return h.Fencing; }, 655},
        {"accuracy 656", w.Accuracy, "656", [](const HeroRecord& h) { return h.Accuracy; }, 655},
        {"poisoning", w.Poisoning, "321", [](const HeroRecord& h) { return h.Poisoning; }, 321},
        {"smithy", w.Smithy, "9999", [](const HeroRecord& h) { return h.Smithy; }, 9999},
        {"building", w.Construction, " 42", [](const HeroRecord& h) { return h.Construction; }, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(hl::Type(c.edit, c.typed));
        EXPECT_EQ(c.field(Hero(1)), c.stored);
        // The field is rewritten with the stored value, so typing "14" into Level leaves "13"
        // shown.
        EXPECT_EQ(c.edit.Text(), DecimalText(c.stored));
    }
    EXPECT_EQ(Hero(2), hero2) << "only the hero at the selector changes";
}

TEST_F(HeroEditor, PairedAttributesMoveTheirSecondValue) {
    Bytes save = fixtures::SaveWithHeroes(1, 7);
    fixtures::HeroBytes h = fixtures::SampleHero(1);
    h.charisma = 15;
    h.charisma2 = 18;
    fixtures::PutHero(save, 1, h);
    OpenWith(save);
    // The gap is 18 - 15 = 3. Typing 2 stores 2 and moves the second value to 2 + 3 = 5.
    ASSERT_TRUE(hl::Type(SaveEdit->Charisma, "2"));
    EXPECT_EQ(Hero(1).Charisma, 2);
    EXPECT_EQ(Hero(1).Charisma2, 5);
    // TypeKeys adds to the existing text, so "2" becomes "20", and the second value follows to 23.
    ASSERT_TRUE(hl::TypeKeys(SaveEdit->Charisma, "0"));
    EXPECT_EQ(Hero(1).Charisma, 20);
    EXPECT_EQ(Hero(1).Charisma2, 23);
    EXPECT_EQ(SaveEdit->Charisma2.Text(), "23");

    // Typing 15 first puts the pair back at 15 and 18. Then -5 wraps to 65531, and the gap of 3
    // carries the second value to 65534.
    ASSERT_TRUE(hl::Type(SaveEdit->Charisma, "15"));
    ASSERT_TRUE(hl::Type(SaveEdit->Charisma, "-5"));
    EXPECT_EQ(Hero(1).Charisma, 65531);
    EXPECT_EQ(Hero(1).Charisma2, 65534);
    EXPECT_EQ(SaveEdit->Charisma.Text(), "65531");

    struct Pair {
        ui::Edit& base;
        uint16_t HeroRecord::*value;
        uint16_t HeroRecord::*second;
    };
    const Pair pairs[] = {
        {SaveEdit->Strength, &HeroRecord::Strength, &HeroRecord::Strength2},
        {SaveEdit->Dexterity, &HeroRecord::Dexterity, &HeroRecord::Dexterity2},
        {SaveEdit->Endurance, &HeroRecord::Endurance, &HeroRecord::Endurance2},
    };
    for (const Pair& p : pairs) {
        // The gap is measured before typing, so the check holds whatever distance the sample hero
        // has.
        int gap = int(Hero(1).*p.second) - int(Hero(1).*p.value);
        ASSERT_TRUE(hl::Type(p.base, "100"));
        EXPECT_EQ(Hero(1).*p.value, 100);
        EXPECT_EQ(int(Hero(1).*p.second), 100 + gap);
    }
}

TEST_F(HeroEditor, ClassIsChosenByItsExactName) {
    OpenWith(fixtures::SaveWithHeroes(1, 7));
    ASSERT_EQ(Hero(1).ClassID, 1);
    // Picking list entry 4 sets class ID 5 and brings both fields in line.
    ASSERT_TRUE(hl::Pick(SaveEdit->ClassName, 4));
    EXPECT_EQ(Hero(1).ClassID, 5);
    EXPECT_EQ(SaveEdit->ClassID.Text(), "5");
    EXPECT_EQ(SaveEdit->ClassName.Text(), W("Воин"));
    // A name that differs only in letter case or a trailing space is not taken. The class stays,
    // and its name is written back into the field.
    for (const char* typed : {"X", "воин", "Воин "}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(hl::Type(SaveEdit->ClassName, W(typed)));
        EXPECT_EQ(Hero(1).ClassID, 5);
        EXPECT_EQ(SaveEdit->ClassName.Text(), W("Воин")) << "the current class's name comes back";
    }
    ASSERT_TRUE(hl::Type(SaveEdit->ClassName, W("Купец")));
    EXPECT_EQ(Hero(1).ClassID, 2);
}

TEST_F(HeroEditor, ShowingAHeroLimitsItsValuesAtOnce) {
    Bytes save = fixtures::SaveWithHeroes(3, 7);
    fixtures::HeroBytes h = fixtures::SampleHero(2);
    h.level = 20;
    h.identification = 150;
    fixtures::PutHero(save, 2, h);
    OpenWith(save);
    // Values out of range stay in the record until the hero is shown.
    EXPECT_EQ(Hero(2).Level, 20) << "not shown yet";
    ASSERT_TRUE(hl::ClickArrow(SaveEdit->CharPos, true));
    // Showing hero 2 limits its level and identification in the record itself, not only on screen.
    EXPECT_EQ(Hero(2).Level, 13);
    EXPECT_EQ(Hero(2).Identification, 100);
    EXPECT_EQ(SaveEdit->Level.Text(), "13");
    EXPECT_EQ(SaveEdit->Identification.Text(), "100");
    EXPECT_EQ(Hero(2).Charisma2, h.charisma2) << "the second values stay";
}

TEST_F(HeroEditor, AHeroNeverShownIsWrittenBackWithItsValues) {
    Bytes save = fixtures::SaveWithHeroes(3, 7);
    fixtures::HeroBytes h = fixtures::SampleHero(3);
    h.level = 20;
    fixtures::PutHero(save, 3, h);
    OpenWith(save);
    // Hero 3 was never shown, so its level of 20 reaches the file unlimited; only offset 78
    // differs.
    ASSERT_TRUE(hl::Click(SaveEdit->Save));
    EXPECT_EQ(OnDisk(), SavedUnedited(save, 3));
}

TEST_F(HeroEditor, SaveWritesTheEditedHeroesAndNothingElse) {
    OpenWith(fixtures::SaveWithHeroes(3, 7));
    ASSERT_TRUE(hl::ClickArrow(SaveEdit->CharPos, true));
    ASSERT_TRUE(hl::Type(SaveEdit->MoneyX, "500"));
    ASSERT_TRUE(hl::Type(SaveEdit->Fencing, "13"));
    ASSERT_TRUE(hl::Type(SaveEdit->Level, "14"));
    ASSERT_TRUE(hl::Click(SaveEdit->Save));

    Bytes expected = SavedUnedited(original, 3);
    // Money is the four bytes at offset 48, fencing the two bytes at 60, and level the single byte
    // at 47. Level is 13, the value stored for the typed 14.
    PutLe(expected, HeroStart(2) + 48, 500, 4);
    PutLe(expected, HeroStart(2) + 60, 1300, 2);  // a changed fencing is written in hundredths
    expected[HeroStart(2) + 47] = 13;
    EXPECT_EQ(OnDisk(), expected);
    EXPECT_FALSE(SaveEdit->Visible());
    EXPECT_TRUE(TarvelEdit->Enabled());
    // Save ends the hero editor's hold on the slot chooser, as well as hiding the window.
    EXPECT_FALSE(Shared().heroEditorActive);
    EXPECT_TRUE(hl::Errors().empty());
}

TEST_F(HeroEditor, CancelWritesNothingAndTheSaveReadsAsBefore) {
    OpenWith(fixtures::SaveWithHeroes(3, 7));
    ASSERT_TRUE(hl::Type(SaveEdit->MoneyX, "500"));
    ASSERT_TRUE(hl::Click(SaveEdit->Cancel));
    EXPECT_EQ(OnDisk(), original);
    EXPECT_TRUE(TarvelEdit->Enabled());
    // Opening again reads the file afresh, so the money typed before Cancel is gone.
    ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
    EXPECT_EQ(SaveEdit->MoneyX.Text(), DecimalText(fixtures::SampleHero(1).money));

    ASSERT_TRUE(hl::Type(SaveEdit->MoneyX, "500"));
    ASSERT_TRUE(hl::CloseBox(*SaveEdit));  // the close box cancels too
    EXPECT_EQ(OnDisk(), original);
}

TEST_F(HeroEditor, EditsSurviveATripToTheItemEditor) {
    OpenWith(fixtures::SaveWithHeroes(3, 7));
    ASSERT_TRUE(hl::Type(SaveEdit->MoneyX, "4321"));
    ASSERT_TRUE(hl::Click(SaveEdit->Button1));
    EXPECT_TRUE(Items->Visible());
    // While the item editor is open, clicks on the hero editor fail, so Save cannot run underneath
    // it.
    EXPECT_FALSE(SaveEdit->Enabled()) << "the item editor holds the hero editor";
    EXPECT_FALSE(hl::Click(SaveEdit->Save));
    Items->Close();
    // Runs the headless loop so that the closed item editor hands focus back.
    hl::Start();
    EXPECT_TRUE(SaveEdit->Enabled());
    EXPECT_EQ(hl::ActiveForm(), SaveEdit);
    EXPECT_EQ(Hero(1).Money, 4321);
    EXPECT_EQ(SaveEdit->MoneyX.Text(), "4321");
    ASSERT_TRUE(hl::Click(SaveEdit->Save));
    Bytes expected = SavedUnedited(original, 3);
    PutLe(expected, HeroStart(1) + 48, 4321, 4);
    EXPECT_EQ(OnDisk(), expected);
}

TEST_F(HeroEditor, ASecondSaveIsReadAfreshAndTheSelectorFollowsIt) {
    OpenWith(fixtures::SaveWithHeroes(10, 7), fixtures::SaveWithHeroes(3, 8));
    // Seven steps from 1 reach hero 8, which lies outside the second save's range of 3.
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(hl::ClickArrow(SaveEdit->CharPos, true));
    ASSERT_EQ(SaveEdit->CharPos.Position(), 8);
    ASSERT_TRUE(hl::Click(SaveEdit->Cancel));
    ASSERT_TRUE(hl::Click(TarvelEdit->Button02));
    EXPECT_EQ(SaveEdit->CharPos.Max(), 3);
    // The held position 8 is brought down to the new top, 3, and the current hero follows it.
    EXPECT_EQ(SaveEdit->CharPos.Position(), 3) << "the position comes into the new range";
    EXPECT_EQ(Heroes().currentHero, 3);
    ASSERT_TRUE(hl::Click(SaveEdit->Cancel));
    ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
    EXPECT_EQ(SaveEdit->CharPos.Max(), 10);
}

TEST_F(HeroEditor, NoHeroesMeansNothingWritten) {
    OpenWith(fixtures::SaveWithHeroes(0, 7));
    // With no heroes in use there is no class to name, and Save writes nothing at all.
    EXPECT_EQ(SaveEdit->ClassName.Text(), "") << "no class name for a record not in use";
    ASSERT_TRUE(hl::Click(SaveEdit->Save));
    EXPECT_FALSE(SaveEdit->Visible());
    EXPECT_EQ(OnDisk(), original);
}

// A save that ends inside hero 2: the read stops there with one report; "&Save" then writes hero 1 only.
TEST_F(HeroEditor, AfterAFailedReadOnlyTheHeroesReadAreWritten) {
    Bytes save = fixtures::SaveWithHeroes(3, 7);
    // The file ends 60 bytes into hero 2, so hero 1 is read whole and hero 2 only in part.
    save.resize(HeroStart(2) + 60);
    OpenWith(save);
    EXPECT_EQ(hl::Errors(), std::vector<std::string>{"Read beyond end of file."});
    EXPECT_TRUE(SaveEdit->Visible());
    EXPECT_TRUE(Shared().heroEditorActive);
    EXPECT_FALSE(TarvelEdit->Enabled());
    ASSERT_TRUE(hl::Activate(*SaveEdit));
    // Only the first activation reads the save, so the one error is not repeated.
    EXPECT_EQ(hl::Errors().size(), 1u) << "later activations do not read again";

    ASSERT_TRUE(hl::Click(SaveEdit->Save));
    // Only hero 1 is written (its offset 78 zeroed). The file keeps its short length, and the part
    // of hero 2 is left as it was.
    EXPECT_EQ(OnDisk(), SavedUnedited(save, 1));
    EXPECT_FALSE(SaveEdit->Visible());
}

// The game rewrites its index while the player edits: a refresh that reads it half leaves the open slot's
// name empty, and the hero editor keeps the save it took over.
TEST_F(HeroEditor, AnIndexReadHalfDoesNotCloseTheOpenSave) {
    OpenWith(fixtures::SaveWithHeroes(3, 7));
    ASSERT_TRUE(hl::Type(SaveEdit->MoneyX, "321"));
    // An empty index makes the next refresh fail on its first read.
    fixtures::WriteAll(game / "TARVEL.SAV", {});
    ASSERT_TRUE(hl::Paint(*TarvelEdit));
    ASSERT_EQ(hl::Errors(), std::vector<std::string>{"Read beyond end of file."});
    ASSERT_TRUE(Shared().slotNames[1].Empty());
    ASSERT_TRUE(hl::Paint(*SaveEdit));
    EXPECT_TRUE(SaveEdit->Visible());
    // The caption keeps the name taken when the slot was opened, even though slot 1's name is now
    // empty.
    EXPECT_EQ(SaveEdit->Caption(), "Editing - " + W("Один"));
    ASSERT_TRUE(hl::Click(SaveEdit->Save));
    Bytes expected = SavedUnedited(original, 3);
    // The money typed before the refresh still reaches hero 1 in slot 1's file.
    PutLe(expected, HeroStart(1) + 48, 321, 4);
    EXPECT_EQ(OnDisk(), expected);
}

// A click that reaches the slot chooser while the hero editor holds it (a message sent to the disabled
// button gets through) opens another save under the open window: "&Save" then writes nothing, neither
// the heroes read from the first save into the second nor anything else.
TEST_F(HeroEditor, NeverWritesHeroesIntoASaveTheyWereNotReadFrom) {
    const Bytes second = fixtures::SaveWithHeroes(10, 8);
    OpenWith(fixtures::SaveWithHeroes(3, 7), second);
    ASSERT_EQ(SaveEdit->HeroCount(), 3);
    ASSERT_TRUE(hl::Type(SaveEdit->MoneyX, "5000"));
    // The disabled button refuses the click through the headless driver.
    ASSERT_FALSE(hl::Click(TarvelEdit->Button02)) << "the slot chooser takes no input";
    // Calling the handler directly bypasses the disabled state, as a message sent straight to the
    // button would.
    TarvelEdit->Button02.onClick();
    ASSERT_TRUE(SaveEdit->Visible());
    ASSERT_TRUE(hl::Click(SaveEdit->Save));
    // Neither file takes the heroes. Slot 2 stays as written, and slot 1 keeps its bytes without
    // the typed 5000.
    EXPECT_EQ(OnDisk(2), second);
    EXPECT_EQ(OnDisk(1), original);
    EXPECT_TRUE(TarvelEdit->Enabled());
}

// A refresh that read the index only in part may give the open slot's name half read and untranslated;
// the next whole read of the index puts the right name into the hero editor's caption.
TEST_F(HeroEditor, TheCaptionFollowsTheNextWholeReadOfTheIndex) {
    const std::array<std::string, 10> names = {"Один",  "Два",  "Три",    "Четыре", "Пять",
                                               "Шесть", "Семь", "Восемь", "Девять", "Десятый поход"};
    WriteIndex(names);
    WriteSave(10, fixtures::SaveWithHeroes(2, 7));
    Start();
    const Bytes index = fixtures::ReadAll(game / "TARVEL.SAV");
    // Ten names of 50 bytes each fill 500 bytes. Cutting at 455 keeps only the first five bytes of
    // slot 10's name, which runs from 450 to 499.
    fixtures::WriteAll(game / "TARVEL.SAV", Bytes(index.begin(), index.begin() + 455));
    ASSERT_TRUE(hl::Click(TarvelEdit->Button10));
    ASSERT_EQ(hl::Errors().size(), 1u);
    ASSERT_TRUE(SaveEdit->Visible());
    const std::string good = "Editing - " + W("Десятый поход");
    EXPECT_NE(SaveEdit->Caption(), good) << "the name was read in part";
    EXPECT_EQ(SaveEdit->HeroCount(), 2);

    // The index is still cut, so the caption must not yet change.
    ASSERT_TRUE(hl::Paint(*TarvelEdit));  // a refresh that still finds the index short
    EXPECT_NE(SaveEdit->Caption(), good);
    fixtures::WriteAll(game / "TARVEL.SAV", index);
    // A whole index restores slot 10's full name, and the open editor's caption follows it.
    ASSERT_TRUE(hl::Paint(*TarvelEdit));
    EXPECT_EQ(SaveEdit->Caption(), good);
    ASSERT_TRUE(hl::Click(SaveEdit->Cancel));
    EXPECT_TRUE(TarvelEdit->Enabled());
    // Only the failed read during the opening click shows up in the error list.
    EXPECT_EQ(hl::Errors().size(), 1u);
}

}  // namespace
}  // namespace tarvel
