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

// What a mark says after the copy's name: the file its write goes into, "; the save's file: 2049:1234567".
constexpr const char* kMarkFileWords = "; the save's file: ";

std::string IdText(const FileId& id) { return std::to_string(id.volume) + ":" + std::to_string(id.file); }

// The mark names the save and the copy by its own name, and says so inside for a player who opens it,
// with the file the write goes into. Whether this call laid it: false when it was there already.
bool LayMark(FileSystem& files, const std::string& markPath, const std::string& saveName, const std::string& copy,
             const std::optional<FileId>& written) {
    auto mark = files.NewFile();
    mark->Assign(markPath);
    mark->CreateNew(1);
    const int code = mark->LastOpenResult();
    // The same copy named by a mark that is there already: the earlier write was cut short before it
    // changed the save, and the one mark tells of both.
    if (code == kIoFileExists && files.KindOf(markPath) == PathKind::File) return false;
    auto failed = [&](const std::string& why) {
        return GuardFailure(Say(OwnText::MarkFailed, {Same(saveName), Same(why)}));
    };
    if (code != 0) throw failed(IoErrorText(code));
    std::string text = "Writing " + saveName + "; the copy from before: " + copy;
    if (written) text += kMarkFileWords + IdText(*written);
    text += "\r\n";
    try {
        mark->Write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        mark->Flush();
        mark->Close();
    } catch (const IoError& e) {
        CloseQuietly(*mark);
        files.Remove(markPath);
        throw failed(e.what());
    }
    return true;
}

// The file a mark's write went into, as the mark says; none when it does not say or cannot be read.
std::optional<FileId> MarkedFile(FileSystem& files, const std::string& markPath, uint64_t size) {
    if (size == 0 || size > 4096) return std::nullopt;
    auto mark = files.NewFile();
    mark->Assign(markPath);
    mark->ResetForReading(1);
    if (mark->LastOpenResult() != 0) return std::nullopt;
    std::string text(size_t(size), '\0');
    try {
        mark->Read({reinterpret_cast<uint8_t*>(text.data()), text.size()});
        mark->Close();
    } catch (const IoError&) {
        CloseQuietly(*mark);
        return std::nullopt;
    }
    const size_t at = text.find(kMarkFileWords);
    if (at == std::string::npos) return std::nullopt;
    FileId id;
    uint64_t* part = &id.volume;
    bool digits = false;
    for (size_t i = at + std::string(kMarkFileWords).size(); i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (*part > (UINT64_MAX - 9) / 10) return std::nullopt;
            *part = *part * 10 + uint64_t(c - '0');
            digits = true;
        } else if (c == ':' && part == &id.volume && digits) {
            part = &id.file;
            digits = false;
        } else {
            break;
        }
    }
    if (part != &id.file || !digits) return std::nullopt;
    return id;
}

// A mark of the Backup folder, and whether its write in fact finished: the mark names the file the write
// went into, and the save is another file now.
struct FoundMark {
    InterruptedWrite write;
    bool finished = false;
};

// The marks that one listing of the folder names. A writer at work is asked of only when askWriter:
// the write that holds the lock itself knows it is the one.
std::vector<FoundMark> MarksIn(FileSystem& files, const std::string& gameFolder, const BackupListing& listing,
                               bool askWriter = true) {
    std::vector<FoundMark> found;
    const std::string folder = BackupFolderOf(gameFolder);
    bool atWork = false;
    bool asked = !askWriter;
    for (const FolderEntry& e : listing.entries) {
        const std::string& name = e.name;
        if (!name.ends_with(kMarkSuffix)) continue;
        const std::string save = SaveNameOfCopy(name);
        if (save.empty() || e.kind != PathKind::File) continue;
        if (!asked) {
            atWork = files.LockHeld(folder + kLockFileName);
            asked = true;
        }
        FoundMark mark{{save, name.substr(0, name.size() - std::string(kMarkSuffix).size()), atWork}};
        if (const std::optional<FileId> written = MarkedFile(files, folder + name, e.size)) {
            const std::optional<FileId> now = files.IdOf(gameFolder + save);
            mark.finished = now && *now != *written;
        }
        found.push_back(mark);
    }
    std::sort(found.begin(), found.end(),
              [](const FoundMark& a, const FoundMark& b) { return a.write.copyName < b.write.copyName; });
    return found;
}

std::vector<FoundMark> MarksIn(FileSystem& files, const std::string& gameFolder) {
    return MarksIn(files, gameFolder, ListBackupFolder(files, gameFolder));
}

