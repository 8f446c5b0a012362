#pragma once
// The question window: one line of text, "&Yes" and "&No".

#include "platform/ui/Button.h"
#include "platform/ui/Form.h"
#include "platform/ui/Label.h"

namespace tarvel {

class TYNWin : public ui::Form {
public:
    TYNWin();
    ~TYNWin() override;

    void OnShow();
    void YesClick();
    void NoClick();

    ui::Button Yes, No;
    ui::Label Info;
};

extern TYNWin* YNWin;

}  // namespace tarvel
