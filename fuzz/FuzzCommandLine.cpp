// The command line on any arguments: the input is split at its NUL bytes into arguments, and read whole as
// a JSON document by the reader of apply's documents. Its value parsing, names and JSON writing take any
// bytes; what it prints is always valid UTF-8 without control characters
// (but line breaks), every JSON text it writes is valid UTF-8, and the game folder is one that does not
// exist, so no command reaches a file.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Json.h"
#include "cli/JsonRead.h"
#include "cli/RunTarvel.h"
#include "cli/Texts.h"
#include "cli/Values.h"

using namespace tarvel::cli;

namespace {

constexpr const char* kNoFolder = "/nonexistent/tarvel-fuzz-game-folder";

// Valid UTF-8, and no byte below a space but the line break, nor DEL.
bool ShownSafely(std::string_view text) {
    if (!IsUtf8(text)) return false;
    for (char c : text)
        if ((uint8_t(c) < 0x20 && c != '\n') || uint8_t(c) == 0x7F) return false;
    return true;
}

void CheckValues(const std::string& arg) {
    if (std::optional<int64_t> v = WholeNumber(arg)) {
        if (WholeNumberIn(arg, *v, *v) != v) __builtin_trap();
    }
    if (std::optional<uint32_t> bits = DecimalFloatBits(arg)) {
        // The shortest text of a float reads back as the same float.
        if (!IsFiniteFloat(*bits)) __builtin_trap();
        if (DecimalFloatBits(FloatBitsText(*bits)) != bits && (*bits & 0x7FFFFFFFu) != 0) __builtin_trap();
    }
    if (!ShownSafely(TerminalText(arg))) __builtin_trap();
    const std::string quoted = JsonQuoted(arg);
    if (!IsUtf8(quoted) || quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') __builtin_trap();
    for (char c : quoted)
        if (uint8_t(c) < 0x20) __builtin_trap();
    (void)LowerWin1251(arg);
    (void)NearestName(arg.substr(0, 64), {"Money", "Strength", "inventory:N", arg.substr(0, 16)});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += char(data[i]);
    }
    for (const std::string& arg : args) CheckValues(arg);

    // A JSON document of the arguments as keys and values.
    std::ostringstream json;
    JsonWriter writer(json);
    writer.BeginObject();
    for (size_t i = 0; i + 1 < args.size(); i += 2) writer.Field(args[i], args[i + 1]);
    writer.Key("format");
    writer.Integer(1);
    writer.EndObject();
    writer.Finish();
    if (!IsUtf8(json.str())) __builtin_trap();
    // The reader of apply's documents takes back what the writer wrote: each key with its value, where the
    // keys are UTF-8 and each comes once (a key twice is refused).
    bool distinct = true;
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        distinct = distinct && IsUtf8(args[i]) && args[i] != "format";
        for (size_t j = 0; j < i; j += 2) distinct = distinct && args[j] != args[i];
    }
    try {
        const JsonNode read = ReadJson(json.str());
        for (size_t i = 0; distinct && i + 1 < args.size(); i += 2) {
            const JsonNode* value = read.Find(args[i]);
            if (value == nullptr || value->kind != JsonNode::Kind::String) __builtin_trap();
            if (IsUtf8(args[i + 1]) && value->text != args[i + 1]) __builtin_trap();
        }
    } catch (const JsonError&) {
        if (distinct) __builtin_trap();
    }
    // And any bytes at all: a document, or a JsonError.
    try {
        (void)ReadJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const JsonError&) {
    }

    // The whole command line, kept away from every file: its game folder is not there, and an argument that
    // could give another one, or end the options before ours, is not run.
    for (const std::string& arg : args)
        if (arg == "--" || arg.rfind("--game", 0) == 0) return 0;
    std::vector<std::string> line = {"--game", kNoFolder};
    line.insert(line.end(), args.begin(), args.end());
    std::istringstream in;
    std::ostringstream out, err;
    const int status = RunTarvel(line, in, out, err);
    // Without a folder no save is read nor locked: no difference, no save cut short, no busy lock.
    if (status != kExitOk && status != kExitUsage && status != kExitFailed) __builtin_trap();
    if (!ShownSafely(err.str())) __builtin_trap();
    // A failed command prints no result: at most the one document of its failure, which tells its status.
    if (status != 0 && !out.str().empty()) {
        try {
            const JsonNode failure = ReadJson(out.str());
            const JsonNode* told = failure.Find("ExitStatus");
            if (told == nullptr || told->text != std::to_string(status)) __builtin_trap();
        } catch (const JsonError&) {
            __builtin_trap();
        }
    }
    return 0;
}
