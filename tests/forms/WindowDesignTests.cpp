// The five windows on the headless backend, held to the same design as on the real one: what each form and
// control was made with, in design units.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "EditorSession.h"
#include "NamedControls.h"
#include "WindowDesigns.h"

namespace tarvel::designs {
namespace {

// This is the shared session fixture under its own name, so the results report under WindowDesign.
class WindowDesign : public EditorSession {};

// Red text is checked in every case. A font with no face, height or charset in its design must
// have an empty face, taking the window's font. Otherwise only the fields the design gives are
// compared, and a NotGiven charset is not checked.
void CheckFont(const ui::Font& font, const FontDesign& d) {
    EXPECT_EQ(font.color == ui::TextColor::Red, d.red);
    if (!d.face && !d.height && d.charset == Charset::NotGiven) {
        EXPECT_EQ(font.face, "") << "the window's font";
        return;
    }
    if (d.face) {
        EXPECT_EQ(font.face, d.face);
    }
    if (d.height) {
        EXPECT_EQ(font.height, d.height);
    }
    if (d.charset == Charset::Russian) {
        EXPECT_EQ(font.charset, ui::Charset::Russian);
    }
    if (d.charset == Charset::Oem) {
        EXPECT_EQ(font.charset, ui::Charset::Oem);
    }
}

// Maps each design kind to the backend's control kind. Any value outside the six named kinds falls
// through to Button.
ui::ControlKind KindOf(Kind kind) {
    switch (kind) {
        case Kind::Button:
            return ui::ControlKind::Button;
        case Kind::Edit:
            return ui::ControlKind::Edit;
        case Kind::Label:
            return ui::ControlKind::Label;
        case Kind::ComboBox:
            return ui::ControlKind::ComboBox;
        case Kind::UpDown:
            return ui::ControlKind::UpDown;
        case Kind::CheckBox:
            return ui::ControlKind::CheckBox;
    }
    return ui::ControlKind::Button;
}

// Each designed form is found by name and compared with the arguments it was created with, as the
// headless backend records them in Look.
TEST_F(WindowDesign, EveryWindowIsMadeAsDesigned) {
    Start();
    for (const FormDesign& d : WindowDesigns()) {
        SCOPED_TRACE(d.name);
        ui::Form* form = FormNamed(d.name);
        ASSERT_NE(form, nullptr);
        const ui::FormArgs& args = hl::Look(*form).args;
        EXPECT_EQ(args.caption, W(d.caption.c_str()));
        EXPECT_EQ(args.clientWidth, d.clientWidth);
        EXPECT_EQ(args.clientHeight, d.clientHeight);
        EXPECT_EQ(args.left, d.left);
        EXPECT_EQ(args.top, d.top);
        EXPECT_EQ(args.border == ui::Border::Dialog, d.border == Border::Dialog);
        EXPECT_EQ(args.systemMenu, d.systemMenu);
        // The design's minimizeBox is true only when the form has a system menu, a single border
        // and a minimize box together.
        EXPECT_EQ(args.systemMenu && args.border == ui::Border::Single && args.minimizeBox, d.minimizeBox);
        EXPECT_EQ(args.face == ui::Face::Light3D, d.light3D);
        EXPECT_EQ(args.visible, d.visibleWhenCreated);
        CheckFont(args.font, d.font);

        std::map<std::string, ui::Control*> controls = ControlsOf(d.name);
        // Both the named controls and the controls the backend made must match the design's count,
        // so no unnamed extra control can go unnoticed.
        EXPECT_EQ(controls.size(), d.controls.size());
        EXPECT_EQ(hl::Look(*form).controls.size(), d.controls.size()) << "no control beyond the design";
        std::vector<std::pair<int, std::string>> made, designed;
        for (const ControlDesign& c : d.controls) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(controls.count(c.name));
            const ui::ControlNative& n = hl::Look(*controls[c.name]);
            EXPECT_EQ(n.kind, KindOf(c.kind));
            // A nonzero width means the whole rectangle is designed. With no width, the position
            // is checked only if left or top is nonzero; otherwise neither size nor place is
            // checked.
            if (c.width) {
                EXPECT_EQ(n.left, c.left);
                EXPECT_EQ(n.top, c.top);
                EXPECT_EQ(n.width, c.width);
                EXPECT_EQ(n.height, c.height);
            } else if (c.left || c.top) {
                EXPECT_EQ(n.left, c.left);
                EXPECT_EQ(n.top, c.top);
            }
            if (c.caption) {
                EXPECT_EQ(n.text, W(c.caption->c_str()));
            }
            // Spin controls have no font in the design, so their font is not compared.
            if (c.kind != Kind::UpDown) CheckFont(n.font, c.font);
            EXPECT_EQ(n.enabled, c.enabled);
            // A negative tab marks a control kept out of the tab order. Here only membership is
            // compared; the order is checked after the loop.
            EXPECT_EQ(n.tabOrder >= 0, c.tab >= 0);
            if (c.tab >= 0) {
                made.emplace_back(n.tabOrder, c.name);
                designed.emplace_back(c.tab, c.name);
            }
            if (c.kind == Kind::Edit) {
                EXPECT_EQ(n.maxLength, c.maxLength);
                EXPECT_EQ(n.readOnly, c.readOnly);
                EXPECT_EQ(n.border, c.border);
                EXPECT_EQ(n.face == ui::Face::Light3D, c.light3D);
                EXPECT_EQ(n.cursor == ui::Cursor::Arrow, c.arrowCursor);
            }
            if (c.kind == Kind::Label) {
                EXPECT_EQ(n.centered, c.centered);
            }
            // The cast picks out spin controls whatever kind the design names. An absent hint must
            // come out as an empty one.
            if (auto* updown = dynamic_cast<ui::UpDown*>(controls[c.name])) {
                EXPECT_EQ(updown->Min(), c.min);
                EXPECT_EQ(updown->Max(), c.max);
                EXPECT_EQ(updown->Position(), c.position);
                EXPECT_TRUE(n.horizontal);
                EXPECT_EQ(updown->Hint(), W(c.hint.value_or("").c_str()));
            }
            if (c.kind == Kind::CheckBox) {
                EXPECT_FALSE(n.checked);
            }
        }
        // Sorting by tab number and keeping only the names compares order, not the numbers
        // themselves. For example, made numbers 0, 1, 2 pass against designed 1, 3, 5 if the names
        // come in the same order.
        std::sort(made.begin(), made.end());
        std::sort(designed.begin(), designed.end());
        std::vector<std::string> madeOrder, designedOrder;
        for (auto& [tab, name] : made) madeOrder.push_back(name);
        for (auto& [tab, name] : designed) designedOrder.push_back(name);
        EXPECT_EQ(madeOrder, designedOrder) << "tab order";
        // An empty focus name means the design sets no first focus, so nothing is checked.
        if (!d.focus.empty()) {
            EXPECT_EQ(hl::Look(*form).focus, controls[d.focus]);
        }
    }
}

}  // namespace
}  // namespace tarvel::designs
