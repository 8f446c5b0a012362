// The program entry: takes no arguments, reads no settings, and ends with exit code 0.

#include <windows.h>

#include "Editor.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    tarvel::ui::Application app;
    tarvel::CreateEditor(app, tarvel::PlatformFiles(), tarvel::kGameFolder);
    return app.Run();
}
