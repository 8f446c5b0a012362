// The headless backend: forms and controls in memory, events raised the way the Win32 backend raises them.

#include <algorithm>
#include <stdexcept>

#include "platform/ui/Backend.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Form.h"
#include "platform/ui/headless/Driver.h"

namespace tarvel::ui {
namespace {

// The same shared state the driver works on.
AppNative& A() { return *App().Native(); }

// Drops every entry of f from the history of previously active forms, which keeps the most recent
// form last.
void Forget(Form* f) {
    auto& list = A().activeBefore;
    list.erase(std::remove(list.begin(), list.end(), f), list.end());
}

}  // namespace

// The focus moves to form f from the form that had it. Like WM_ACTIVATE: the old form hears of it first,
// and nothing is raised when the focus comes from outside the program, but for the program's first one.
void ActivateForm(Form* f) {
    // The active pointer changes before either handler runs, so both handlers already see the new
    // active form.
    AppNative& a = A();
    if (a.active == f) return;
    Form* old = a.active;
    a.active = f;
    // The new form leaves the history and the old one moves to its end, so a form appears at most
    // once. For example, with A active, ActivateForm(B) leaves the history as [A] with B active.
    Forget(f);
    if (old) {
        Forget(old);
        a.activeBefore.push_back(old);
        App().Dispatch(old->onDeactivate);
    }
    // Once the first activation is done, an activation with no previous form, as after a pass-on
    // that found none, raises nothing.
    if (old || !a.firstActivationDone) {
        a.firstActivationDone = true;
        App().SetActivatedFrom(old);
        App().Dispatch(f->onActivate);
    }
}

// Form f goes out of sight while it is active: the focus goes back to the form that had it before.
void PassActivationOn(Form* f) {
    AppNative& a = A();
    // Only the active form passes the focus on; hiding an inactive form changes nothing here.
    if (a.active != f) return;
    Form* next = nullptr;
    // The most recent form that can still take input wins, f excepted. With the history [A] and B
    // active, hiding B leaves [B] with A active; B hears deactivated, then A hears activated, with
    // B as ActivatedFrom.
    for (auto it = a.activeBefore.rbegin(); it != a.activeBefore.rend(); ++it) {
        const FormNative& n = *(*it)->Native();
        if (*it != f && n.visible && n.enabled && !n.minimized) {
            next = *it;
            break;
        }
    }
    a.active = nullptr;
    // With no candidate the program keeps no active form and raises no event, not even f's
    // deactivation.
    if (!next) return;
    Forget(next);
    a.activeBefore.push_back(f);
    a.active = next;
    App().Dispatch(f->onDeactivate);
    App().SetActivatedFrom(f);
    App().Dispatch(next->onActivate);
}

namespace {

// Hiding f uncovers the forms under it: each other visible form gets a pending paint.
void UncoverOthers(Form* f) {
    for (auto& other : App().Forms())
        if (other.get() != f && other->Native()->visible) other->Native()->needsPaint = true;
}

// Captions end at their first NUL byte, as the platform's do.
std::string CaptionText(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

// The part every control's Create shares. The parent is dereferenced, so it must be set. It also
// appends the control to its form's list in creation order and returns the native for the kind's
// own fields.
ControlNative& NewControl(Control* self, ControlKind kind, Form* parent, int left, int top, int width, int height,
                          const Font& font, int tabOrder) {
    auto& n = *self->Native();
    n.self = self;
    n.kind = kind;
    n.left = left;
    n.top = top;
    n.width = width;
    n.height = height;
    n.font = font;
    n.tabOrder = tabOrder;
    parent->Native()->controls.push_back(self);
    return n;
}

}  // namespace

void AppNativeDeleter::operator()(AppNative* native) const { delete native; }

namespace backend {

std::unique_ptr<AppNative, AppNativeDeleter> NewAppNative() {
    return std::unique_ptr<AppNative, AppNativeDeleter>(new AppNative);
}

// No loop runs here: each driver action stands for one turn of it, and Start runs the first
// paints.
void RunLoop(Application&) { headless::Start(); }

// Recorded and answered with OK at once; the handler that showed the box goes on afterwards.
void ShowErrorBox(Application&, std::string_view text) {
    A().errors.emplace_back(text);
    // The box covered the form under it, which is drawn again when the box goes.
    if (A().active) A().active->Native()->needsPaint = true;
}

void ShowNoticeBox(Application&, std::string_view text) {
    A().notices.emplace_back(text);
    if (A().active) A().active->Native()->needsPaint = true;
}

bool AskBox(Application&, std::string_view text) {
    A().boxQuestions.emplace_back(text);
    if (A().active) A().active->Native()->needsPaint = true;
    // The question stays recorded even without an answer; without one it gets No, as the close box
    // would give.
    if (A().boxAnswers.empty()) return false;
    const bool yes = A().boxAnswers.front();
    A().boxAnswers.erase(A().boxAnswers.begin());
    return yes;
}

// Thrown through the handler; the dispatch point lets it pass, and the driver's Act catches it and
// ends the forms.
void Halt(Application&, int exitCode) { throw HaltRequest{exitCode}; }

}  // namespace backend

// ---- forms --------------------------------------------------------------------------------------------

Form::Form(const FormArgs& args) : native_(std::make_unique<FormNative>()), designedVisible_(args.visible) {
    native_->self = this;
    // The arguments are kept for the driver, which checks systemMenu before it lets the player
    // click a close box.
    native_->args = args;
    native_->caption = CaptionText(args.caption);
}

Form::~Form() {
    // The application may no longer have its native part; only when it does are the active pointer
    // and the history entries cleared, so no pointer to this form remains in them.
    if (Application* app = &App(); app->Native()) {
        AppNative& a = A();
        if (a.active == this) a.active = nullptr;
        Forget(this);
    }
}

void Form::Show() {
    FormNative& n = *native_;
    // Showing restores a minimized form, but onShow runs only when the form was hidden.
    n.minimized = false;
    if (!n.visible) {
        n.visible = true;
        n.needsPaint = true;
        App().Dispatch(onShow);
    }
    // Checked again because an onShow handler may have hidden the form.
    if (n.visible) ActivateForm(this);
}

void Form::Hide() {
    FormNative& n = *native_;
    if (!n.visible) return;
    // onHide runs while the form is still visible; if that handler has hidden it already, the rest
    // has been done.
    App().Dispatch(onHide);
    if (!n.visible) return;
    // The forms the modal form disabled are enabled before the focus passes on, since
    // PassActivationOn picks only enabled forms.
    if (n.modal) {
        n.modal = false;
        for (Form* f : n.disabledByModal) f->SetEnabled(true);
        n.disabledByModal.clear();
    }
    n.visible = false;
    n.needsPaint = false;
    PassActivationOn(this);
    UncoverOthers(this);
}

void Form::ShowModal() {
    FormNative& n = *native_;
    AppNative& a = A();
    // Only the forms that were visible and enabled are listed; one that was already disabled stays
    // disabled when the modal form goes.
    n.disabledByModal.clear();
    for (auto& f : App().Forms())
        if (f.get() != this && f->Visible() && f->Enabled()) {
            f->SetEnabled(false);
            n.disabledByModal.push_back(f.get());
        }
    n.modal = true;
    Show();
    // In place of a nested loop, the test's next queued answer plays the player; it must hide the
    // form, or this throws.
    if (a.modalAnswers.empty()) throw std::logic_error("a modal form waits for an answer that the test did not give");
    auto answer = std::move(a.modalAnswers.front());
    a.modalAnswers.erase(a.modalAnswers.begin());
    answer(*this);
    if (n.visible) throw std::logic_error("a modal form is still open after its answer");
}

void Form::Close() {
    // The main form is not hidden and raises nothing; the driver ends every form once the action
    // returns.
    if (App().MainForm() == this) {
        A().loopEnded = true;
        return;
    }
    Hide();
}

bool Form::Visible() const { return native_->visible; }
bool Form::Enabled() const { return native_->enabled; }
void Form::SetEnabled(bool enabled) { native_->enabled = enabled; }
std::string Form::Caption() const { return native_->caption; }
void Form::SetCaption(std::string_view caption) { native_->caption = CaptionText(caption); }

// ---- controls -----------------------------------------------------------------------------------------

Control::Control() : native_(std::make_unique<ControlNative>()) {}

Control::~Control() {
    // A control never created has no form to leave. Otherwise it leaves its form's list and drops
    // that form's focus if it held it.
    if (!parent_) return;
    auto& list = parent_->Native()->controls;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (parent_->Native()->focus == this) parent_->Native()->focus = nullptr;
}

bool Control::Enabled() const { return native_->enabled; }
void Control::SetEnabled(bool enabled) { native_->enabled = enabled; }
void Control::SetFocus() {
    // Only recorded; HasFocus reports it while the form is the active one.
    if (parent_) parent_->Native()->focus = this;
}

void Button::Create(const ButtonArgs& a) {
    parent_ = a.parent;
    NewControl(this, ControlKind::Button, a.parent, a.left, a.top, a.width, a.height, a.font, a.tabOrder);
    native_->text = CaptionText(a.caption);
    native_->enabled = a.enabled;
}
std::string Button::Caption() const { return native_->text; }
void Button::SetCaption(std::string_view caption) { native_->text = CaptionText(caption); }

void Label::Create(const LabelArgs& a) {
    parent_ = a.parent;
    // A label never enters the tab order.
    NewControl(this, ControlKind::Label, a.parent, a.left, a.top, a.width, a.height, a.font, -1);
    native_->text = CaptionText(a.caption);
    native_->centered = a.centered;
    native_->maxWidth = a.maxWidth;
}
std::string Label::Caption() const { return native_->text; }
void Label::SetCaption(std::string_view caption) { native_->text = CaptionText(caption); }
// Without a screen every character counts as two fifths of the font's height wide, about a proportional
// font's average letter, at the smallest size the label's font may give way to.
bool Label::Fits(std::string_view text) const {
    const ControlNative& n = *native_;
    // The room is the width, or else the bound on growth; with neither, every text fits.
    const int room = n.width ? n.width : n.maxWidth;
    if (room == 0) return true;
    // Seven eighths of the height, rounded up. With height 12 this is 11, giving 11*2/5 = 4 per
    // character, so in a room of 100, 25 characters fit and 26 do not. The max with 1 counts every
    // character as at least 1 wide.
    const int smallest = (7 * n.font.height + 7) / 8;
    return int(text.size()) * std::max(1, smallest * 2 / 5) <= room;
}

void Edit::Create(const EditArgs& a) {
    parent_ = a.parent;
    ControlNative& n =
        NewControl(this, ControlKind::Edit, a.parent, a.left, a.top, a.width, a.height, a.font, a.tabOrder);
    n.maxLength = a.maxLength;
    n.readOnly = a.readOnly;
    n.enabled = a.enabled;
    n.border = a.border;
    n.face = a.face;
    n.cursor = a.cursor;
}
std::string Edit::Text() const { return native_->text; }
void Edit::SetText(std::string_view text) {
    if (native_->text == text) return;
    native_->text = text;
    // Typing after a text set by code therefore goes in before it.
    native_->caret = 0;  // the platform puts the caret at the start of a replaced text
    App().Dispatch(onChange);
}

bool Edit::ReadOnly() const { return native_->readOnly; }
// Blocks only the driver's typing; SetText still replaces the text.
void Edit::SetReadOnly(bool readOnly) { native_->readOnly = readOnly; }

void ComboBox::Create(const ComboBoxArgs& a) {
    parent_ = a.parent;
    NewControl(this, ControlKind::ComboBox, a.parent, a.left, a.top, a.width, a.height, a.font, a.tabOrder);
    items_ = a.items;
}
std::string ComboBox::Text() const { return native_->text; }
void ComboBox::SetText(std::string_view text) {
    if (native_->text == text) return;
    native_->text = text;
    App().Dispatch(onChange);
}

void UpDown::Create(const UpDownArgs& a) {
    parent_ = a.parent;
    NewControl(this, ControlKind::UpDown, a.parent, a.left, a.top, a.width, a.height, {}, a.tabOrder);
    min_ = a.min;
    max_ = a.max;
    // Clamped at creation: 120 in a range of 0 to 100 becomes 100.
    native_->position = std::clamp(a.position, a.min, a.max);
    native_->horizontal = a.horizontal;
    hint_ = a.hint;
}
int UpDown::Position() const { return native_->position; }
void UpDown::SetPosition(int position) { native_->position = std::clamp(position, min_, max_); }
// No clamp: with position 8, lowering the maximum to 5 leaves 8 until an arrow click, where up
// gives clamp(9, 0, 5) = 5.
void UpDown::SetMax(int max) { max_ = max; }

void CheckBox::Create(const CheckBoxArgs& a) {
    parent_ = a.parent;
    NewControl(this, ControlKind::CheckBox, a.parent, a.left, a.top, a.width, a.height, a.font, a.tabOrder);
    native_->text = a.caption;
    native_->checked = a.checked;
}
bool CheckBox::Checked() const { return native_->checked; }
void CheckBox::SetChecked(bool checked) { native_->checked = checked; }

// ---- file dialogs -------------------------------------------------------------------------------------

namespace {
std::optional<std::string> AskFile(bool save, const FileDialogArgs& args) {
    AppNative& a = A();
    // Recorded before the answer is looked for, so a dialog that then fails still shows in
    // FileDialogs.
    a.fileDialogs.push_back({save, args.title, args.filterName, args.filterPattern, args.defaultExt, args.options});
    if (a.fileAnswers.empty()) throw std::logic_error("a file dialog waits for an answer that the test did not give");
    // The test's answers are used oldest first; an empty optional stands for Cancel.
    auto answer = a.fileAnswers.front();
    a.fileAnswers.erase(a.fileAnswers.begin());
    return answer;
}
}  // namespace

std::optional<std::string> AskFileToSave(const FileDialogArgs& args) { return AskFile(true, args); }
std::optional<std::string> AskFileToOpen(const FileDialogArgs& args) { return AskFile(false, args); }

}  // namespace tarvel::ui
