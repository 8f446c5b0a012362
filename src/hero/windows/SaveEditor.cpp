#include "hero/windows/SaveEditor.h"

#include <algorithm>

#include "app/EditorState.h"
#include "app/ParseInteger.h"
#include "app/SaveGuard.h"
#include "app/windows/Fonts.h"
#include "hero/format/HeroFields.h"
#include "items/windows/ItemsEdit.h"
#include "platform/text/CodePage.h"
#include "shell/windows/TarvelEditor.h"
#include "shell/windows/YNShow.h"

namespace tarvel {

TSaveEdit* SaveEdit = nullptr;

namespace {

constexpr size_t kCaptionLength = 60;
// The hero editor's note of the save as it read it.
constexpr const char* kHeroReader = "heroes";
constexpr int kSelectorMax = 10;

const ui::Font kEditFont{.face = "Arial", .height = 15, .charset = ui::Charset::Oem};

ui::EditArgs EditAt(ui::Form* parent, int left, int top, int width, int maxLength, int tabOrder) {
    return {.parent = parent,
            .left = left,
            .top = top,
            .width = width,
            .height = 24,
            .maxLength = maxLength,
            .font = kEditFont,
            .tabOrder = tabOrder,
            .face = ui::Face::Light3D,
            .cursor = ui::Cursor::Arrow};
}

// An edit without border, disabled and outside the tab order, that only shows a value.
ui::EditArgs DisplayAt(ui::Form* parent, int left, int top, int width, bool readOnly) {
    return {.parent = parent,
            .left = left,
            .top = top,
            .width = width,
            .height = 22,
            .font = kEditFont,
            .readOnly = readOnly,
            .enabled = false,
            .border = false,
            .face = ui::Face::Light3D,
            .cursor = ui::Cursor::Arrow};
}

ui::LabelArgs LabelAt(ui::Form* parent, int left, int top, const char* utf8) {
    return {.parent = parent, .left = left, .top = top, .caption = Win1251FromUtf8(utf8), .font = kTimes17};
}

}  // namespace

TSaveEdit::TSaveEdit()
    : Form({.caption = "Save Edit",
            .clientWidth = 473,
            .clientHeight = 274,
            .border = ui::Border::Single,
            .minimizeBox = true,
            .face = ui::Face::Light3D,
            // The design names the window's font without its size: the toolkit's own, 8 points, which is
            // 13 pixels at the design's 120 dpi, the size of the other windows' fonts. Without a size the
            // system's default would not scale with the screen, and the class list would not hold its
            // names at 96 dpi.
            .font = {.face = "Arial", .height = 13, .charset = ui::Charset::Russian},
            .visible = true}) {
    SaveEdit = this;

    Save.Create({.parent = this, .left = 16, .top = 240, .width = 80, .height = 25, .caption = "&Save", .tabOrder = 0});
    Cancel.Create(
        {.parent = this, .left = 112, .top = 240, .width = 80, .height = 25, .caption = "&Cancel", .tabOrder = 1});
    MoneyX.Create(EditAt(this, 88, 14, 65, 6, 2));
    Level.Create(EditAt(this, 424, 14, 25, 2, 3));
    ClassName.Create({.parent = this,
                      .left = 251,
                      .top = 14,
                      .width = 88,
                      .height = 24,
                      .items = {HeroClassNames().begin() + 1, HeroClassNames().end()},
                      // The window's font, whose Russian character set shows the Cyrillic names on a
                      // Windows of any language; the edits' OEM one would not.
                      .tabOrder = 4});
    XP.Create(EditAt(this, 89, 39, 65, 7, 5));
    FreeXP.Create(EditAt(this, 384, 39, 65, 7, 6));
    Charisma.Create(EditAt(this, 120, 64, 35, 4, 7));
    Strength.Create(EditAt(this, 120, 88, 35, 4, 8));
    Dexterity.Create(EditAt(this, 120, 112, 35, 4, 9));
    Endurance.Create(EditAt(this, 120, 136, 35, 4, 10));
    Accuracy.Create(EditAt(this, 120, 160, 33, 3, 11));
    Fencing.Create(EditAt(this, 120, 184, 33, 3, 12));
    Poisoning.Create(EditAt(this, 120, 208, 33, 3, 13));
    Identification.Create(EditAt(this, 416, 64, 33, 3, 14));
    Bargain.Create(EditAt(this, 416, 88, 33, 3, 15));
    Sorcery.Create(EditAt(this, 416, 112, 35, 4, 16));
    Smithy.Create(EditAt(this, 416, 136, 35, 4, 17));
    Construction.Create(EditAt(this, 416, 160, 35, 4, 18));
    BaseSH.Create(EditAt(this, 416, 184, 35, 4, 19));
    Damage.Create(EditAt(this, 416, 208, 33, 3, 20));
    Button1.Create(
        {.parent = this, .left = 272, .top = 240, .width = 75, .height = 25, .caption = "&Items", .tabOrder = 21});
    CharPos.Create({.parent = this,
                    .left = 408,
                    .top = 240,
                    .width = 49,
                    .height = 25,
                    .min = 1,
                    .max = kSelectorMax,
                    .position = 1,
                    .horizontal = true,
                    .tabOrder = 22});
    Charisma2.Create(DisplayAt(this, 165, 67, 33, true));
    Strength2.Create(DisplayAt(this, 165, 91, 33, true));
    Dexterity2.Create(DisplayAt(this, 165, 115, 33, true));
    Endurance2.Create(DisplayAt(this, 165, 139, 33, true));
    ClassID.Create(DisplayAt(this, 228, 17, 9, false));

    Label1.Create(LabelAt(this, 8, 17, "Золото"));
    Label2.Create(LabelAt(this, 8, 42, "Опыт"));
    Label3.Create(LabelAt(this, 248, 42, "Свободный опыт"));
    Label4.Create(LabelAt(this, 352, 17, "Уровень"));
    Label5.Create(LabelAt(this, 8, 67, "Харизма"));
    Label6.Create(LabelAt(this, 8, 91, "Сила"));
    Label7.Create(LabelAt(this, 8, 115, "Ловкость"));
    Label8.Create(LabelAt(this, 8, 139, "Выносливость"));
    Label9.Create(LabelAt(this, 8, 163, "Меткость"));
    Label10.Create(LabelAt(this, 8, 187, "Фехтование"));
    Label11.Create(LabelAt(this, 208, 67, "Идентификация предметов"));
    Label12.Create(LabelAt(this, 208, 91, "Умение торговатся"));
    Label13.Create(LabelAt(this, 208, 115, "Знахарское искусство"));
    Label14.Create(LabelAt(this, 208, 139, "Кузнечное дело"));
    Label15.Create(LabelAt(this, 208, 163, "Строительные навыки"));
    Label16.Create(LabelAt(this, 208, 187, "Базовая броня"));
    Label17.Create(LabelAt(this, 8, 211, "Отравление"));
    Label18.Create(LabelAt(this, 208, 211, "Здоровье"));
    Label19.Create(LabelAt(this, 176, 17, "Класс"));
    Label20.Create(LabelAt(this, 241, 17, "-"));

    Save.onClick = [this] { SaveClick(); };
    Cancel.onClick = [this] { CancelClick(); };
    Button1.onClick = [this] { Button1Click(); };
    CharPos.onClick = [this] { CharPosClick(); };
    MoneyX.onChange = [this] { MoneyChange(); };
    XP.onChange = [this] { XPChange(); };
    FreeXP.onChange = [this] { FreeXPChange(); };
    Level.onChange = [this] { LevelChange(); };
    ClassName.onChange = [this] { ClassChange(); };
    Charisma.onChange = [this] { ChangeCharisma(); };
    Strength.onChange = [this] { ChangeStrength(); };
    Dexterity.onChange = [this] { ChangeDexterity(); };
    Endurance.onChange = [this] { ChangeEndurance(); };
    Accuracy.onChange = [this] { AccuracyChange(); };
    Fencing.onChange = [this] { FencingChange(); };
    Identification.onChange = [this] { IDentCh(); };
    Bargain.onChange = [this] { BargainCh(); };
    Sorcery.onChange = [this] { SorceryChange(); };
    Smithy.onChange = [this] { SmithyChange(); };
    Construction.onChange = [this] { ConstructionChange(); };
    BaseSH.onChange = [this] { BaseSHChange(); };
    Poisoning.onChange = [this] { PoisoningChange(); };
    Damage.onChange = [this] { DamageChange(); };
    Save.SetFocus();

    onActivate = [this] { OnStart(); };
    onPaint = [this] { OnShow(); };
    onHide = [this] { OnExit(); };
}

TSaveEdit::~TSaveEdit() { SaveEdit = nullptr; }

bool TSaveEdit::SaveIsNamed() {
    const EditorState& s = Shared();
    return s.currentSlot != 0 && !s.slotNames[s.currentSlot].Empty();
}

// An activation that arrives after the window was hidden (the platform may deliver it late, behind a
// message box's loop) takes nothing over: it would disable the slot chooser under no visible window.
void TSaveEdit::OnStart() {
    EditorState& s = Shared();
    if (s.heroEditorActive || !Visible()) return;
    s.heroEditorActive = true;
    TarvelEdit->SetEnabled(false);
    if (!SaveIsNamed()) return;  // the next paint closes the window
    saveName_ = s.slotNames[s.currentSlot].Str();
    LoadHeroes();
    OnShow();  // a paint that came before this activation showed nothing yet
}

// Reads heroes 1, 2, ... up to the first record not in use. A failing read ends the load there: the
// selector keeps its range, and only the heroes read before it may be written back.
void TSaveEdit::LoadHeroes() {
    HeroTable& table = Heroes().heroTable;
    RecordFile& save = *Shared().saveFile;
    NoteRead(kHeroReader);
    heroesRead_ = 0;
    readInOpening_ = Shared().saveOpenings;
    int count = kHeroCount;
    for (int i = 1; i <= kHeroCount; ++i) {
        ReadCharacter(save, i, table[i]);
        heroesRead_ = i;
        if (!InUse(table[i].ClassID)) {
            count = i - 1;
            break;
        }
    }
    heroCount_ = count;
    int top = std::max(1, count);
    CharPos.SetMax(top);
    CharPos.SetPosition(std::clamp(CharPos.Position(), 1, top));
}

// A paint before the activation that takes the save over (it can come first, from inside a message box's
// loop) leaves the window open for it; only a window with no save to show closes.
void TSaveEdit::OnShow() {
    if (!saveName_) {
        if (!SaveIsNamed() || Shared().heroEditorActive) Close();
        return;
    }
    Heroes().currentHero = uint8_t(CharPos.Position());
    ShowSaveName();
    ShowCharacter(CharPos.Position());
}

void TSaveEdit::ShowSaveName() {
    if (!saveName_) return;
    const EditorState& s = Shared();
    if (!s.slotNamesPartial && SaveIsNamed() && s.slotNames[s.currentSlot][0] != '\0')
        saveName_ = s.slotNames[s.currentSlot].Str();
    std::string caption = "Editing - ";
    caption.append(*saveName_);
    caption.resize(std::min(caption.size(), kCaptionLength));
    SetCaption(caption);
}

void TSaveEdit::OnExit() {
    TarvelEdit->SetEnabled(true);
    Shared().heroEditorActive = false;
    saveName_.reset();
    heroesRead_ = 0;
}

// The order is the window's own: each control's change handler may run, nested, before the next is set,
// so every text is taken from the table as it is at that moment.
void TSaveEdit::ShowCharacter(int n) {
    const HeroRecord& h = Heroes().heroTable[n];
    Level.SetText(DecimalText(h.Level));
    ClassID.SetText(DecimalText(h.ClassID));
    ClassName.SetText(ClassNameOf(h.ClassID));
    MoneyX.SetText(DecimalText(h.Money));
    FreeXP.SetText(DecimalText(h.FreeXP));
    XP.SetText(DecimalText(h.XP));
    Fencing.SetText(DecimalText(h.Fencing));
    Bargain.SetText(DecimalText(h.Bargain));
    Accuracy.SetText(DecimalText(h.Accuracy));
    Construction.SetText(DecimalText(h.Construction));
    Sorcery.SetText(DecimalText(h.Sorcery));
    Identification.SetText(DecimalText(h.Identification));
    Smithy.SetText(DecimalText(h.Smithy));
    BaseSH.SetText(DecimalText(h.BaseSH));
    Poisoning.SetText(DecimalText(h.Poisoning));
    Dexterity2.SetText(DecimalText(h.Dexterity2));
    Dexterity.SetText(DecimalText(h.Dexterity));
    Charisma2.SetText(DecimalText(h.Charisma2));
    Charisma.SetText(DecimalText(h.Charisma));
    Damage.SetText(DecimalText(h.Damage));
    Strength2.SetText(DecimalText(h.Strength2));
    Strength.SetText(DecimalText(h.Strength));
    Endurance2.SetText(DecimalText(h.Endurance2));
    Endurance.SetText(DecimalText(h.Endurance));
}

void TSaveEdit::CharPosClick() {
    Heroes().currentHero = uint8_t(CharPos.Position());
    ShowCharacter(CharPos.Position());
}

void TSaveEdit::SaveClick() {
    const int count = readInOpening_ == Shared().saveOpenings ? std::min(heroCount_, heroesRead_) : 0;
    if (count >= 1) {
        // No leaves the window as it is, with its edits.
        const bool written = WriteOpenSaveGuarded(
            kHeroReader, [] { return AskYesNo(Win1251FromUtf8(kChangedOnDiskQuestion)); },
            [&](RecordFile& file) {
                for (int n = 1; n <= count; ++n) SaveCharacter(file, n, Heroes().heroTable[n]);
            });
        if (!written) return;
    }
    Close();
}

void TSaveEdit::CancelClick() { Close(); }

void TSaveEdit::Button1Click() { Items->Show(); }

void TSaveEdit::Change(const std::string& text, const HeroField& field) {
    int p = CharPos.Position();
    EditField(field, Heroes().heroTable[p], text);
    ShowCharacter(p);
}

void TSaveEdit::MoneyChange() { Change(MoneyX.Text(), HeroFieldNamed("Money")); }
void TSaveEdit::XPChange() { Change(XP.Text(), HeroFieldNamed("XP")); }
void TSaveEdit::FreeXPChange() { Change(FreeXP.Text(), HeroFieldNamed("FreeXP")); }
void TSaveEdit::LevelChange() { Change(Level.Text(), HeroFieldNamed("Level")); }
void TSaveEdit::ClassChange() { Change(ClassName.Text(), HeroFieldNamed("ClassID")); }
void TSaveEdit::ChangeCharisma() { Change(Charisma.Text(), HeroFieldNamed("Charisma")); }
void TSaveEdit::ChangeStrength() { Change(Strength.Text(), HeroFieldNamed("Strength")); }
void TSaveEdit::ChangeDexterity() { Change(Dexterity.Text(), HeroFieldNamed("Dexterity")); }
void TSaveEdit::ChangeEndurance() { Change(Endurance.Text(), HeroFieldNamed("Endurance")); }
void TSaveEdit::AccuracyChange() { Change(Accuracy.Text(), HeroFieldNamed("Accuracy")); }
void TSaveEdit::FencingChange() { Change(Fencing.Text(), HeroFieldNamed("Fencing")); }
void TSaveEdit::IDentCh() { Change(Identification.Text(), HeroFieldNamed("Identification")); }
void TSaveEdit::BargainCh() { Change(Bargain.Text(), HeroFieldNamed("Bargain")); }
void TSaveEdit::SorceryChange() { Change(Sorcery.Text(), HeroFieldNamed("Sorcery")); }
void TSaveEdit::SmithyChange() { Change(Smithy.Text(), HeroFieldNamed("Smithy")); }
void TSaveEdit::ConstructionChange() { Change(Construction.Text(), HeroFieldNamed("Construction")); }
void TSaveEdit::BaseSHChange() { Change(BaseSH.Text(), HeroFieldNamed("BaseSH")); }
void TSaveEdit::PoisoningChange() { Change(Poisoning.Text(), HeroFieldNamed("Poisoning")); }
void TSaveEdit::DamageChange() { Change(Damage.Text(), HeroFieldNamed("Damage")); }

}  // namespace tarvel
