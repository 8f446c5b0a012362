#include "items/windows/ItemsEdit.h"

#include "hero/windows/SaveEditor.h"

namespace tarvel {

TItems* Items = nullptr;

TItems::TItems()
    : Form({.caption = "Items",
            .clientWidth = 554,
            .clientHeight = 393,
            .left = 283,
            .top = 128,
            .border = ui::Border::Single,
            .systemMenu = false,
            .face = ui::Face::Light3D,
            .font = {.face = "MS Sans Serif", .height = 13, .charset = ui::Charset::Russian}}) {
    Items = this;
    onActivate = [this] { OnStart(); };
    onHide = [this] { Onexit(); };
}

void TItems::OnStart() { SaveEdit->SetEnabled(false); }

void TItems::Onexit() { SaveEdit->SetEnabled(true); }

TItems::~TItems() { Items = nullptr; }

}  // namespace tarvel
