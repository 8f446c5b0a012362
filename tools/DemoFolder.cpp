// Builds the demo game folder: tarvel-demo-folder FOLDER. The editor runs on it where no game is installed.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "GameFolder.h"

namespace {

// Reads the command line, takes exactly one folder name, creates that folder and has
// tarvel::fixtures::BuildDemoFolder write the demo contents into it. "--" ends option handling,
// help flags print the usage text and exit 0, and unknown options or a wrong operand count exit 2
// with the usage on stderr.
constexpr const char* kUsage =
    "Usage: tarvel-demo-folder FOLDER\n"
    "Builds a demo game folder in FOLDER (made when it is not there): the slot index and a few saves, Cyrillic\n"
    "names among them, and one named slot whose save file is missing. -- before FOLDER takes a name that\n"
    "begins with '-'.\n";

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    bool options = true;
    int operands = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (options && std::strcmp(a, "--") == 0) {
            options = false;
        } else if (options && (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (options && a[0] == '-' && a[1] != '\0') {
            std::fprintf(stderr, "tarvel-demo-folder: unknown option \"%s\"\n%s", a, kUsage);
            return 2;
        } else {
            folder = a;
            ++operands;
        }
    }
    // With several names, folder holds the last, but the count still rejects the call.
    if (operands != 1) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::filesystem::create_directories(folder);
    // The builder gets a path ending in '/', e.g. "demo" becomes "demo/".
    if (folder.back() != '/') folder += '/';
    tarvel::fixtures::BuildDemoFolder(folder);
    std::printf("demo game folder written to %s\n", folder.c_str());
    return 0;
}
