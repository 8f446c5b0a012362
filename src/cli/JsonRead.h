#pragma once
// A small reader of one JSON document (RFC 8259), for the documents that apply takes: the values kept as
// their texts, the members of an object in their order. Strict: anything that is not JSON, a key twice in
// one object, a text that is not UTF-8 or a document nested deeper than kJsonDepth is refused.
// A UTF-8 byte-order mark at the start is left out, as RFC 8259 allows a reader to.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::cli {

inline constexpr size_t kJsonDepth = 32;

struct JsonNode {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // a number's own characters, or a string's UTF-8
    std::vector<JsonNode> items;
    // An object's members in their order: keys[i] names values[i].
    std::vector<std::string> keys;
    std::vector<JsonNode> values;

    // The member of that key; null when there is none.
    const JsonNode* Find(std::string_view key) const;
};

// What is wrong with a text that is not a JSON document: "line 3, column 7: expected ':'".
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

JsonNode ReadJson(std::string_view text);

// The kind as a message names it: "a number", "an object".
std::string KindName(JsonNode::Kind kind);

}  // namespace tarvel::cli
