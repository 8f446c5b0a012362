#include "app/SaveGuard.h"

#include <algorithm>
#include <thread>

#include "app/Backup.h"
#include "app/EditorState.h"
#include "app/GameFiles.h"
#include "app/OwnTexts.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"
#include "platform/text/ReportText.h"

namespace tarvel {

namespace {

// "Backup\TARVEL.SA0.0007-20261216-093015" in the game folder: the whole path, as the player finds it.
std::string CopyPath(const std::string& gameFolder, const std::string& copyName) {
    return BackupFolderOf(gameFolder) + copyName;
}

// The mark names the save and the copy by its own name, and says so inside for a player who opens it.
void LayMark(FileSystem& files, const std::string& markPath, const std::string& saveName, const std::string& copy) {
    auto mark = files.NewFile();
    mark->Assign(markPath);
    mark->CreateNew(1);
    const int code = mark->LastOpenResult();
    // The same copy named by a mark that is there already: the earlier write was cut short before it
    // changed the save, and the one mark tells of both.
    if (code == kIoFileExists && files.KindOf(markPath) == PathKind::File) return;
    auto failed = [&](const std::string& why) {
        return GuardFailure(Say(OwnText::MarkFailed, {Same(saveName), Same(why)}));
    };
    if (code != 0) throw failed(IoErrorText(code));
    const std::string text = "Writing " + saveName + "; the copy from before: " + copy + "\r\n";
    try {
        mark->Write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        mark->Flush();
        mark->Close();
    } catch (const IoError& e) {
        CloseQuietly(*mark);
        files.Remove(markPath);
        throw failed(e.what());
    }
}

// Why the lock of the saves cannot be had: the lock file cannot be taken at all, or another holds it.
GuardFailure LockRefused(FileSystem& files, const std::string& saveName, const std::string& path, int code) {
    Said why = Same(IoErrorText(code));
    switch (files.KindOf(path)) {
        case PathKind::Link:
            why = Say(OwnText::LockFileIsLink);
            break;
        // A name stands there and no file opens by it: a link that leads to no file, which a files layer
        // that follows links unseen (Wine's) does not show as one.
        case PathKind::Missing:
            if (code == kIoFileExists) why = Say(OwnText::LockFileIsLink);
            break;
        case PathKind::Folder:
        case PathKind::Other:
            why = Say(OwnText::LockFileIsNoFile);
            break;
        default:
            break;
    }
    return GuardFailure(Say(OwnText::LockRefused, {Same(saveName), Same(path), why}));
}
GuardFailure LockHeld(const std::string& saveName, const std::string& path) {
    return GuardFailure(Say(OwnText::LockHeld, {Same(saveName), Same(path)}));
}

// While a write runs, an open of the save refuses a file of Backup and a file of more than one name;
// the guard goes with the write.
struct GuardedSave {
    RecordFile& save;
    GuardedSave(RecordFile& file, std::vector<FileId> ids) : save(file) {
        save.GuardOpens([ids = std::move(ids)](const OpenedFile& f) {
            return Holds(ids, f.id) || f.links > 1 ? int(kIoAccessDenied) : 0;
        });
    }
    ~GuardedSave() { save.GuardOpens({}); }
    GuardedSave(const GuardedSave&) = delete;
    GuardedSave& operator=(const GuardedSave&) = delete;
};

}  // namespace

WriteLock::WriteLock(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                     std::chrono::milliseconds wait) {
    PrepareBackupFolder(files, gameFolder, saveName);
    const std::string path = BackupFolderOf(gameFolder) + kLockFileName;
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const int code = files.TryLock(path, held_);
        if (code == 0) return;
        if (code != kIoSharingViolation) throw LockRefused(files, saveName, path, code);
        if (std::chrono::steady_clock::now() >= until) throw LockHeld(saveName, path);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<FileId> BackupIds(FileSystem& files, const std::string& gameFolder) {
    std::vector<FileId> ids;
    const std::string folder = BackupFolderOf(gameFolder);
    if (files.KindOf(folder.substr(0, folder.size() - 1)) != PathKind::Folder) return ids;
    for (const std::string& name : files.NamesIn(folder))
        if (std::optional<FileId> id = files.IdOf(folder + name)) ids.push_back(*id);
    return ids;
}

void RefuseLinkedSave(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                      const std::string& savePath, const RecordFile* save) {
    const bool open = save != nullptr && save->IsOpen();
    std::optional<FileId> id = open ? save->Id() : std::nullopt;
    if (!id) id = files.IdOf(savePath);
    if (id && Holds(BackupIds(files, gameFolder), *id))
        throw GuardFailure(Say(OwnText::SaveIsBackupFile, {Same(saveName), Same(savePath)}));
    // A save with another name too, another save's or any file's, would change that file with it, and no
    // copy nor mark would tell of it.
    if (const std::optional<uint32_t> links = open ? save->Links() : std::nullopt; links && *links > 1)
        throw GuardFailure(Say(OwnText::SaveHasLinks, {Same(saveName), Same(savePath)}));
}

std::string WriteGuarded(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                         RecordFile& save, const std::function<void()>& write) {
    RefuseLinkedSave(files, gameFolder, saveName, save.Path(), &save);
    std::string copy = BackUpSave(files, gameFolder, saveName);
    const std::string markPath = BackupFolderOf(gameFolder) + copy + kMarkSuffix;
    LayMark(files, markPath, saveName, copy);
    GuardedSave guarded(save, BackupIds(files, gameFolder));
    try {
        write();
        if (save.IsOpen()) save.Flush();
    } catch (const IoError& e) {
        throw HalfWritten(
            e.Code(),
            ReportText(e.what()) + " " +
                Win1251FromUtf8("Сохранение " + saveName +
                                " может быть записано не полностью. Копия до записи: " + CopyPath(gameFolder, copy)),
            CopyPath(gameFolder, copy));
    }
    files.Remove(markPath);
    return copy;
}

std::vector<InterruptedWrite> InterruptedWrites(FileSystem& files, const std::string& gameFolder) {
    std::vector<InterruptedWrite> found;
    const std::string folder = BackupFolderOf(gameFolder);
    if (files.KindOf(folder.substr(0, folder.size() - 1)) != PathKind::Folder) return found;
    bool atWork = false;
    bool asked = false;
    for (const std::string& name : files.NamesIn(folder)) {
        if (!name.ends_with(kMarkSuffix)) continue;
        const std::string save = SaveNameOfCopy(name);
        if (save.empty() || files.KindOf(folder + name) != PathKind::File) continue;
        if (!asked) {
            atWork = files.LockHeld(folder + kLockFileName);
            asked = true;
        }
        found.push_back({save, name.substr(0, name.size() - std::string(kMarkSuffix).size()), atWork});
    }
    std::sort(found.begin(), found.end(),
              [](const InterruptedWrite& a, const InterruptedWrite& b) { return a.copyName < b.copyName; });
    return found;
}

std::string InterruptedWritesText(const std::vector<InterruptedWrite>& writes, const std::string& gameFolder) {
    // A message box wraps the lines; each save and its copy on lines of their own, by their whole paths.
    std::string text;
    for (const InterruptedWrite& w : writes) {
        if (w.writerAtWork) continue;
        if (!text.empty()) text += "\n\n";
        text += "Запись в " + w.saveName + " была прервана:\nсохранение может быть записано не полностью.\n" +
                gameFolder + w.saveName + "\nКопия до записи:\n" + CopyPath(gameFolder, w.copyName);
    }
    return Win1251FromUtf8(text);
}

void ClearMarks(FileSystem& files, const std::string& gameFolder, const std::string& saveName) {
    for (const InterruptedWrite& w : InterruptedWrites(files, gameFolder))
        if (w.saveName == UpperAscii(saveName)) files.Remove(BackupFolderOf(gameFolder) + w.copyName + kMarkSuffix);
}

namespace {

// Whether a file of that name in that folder is one of the game's: any file in Backup, or the index or a
// save in the game folder.
bool NamesGameFile(FileSystem& files, const std::string& gameFolder, const std::optional<FileId>& where,
                   const std::string& name) {
    if (!where) return false;
    const std::string backup = BackupFolderOf(gameFolder);
    if (where == files.IdOf(backup.substr(0, backup.size() - 1))) return true;
    const std::vector<std::string>& own = GameFileNames();
    return where == files.IdOf(gameFolder.substr(0, gameFolder.size() - 1)) &&
           std::find(own.begin(), own.end(), UpperAscii(name)) != own.end();
}

}  // namespace

bool IsGameFile(FileSystem& files, const std::string& gameFolder, const std::string& asked,
                const std::vector<FileId>& gameFiles) {
    // The name the system makes of it: "TARVEL.SA4." and "C:TARVEL.SA4" are the save on Windows.
    const std::string path = files.FullPathOf(asked);
    const std::optional<FileId> target = files.IdOf(path);
    // A link that leads to no file yet might lead into Backup or onto a save that is not there.
    if (!target && files.KindOf(path) == PathKind::Link) return true;
    if (NamesGameFile(files, gameFolder, files.IdOf(FolderOf(path)), FileNameOf(path))) return true;
    return target && Holds(gameFiles, *target);
}

bool IsGameFile(FileSystem& files, const std::string& gameFolder, const std::string& path) {
    return IsGameFile(files, gameFolder, path, GameFileIds(files, gameFolder));
}

bool Holds(const std::vector<FileId>& ids, const FileId& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::vector<FileId> GameFileIds(FileSystem& files, const std::string& gameFolder) {
    std::vector<FileId> ids = BackupIds(files, gameFolder);
    const std::vector<std::string>& own = GameFileNames();
    for (const std::string& name : files.NamesIn(gameFolder))
        if (std::find(own.begin(), own.end(), UpperAscii(name)) != own.end())
            if (std::optional<FileId> id = files.IdOf(gameFolder + name)) ids.push_back(*id);
    return ids;
}

OpenGuard GameFilesGuard(FileSystem& files, const std::string& gameFolder, std::vector<FileId> ids, bool* refused) {
    return [&files, gameFolder, ids = std::move(ids), refused](const OpenedFile& f) {
        if (!Holds(ids, f.id) && !NamesGameFile(files, gameFolder, f.folder, f.name)) return 0;
        *refused = true;
        return int(kIoAccessDenied);
    };
}

std::string GameFileRefusal(const std::string& path) {
    return Win1251FromUtf8("Файл " + path + " - файл игры или её копий, экспорт в него запрещён");
}

void NoteRead(const std::string& reader) {
    EditorState& s = Shared();
    s.readStamps[reader] = s.files->StampOf(s.saveFile->Path());
}

bool ChangedSinceRead(const std::string& reader) {
    EditorState& s = Shared();
    auto it = s.readStamps.find(reader);
    return it != s.readStamps.end() && s.files->StampOf(s.saveFile->Path()) != it->second;
}

void WriteOpenSaveGuarded(const std::string& reader, const std::function<void()>& write) {
    EditorState& s = Shared();
    const std::string path = s.saveFile->Path();
    const std::string saveName = FileNameOf(path);
    WriteLock lock(*s.files, s.gameFolder, saveName);
    const FileStamp before = s.files->StampOf(path);
    // Whatever happens to the write, the writer and the readers that saw the save as it was before it
    // now see the program's own change, not another program's.
    struct Carry {
        EditorState& s;
        const std::string& path;
        const std::string& writer;
        const FileStamp& before;
        ~Carry() {
            const FileStamp after = s.files->StampOf(path);
            for (auto& [reader, stamp] : s.readStamps)
                if (stamp == before || reader == writer) stamp = after;
        }
    } carry{s, path, reader, before};
    WriteGuarded(*s.files, s.gameFolder, saveName, *s.saveFile, write);
}

}  // namespace tarvel
