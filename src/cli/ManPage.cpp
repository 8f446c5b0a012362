// Writes the manual page tarvel.1 from the program's own help: the general help, then each command's, as
// `tarvel --help` and `tarvel COMMAND --help` print them. Run by the build; the page is installed beside
// the program, so `man tarvel` says what `tarvel --help` says.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "TarvelVersion.h"
#include "cli/RunTarvel.h"

namespace {

std::string Help(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    tarvel::cli::RunTarvel(args, out, err);
    return out.str();
}

// The text as roff takes it: backslashes escaped, a line that would start a request kept as text.
std::string Roff(const std::string& text) {
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && (line[0] == '.' || line[0] == '\'')) out += "\\&";
        for (char c : line) {
            if (c == '\\')
                out += "\\e";
            else if (c == '-')
                out += "\\-";
            else
                out += c;
        }
        out += '\n';
    }
    return out;
}

// The commands the general help lists, in its order.
std::vector<std::string> Commands(const std::string& general) {
    std::vector<std::string> commands;
    const size_t from = general.find("Commands:\n");
    const size_t to = general.find("\n\n", from);
    std::istringstream lines(general.substr(from, to - from));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first;
        if (line.compare(0, 3, "   ") == 0 || !(words >> first)) continue;
        if (commands.empty() || commands.back() != first) commands.push_back(first);
    }
    return commands;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tarvel-man-writer OUTPUT\n";
        return 2;
    }
    // The help names the game folder of the machine it runs on; the page names the rule.
    std::string general = Help({"--help"});
    const std::string folder = tarvel::cli::DefaultGameFolder();
    if (const size_t at = general.find(folder); at != std::string::npos)
        general.replace(at, folder.size(),
                        "$WINEPREFIX/drive_c/Program Files/Ulmarc/Tarvel/, $WINEPREFIX being ~/.wine unless set");
    std::ostringstream page;
    page << ".TH TARVEL 1 \"\" \"tarvel " << TARVEL_VERSION << "\" \"User Commands\"\n"
         << ".SH NAME\ntarvel \\- list and change the heroes and items of Tarvel's saved games\n"
         << ".SH SYNOPSIS\n.nf\n"
         << Roff(general.substr(0, general.find('\n') + 1)) << ".fi\n"
         << ".SH DESCRIPTION\n.nf\n"
         << Roff(general.substr(general.find('\n') + 1)) << ".fi\n"
         << ".SH COMMANDS\n";
    for (const std::string& command : Commands(general))
        page << ".SS " << command << "\n.nf\n" << Roff(Help({command, "--help"})) << ".fi\n";
    page << ".SH SEE ALSO\nThe README of Tarvel Editor: the backups in the game folder's Backup folder, and the JSON "
            "documents.\n";
    std::ofstream out(argv[1], std::ios::binary);
    out << page.str();
    return out ? 0 : 1;
}
