// The command line: its parsing by the table of options and commands, its checks, and the dispatch to the
// commands.

#include "cli/RunTarvel.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <variant>

#include "TarvelVersion.h"
#include "app/Backup.h"
#include "app/OwnTexts.h"
#include "app/SaveGuard.h"
#include "cli/CommandTable.h"
#include "cli/Commands.h"
#include "cli/Help.h"
#include "cli/Json.h"
#include "cli/SaveOpen.h"
#include "cli/ShownFields.h"
#include "cli/TextTables.h"
#include "cli/Texts.h"
#include "cli/Values.h"
#include "platform/text/ReportText.h"

namespace tarvel::cli {
namespace {

// The option a word gives, with the word as given (up to an "="); for an option that takes a value, the
// value too, from behind the "=" or from the next word.
struct Given {
    const OptionRow* option = nullptr;
    std::string word;
    std::string value;
};

Given OptionOf(const std::vector<std::string>& args, size_t& i) {
    const std::string& a = args[i];
    const std::string word = a.substr(0, a.find('='));
    for (const OptionRow& o : OptionRows()) {
        if (a == o.name || (!o.shortName.empty() && a == o.shortName)) {
            Given given{.option = &o, .word = a};
            if (!o.value.empty()) {
                if (i + 1 >= args.size()) throw UsageError(std::string(o.name) + " needs a value");
                given.value = args[++i];
            }
            return given;
        }
        if (!o.value.empty() && word == o.name) return {.option = &o, .word = word, .value = a.substr(word.size() + 1)};
    }
    return {.word = word};
}

// Sets the member of the command line that the option sets, with its value when it takes one.
void Take(const OptionRow& option, const std::string& value, CommandLine& line) {
    const std::string name(option.name);
    struct Setter {
        const OptionRow& option;
        const std::string& name;
        const std::string& value;
        CommandLine& line;
        void operator()(bool CommandLine::*flag) const { line.*flag = true; }
        void operator()(std::vector<std::string> CommandLine::*list) const { (line.*list).push_back(value); }
        void operator()(std::optional<std::string> CommandLine::*text) const {
            if (value.empty()) throw UsageError(name + " needs " + std::string(option.valueIs) + ", not an empty text");
            line.*text = value;
        }
        void operator()(std::optional<int64_t> CommandLine::*number) const {
            line.*number = WholeNumberIn(value, 0, option.most);
            if (!(line.*number))
                throw UsageError(name + " takes " + std::string(option.valueIs) + " from 0 to " +
                                 std::to_string(option.most) + ", not \"" + value + "\"");
        }
    };
    std::visit(Setter{option, name, value, line}, option.sets);
}

struct Parsed {
    CommandLine line;
    std::string unknownOption;  // the first word that is no option of the program
};

Parsed Parse(const std::vector<std::string>& args) {
    Parsed parsed;
    CommandLine& line = parsed.line;
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!options) {
            (line.command.empty() ? line.command : line.operands.emplace_back()) = a;
            continue;
        }
        if (a == "--") {
            options = false;
            continue;
        }
        // "-" is standard input or output, and "-5" a number.
        if (a.size() < 2 || a[0] != '-' || WholeNumber(a)) {
            (line.command.empty() ? line.command : line.operands.emplace_back()) = a;
            continue;
        }
        const Given given = OptionOf(args, i);
        if (given.option == nullptr) {
            if (parsed.unknownOption.empty()) parsed.unknownOption = given.word;
            continue;
        }
        line.given.emplace_back(given.option->option, given.word);
        Take(*given.option, given.value, line);
    }
    return parsed;
}

