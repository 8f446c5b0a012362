#pragma once
// The item editor: the worn and carried items of one hero.

#include "platform/ui/Form.h"

namespace tarvel {

class TItems : public ui::Form {
public:
    TItems();
    ~TItems() override;

    // Activation: the hero editor takes no input while the item window is up.
    void OnStart();
    // Hidden: the hero editor is usable again.
    void Onexit();
};

extern TItems* Items;

}  // namespace tarvel
