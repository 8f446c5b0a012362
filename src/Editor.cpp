#include "Editor.h"

namespace tarvel {

void CreateEditor(ui::Application& app, FileSystem&, const std::string&) { app.SetTitle("Tarvel Editor"); }

}  // namespace tarvel
