/*
 * Derives the save names from one prefix and maps a file name in the Backup folder back to its
 * save, matching the prefix in any letter case.
 */
#include "app/GameFiles.h"

#include "platform/text/CodePage.h"

namespace tarvel {

namespace {
constexpr const char* kSavePrefix = "TARVEL.SA";
}

// Slot 1 gives "TARVEL.SA0" and slot 10 gives "TARVEL.SA9": the digit is one less than the slot.
std::string SaveFileName(int slot) { return std::string(kSavePrefix) + char('0' + slot - 1); }

const std::vector<std::string>& GameFileNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all = {kSlotIndexName};
        for (int k = 1; k <= kSlotCount; ++k) all.push_back(SaveFileName(k));
        return all;
    }();
    return names;
}

std::string SaveNameOfCopy(const std::string& name) {
    // "TARVEL.SA" and a digit, then a dot.
    const std::string prefix = kSavePrefix;
    if (name.size() < prefix.size() + 2 || UpperAscii(name.substr(0, prefix.size())) != prefix) return {};
    const char digit = name[prefix.size()];
    if (digit < '0' || digit > '9' || name[prefix.size() + 1] != '.') return {};
    // For example "tarvel.sa3.0007-20261216-093015" gives "TARVEL.SA3".
    return UpperAscii(name.substr(0, prefix.size() + 1));
}

}  // namespace tarvel
