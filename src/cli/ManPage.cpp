// Writes the manual page tarvel.1 from the command line's table and helps: its synopsis, commands, options
// and exit statuses are the ones `tarvel --help` and `tarvel COMMAND --help` print. Run by the build, with
// the date of the version (never the clock, so that two builds write the same page) and the folder the
// schema is installed in.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "TarvelVersion.h"
#include "cli/CommandTable.h"
#include "cli/Help.h"
#include "cli/Texts.h"

namespace {

using namespace tarvel::cli;

// The game folder without --game, as a rule rather than the folder of the machine that builds the page.
constexpr std::string_view kDefaultFolderRule =
    "$WINEPREFIX/drive_c/Program Files/Ulmarc/Tarvel/, $WINEPREFIX being ~/.wine unless set";

// What an ASCII terminal shows for a Cyrillic letter the page uses, so that a name stays whole under
// LC_ALL=C: the page defines it as a fallback, which a terminal that has the letter never uses.
const std::map<uint32_t, std::string_view>& AsciiFallbacks() {
    static const std::map<uint32_t, std::string_view> fallbacks = [] {
        std::map<uint32_t, std::string_view> f;
        constexpr std::string_view kLower[] = {"a", "b",  "v",  "g",    "d", "e", "zh", "z", "i",  "j", "k",
                                               "l", "m",  "n",  "o",    "p", "r", "s",  "t", "u",  "f", "kh",
                                               "c", "ch", "sh", "shch", "",  "y", "",   "e", "yu", "ya"};
        constexpr std::string_view kUpper[] = {"A", "B",  "V",  "G",    "D", "E", "Zh", "Z", "I",  "J", "K",
                                               "L", "M",  "N",  "O",    "P", "R", "S",  "T", "U",  "F", "Kh",
                                               "C", "Ch", "Sh", "Shch", "",  "Y", "",   "E", "Yu", "Ya"};
        for (uint32_t k = 0; k < 32; ++k) {
            f[0x0410 + k] = kUpper[k];
            f[0x0430 + k] = kLower[k];
        }
        f[0x0401] = "Yo";
        f[0x0451] = "yo";
        return f;
    }();
    return fallbacks;
}

// The code point of the UTF-8 sequence of length n at text.
uint32_t CodePoint(std::string_view text, size_t n) {
    if (n == 1) return uint8_t(text[0]);
    uint32_t c = uint8_t(text[0]) & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) c = (c << 6) | (uint8_t(text[i]) & 0x3F);
    return c;
}

// The page's text so far uses these characters beyond ASCII.
std::map<uint32_t, bool>& Used() {
    static std::map<uint32_t, bool> used;
    return used;
}

// The text as roff takes it in a line of text: backslashes and hyphens escaped, every character beyond
// ASCII by its code point (so the page is read the same whatever encoding man takes it in), a line that
// would start a request kept as text.
std::string Roff(std::string_view text) {
    std::string out;
    if (!text.empty() && (text[0] == '.' || text[0] == '\'')) out += "\\&";
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceLength(text.substr(i));
        if (n > 1) {
            const uint32_t c = CodePoint(text.substr(i), n);
            Used()[c] = true;
            char name[16];
            std::snprintf(name, sizeof name, "\\[u%04X]", unsigned(c));
            out += name;
            i += n;
            continue;
        }
        const char c = text[i++];
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else if (c == '\n')
            out += "\n";
        else
            out += c;
    }
    return out;
}

// A description of hand-wrapped lines as roff: the lines of a paragraph joined for roff to fill; lines that
// start with two spaces (a list of fields, an example) kept as they are, indented.
std::string Paragraphs(const std::string& text) {
    std::string out, paragraph;
    bool kept = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const bool asItIs = line.compare(0, 2, "  ") == 0;
        if (asItIs != kept) {
            if (!paragraph.empty()) out += Roff(paragraph) + "\n";
            paragraph.clear();
            out += asItIs ? ".RS 2\n.nf\n" : ".fi\n.RE\n";
            kept = asItIs;
        }
        if (asItIs) {
            out += Roff(line.substr(2)) + "\n";
        } else {
            paragraph += (paragraph.empty() ? "" : " ") + line;
        }
    }
    if (!paragraph.empty()) out += Roff(paragraph) + "\n";
    if (kept) out += ".fi\n.RE\n";
    return out;
}

