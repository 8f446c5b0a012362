/*
 * Keeps the one editor state of the run in a function-local static and restarts it for a game
 * folder.
 */
#include "app/EditorState.h"

namespace tarvel {

EditorState& Shared() {
    static EditorState state;
    return state;
}

void ResetShared(FileSystem& files, std::string gameFolder) {
    EditorState& s = Shared();
    // Assigning a fresh state first drops the old save file and clears every field before the new
    // ones are set.
    s = EditorState{};
    s.files = &files;
    s.gameFolder = std::move(gameFolder);
    s.saveFile = files.NewFile();
}

std::string GamePath(const char* name) { return Shared().gameFolder + name; }

}  // namespace tarvel
