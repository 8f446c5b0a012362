// Builds the demo game folder: tarvel-demo-folder FOLDER. The editor runs on it where no game is installed.

#include <cstdio>
#include <filesystem>
#include <string>

#include "GameFolder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    std::string folder = argv[1];
    if (folder.back() != '/') folder += '/';
    tarvel::fixtures::BuildDemoFolder(folder);
    std::printf("demo game folder written to %s\n", folder.c_str());
    return 0;
}
