#pragma once
// The application: its title, its forms in the order of their creation, the event loop, and the one
// dispatch point through which every event handler runs.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Form.h"

namespace tarvel::ui {

struct AppNative;  // each backend's own
struct AppNativeDeleter {
    void operator()(AppNative* native) const;  // in the backend, where AppNative is complete
};

class Application {
public:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    void SetTitle(std::string_view title) { title_ = title; }
    const std::string& Title() const { return title_; }

    // Creates a form: its constructor lays out its controls, then its created event runs, then it is shown
    // if it is designed visible. The first form created is the main form. The application owns it.
    template <class T>
    T& CreateForm() {
        auto form = std::make_unique<T>();
        T& ref = *form;
        Adopt(std::move(form));
        return ref;
    }

    // Runs the event loop until the main form is closed, then ends: every form is hidden if visible and
    // destroyed, in the reverse order of creation, the main form last. Returns the exit code, 0.
    int Run();
    // Ends the program at once with the exit code: nothing else runs but the ending of the forms.
    [[noreturn]] void Halt(int exitCode);

    // The dispatch point: runs an event handler; an error it raises is shown by the standard error report,
    // and the program goes on.
    void Dispatch(const std::function<void()>& handler);
    // The standard error report: a message box captioned with the title, an error icon and one OK button.
    void ShowError(std::string_view message);
    // A notice that wraps onto as many lines as it needs: a message box captioned with the title, a warning
    // icon and one OK button. Returns when the player has closed it. Text is Windows-1251.
    void ShowNotice(std::string_view text);
    // A question that wraps the same way, with a question icon and the buttons Yes and No. Returns when the
    // player has answered: true for Yes; No and the close box give false.
    bool AskInBox(std::string_view text);

    Form* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
    // While a form's activated event runs: the form of the program that had the focus before, or null
    // for the program's first activation. The backend sets it.
    Form* ActivatedFrom() const { return activatedFrom_; }
    void SetActivatedFrom(Form* form) { activatedFrom_ = form; }
    const std::vector<std::unique_ptr<Form>>& Forms() const { return forms_; }
    AppNative* Native() const { return native_.get(); }

    // Hides and destroys every form, the main form last, with their events. Done once.
    void EndForms();

private:
    void Adopt(std::unique_ptr<Form> form);

    std::string title_;
    std::vector<std::unique_ptr<Form>> forms_;
    std::unique_ptr<AppNative, AppNativeDeleter> native_;
    bool ended_ = false;
    Form* activatedFrom_ = nullptr;
};

// The application of this run.
Application& App();

}  // namespace tarvel::ui
