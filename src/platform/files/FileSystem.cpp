// The helpers every files layer shares.

#include "platform/files/RecordFile.h"

namespace tarvel {

// A variable that is not open is left alone: Close on it would raise code 103 and hide nothing
// worth telling.
void CloseQuietly(RecordFile& file) {
    if (!file.IsOpen()) return;
    try {
        file.Close();
    } catch (const IoError&) {
        // the first failure is the one to tell
    }
}

// One listing from NamesIn, then KindOf, StampOf and IdOf for each picked name. A name gone since
// the listing keeps kind Missing, size 0 and no id.
std::vector<FolderEntry> FileSystem::EntriesIn(const std::string& folder,
                                               const std::function<bool(const std::string&)>& look) {
    std::vector<FolderEntry> entries;
    std::string within = folder;
    // "saves" and "A" give "saves/A". An empty folder leaves the name bare, and a folder ending in
    // either separator gets none added.
    if (!within.empty() && within.back() != '/' && within.back() != '\\') within += '/';
    for (std::string& name : NamesIn(folder)) {
        if (!look(name)) continue;
        FolderEntry entry{.name = std::move(name)};
        const std::string path = within + entry.name;
        entry.kind = KindOf(path);
        if (entry.kind != PathKind::Missing) {
            entry.size = StampOf(path).size;
            entry.id = IdOf(path);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string FileNameOf(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// "a/b" gives "a" and "x" gives ".". "/x" cuts at 0 and keeps "/", so the root never turns into an
// empty string.
std::string FolderOf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? "." : cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

}  // namespace tarvel
