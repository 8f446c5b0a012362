// The reader of one JSON document.

#include "cli/JsonRead.h"

#include <cstdint>

#include "cli/Texts.h"

namespace tarvel::cli {
namespace {

// Recursive-descent parser over a view of the text. at_ is the byte index of the next unread
// character, and Fail reports the place at_ points to, so a step that fails after reading moves
// at_ back first.
class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    JsonNode Document() {
        // A byte-order mark at the start, as Windows editors save UTF-8, is no part of the document; lines
        // and columns count from behind it, as an editor shows them.
        if (s_.starts_with("\xEF\xBB\xBF")) s_.remove_prefix(3);
        if (!IsUtf8(s_)) {
            // The place of the first byte that is not UTF-8.
            size_t i = 0;
            // Whole sequences are skipped until the first byte that starts none, so the message
            // points at that byte.
            while (i < s_.size()) {
                const size_t n = Utf8SequenceLength(s_.substr(i));
                if (n == 0) break;
                i += n;
            }
            at_ = i;
            Fail("a byte that is not UTF-8");
        }
        // Blanks are allowed on both sides of the single value; anything left after it is refused.
        Blanks();
        JsonNode node = Value(0);
        Blanks();
        if (at_ != s_.size()) Fail("text after the document");
        return node;
    }

private:
    [[noreturn]] void Fail(const std::string& why) const {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < at_ && i < s_.size(); ++i) {
            if (s_[i] == '\n') {
                ++line;
                column = 1;
            } else if ((uint8_t(s_[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        throw JsonError("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + why);
    }
    // Only JSON's four whitespace bytes are skipped.
    void Blanks() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
    }
    // Blanks come first, so callers need not skip them.
    bool Eat(char c) {
        Blanks();
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Eat(c)) Fail(std::string("expected '") + c + "'");
    }
    bool Word(std::string_view w) {
        // No blanks are skipped here, and only a prefix is compared: "trueX" reads true and leaves
        // X for the caller to refuse.
        if (s_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }

    JsonNode Value(size_t depth) {
        // depth counts the enclosing containers, so any value inside 32 of them is refused; an
        // empty container at the deepest allowed level still passes, as it reads no value.
        if (depth >= kJsonDepth) Fail("nested deeper than " + std::to_string(kJsonDepth));
        Blanks();
        if (at_ >= s_.size()) Fail("the document ends before its value");
        JsonNode node;
        const char c = s_[at_];
        if (c == '{') {
            ++at_;
            node.kind = JsonNode::Kind::Object;
            if (Eat('}')) return node;
            do {
                Blanks();
                // Keys must be strings; a duplicate is found by a linear scan of the keys read so
                // far.
                if (at_ >= s_.size() || s_[at_] != '"') Fail("expected a key in quotes");
                const size_t keyAt = at_;
                std::string key = String();
                for (const std::string& known : node.keys)
                    if (known == key) {
                        // Back to the repeated key's opening quote, so the error points at its
                        // second occurrence.
                        at_ = keyAt;
                        Fail("the key \"" + key + "\" comes twice");
                    }
                Expect(':');
                node.keys.push_back(std::move(key));
                node.values.push_back(Value(depth + 1));
            } while (Eat(','));
            Expect('}');
        } else if (c == '[') {
            ++at_;
            node.kind = JsonNode::Kind::Array;
            if (Eat(']')) return node;
            do node.items.push_back(Value(depth + 1));
            while (Eat(','));
            Expect(']');
        } else if (c == '"') {
            node.kind = JsonNode::Kind::String;
            node.text = String();
        } else if (Word("true")) {
            node.kind = JsonNode::Kind::Bool;
            node.boolean = true;
        } else if (Word("false")) {
            node.kind = JsonNode::Kind::Bool;
        } else if (Word("null")) {
            node.kind = JsonNode::Kind::Null;
        } else {
            // Any other first byte is tried as a number, whose reader reports "expected a value"
            // when no digit follows.
            node.kind = JsonNode::Kind::Number;
            node.text = Number();
        }
        return node;
    }

    std::string Number() {
        // JSON's number grammar: an optional minus, an integer part without a leading zero, an
        // optional fraction and an optional exponent. The text is kept as written: -0.5e+3 stays
        // "-0.5e+3". "0" and "-0" pass; "01", "+1" and ".5" fail.
        const size_t start = at_;
        auto digits = [&] {
            const size_t from = at_;
            while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
            return at_ - from;
        };
        if (at_ < s_.size() && s_[at_] == '-') ++at_;
        const size_t first = at_;
        const size_t whole = digits();
        if (whole == 0) Fail("expected a value");
        if (whole > 1 && s_[first] == '0') Fail("a number with a leading zero");
        if (at_ < s_.size() && s_[at_] == '.') {
            ++at_;
            if (digits() == 0) Fail("expected digits after '.'");
        }
        if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
            ++at_;
            if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
            if (digits() == 0) Fail("expected digits in the exponent");
        }
        return std::string(s_.substr(start, at_ - start));
    }

    unsigned Hex4() {
        // Exactly four hex digits of either case: "00e9" gives 0xE9.
        if (at_ + 4 > s_.size()) Fail("a cut \\u escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = s_[at_++];
            v <<= 4;
            if (h >= '0' && h <= '9')
                v |= unsigned(h - '0');
            else if (h >= 'a' && h <= 'f')
                v |= unsigned(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                v |= unsigned(h - 'A' + 10);
            else
                Fail("a \\u escape that is not hexadecimal");
        }
        return v;
    }

    // Encodes one code point as one to four bytes: 0xE9 becomes 0xC3 0xA9. String never passes a
    // surrogate, since it refuses lone ones and combines pairs into values up to 0x10FFFF.
    static void AppendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // Called with at_ on the opening quote; leaves at_ past the closing quote. Bytes from 0x80 are
    // copied as they are, as Document has already checked the text is UTF-8.
    std::string String() {
        ++at_;  // the opening quote
        std::string out;
        while (true) {
            if (at_ >= s_.size()) Fail("a string without its closing quote");
            const char c = s_[at_++];
            if (c == '"') return out;
            if (uint8_t(c) < 0x20) {
                // Stepping back puts the error's column on the control character itself.
                --at_;
                Fail("a control character in a string");
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= s_.size()) Fail("a string without its closing quote");
            const char e = s_[at_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned cp = Hex4();
                    if (cp >= 0xDC00 && cp <= 0xDFFF) Fail("a \\u escape of a lone low surrogate");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (!Word("\\u")) Fail("a \\u escape of a lone high surrogate");
                        const unsigned low = Hex4();
                        if (low < 0xDC00 || low > 0xDFFF) Fail("a \\u escape of a lone high surrogate");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default:
                    // Back onto the escape letter, so the error points at it.
                    --at_;
                    Fail(std::string("an unknown escape \\") + e);
            }
        }
    }

    std::string_view s_;
    size_t at_ = 0;
};

}  // namespace

const JsonNode* JsonNode::Find(std::string_view key) const {
    // Linear search; for a node the reader built keys are unique, so the first match is the only
    // one.
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return &values[i];
    return nullptr;
}

// A fresh Reader per call; any failure is thrown as a JsonError carrying line and column.
JsonNode ReadJson(std::string_view text) { return Reader(text).Document(); }

std::string KindName(JsonNode::Kind kind) {
    switch (kind) {
        case JsonNode::Kind::Null:
            return "null";
        case JsonNode::Kind::Bool:
            return "true or false";
        case JsonNode::Kind::Number:
            return "a number";
        case JsonNode::Kind::String:
            return "a string";
        case JsonNode::Kind::Array:
            return "an array";
        case JsonNode::Kind::Object:
            return "an object";
    }
    // Reached only for a value outside the six kinds, which gives an empty text.
    return {};
}

}  // namespace tarvel::cli