// The marks of writes that in fact finished go, and from the listing too.
void ClearFinishedMarks(FileSystem& files, const std::string& gameFolder, BackupListing& listing) {
    for (const FoundMark& m : MarksIn(files, gameFolder, listing, false)) {
        if (!m.finished) continue;
        const std::string mark = m.write.copyName + kMarkSuffix;
        if (files.Remove(BackupFolderOf(gameFolder) + mark) == 0)
            std::erase_if(listing.entries, [&](const FolderEntry& e) { return e.name == mark; });
    }
}

// A save that is one of the files in Backup (by the identities ids), or of more than one name, is refused.
void RefuseLinked(const std::vector<FileId>& ids, const std::optional<FileId>& id, const std::optional<uint32_t>& links,
                  const std::string& saveName, const std::string& savePath) {
    if (id && Holds(ids, *id)) throw GuardFailure(Say(OwnText::SaveIsBackupFile, {Same(saveName), Same(savePath)}));
    // A save with another name too, another save's or any file's, would change that file with it, and no
    // copy nor mark would tell of it.
    if (links && *links > 1) throw GuardFailure(Say(OwnText::SaveHasLinks, {Same(saveName), Same(savePath)}));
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
    return GuardFailure(Say(OwnText::LockHeld, {Same(saveName), Same(path)}), GuardFailure::Kind::Busy);
}

// While a write runs, an open of the save refuses a file of Backup, a file of more than one name, and any
// file but the one at the save's path when the write began; the guard goes with the write.
struct GuardedSave {
    RecordFile& save;
    GuardedSave(RecordFile& file, std::vector<FileId> ids, std::optional<FileId> target) : save(file) {
        save.GuardOpens([ids = std::move(ids), target](const OpenedFile& f) {
            return Holds(ids, f.id) || f.links > 1 || (target && f.id != *target) ? int(kIoAccessDenied) : 0;
        });
    }
    ~GuardedSave() { save.GuardOpens({}); }
    GuardedSave(const GuardedSave&) = delete;
    GuardedSave& operator=(const GuardedSave&) = delete;
};

// The save as a write sees it: every operation goes to the save itself. Just before the first byte the
// mark is laid down, so that a write that fails before it leaves none; a close flushes what was written
// first, and Finish flushes the rest, once, before the mark goes. Every open finds the same file (the
// guard above), so one flush of any of its handles takes all that was written to the disk.
//
// The command line's writes open the save once: the file open when the write begins, when it is the one at
// the save's path, stays open, and a Reset of it (the writers open the save anew before each hero) goes back
// to its first byte instead of closing and opening it again, as long as it was opened with that record size
// and, for a Reset, for writing. After a Close, or with another file open, a Reset opens as it always does;
// the editors' Saves open it anew before each hero, as their writers ask.
class MarkedSave final : public RecordFile {
public:
    MarkedSave(FileSystem& files, RecordFile& save, std::string markPath, std::string saveName, std::string copy,
               std::optional<FileId> written, bool keepOpen, bool rewinds)
        : files_(files),
          save_(save),
          markPath_(std::move(markPath)),
          saveName_(std::move(saveName)),
          copy_(std::move(copy)),
          written_(written),
          keepOpen_(keepOpen),
          rewinds_(rewinds) {
        path_ = save.Path();
    }

    void Assign(const std::string& path) override {
        path_ = path;
        keepOpen_ = keepOpen_ && path == save_.Path();
        save_.Assign(path);
    }
    void Reset(uint32_t recordSize) override {
        if (Rewind(recordSize, true)) return;
        save_.Reset(recordSize);
        lastOpen_ = save_.LastOpenResult();
        keepOpen_ = lastOpen_ == 0;  // opened through the guard: the save's own file
    }
    void ResetForReading(uint32_t recordSize) override {
        if (Rewind(recordSize, false)) return;
        save_.ResetForReading(recordSize);
        lastOpen_ = save_.LastOpenResult();
        keepOpen_ = lastOpen_ == 0;
    }
    void Rewrite(uint32_t recordSize) override {
        Mark();
        mayHaveWritten_ = true;  // it empties the save
        atStart_ = false;
        save_.Rewrite(recordSize);
        lastOpen_ = save_.LastOpenResult();
        dirty_ = true;
    }
    void Seek(uint32_t record) override {
        save_.Seek(record);
        atStart_ = false;
    }
    void Read(std::span<uint8_t> record) override {
        ToStart();
        save_.Read(record);
    }
    void Write(std::span<const uint8_t> record) override {
        if (!save_.IsOpen()) throw IoError(kIoFileNotOpen);  // as the save itself would: nothing is written
        ToStart();
        Mark();
        // A write of more than one byte that fails may have written some of them; one byte fails whole.
        if (record.size() > 1) mayHaveWritten_ = true;
        save_.Write(record);
        mayHaveWritten_ = true;
        dirty_ = true;
    }
    void Close() override {
        if (dirty_ && save_.IsOpen()) {
            save_.Flush();
            dirty_ = false;
        }
        atStart_ = false;
        save_.Close();
    }
    void Flush() override {
        save_.Flush();
        dirty_ = false;
    }
    bool IsOpen() const override { return save_.IsOpen(); }
    std::optional<FileId> Id() const override { return save_.Id(); }
    void GuardOpens(OpenGuard guard) override { save_.GuardOpens(std::move(guard)); }

