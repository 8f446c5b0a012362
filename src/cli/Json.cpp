/*
 * Writes one JSON document to a stream as the calls come in. A stack of levels records, for each
 * open object or array, whether it is an object and whether it already has a member. afterKey_
 * marks that a key was just written and its value is due. Every value method first calls
 * BeforeValue, which writes the comma and line break a sibling needs, or nothing right after a
 * key; Key does the same for an object's members. Calls out of order throw std::logic_error.
 */
#include "cli/Json.h"

#include <stdexcept>

#include "cli/Texts.h"

namespace tarvel::cli {

std::string JsonQuoted(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "\"";
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char ch = utf8[i];
        const auto c = uint8_t(ch);
        if (c >= 0x80) {
            // A name or a path need not be UTF-8: a byte that does not begin a well-formed sequence becomes
            // the replacement character, so the document stays valid UTF-8.
            if (const size_t n = Utf8SequenceLength(utf8.substr(i)); n > 0) {
                text.append(utf8.substr(i, n));
                // n - 1 because the loop's own ++i steps past the sequence's last byte.
                i += n - 1;
            } else {
                text += "\\ufffd";
            }
            continue;
        }
        switch (c) {
            case '"':
                text += "\\\"";
                break;
            case '\\':
                text += "\\\\";
                break;
            case '\b':
                text += "\\b";
                break;
            case '\f':
                text += "\\f";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            case '\t':
                text += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    text += "\\u00";
                    text += kHex[c >> 4];
                    text += kHex[c & 15];
                } else {
                    text += ch;
                }
        }
    }
    text += '"';
    return text;
}

void JsonWriter::NewLine() {
    out_ << '\n';
    for (size_t i = 0; i < levels_.size(); ++i) out_ << "  ";
}

// After a key the value stays on the key's line, so nothing is written. At top level there is
// nothing to separate. In an array the first element gets only a line break, later ones a comma
// first.
void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level& level = levels_.back();
    if (level.object) throw std::logic_error("JSON: a value inside an object needs its key");
    if (!level.empty) out_ << ',';
    level.empty = false;
    NewLine();
}

void JsonWriter::Key(std::string_view name) {
    if (levels_.empty() || !levels_.back().object || afterKey_) throw std::logic_error("JSON: a key out of place");
    Level& level = levels_.back();
    if (!level.empty) out_ << ',';
    level.empty = false;
    NewLine();
    out_ << JsonQuoted(name) << ": ";
    afterKey_ = true;
}

void JsonWriter::BeginObject() {
    BeforeValue();
    out_ << '{';
    levels_.push_back({.object = true});
}

void JsonWriter::BeginArray() {
    BeforeValue();
    out_ << '[';
    levels_.push_back({.object = false});
}

// The level is popped before NewLine so the closing bracket sits at the parent's indentation; a
// level with no member closes on its own line, giving {} or [].
void JsonWriter::Close(char bracket) {
    const bool wasEmpty = levels_.back().empty;
    levels_.pop_back();
    if (!wasEmpty) NewLine();
    out_ << bracket;
}

void JsonWriter::EndObject() {
    // An object whose last key still waits for its value cannot end.
    if (levels_.empty() || !levels_.back().object || afterKey_) throw std::logic_error("JSON: no object to end");
    Close('}');
}

void JsonWriter::EndArray() {
    if (levels_.empty() || levels_.back().object) throw std::logic_error("JSON: no array to end");
    Close(']');
}

void JsonWriter::String(std::string_view utf8) {
    BeforeValue();
    out_ << JsonQuoted(utf8);
}

void JsonWriter::Integer(int64_t value) {
    BeforeValue();
    out_ << value;
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ << (value ? "true" : "false");
}

void JsonWriter::Null() {
    BeforeValue();
    out_ << "null";
}

void JsonWriter::Number(std::string_view text) {
    BeforeValue();
    out_ << text;
}

void JsonWriter::Finish() {
    if (!levels_.empty()) throw std::logic_error("JSON: the document is not closed");
    out_ << '\n';
}

}  // namespace tarvel::cli
