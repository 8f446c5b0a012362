#pragma once
// The item editor: the worn and carried items of one hero.

#include "platform/ui/Form.h"

namespace tarvel {

class TItems : public ui::Form {
public:
    TItems();
    ~TItems() override;
};

extern TItems* Items;

}  // namespace tarvel
