// The text tables and the openings of the JSON documents.

#include "cli/TextTables.h"

#include <algorithm>

#include "cli/Json.h"
#include "cli/Texts.h"

namespace tarvel::cli {

// ---- Text tables --------------------------------------------------------------------------------------------

size_t Width(const std::string& utf8) {
    // Counts the bytes that are not continuation bytes (10xxxxxx), that is, one per code point. A
    // 4-byte text with two 2-byte sequences has width 2.
    return size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& table) {
    // Cells are escaped before measuring, so widths count what is printed, including any `\x`
    // escapes.
    std::vector<std::vector<std::string>> rows = table;
    for (auto& row : rows)
        for (std::string& cell : row) cell = TerminalText(cell);
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            // Rows may differ in length; the width list grows to fit the longest row.
            if (widths.size() <= c) widths.push_back(0);
            widths[c] = std::max(widths[c], Width(row[c]));
        }
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // Each cell except the last is padded to its column width plus two spaces, which
            // leaves no trailing spaces.
            if (c + 1 < row.size()) line.append(widths[c] - Width(row[c]) + 2, ' ');
        }
        out << line << '\n';
    }
}

void FormatKey(JsonWriter& json) { json.Field("format", int64_t(1)); }

// Leaves the object open; the caller adds the rest and closes it.
void BeginSaveDocument(JsonWriter& json, int slot, const std::string& saveName) {
    json.BeginObject();
    FormatKey(json);
    json.Field("Slot", int64_t(slot));
    json.Field("SaveFile", saveName);
}

}  // namespace tarvel::cli
