// The helpers every files layer shares.

#include "platform/files/RecordFile.h"

namespace tarvel {

void CloseQuietly(RecordFile& file) {
    if (!file.IsOpen()) return;
    try {
        file.Close();
    } catch (const IoError&) {
        // the first failure is the one to tell
    }
}

std::string FileNameOf(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FolderOf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? "." : cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

}  // namespace tarvel
