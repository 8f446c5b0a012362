#pragma once
// The hero editor: the heroes of the save opened in the slot chooser, one at a time.

#include "platform/ui/Form.h"

namespace tarvel {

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

private:
    static bool SaveIsOpen();
};

extern TSaveEdit* SaveEdit;

}  // namespace tarvel