    // After the write: what is still unflushed goes to the disk.
    void Finish() {
        if (dirty_ && save_.IsOpen()) Flush();
    }
    bool MayHaveWritten() const { return mayHaveWritten_; }
    // The mark goes: after the flush of a finished write, or when no byte was written.
    void Unmark() {
        if (marked_ && (laid_ || mayHaveWritten_)) files_.Remove(markPath_);
        marked_ = false;
    }

private:
    // A Reset of the file that stays open: its next read or write begins at its first byte.
    bool Rewind(uint32_t recordSize, bool forWriting) {
        const std::optional<OpenMode> mode = rewinds_ && keepOpen_ ? save_.Mode() : std::nullopt;
        if (!mode || mode->recordSize != (recordSize == 0 ? 1 : recordSize) || (forWriting && !mode->writes))
            return false;
        atStart_ = true;
        lastOpen_ = 0;
        return true;
    }
    void ToStart() {
        if (!atStart_) return;
        save_.Seek(0);
        atStart_ = false;
    }
    void Mark() {
        if (marked_) return;
        laid_ = LayMark(files_, markPath_, saveName_, copy_, written_ ? written_ : save_.Id());
        marked_ = true;
    }

    FileSystem& files_;
    RecordFile& save_;
    std::string markPath_, saveName_, copy_;
    std::optional<FileId> written_;  // the file the write goes into, when known
    bool keepOpen_;                  // the file open is the save's own: a Reset keeps it open
    const bool rewinds_;             // a Reset of it rewinds it (the command line), else opens it anew
    bool atStart_ = true;            // a Reset kept it open: the next read or write begins at byte 0
    bool marked_ = false;            // the mark is there
    bool laid_ = false;              // this write laid it (it was not there from an earlier one)
    bool mayHaveWritten_ = false;    // a byte of the save may have changed
    bool dirty_ = false;             // written since the last flush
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
    for (const FolderEntry& e : files.EntriesIn(folder, [](const std::string&) { return true; }))
        if (e.id) ids.push_back(*e.id);
    return ids;
}

void RefuseLinkedSave(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                      const std::string& savePath, const RecordFile* save) {
    const bool open = save != nullptr && save->IsOpen();
    const std::optional<OpenFacts> facts = open ? save->Facts() : std::nullopt;
    std::optional<FileId> id = facts ? std::optional<FileId>(facts->id) : std::nullopt;
    if (!id) id = files.IdOf(savePath);
    RefuseLinked(BackupIds(files, gameFolder), id, facts ? std::optional<uint32_t>(facts->links) : std::nullopt,
                 saveName, savePath);
}

std::string WriteGuarded(FileSystem& files, const std::string& gameFolder, const std::string& saveName,
                         RecordFile& save, const std::function<void(RecordFile&)>& write, SaveReopens reopens) {
    RemoveLeftovers(files, gameFolder);
    // Backup is listed once for the whole write: its marks, its copies and the identities of the program's
    // own files in it all come from this listing, which the copy keeps up to date.
    BackupListing listing = ListBackupFolder(files, gameFolder);
    ClearFinishedMarks(files, gameFolder, listing);
    const std::vector<FileId> ids = IdsIn(listing);
    // The save's checks, once, on the file open: what it is and how many names it has, and whether it is the
    // file at the save's path now, which the write then keeps open from the copy to its last byte.
    const std::optional<FileId> target = files.IdOf(save.Path());
    const std::optional<OpenFacts> facts = save.IsOpen() ? save.Facts() : std::nullopt;
    std::optional<FileId> id = facts ? std::optional<FileId>(facts->id) : std::nullopt;
    if (!id) id = target;
    RefuseLinked(ids, id, facts ? std::optional<uint32_t>(facts->links) : std::nullopt, saveName, save.Path());
    const bool ownFile = facts && target && facts->id == *target && !Holds(ids, *target);
    std::string copy = BackUpSave(files, gameFolder, saveName, LocalTimeNow(), {}, &listing, ownFile ? &save : nullptr);
    const std::string markPath = BackupFolderOf(gameFolder) + copy + kMarkSuffix;
    GuardedSave guarded(save, ids, target);
    MarkedSave marked(files, save, markPath, saveName, copy, target, ownFile, reopens == SaveReopens::Rewinds);
    try {
        write(marked);
        marked.Finish();
        // A program that takes no lock (the game, a copy made by hand) may have put a file of its own at the
        // save's name meanwhile: the bytes then went into the file it replaced, which is no save any more,
        // and the save at the name is whole as that program left it.
        if (ownFile && files.IdOf(save.Path()) != target) {
            marked.Unmark();
            throw GuardFailure(Say(OwnText::SaveReplacedMeanwhile, {Same(saveName), Same(save.Path())}),
                               GuardFailure::Kind::Busy);
        }
    } catch (const IoError& e) {
        if (!marked.MayHaveWritten()) {
            // Not a byte written: the error alone is the report, and the mark goes with the write.
            marked.Unmark();
            throw;
        }
        throw HalfWritten(
            e.Code(),
            ReportText(e.what()) + " " +
                Win1251FromUtf8("Сохранение " + saveName +
                                " может быть записано не полностью. Копия до записи: " + CopyPath(gameFolder, copy)),
            CopyPath(gameFolder, copy));
    }
    marked.Unmark();
    return copy;
}

