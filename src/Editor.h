#pragma once
// The editor as one piece: the shared state set up for a game folder, the title, the five windows in order.

#include <string>

#include "platform/files/RecordFile.h"
#include "platform/ui/Application.h"

namespace tarvel {

// The game's fixed folder.
inline constexpr const char* kGameFolder = "c:\\Program Files\\Ulmarc\\Tarvel\\";

// Sets the title and creates the slot chooser, the hero editor, the item editor, the message window and
// the question window, in this order. The game folder ends with a path separator.
void CreateEditor(ui::Application& app, FileSystem& files, const std::string& gameFolder);

}  // namespace tarvel
