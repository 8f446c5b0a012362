// What the commands share: the texts' code pages and the checks of the command line's words.

#include "cli/Commands.h"

#include "cli/Json.h"
#include "cli/Texts.h"
#include "cli/Values.h"
#include "platform/text/CodePage.h"

namespace tarvel::cli {

std::string U8(std::string_view win) { return Utf8FromWin1251(win); }
std::string W(std::string_view utf8) { return Win1251FromUtf8(utf8); }

namespace {

// Puts each mistake on its own line and ends the last one with a single "; nothing written.", so
// two mistakes give "A: x\nB: y; nothing written.".
std::string MistakesText(const std::vector<Mistake>& mistakes) {
    std::string text;
    for (const Mistake& m : mistakes) {
        if (!text.empty()) text += '\n';
        text += Refusal::MistakeText(m);
    }
    text += "; nothing written.";
    return text;
}

}  // namespace

// The text is built twice from the vector before it is moved: the base class is initialized first
// and text_ before mistakes_, so both see every mistake. The failure stays Failed.
Refusal::Refusal(std::vector<Mistake> mistakes)
    : std::runtime_error(MistakesText(mistakes)), text_(MistakesText(mistakes)), mistakes_(std::move(mistakes)) {}

std::string Refusal::MistakeText(const Mistake& mistake) {
    std::string text = mistake.path;
    if (!mistake.names.empty()) {
        text += " (";
        text += mistake.names;
        text += ')';
    }
    text += ": ";
    text += mistake.why;
    return text;
}

// Slot 0 keeps every save. The saves keep the order of context.cutShort, and a slot with none
// gives an empty list.
std::vector<CutShortSave> CutShortOf(const Context& context, int slot) {
    std::vector<CutShortSave> saves;
    for (const CutShortSave& s : context.cutShort)
        if (slot == 0 || s.slot == slot) saves.push_back(s);
    return saves;
}

void CutShortJson(JsonWriter& json, const Context& context, int slot) {
    json.Key("CutShort");
    json.BeginArray();
    for (const CutShortSave& s : CutShortOf(context, slot)) {
        json.BeginObject();
        json.Field("Slot", int64_t(s.slot));
        json.Field("SaveFile", s.saveFile);
        json.Field("Copy", s.copy);
        json.EndObject();
    }
    json.EndArray();
}

// Splits at the first '=' only, so "F=a=b" gives F and "a=b". An empty value ("F=") passes, while
// a missing '=' or an empty field name is refused.
std::pair<std::string, std::string> SplitSet(const std::string& set) {
    size_t eq = set.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError("--set wants FIELD=VALUE, not \"" + set + "\"");
    return {set.substr(0, eq), set.substr(eq + 1)};
}

// The returned value is narrowed to uint32_t, so it keeps its value only for bounds inside that
// type's range.
uint32_t CheckedWhole(const std::string& name, const std::string& value, int64_t low, int64_t high) {
    std::optional<int64_t> v = WholeNumberIn(value, low, high);
    if (!v)
        throw UsageError(name + ": \"" + value + "\" is not a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high));
    return uint32_t(*v);
}

// A near name replaces the whole list. With none, the names follow in their given order, so names
// a and b with listName "commands" and separator " " give unknown WHAT "x" (commands: a b).
std::string UnknownName(const std::string& what, const std::string& typed, const std::vector<std::string>& names,
                        const std::string& listName, const std::string& listSeparator) {
    const std::string near = NearestName(typed, names);
    std::string text = "unknown " + what + " \"" + typed + "\" (";
    if (!near.empty()) return text + "did you mean " + near + "?)";
    text += listName + ": ";
    for (size_t i = 0; i < names.size(); ++i) text += (i > 0 ? listSeparator : "") + names[i];
    return text + ")";
}

}  // namespace tarvel::cli
