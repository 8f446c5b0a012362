#include "Editor.h"

#include "app/Backup.h"
#include "app/EditorState.h"
#include "app/SaveGuard.h"
#include "hero/format/HeroBlock.h"
#include "hero/windows/SaveEditor.h"
#include "items/format/ItemTable.h"
#include "items/windows/ItemsEdit.h"
#include "shell/windows/InfoShow.h"
#include "shell/windows/TarvelEditor.h"
#include "shell/windows/YNShow.h"

namespace tarvel {

void CreateEditor(ui::Application& app, FileSystem& files, const std::string& gameFolder) {
    ResetShared(files, gameFolder);
    ResetHeroes();
    ResetItems();
    ResetBackups();
    app.SetTitle("Tarvel Editor");
    app.CreateForm<TTarvelEdit>();
    app.CreateForm<TSaveEdit>();
    app.CreateForm<TItems>();
    app.CreateForm<TOKWin>();
    app.CreateForm<TYNWin>();
    // A write that was cut short (the program or the machine stopped in the middle of a Save) left its
    // mark: the player learns which save may be half-written and where the copy from before it is. The
    // mark of a write that another program is still making is not told.
    const std::string interrupted = InterruptedWritesText(InterruptedWrites(files, gameFolder), gameFolder);
    if (!interrupted.empty()) app.ShowNotice(interrupted);
}

}  // namespace tarvel
