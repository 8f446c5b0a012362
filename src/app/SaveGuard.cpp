#include "app/SaveGuard.h"

#include <algorithm>
#include <thread>

#include "app/Backup.h"
#include "app/EditorState.h"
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
GuardFailure LockRefused(const std::string& saveName, const std::string& path, int code) {
    return GuardFailure(Say(OwnText::LockRefused, {Same(saveName), Same(path), Same(IoErrorText(code))}));
}
GuardFailure LockHeld(const std::string& saveName, const std::string& path) {
    return GuardFailure(Say(OwnText::LockHeld, {Same(saveName), Same(path)}));
}

}  // namespace

WriteLock::WriteLock(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                     std::chrono::milliseconds wait) {
    PrepareBackupFolder(files, gameFolder, saveName);
    const std::string path = BackupFolderOf(gameFolder) + kLockFileName;
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const int code = files.TryLock(path, held_);
        if (code == 0) return;
        if (code != kIoSharingViolation) throw LockRefused(saveName, path, code);
        if (std::chrono::steady_clock::now() >= until) throw LockHeld(saveName, path);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string WriteGuarded(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                         RecordFile& save, const std::function<void()>& write) {
    std::string copy = BackUpSave(files, gameFolder, saveName);
    const std::string markPath = BackupFolderOf(gameFolder) + copy + kMarkSuffix;
    LayMark(files, markPath, saveName, copy);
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
    for (const std::string& name : files.NamesIn(folder)) {
        if (!name.ends_with(kMarkSuffix)) continue;
        const std::string save = SaveNameOfCopy(name);
        if (save.empty() || files.KindOf(folder + name) != PathKind::File) continue;
        found.push_back({save, name.substr(0, name.size() - std::string(kMarkSuffix).size())});
    }
    std::sort(found.begin(), found.end(),
              [](const InterruptedWrite& a, const InterruptedWrite& b) { return a.copyName < b.copyName; });
    return found;
}

std::string InterruptedWritesText(const std::vector<InterruptedWrite>& writes, const std::string& gameFolder) {
    // A message box wraps the lines; each save and its copy on lines of their own, by their whole paths.
    std::string text;
    for (const InterruptedWrite& w : writes) {
        if (!text.empty()) text += "\n\n";
        text += "Запись в " + w.saveName + " была прервана:\nсохранение может быть записано не полностью.\n" +
                gameFolder + w.saveName + "\nКопия до записи:\n" + CopyPath(gameFolder, w.copyName);
    }
    return Win1251FromUtf8(text);
}

void ClearMarks(FileSystem& files, const std::string& gameFolder, const std::string& saveName) {
    for (const InterruptedWrite& w : InterruptedWrites(files, gameFolder))
        if (w.saveName == saveName) files.Remove(BackupFolderOf(gameFolder) + w.copyName + kMarkSuffix);
}

bool IsGameFile(FileSystem& files, const std::string& gameFolder, const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    const std::string parent = cut == std::string::npos ? "." : cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
    const std::string name = FileNameOf(path);
    const std::optional<FileId> target = files.IdOf(path);
    const std::optional<FileId> where = files.IdOf(parent);
    const std::string backup = BackupFolderOf(gameFolder);
    if (where && where == files.IdOf(backup.substr(0, backup.size() - 1))) return true;
    const bool inGameFolder = where && where == files.IdOf(gameFolder.substr(0, gameFolder.size() - 1));
    std::vector<std::string> own = {"TARVEL.SAV"};
    for (char k = '0'; k <= '9'; ++k) own.push_back(std::string("TARVEL.SA") + k);
    for (const std::string& file : own) {
        if (target && target == files.IdOf(gameFolder + file)) return true;
        if (inGameFolder && UpperAscii(name) == file) return true;
    }
    return false;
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
