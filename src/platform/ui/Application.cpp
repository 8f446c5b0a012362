// The part of the application that both backends share: the forms, their order, the dispatch point.

#include "platform/ui/Application.h"

#include <cassert>

#include "platform/text/ReportText.h"
#include "platform/ui/Backend.h"

namespace tarvel::ui {
namespace {
Application* current = nullptr;
}

// Exactly one Application must exist, because the constructor sets current and the destructor
// clears it.
Application& App() {
    assert(current != nullptr);
    return *current;
}

Application::Application() {
    assert(current == nullptr);
    current = this;
    native_ = backend::NewAppNative();
}

// Forms are destroyed newest first, and all of them before the native part is released.
Application::~Application() {
    while (!forms_.empty()) forms_.pop_back();
    native_.reset();
    current = nullptr;
}

void Application::Adopt(std::unique_ptr<Form> form) {
    forms_.push_back(std::move(form));
    Form& f = *forms_.back();
    // onCreate runs through Dispatch before a form that is designed as visible is shown.
    Dispatch(f.onCreate);
    if (f.DesignedVisible()) f.Show();
}

int Application::Run() {
    backend::RunLoop(*this);
    // After the loop returns, each form is hidden and gets onDestroy, newest first; ended_ makes
    // any second call do nothing.
    EndForms();
    return 0;
}

void Application::Halt(int exitCode) { backend::Halt(*this, exitCode); }

void Application::EndForms() {
    if (ended_) return;
    ended_ = true;
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
        Form& f = **it;
        if (f.Visible()) f.Hide();
        Dispatch(f.onDestroy);
    }
}

void Application::Dispatch(const std::function<void()>& handler) {
    if (!handler) return;
    try {
        handler();
    } catch (const HaltRequest&) {
        throw;
    } catch (const std::exception& e) {
        ShowError(e.what());
    } catch (...) {
        ShowError("Unknown error");
    }
}

void Application::ShowError(std::string_view message) { backend::ShowErrorBox(*this, ReportText(message)); }
void Application::ShowNotice(std::string_view text) { backend::ShowNoticeBox(*this, text); }
bool Application::AskInBox(std::string_view text) { return backend::AskBox(*this, text); }

}  // namespace tarvel::ui