// The usage line of a command on one line, without "Usage: tarvel NAME".
std::string UsageRest(const Command& command) {
    std::string usage = UsageOf(command);
    usage = usage.substr(std::string("Usage: tarvel ").size() + command.name.size());
    std::string one;
    std::istringstream parts(usage);
    for (std::string word; parts >> word;) one += " " + word;
    return one;
}

std::string Page(const std::string& date, const std::string& schemaFile) {
    std::ostringstream page;
    page << ".SH NAME\ntarvel \\- list and change the heroes and items of Tarvel's saved games\n";

    page << ".SH SYNOPSIS\n";
    for (const Command& c : CommandRows())
        page << ".br\n\\fBtarvel " << Roff(c.name) << "\\fR" << Roff(UsageRest(c)) << "\n";
    page << ".br\n\\fBtarvel \\-\\-version\\fR\n";

    page << ".SH DESCRIPTION\n"
         << ".B tarvel\n"
         << Roff(
                "lists and changes the heroes and items of the game's saved games in place, by the same rules as "
                "the hero editor and the item editor of Tarvel Editor. Every byte of a save that a command does "
                "not change stays as it was; before its first write into a save, a command copies the save into "
                "the game folder's Backup folder.")
         << "\n.PP\n"
         << Roff(
                "SLOT is 1 to 10, HERO 1 to the save's hero count. FILE - is standard output for export and "
                "standard input for import and apply. A write prints each field it changes and the backup it "
                "took. Hints for a reader (such as the way to the fields a table leaves out) are printed only "
                "when standard output is a terminal, so a pipe gets the table alone.")
         << "\n";

    page << ".SH COMMANDS\n";
    for (const Command& c : CommandRows()) {
        page << ".SS " << Roff(c.name) << "\n"
             << ".B tarvel " << Roff(c.name) << "\\fR" << Roff(UsageRest(c)) << "\n.PP\n"
             << Paragraphs(DescriptionOf(c));
    }

    page << ".SH OPTIONS\n";
    for (const OptionRow& o : OptionRows()) {
        page << ".TP\n.B " << Roff(OptionLabel(o)) << "\n" << Paragraphs(OptionHelp(o, kDefaultFolderRule));
    }
    page << ".TP\n.B \\-\\-\n" << Roff("ends the options: what follows is the command and its operands") << "\n";

    page << ".SH JSON\n"
         << Roff(
                "With --json a command prints one JSON document instead of text: an object whose member "
                "\"format\" is 1, in UTF-8, on standard output. tarvel heroes, hero, items, slots, backups and "
                "diff print what they read; hero, item, apply, import, export and restore print the report of "
                "their write. tarvel apply takes back the documents of tarvel heroes SLOT --json and tarvel "
                "items SLOT HERO --json. Members are named as the fields of the helps above; "
                "heroes, rows and slots are counted from 1 in their own members (\"Hero\": 1), while the paths "
                "in refusals name the place in the document, counted from 0 as JSON tools count "
                "(Heroes[0] is the first element of Heroes).")
         << "\n.PP\n"
         << Roff(
                "A scaled hero field (Fencing, Accuracy, Damage) is its exact value, such as 11.34, beside the "
                "whole number the save stores (FencingRaw); a change of one is a single entry with Before and "
                "After and the numbers stored in StoredBefore and StoredAfter. The documents of slots, heroes, "
                "hero, items, diff, backups and restore --dry-run hold \"CutShort\": the saves a write left cut "
                "short, each as {Slot, SaveFile, Copy} with the copy from before that write, [] when there is "
                "none; apply takes the key back and leaves it aside.")
         << "\n.PP\n"
         << Roff(
                "A command that fails under --json prints one document where its own would have gone: "
                "{format, Command (null when no known command was named), Outcome (\"usage\", \"failed\" or "
                "\"busy\"), ExitStatus, Message, Refusals}, each refusal {Path, Names, Message}: every "
                "mistake of a document apply refuses with its place, or the one refusal, Path and Names null.")
         << "\n.PP\n"
         << Roff(
                "tarvel schema prints a JSON Schema (draft 2020-12) of every document tarvel prints and takes; "
                "it is installed as " +
                schemaFile + ".")
         << "\n";

    page << ".SH \"EXIT STATUS\"\n";
    for (const ExitStatus& s : ExitStatuses())
        page << ".TP\n.B " << s.code << "\n" << Paragraphs(std::string(s.meaning)) << "";

    page << ".SH ENVIRONMENT\n"
         << ".TP\n.B TARVEL_GAME\n"
         << Roff("The game folder when --game is not given.") << "\n"
         << ".TP\n.B WINEPREFIX\n"
         << Roff(
                "The Wine prefix the game is installed in, when neither --game nor TARVEL_GAME gives the game "
                "folder: the game folder is then $WINEPREFIX/drive_c/Program Files/Ulmarc/Tarvel/.")
         << "\n"
         << ".TP\n.B HOME\n"
         << Roff("Without WINEPREFIX the prefix is ~/.wine, in this home folder.") << "\n";

    page << ".SH FILES\n"
         << ".TP\n.I GAME/TARVEL.SAV\n"
         << Roff("The slot index: the names the game saved the ten slots under.") << "\n"
         << ".TP\n.I GAME/TARVEL.SA0 ... GAME/TARVEL.SA9\n"
         << Roff("The saves of slots 1 to 10, GAME being the game folder.") << "\n"
         << ".TP\n.I GAME/Backup/\n"
         << Roff(
                "The copies of the saves: TARVEL.SAn.original-YYYYMMDD-HHMMSS, the save as the editor first "
                "found it, and the 20 newest TARVEL.SAn.NNNN-YYYYMMDD-HHMMSS, each taken before a write and "
                "numbered; tarvel backups lists them and tarvel restore puts one back.")
         << "\n"
         << ".TP\n.I GAME/Backup/tarvel.lock\n"
         << Roff(
                "The lock that one writer at a time holds, tarvel or the editor; a write waits for it as long "
                "as --wait says.")
         << "\n"
         << ".TP\n.I " << Roff(schemaFile) << "\n"
         << Roff(
                "The JSON Schema of the documents, as tarvel schema prints it, at the install prefix of the build "
                "(cmake --install --prefix DIR puts it into DIR/share/tarvel-editor/).")
         << "\n";

    page << ".SH EXAMPLES\n";
    const std::pair<std::string_view, std::string_view> examples[] = {
        {"tarvel heroes 2", "The heroes of slot 2 as a table."},
        {"tarvel hero 2 1 --set Money=5000 --dry-run", "What a change of hero 1 would write; nothing written."},
        {"tarvel hero 2 1 --set Money=5000", "Change it; the save is copied into Backup first."},
        {"tarvel heroes 2 --json | jq '.Heroes[].Money = 10000' | tarvel apply 2 -",
         "Give every hero of slot 2 10000 gold, in one write."},
        {"tarvel diff 2 --exit-code", "Slot 2 against its newest copy; exit status 1 when they differ."},
        {"tarvel restore 2 --original", "Put the save back as the editor first found it."},
        {"TARVEL_GAME=~/games/Tarvel tarvel slots", "The slots of a game folder of one's own."},
    };
    for (const auto& [command, what] : examples)
        page << ".PP\n" << Roff(what) << "\n.RS 2\n.nf\n" << Roff(command) << "\n.fi\n.RE\n";

    page << ".SH \"SEE ALSO\"\n.BR tarvel\\-editor (1),\n.BR jq (1)\n";

    // The header, with the fallbacks of the characters the page uses.
    std::ostringstream head;
    head << ".TH TARVEL 1 \"" << date << "\" \"tarvel " << TARVEL_VERSION << "\" \"User Commands\"\n.nh\n.ad l\n";
    for (const auto& [c, used] : Used()) {
        const auto fallback = AsciiFallbacks().find(c);
        if (fallback == AsciiFallbacks().end()) continue;
        char name[16];
        std::snprintf(name, sizeof name, "\\[u%04X]", unsigned(c));
        head << ".if !c" << name << " .char " << name << " " << fallback->second << "\n";
    }
    return head.str() + page.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: tarvel-man-writer OUTPUT DATE SCHEMA-FILE\n";
        return 2;
    }
    const std::string page = Page(argv[2], argv[3]);
    std::ofstream out(argv[1], std::ios::binary);
    out << page;
    return out ? 0 : 1;
}
