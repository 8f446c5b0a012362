#pragma once
// The text tables of the commands and the openings of their JSON documents. Inside the command line only.

#include <ostream>
#include <string>
#include <vector>

namespace tarvel::cli {

class JsonWriter;

// ---- Text tables --------------------------------------------------------------------------------------------

size_t Width(const std::string& utf8);
// Columns two spaces apart; every cell shown as a terminal should get it.
void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows);
// "format": 1, the first key of every JSON document.
void FormatKey(JsonWriter& json);
// Opens the document of one save: the format key, then "Slot" and "SaveFile".
void BeginSaveDocument(JsonWriter& json, int slot, const std::string& saveName);

}  // namespace tarvel::cli
