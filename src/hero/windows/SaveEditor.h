#pragma once
// The hero editor: the heroes of the save opened in the slot chooser, one at a time, chosen with the hero
// selector. Every change goes into the hero table at once; "&Save" writes the heroes back into the save.

#include <optional>
#include <string>

#include "hero/format/HeroBlock.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Label.h"
#include "platform/ui/UpDown.h"

namespace tarvel {

struct HeroField;

class TSaveEdit : public ui::Form {
public:
    TSaveEdit();
    ~TSaveEdit() override;

    // Activation: takes over from the slot chooser and, once per opened save, loads its heroes.
    void OnStart();
    // Paint: with no save open the window closes itself; else it shows the save's name and the hero.
    void OnShow();
    // Hidden: the slot chooser is usable again, and the next opened save is read afresh.
    void OnExit();
    // Fills the hero's controls from the hero table; a control already showing its text is left alone.
    void ShowCharacter(int n);
    // Captions the window with the name of the save it holds, taken afresh from the slot names when the
    // slot chooser's last refresh read the whole index. Nothing while no save is held.
    void ShowSaveName();

    void CharPosClick();
    void SaveClick();
    void CancelClick();
    void Button1Click();

    void MoneyChange();
    void XPChange();
    void FreeXPChange();
    void LevelChange();
    void ClassChange();
    void ChangeCharisma();
    void ChangeStrength();
    void ChangeDexterity();
    void ChangeEndurance();
    void AccuracyChange();
    void FencingChange();
    void IDentCh();
    void BargainCh();
    void SorceryChange();
    void SmithyChange();
    void ConstructionChange();
    void BaseSHChange();
    void PoisoningChange();
    void DamageChange();

    // The hero count of the loaded save.
    int HeroCount() const { return heroCount_; }

    ui::Button Save, Cancel, Button1;
    ui::Edit MoneyX, Level, XP, FreeXP, Charisma, Strength, Dexterity, Endurance, Accuracy, Fencing, Poisoning,
        Identification, Bargain, Sorcery, Smithy, Construction, BaseSH, Damage;
    ui::ComboBox ClassName;
    ui::UpDown CharPos;
    // Read-only displays.
    ui::Edit Charisma2, Strength2, Dexterity2, Endurance2, ClassID;
    ui::Label Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8, Label9, Label10, Label11, Label12,
        Label13, Label14, Label15, Label16, Label17, Label18, Label19, Label20;

private:
    static bool SaveIsNamed();
    void LoadHeroes();
    // The steps of every change handler: the control's text, through its field's rule into the hero at the
    // selector, and the hero shown again.
    void Change(const std::string& text, const HeroField& field);

    // The hero count of the loaded save, which is the selector's maximum: 10, as designed, until a load.
    int heroCount_ = kHeroCount;
    // Heroes read completely from the open save, and the opening of the save they were read in
    // (EditorState::saveOpenings); no other hero is ever written into it.
    int heroesRead_ = 0;
    uint32_t readInOpening_ = 0;
    // The name of the save this window took over at its activation; none while no save is open. Kept
    // from then on, so that an index the game is rewriting, read half by a refresh meanwhile, does not
    // close the window over the player's unsaved heroes; a later whole read of the index renews it.
    std::optional<std::string> saveName_;
};

extern TSaveEdit* SaveEdit;

}  // namespace tarvel
