#pragma once
// The five windows as their designers laid them out: every control with its kind, place and size (at 120
// dots per inch), caption, font, maximum length, state at start and place in the tab order. Written down
// from the windows' design, not from the code, so that the tests of both toolkit backends can hold the
// windows to it.

#include <optional>
#include <string>
#include <vector>

namespace tarvel::designs {

enum class Kind { Button, Edit, Label, ComboBox, UpDown, CheckBox };
enum class Charset { NotGiven, Russian, Oem };

struct FontDesign {
    const char* face = nullptr;  // null: the window's own font
    int height = 0;              // character height in pixels at 120 dpi; 0: not given
    Charset charset = Charset::NotGiven;
    bool red = false;
};

struct ControlDesign {
    std::string name;
    Kind kind = Kind::Button;
    // Left, top, width, height at 120 dpi. A width and height of 0: not given (a label as wide as its
    // caption, placed beside its control).
    int left = 0, top = 0, width = 0, height = 0;
    std::optional<std::string> caption;  // UTF-8
    FontDesign font;
    int maxLength = 0;  // 0: none
    bool readOnly = false;
    bool enabled = true;
    int tab = -1;          // the place in the tab order; -1: takes no tab stop
    bool light3D = false;  // an edit painted in the light 3D colour
    bool border = true;    // an edit's border
    bool arrowCursor = false;
    bool centered = false;            // a label's text centred in its width
    std::optional<std::string> hint;  // UTF-8
    // A label without a place stands beside this control: left of it, on its row. With a second one, it
    // stands between the two.
    std::string beside, before;
    // Up-downs.
    int min = 0, max = 0, position = 0;
};

enum class Border { Single, Dialog };

struct FormDesign {
    std::string name;
    std::string caption;  // UTF-8, at start
    int clientWidth = 0, clientHeight = 0;
    std::optional<int> left, top;  // on the screen; none: the system's choice
    Border border = Border::Single;
    bool systemMenu = true, minimizeBox = false;
    bool light3D = false;
    FontDesign font;
    bool visibleWhenCreated = false;
    bool icon = false;  // the application's icon in its title bar
    std::string focus;  // the control with the focus when it first opens
    std::vector<ControlDesign> controls;
};

// The slot chooser, the hero editor, the item editor, the message window and the question window, in the
// order of their creation.
const std::vector<FormDesign>& WindowDesigns();
const FormDesign& DesignOf(const std::string& form);

}  // namespace tarvel::designs
