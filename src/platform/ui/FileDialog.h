#pragma once
// The system's dialogs that ask for a file to write or to read. They are not forms: closing one raises
// no activation.

#include <optional>
#include <string>

#include "platform/ui/Types.h"

namespace tarvel::ui {

// What the dialog checks itself before it returns a name. A new dialog checks nothing and shows a read-only
// check box; a name that does not exist is then the program's to deal with.
struct FileDialogOptions {
    bool hideReadOnly = false;   // no read-only check box
    bool pathMustExist = false;  // refuses a name in a folder that does not exist
    bool fileMustExist = false;  // refuses a name that does not exist (only when opening)

    bool operator==(const FileDialogOptions&) const = default;
};

struct FileDialogArgs {
    Form* owner = nullptr;
    std::string title;          // Windows-1251
    std::string filterName;     // Windows-1251, e.g. "Item Files"
    std::string filterPattern;  // e.g. "*.tvx"
    std::string defaultExt;     // added to a typed name without one, e.g. "tvx"
    FileDialogOptions options;
};

// The path the player chose (UTF-8), or nothing when the dialog was cancelled.
std::optional<std::string> AskFileToSave(const FileDialogArgs& args);
std::optional<std::string> AskFileToOpen(const FileDialogArgs& args);

}  // namespace tarvel::ui
