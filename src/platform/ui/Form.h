#pragma once
// A top-level window of the program. Its nine events run through the application's dispatch point.
// Closing a form other than the main one only hides it; closing the main form ends the event loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Types.h"

namespace tarvel::ui {

enum class Border {
    Single,  // fixed single border, title bar with system menu
    Dialog,  // fixed dialog border, title bar with only a close box
};

struct FormArgs {
    std::string caption;  // Windows-1251
    int clientWidth = 0, clientHeight = 0;
    std::optional<int> left, top;  // on the screen; none: the system chooses
    Border border = Border::Single;
    bool systemMenu = true;  // false: a title bar without any box
    bool minimizeBox = true;
    Face face = Face::ButtonFace;
    Font font;
    bool visible = false;  // shown right after its creation
};

struct FormNative;  // each backend's own

class Form {
public:
    explicit Form(const FormArgs& args);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Shows the form without waiting and makes it the active form.
    void Show();
    // Hides the form; the main form instead ends the event loop.
    void Close();
    // Hides any form, the main form too, without ending the loop. Hidden runs first.
    void Hide();
    // Shows the form and runs a nested event loop until it is hidden. Meanwhile the program's other forms
    // are painted but take no input; before the form disappears, the forms that this disabled are enabled
    // again (and only those), so the focus goes back to the form that had it, which hears of it.
    void ShowModal();
    bool Visible() const;
    bool Enabled() const;
    void SetEnabled(bool enabled);
    std::string Caption() const;
    void SetCaption(std::string_view caption);
    bool DesignedVisible() const { return designedVisible_; }

    // created, destroyed, shown, hidden, activated, deactivated, painted, resized, clicked on its background.
    // Activated: the focus comes to this form from another form of the program, or this is the first form
    // of the program to get the focus. Coming back from another application, or from a message box or a
    // common dialog, raises nothing; hidden runs before the form disappears.
    std::function<void()> onCreate, onDestroy, onShow, onHide, onActivate, onDeactivate, onPaint, onResize, onClick;

    FormNative* Native() const { return native_.get(); }

private:
    std::unique_ptr<FormNative> native_;
    bool designedVisible_;
};

}  // namespace tarvel::ui
