/*
 * Appends '.' to non-empty text whose last byte, compared unsigned, is above '.': "Disk full" gets
 * one, while "Done." and empty text stay as they are.
 */
#include "platform/text/ReportText.h"

#include <cstdint>

namespace tarvel {

std::string ReportText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && uint8_t(text.back()) > uint8_t('.')) text += '.';
    return text;
}

}  // namespace tarvel