// The value of an environment variable as UTF-8; empty when it is not set.
std::string Environment(const char* name) {
#ifdef _WIN32
    // The variables are UTF-16 there; the narrow ones would be in the ANSI code page.
    std::wstring wide(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide.c_str());
    if (value == nullptr) return {};
    std::string utf8;
    for (size_t i = 0; value[i] != 0; ++i) {
        uint32_t c = uint16_t(value[i]);
        if (c >= 0xD800 && c < 0xDC00 && value[i + 1] >= 0xDC00 && value[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint16_t(value[i + 1]) - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        } else {
            utf8 += char(0xF0 | (c >> 18));
            utf8 += char(0x80 | ((c >> 12) & 0x3F));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return utf8;
#else
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
#endif
}

// Refuses an option the command does not take, and checks the count of its operands.
void CheckCommandLine(const Command& command, const CommandLine& line) {
    const Options takes = Takes(command);
    for (const auto& [option, word] : line.given)
        if (!takes.Has(option))
            // Every command that writes takes --dry-run: one that refuses it writes nothing.
            throw UsageError(std::string(command.name) + " has no " + word +
                             (option == Option::DryRun ? ": it writes nothing" : ""));
    // A command that writes prints its report or, with --quiet, nothing; the others print what they show.
    if (command.options.Has(Option::DryRun) && line.quiet && line.json)
        throw UsageError("--quiet and --json do not go together: --quiet prints nothing");
    // An option that stands for an operand (restore --original) takes its place.
    size_t least = command.least, most = command.most;
    if (line.original) least = most = most - 1;
    const size_t n = line.operands.size();
    if (n < least || n > most) {
        const std::string count =
            least == most ? std::to_string(least) : std::to_string(least) + " or " + std::to_string(most);
        throw UsageError(std::string(command.name) + " takes " + count + " operand" + (most == 1 ? "" : "s") +
                         ", not " + std::to_string(n));
    }
}

int SlotOfSave(const std::string& saveName) { return saveName.back() - '0' + 1; }

// Writes that a stop in the middle left unfinished, told before every command.
void TellInterruptedWrites(const std::vector<InterruptedWrite>& writes, const std::string& gameFolder,
                           std::ostream& err) {
    for (const InterruptedWrite& w : writes) {
        const int slot = SlotOfSave(w.saveName);
        if (w.writerAtWork) {
            // Perhaps the write that runs now: nothing to undo.
            err << "tarvel: a write into " << w.saveName << " (slot " << slot
                << ") may be in progress: another program holds "
                << TerminalText(BackupFolderOf(gameFolder) + kLockFileName) << ".\n";
            continue;
        }
        err << "tarvel: a write into " << w.saveName << " (slot " << slot
            << ") was cut short: the save may be half-written. The copy from before it is "
            << TerminalText(BackupFolderOf(gameFolder) + w.copyName) << "; tarvel restore " << slot << " " << w.copyName
            << " puts it back.\n";
    }
}

std::string WithSeparator(std::string folder) {
    if (folder.back() != '/' && folder.back() != '\\') {
#ifdef _WIN32
        folder += '\\';
#else
        folder += '/';
#endif
    }
    return folder;
}

// The arguments are UTF-8. An overlong form or an encoded surrogate would hide the character it stands
// for from every check made on the text, so such an argument is refused.
void CheckArguments(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i)
        if (HoldsOverlongUtf8(args[i]))
            throw UsageError("argument " + std::to_string(i + 1) +
                             " holds an overlong or surrogate UTF-8 form; give the characters themselves");
}

// Whether the command reads the game's files: slots, and every command of a SLOT. The others (the schema)
// touch no file.
bool ReadsTheGame(const Command& command) { return command.name == "slots" || command.operands.starts_with("SLOT"); }

// Whether the command reads a save and writes nothing: its exit status tells a save found cut short.
bool ReadsOnly(const Command& command, const CommandLine& line) {
    return ReadsTheGame(command) &&
           (!command.options.Has(Option::DryRun) || (command.name == "hero" && line.sets.empty()));
}

// Whether the words ask for JSON, for a command line that did not parse.
bool AsksForJson(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--") return false;
        if (a == "--json") return true;
    }
    return false;
}

// A command that did not succeed, as it is told.
struct Failed {
    int status = kExitFailed;
    std::string text;  // UTF-8, lines apart
    std::vector<Mistake> mistakes;
};

// Under --json a failure is also one document, where the command's own would have gone: {"format": 1,
// "Command", "Outcome": "usage", "failed" or "busy", "ExitStatus", "Message": the text, "Refusals": each
// mistake of a document, or the one refusal, with its "Path" in the document (null when it is not of a
// document), "Names" (what it belongs to, as the command line names it, or null) and "Message"}.
void FailureJson(std::ostream& out, const std::string& command, const Failed& failed) {
    JsonWriter json(out);
    json.BeginObject();
    FormatKey(json);
    json.Key("Command");
    if (command.empty())
        json.Null();
    else
        json.String(command);
    json.Field("Outcome", failed.status == kExitUsage ? "usage" : failed.status == kExitBusy ? "busy" : "failed");
    json.Field("ExitStatus", int64_t(failed.status));
    json.Field("Message", failed.text);
    json.Key("Refusals");
    json.BeginArray();
    auto orNull = [&](const std::string& text) {
        if (text.empty())
            json.Null();
        else
            json.String(text);
    };
    for (const Mistake& m : failed.mistakes) {
        json.BeginObject();
        json.Key("Path");
        orNull(m.path);
        json.Key("Names");
        orNull(m.names);
        json.Field("Message", m.why);
        json.EndObject();
    }
    if (failed.mistakes.empty()) {
        json.BeginObject();
        json.Key("Path");
        json.Null();
        json.Key("Names");
        json.Null();
        json.Field("Message", failed.text);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    json.Finish();
}

int Dispatch(const std::vector<std::string>& args, FileSystem& files, FileSystem& readFiles, std::istream& in,
             std::ostream& out, std::ostream& err, bool outIsTerminal, bool inIsTerminal) {
    const Command* command = nullptr;
    std::optional<CommandLine> parsedLine;
    Failed failed;
    try {
        CheckArguments(args);
        Parsed parsed = Parse(args);
        const CommandLine& line = parsedLine.emplace(std::move(parsed.line));
        command = CommandNamed(line.command);
        if (!parsed.unknownOption.empty()) {
            const Options known =
                command != nullptr ? Takes(*command) : Options{Option::Game, Option::Help, Option::Version};
            std::vector<std::string> names = OptionWords(known);
            // A slip is looked for among all the options, and told when it is one of another command's.
            const std::string near = NearestName(parsed.unknownOption, OptionWords(AllOptions()));
            if (!near.empty()) names = OptionWords(AllOptions());
            throw UsageError(UnknownName("option", parsed.unknownOption, names, "options", " "));
        }
        if (line.version) {
            out << "tarvel " << TARVEL_VERSION << '\n';
            return kExitOk;
        }
        if (line.command.empty()) {
            if (line.help) {
                out << GeneralHelp();
                return kExitOk;
            }
            err << ShortUsage();
            return kExitUsage;
        }
        if (command == nullptr) throw UsageError(UnknownName("command", line.command, CommandNames(), "commands", " "));
        if (line.help) {
            out << HelpOf(*command);
            return kExitOk;
        }
        CheckCommandLine(*command, line);
        if (command->name == kHelpCommand) {
            // An unknown COMMAND is a slip in the operand, not in the help command.
            command = nullptr;
            out << HelpAsked(line);
            return kExitOk;
        }

        // The game folder: --game, else TARVEL_GAME, else the game's own.
        std::optional<std::string> folder = line.game;
        if (!folder) {
            const std::string set = Environment("TARVEL_GAME");
            if (!set.empty()) folder = set;
        }

        // Every command is a run of its own: its first write into a save is backed up.
        ResetBackups();
        Context context{.line = line,
                        .files = files,
                        .readFiles = readFiles,
                        .gameFolder = WithSeparator(folder ? *folder : DefaultGameFolder()),
                        .defaultFolder = !folder,
                        .in = in,
                        .out = out,
                        .err = err,
                        .outIsTerminal = outIsTerminal,
                        .inIsTerminal = inIsTerminal};
        const std::vector<InterruptedWrite> interrupted = ReadsTheGame(*command)
                                                              ? InterruptedWrites(context.readFiles, context.gameFolder)
                                                              : std::vector<InterruptedWrite>{};
        TellInterruptedWrites(interrupted, context.gameFolder, err);
        for (const InterruptedWrite& w : interrupted)
            if (!w.writerAtWork)
                context.cutShort.push_back(
                    {.slot = SlotOfSave(w.saveName), .saveFile = w.saveName, .copy = w.copyName});
        const int status = command->run(context);
        // A reading command told all it read; that the save it read may be half-written is its outcome.
        if ((status == kExitOk || status == kExitDiffers) && ReadsOnly(*command, line) &&
            !CutShortOf(context, command->name == "slots" ? 0 : SlotOperand(line.operands[0])).empty())
            return kExitCutShort;
        return status;
    } catch (const UsageError& e) {
        err << "tarvel: " << TerminalLines(e.Text()) << "\n";
        err << (command != nullptr ? "See: tarvel " + std::string(command->name) + " --help\n"
                                   : std::string("See: tarvel --help\n"));
        failed = {.status = kExitUsage, .text = e.Text()};
    } catch (const Refusal& e) {
        failed = {
            .status = e.Kind() == Failure::Busy ? kExitBusy : kExitFailed, .text = e.Text(), .mistakes = e.Mistakes()};
        if (e.Mistakes().size() > 1) {
            // Each mistake on a line of its own.
            for (const Mistake& m : e.Mistakes()) err << "tarvel: " << TerminalLines(Refusal::MistakeText(m)) << "\n";
            err << "tarvel: " << e.Mistakes().size() << " mistakes in the document; nothing written.\n";
        } else {
            err << "tarvel: " << TerminalLines(e.Text()) << "\n";
        }
    } catch (const GuardFailure& e) {
        failed = {.status = e.Busy() ? kExitBusy : kExitFailed, .text = ReportText(e.English())};
        err << "tarvel: " << TerminalLines(failed.text) << "\n";
    } catch (const std::exception& e) {
        // The I/O error: the standard error report. Its texts are Windows-1251.
        failed = {.status = kExitFailed, .text = U8(ReportText(e.what()))};
        err << "tarvel: " << TerminalLines(failed.text) << "\n";
    }
    // A command that takes no --json was refused it: its failure is text alone.
    if ((parsedLine ? parsedLine->json : AsksForJson(args)) &&
        (command == nullptr || Takes(*command).Has(Option::Json))) {
        // Standard output is the exported file's for export ... -.
        const bool outTaken = parsedLine && parsedLine->command == "export" && parsedLine->operands.size() == 4 &&
                              parsedLine->operands[3] == "-";
        FailureJson(outTaken ? err : out, parsedLine && command != nullptr ? parsedLine->command : std::string(),
                    failed);
    }
    return failed.status;
}

}  // namespace

std::string DefaultGameFolder() {
#ifdef _WIN32
    return "c:\\Program Files\\Ulmarc\\Tarvel\\";
#else
    std::string prefix;
    if (const char* wine = std::getenv("WINEPREFIX"); wine != nullptr && *wine != '\0') {
        prefix = wine;
    } else {
        const char* home = std::getenv("HOME");
        prefix = std::string(home != nullptr ? home : "") + "/.wine";
    }
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    return prefix + "/drive_c/Program Files/Ulmarc/Tarvel/";
#endif
}

int RunTarvel(const std::vector<std::string>& args, FileSystem& files, FileSystem& readFiles, std::istream& in,
              std::ostream& out, std::ostream& err, bool outIsTerminal, bool inIsTerminal) {
    const int status = Dispatch(args, files, readFiles, in, out, err, outIsTerminal, inIsTerminal);
    // Output that did not all reach its place is a failure, whatever the command did; a command that
    // failed has told why already.
    if (!out.flush() && (status == kExitOk || status == kExitDiffers || status == kExitCutShort)) {
        err << "tarvel: " << OutputFailed() << "\n";
        return kExitFailed;
    }
    return status;
}

}  // namespace tarvel::cli
