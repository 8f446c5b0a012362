#pragma once
// The standard error report's text, as the editor's error box and the command line show it.

#include <string>
#include <string_view>

namespace tarvel {

// The error's text, followed by a full stop when it ends in a character whose code is above that of the
// full stop.
std::string ReportText(std::string_view message);

}  // namespace tarvel
