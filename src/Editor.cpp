#include "Editor.h"

#include "app/Backup.h"
#include "app/EditorState.h"
#include "hero/format/HeroBlock.h"
#include "items/format/ItemTable.h"
#include "hero/windows/SaveEditor.h"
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
}

}  // namespace tarvel
