#pragma once
// What every control of a form has: its form, its enabled state and the backend's part of it.

#include <memory>

#include "platform/ui/Types.h"

namespace tarvel::ui {

struct ControlNative;  // each backend's own

class Control {
public:
    Control();
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Form* Parent() const { return parent_; }
    bool Enabled() const;
    void SetEnabled(bool enabled);
    // Gives the control the keyboard focus when its form is active, or when the form next becomes active.
    void SetFocus();

    ControlNative* Native() const { return native_.get(); }

protected:
    Form* parent_ = nullptr;
    std::unique_ptr<ControlNative> native_;
};

}  // namespace tarvel::ui
