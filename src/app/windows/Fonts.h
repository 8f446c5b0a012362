#pragma once
// The faces that several of the windows are designed in.

#include "platform/ui/Types.h"

namespace tarvel {

// Labels, the slot buttons and the message texts.
inline const ui::Font kTimes17{.face = "Times New Roman", .height = 17, .charset = ui::Charset::Russian};
// The window font of the message and question windows and of the item editor.
inline const ui::Font kSansSerif13{.face = "MS Sans Serif", .height = 13, .charset = ui::Charset::Russian};

}  // namespace tarvel
