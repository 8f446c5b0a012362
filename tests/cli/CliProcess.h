#pragma once
// The real native tarvel as a process of its own, for the tests that kill it, race it, or give it files and
// pipes as its standard streams. POSIX only: the Windows build runs its tarvel.exe from the end-to-end tests.

#ifndef _WIN32
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tarvel {

// tarvel's argument vector for these arguments, built before a fork; it points into args.
inline std::vector<char*> TarvelArgv(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(TARVEL_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// In the child of a fork: becomes tarvel, or ends with 127 when it cannot.
[[noreturn]] inline void ExecTarvel(std::vector<char*>& argv) {
    execv(TARVEL_EXE, argv.data());
    _exit(127);
}

// tarvel started with both its outputs into /dev/null: what it did is looked at through the files.
inline pid_t SpawnQuiet(const std::vector<std::string>& args) {
    std::vector<char*> argv = TarvelArgv(args);
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        ExecTarvel(argv);
    }
    return pid;
}

}  // namespace tarvel
#endif
