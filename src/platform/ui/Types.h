#pragma once
// Plain values the toolkit's controls are described with. Sizes and positions are at 120 dots per inch;
// the backend scales them to the screen.

#include <string>

namespace tarvel::ui {

enum class Charset { Default, Russian, Oem };
enum class TextColor { Default, Red };

struct Font {
    std::string face;  // empty: the form's font
    int height = 0;    // character height in pixels at 120 dpi
    Charset charset = Charset::Default;
    TextColor color = TextColor::Default;
};

// The system colours the windows are painted in.
enum class Face { ButtonFace, Light3D };

// The mouse pointer over a control: its kind's own (an I-beam over an edit), or the arrow.
enum class Cursor { Default, Arrow };

class Form;

}  // namespace tarvel::ui
