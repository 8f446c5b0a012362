#pragma once
// A text with a fixed capacity, as the game's records and the editor's state keep them: a longer text is
// cut to the capacity when it is stored.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvel {

template <size_t N>
class ShortString {
public:
    static constexpr size_t kCapacity = N;

    ShortString() = default;
    ShortString(std::string_view text) { Assign(text); }  // NOLINT: stored as a cut copy, like an assignment

    // A new string moved in: g++ 12 sees a false overlap in an inlined assign (-Wrestrict).
    void Assign(std::string_view text) { text_ = std::string(text.substr(0, N)); }
    void Append(char c) {
        if (text_.size() < N) text_.push_back(c);
    }
    void Clear() { text_.clear(); }

    const std::string& Str() const { return text_; }
    size_t Size() const { return text_.size(); }
    bool Empty() const { return text_.empty(); }
    char operator[](size_t i) const { return text_[i]; }
    bool operator==(const ShortString&) const = default;

private:
    std::string text_;
};

}  // namespace tarvel
