/*
 * Parses a JSON text into a tree of Value nodes by recursive descent, failing on the first thing
 * that is not well-formed. Reader keeps a cursor `at_` into the text it was given. Parse reads one
 * value of any kind and calls itself for each member or item. Document then demands that only
 * whitespace follows. Every failure throws std::runtime_error carrying the cursor's offset. The
 * Reader holds only a view, so the text must outlive it, while each Value owns copies of
 * everything it holds.
 */
#pragma once
// A small reader of JSON documents for the tests: enough to take the program's output apart again and to
// reject a document that is not well-formed.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::testing_json {

// One parsed JSON value; only the fields that belong to `type` are filled, and a Number keeps its
// source characters in `text` as well as their double in `number`.
struct Value {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;  // a string's UTF-8, or a number's own characters
    std::vector<Value> items;
    std::map<std::string, Value> members;

    // Throws std::out_of_range when the value is not an object or lacks the key, so a test that
    // reaches into a wrong shape fails loudly.
    const Value& operator[](const std::string& key) const {
        auto it = members.find(key);
        if (type != Type::Object || it == members.end()) throw std::out_of_range("no member " + key);
        return it->second;
    }
    // Out-of-range indexes throw through vector::at.
    const Value& operator[](size_t i) const { return items.at(i); }
    bool Has(const std::string& key) const { return members.count(key) != 0; }
};

class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    // Only whitespace may follow the value, so "1 2" or "{}x" fails with "text after the
    // document".
    Value Document() {
        Value v = Parse();
        Blanks();
        if (at_ != s_.size()) Fail("text after the document");
        return v;
    }

private:
    // The message ends with the byte offset reached, e.g. "JSON: expected : at 7".
    [[noreturn]] void Fail(const std::string& why) {
        throw std::runtime_error("JSON: " + why + " at " + std::to_string(at_));
    }
    // Skips only the four whitespace characters JSON allows.
    void Blanks() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
    }
    // Skips whitespace before looking, so every caller of Eat and Expect tolerates blanks before
    // punctuation.
    bool Eat(char c) {
        Blanks();
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Eat(c)) Fail(std::string("expected ") + c);
    }
    // Matches `w` at the cursor without skipping blanks and consumes it only on a full match.
    bool Word(std::string_view w) {
        if (s_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    // Encodes a code point of at most 16 bits as one to three UTF-8 bytes, e.g. 0xE9 gives 0xC3
    // 0xA9 and 0x20AC gives 0xE2 0x82 0xAC.
    static void PutUtf8(std::string& out, unsigned c) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6), out += char(0x80 | (c & 63));
        } else {
            out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 63)), out += char(0x80 | (c & 63));
        }
    }
    // Reads a quoted string and decodes its escapes. Bytes of 0x80 and above are copied unchanged,
    // so UTF-8 passes through as is.
    std::string String() {
        Expect('"');
        std::string out;
        while (true) {
            if (at_ >= s_.size()) Fail("unterminated string");
            const auto c = uint8_t(s_[at_++]);
            if (c == '"') return out;
            if (c < 0x20) Fail("raw control character in a string");
            if (c != '\\') {
                out += char(c);
                continue;
            }
            if (at_ >= s_.size()) Fail("unterminated escape");
            const char e = s_[at_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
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
                    // Checking for four characters up front keeps the digit loop from reading past
                    // the end.
                    if (at_ + 4 > s_.size()) Fail("short \\u escape");
                    unsigned v = 0;
                    // Builds the value one hex digit at a time, e.g. "0041" gives 0x41, which is
                    // 'A'.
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
                            Fail("bad \\u escape");
                    }
                    PutUtf8(out, v);
                    break;
                }
                default:
                    Fail("unknown escape");
            }
        }
    }
    // Picks the kind of value from its first character. Anything that is not an object, array,
    // string, true, false or null is tried as a number.
    Value Parse() {
        Blanks();
        if (at_ >= s_.size()) Fail("no value");
        Value v;
        const char c = s_[at_];
        if (c == '{') {
            ++at_;
            v.type = Value::Type::Object;
            if (Eat('}')) return v;
            do {
                Blanks();
                std::string key = String();
                // A repeated key is refused rather than letting the later value replace the
                // earlier one.
                if (v.members.count(key)) Fail("duplicate key " + key);
                Expect(':');
                v.members[key] = Parse();
            } while (Eat(','));
            Expect('}');
        } else if (c == '[') {
            ++at_;
            v.type = Value::Type::Array;
            if (Eat(']')) return v;
            do v.items.push_back(Parse());
            while (Eat(','));
            Expect(']');
        } else if (c == '"') {
            v.type = Value::Type::String;
            v.text = String();
        } else if (Word("true") || Word("false")) {
            v.type = Value::Type::Bool;
            // A boolean is true only when the word just consumed ends in "ue", which only "true"
            // does.
            v.boolean = s_[at_ - 1] == 'e' && s_[at_ - 2] == 'u';
        } else if (Word("null")) {
            v.type = Value::Type::Null;
        } else {
            // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
            const size_t start = at_;
            auto digits = [&] {
                size_t from = at_;
                while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
                return at_ - from;
            };
            if (at_ < s_.size() && s_[at_] == '-') ++at_;
            // A leading 0 stands alone, so "01" stops after the 0 and its "1" is then refused as
            // trailing text.
            if (at_ < s_.size() && s_[at_] == '0') {
                ++at_;
            } else if (digits() == 0) {
                Fail("bad value");
            }
            if (at_ < s_.size() && s_[at_] == '.') {
                ++at_;
                if (digits() == 0) Fail("bad fraction");
            }
            if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
                ++at_;
                if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
                if (digits() == 0) Fail("bad exponent");
            }
            v.type = Value::Type::Number;
            v.text = std::string(s_.substr(start, at_ - start));
            // For example, "-12.5e3" keeps its text and gets the number -12500.
            v.number = std::stod(v.text);
        }
        return v;
    }

    std::string_view s_;
    size_t at_ = 0;
};

inline Value ParseJson(std::string_view text) { return Reader(text).Document(); }

}  // namespace tarvel::testing_json
