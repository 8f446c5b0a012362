#pragma once
// A small writer of one JSON document, indented by two spaces. The caller gives keys and values in order;
// the writer puts the commas, the line breaks and the escapes. Texts are UTF-8.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::cli {

// The JSON string literal of a UTF-8 text: quotes, backslashes and control characters escaped, and every
// byte that is not part of well-formed UTF-8 replaced by \ufffd.
std::string JsonQuoted(std::string_view utf8);

class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The key of the next value inside an object.
    void Key(std::string_view name);

    void String(std::string_view utf8);
    void Integer(int64_t value);
    void Bool(bool value);
    void Null();
    // A number already in JSON's form, such as a float's shortest text.
    void Number(std::string_view text);

    // Key and value at once.
    void Field(std::string_view name, std::string_view utf8) {
        Key(name);
        String(utf8);
    }
    void Field(std::string_view name, const char* utf8) {
        Key(name);
        String(utf8);
    }
    void Field(std::string_view name, int64_t value) {
        Key(name);
        Integer(value);
    }
    void Field(std::string_view name, bool value) {
        Key(name);
        Bool(value);
    }

    // Ends the document with a line break.
    void Finish();

private:
    struct Level {
        bool object;
        bool empty = true;
    };
    void BeforeValue();
    void Close(char bracket);
    void NewLine();

    std::ostream& out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

}  // namespace tarvel::cli
