// The command line over the platform's files, as the entries, the manual page's writer and the tests run it.

#include <sstream>

#include "cli/RunTarvel.h"

namespace tarvel::cli {

int RunTarvel(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
              bool outIsTerminal, bool inIsTerminal) {
    return RunTarvel(args, PlatformFiles(), PlatformReadOnlyFiles(), in, out, err, outIsTerminal, inIsTerminal);
}

int RunTarvel(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::istringstream nothing;
    return RunTarvel(args, nothing, out, err, false, false);
}

}  // namespace tarvel::cli
