// export with FILE - writes the exchange file's binary bytes to standard output: into a pipe or a file,
// never onto a terminal, where they would show as garbage or act as its control sequences. Run with the
// real tarvel, its standard output on a pseudo-terminal or on a pipe.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CliProcess.h"
#include "CliRun.h"
#include "ItemTable.h"
#include "SaveFile.h"

namespace tarvel {
namespace {

using fixtures::Bytes;

struct Ran {
    int status = -1;
    std::string out, err;
};

// Everything the descriptor gives until its other end is closed.
std::string Drain(int fd) {
    std::string all;
    char chunk[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) break;  // a pseudo-terminal whose other end is closed says EIO
        all.append(chunk, size_t(n));
    }
    return all;
}

// The native tarvel with its standard output on a new pseudo-terminal or on a pipe, standard error on a pipe.
Ran RunTarvelProcess(const std::vector<std::string>& args, bool outOnTerminal) {
    int outRead = -1, outWrite = -1;
    if (outOnTerminal) {
        outRead = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(outRead, 0);
        EXPECT_EQ(grantpt(outRead), 0);
        EXPECT_EQ(unlockpt(outRead), 0);
        outWrite = ::open(ptsname(outRead), O_RDWR | O_NOCTTY);
    } else {
        int p[2];
        EXPECT_EQ(pipe(p), 0);
        outRead = p[0], outWrite = p[1];
    }
    int errPipe[2];
    EXPECT_EQ(pipe(errPipe), 0);
    EXPECT_GE(outWrite, 0);

    std::vector<char*> argv = TarvelArgv(args);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outWrite, STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        const int nothing = ::open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        ExecTarvel(argv);
    }
    ::close(outWrite);
    ::close(errPipe[1]);
    Ran ran;
    ran.err = Drain(errPipe[0]);
    ran.out = Drain(outRead);
    int status = 0;
    waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::close(outRead);
    ::close(errPipe[0]);
    return ran;
}

TEST(TerminalOutput, ExportToStandardOutputRefusesATerminalAndWritesIntoAPipe) {
    fixtures::TempFolder game;
    Bytes save = fixtures::SaveWithHeroes(3, 83);
    fixtures::EquipHeroes(save, 3);
    fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один"}));
    fixtures::WriteAll(game / "TARVEL.SA0", save);
    // The exchange file as export writes it into a file.
    ASSERT_EQ(RunCliOn(game.Path(), {"export", "1", "2", "ring1", game / "ring.tvx"}).status, 0);
    const Bytes ring = fixtures::ReadAll(game / "ring.tvx");
    ASSERT_EQ(ring.size(), 40u);

    const std::string refusal =
        "tarvel: export to - writes the exchange file's binary bytes, and standard output is "
        "a terminal: redirect it (tarvel export ... - > item.tvx) or give a FILE\n"
        "See: tarvel export --help\n";
    struct Case {
        const char* what;
        std::vector<std::string> more;
        bool terminal;
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {"onto a terminal", {}, true, 2, "", refusal},
        {"a dry run, which writes no bytes",
         {"--dry-run"},
         true,
         0,
         "",
         "Dry run: slot 1 hero 2 ring1 would be exported as Ring to standard output; nothing written.\n"},
        {"into a pipe",
         {},
         false,
         0,
         std::string(ring.begin(), ring.end()),
         "Exported slot 1 hero 2 ring1 as Ring to standard output.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--game", game.Path(), "export", "1", "2", "ring1", "-"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const Ran ran = RunTarvelProcess(args, c.terminal);
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.out, c.out);
        EXPECT_EQ(ran.err, c.err);
    }
    EXPECT_EQ(fixtures::ReadAll(game / "TARVEL.SA0"), save);
}

// A hint for the reader (the way to the fields the table leaves out, a save without heroes) goes to a
// terminal only: a pipe into awk or a file gets the table and nothing else.
TEST(TerminalOutput, HintsGoOnlyToATerminal) {
    fixtures::TempFolder game;
    fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один", "Два"}));
    fixtures::WriteAll(game / "TARVEL.SA0", fixtures::SaveWithHeroes(2, 83));
    fixtures::WriteAll(game / "TARVEL.SA1", fixtures::SaveWithHeroes(0, 83));
    struct Case {
        std::vector<std::string> args;
        std::string hint;  // the terminal's last line
    };
    const Case cases[] = {
        {{"heroes", "1"},
         "(free experience, the skills and second values: tarvel heroes 1 --wide, or tarvel hero 1 HERO)\n"},
        {{"heroes", "2"}, "(no heroes)\n"},
        {{"heroes", "1", "--wide"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args = {"--game", game.Path(), "-q"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran piped = RunTarvelProcess(args, false);
        Ran shown = RunTarvelProcess(args, true);
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(shown.status, 0) << shown.err;
        // The terminal ends its lines with CR LF.
        std::erase(shown.out, '\r');
        EXPECT_EQ(shown.out, piped.out + c.hint);
        ASSERT_FALSE(piped.out.empty());
        EXPECT_EQ(piped.out.rfind("Hero ", 0), 0u) << "the table's head";
        EXPECT_EQ(piped.out.find('('), std::string::npos) << piped.out;
    }
}

}  // namespace
}  // namespace tarvel
