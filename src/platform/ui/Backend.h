#pragma once
// What the common part of the toolkit asks of a backend. Not for the windows.

#include <memory>
#include <string_view>

#include "platform/ui/Application.h"

namespace tarvel::ui::backend {

std::unique_ptr<AppNative, AppNativeDeleter> NewAppNative();
// Runs the event loop until the main form closes.
void RunLoop(Application& app);
// Shows the error box, captioned with the application's title; returns when the player has closed it.
void ShowErrorBox(Application& app, std::string_view text);
// The same with a warning icon.
void ShowNoticeBox(Application& app, std::string_view text);
// A question box with Yes and No; true for Yes.
bool AskBox(Application& app, std::string_view text);
// Ends the process at once, after the forms have ended.
[[noreturn]] void Halt(Application& app, int exitCode);

}  // namespace tarvel::ui::backend

namespace tarvel::ui {
// Thrown by the headless backend's Halt so that the driver, not the handler, ends the forms; the
// dispatch point lets it pass.
struct HaltRequest {
    int exitCode;
};
}  // namespace tarvel::ui