std::vector<InterruptedWrite> InterruptedWrites(FileSystem& files, const std::string& gameFolder) {
    std::vector<InterruptedWrite> found;
    for (const FoundMark& m : MarksIn(files, gameFolder))
        if (!m.finished) found.push_back(m.write);
    return found;
}

void ClearFinishedMarks(FileSystem& files, const std::string& gameFolder) {
    BackupListing listing = ListBackupFolder(files, gameFolder);
    ClearFinishedMarks(files, gameFolder, listing);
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
    for (const FoundMark& m : MarksIn(files, gameFolder))
        if (m.write.saveName == UpperAscii(saveName))
            files.Remove(BackupFolderOf(gameFolder) + m.write.copyName + kMarkSuffix);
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

std::string GameFileRefusal(const std::string& gameFolder, const std::string& path) {
    // The copies' names are too long for the message window's line: the folder stands for them.
    const std::string backup = BackupFolderOf(gameFolder);
    if (UpperAscii(FolderOf(path)) == UpperAscii(backup.substr(0, backup.size() - 1)))
        return Win1251FromUtf8("Экспорт в папку " + std::string(kBackupFolderName) +
                               " запрещён: в ней копии сохранений");
    return Win1251FromUtf8("Экспорт в ") + FileNameOf(path) + Win1251FromUtf8(" запрещён: это файл игры или его копия");
}

namespace {

// The save at its path now, as a window's note keeps it.
EditorState::SaveSeen SeenNow() {
    EditorState& s = Shared();
    const std::string& path = s.saveFile->Path();
    return {s.files->StampOf(path), s.files->IdOf(path)};
}

}  // namespace

void NoteRead(const std::string& reader) {
    EditorState& s = Shared();
    EditorState::SaveSeen seen = SeenNow();
    // The file the window reads is the one open, whatever lies at the path by now.
    if (s.saveFile->IsOpen())
        if (std::optional<FileId> id = s.saveFile->Id()) seen.id = id;
    s.readStamps[reader] = seen;
}

bool ChangedSinceRead(const std::string& reader) {
    EditorState& s = Shared();
    auto it = s.readStamps.find(reader);
    return it != s.readStamps.end() && SeenNow() != it->second;
}

bool WriteOpenSaveGuarded(const std::string& reader, const std::function<bool()>& ask,
                          const std::function<void(RecordFile&)>& write) {
    EditorState& s = Shared();
    RecordFile& save = *s.saveFile;
    const std::string path = save.Path();
    const std::string saveName = FileNameOf(path);
    // Another writer's change, made while this Save waited for the lock, is seen too.
    WriteLock lock(*s.files, s.gameFolder, saveName);
    if (ChangedSinceRead(reader) && !ask()) return false;
    const EditorState::SaveSeen before = SeenNow();
    // A save replaced since it was opened (another program renamed a file over it): the write goes into
    // the file at the path, never into the one that is gone.
    if (!save.IsOpen() || (before.id && save.Id() != before.id)) {
        save.Reset(1);
        if (const int code = save.LastOpenResult(); code != 0) throw IoError(code);
    }
    // Whatever happens to the write, the writer and the readers that saw the save as it was before it
    // now see the program's own change, not another program's.
    struct Carry {
        EditorState& s;
        const std::string& writer;
        const EditorState::SaveSeen& before;
        ~Carry() {
            const EditorState::SaveSeen after = SeenNow();
            for (auto& [reader, seen] : s.readStamps)
                if (seen == before || reader == writer) seen = after;
        }
    } carry{s, reader, before};
    WriteGuarded(*s.files, s.gameFolder, saveName, save, write);
    return true;
}

}  // namespace tarvel
