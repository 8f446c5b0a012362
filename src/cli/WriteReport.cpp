// A write into a save planned in memory, done behind the backup and the guards, and told.

#include "cli/WriteReport.h"

#include "app/Backup.h"
#include "app/OwnTexts.h"
#include "app/SaveGuard.h"
#include "cli/Json.h"
#include "cli/TextTables.h"
#include "cli/Texts.h"
#include "hero/format/HeroBlock.h"
#include "items/format/ItemTable.h"
#include "platform/files/IoError.h"
#include "platform/files/MemoryFiles.h"
#include "platform/text/ReportText.h"

namespace tarvel::cli {

// ---- The report of a write ----------------------------------------------------------------------------------

namespace {

// The write into memory, and whether it gives any byte of the save a new value.
bool ChangesBytes(const Context& context, OpenSave& save, const SaveWrite& write) {
    MemoryFiles planned;
    planned.File(save.path);
    auto plan = planned.NewFile();
    plan->Assign(save.path);
    plan->Reset(1);
    write.write(*plan);
    bool changesBytes = false;
    OnFile(context, save.path, [&] {
        for (const auto& [offset, byte] : planned.Written(save.path)) {
            save.file->Seek(uint32_t(offset));
            uint8_t now = 0;
            try {
                now = save.file->ReadByte();
            } catch (const IoError& e) {
                if (e.Code() != kIoReadBeyondEnd) throw;
                changesBytes = true;  // a write past the end grows the save
                break;
            }
            if (now != byte) {
                changesBytes = true;
                break;
            }
        }
    });
    return changesBytes;
}

// The write for real, behind the backup and the guards; the backup's path.
std::string WriteSave(const Context& context, OpenSave& save, const SaveWrite& write) {
    // Another program's change since the read is not written over unless asked to: the save written in
    // place, or another file renamed over it.
    FileSystem& files = context.files;
    const std::optional<FileId> read = save.file->IsOpen() ? save.file->Id() : std::nullopt;
    const bool replaced = read && files.IdOf(save.path) != read;
    if (!context.line.force && (replaced || files.StampOf(save.path) != save.stamp))
        throw Refusal(save.path +
                          " was changed by another program after it was read; nothing written "
                          "(--force writes over it).",
                      Failure::Busy);
    // Written over, it is the file now at the save's path that is written, never the one renamed away.
    if (replaced) {
        save.file->Reset(1);
        if (const int code = save.file->LastOpenResult(); code != 0)
            throw Refusal(FileMessage(context, save.path, code) + "\nNothing was written into " + save.path + ".");
    }
    try {
        // The copy is taken and flushed, the write marked while it runs, the save flushed and closed after
        // its last byte.
        return BackupFolderOf(context.gameFolder) + WriteGuarded(
                                                        context.files, context.gameFolder, save.saveName, *save.file,
                                                        [&](RecordFile& file) {
                                                            write.write(file);
                                                            if (file.IsOpen()) file.Close();
                                                        },
                                                        SaveReopens::Rewinds);
    } catch (const HalfWritten& e) {
        throw Refusal(FileMessage(context, save.path, e.Code()) +
                      "\nThe save may be partly written. Its copy from before the write: " + e.CopyPath() + ".");
    } catch (const IoError& e) {
        // It failed before its first byte.
        throw Refusal(FileMessage(context, save.path, e.Code()) + "\nNothing was written into " + save.path + ".");
    } catch (const GuardFailure& e) {
        throw Refusal(ReportText(e.English()) + "\nNothing was written into " + save.path + ".",
                      e.Busy() ? Failure::Busy : Failure::Failed);
    } catch (const std::runtime_error& e) {
        throw Refusal(U8(ReportText(e.what())) + "\nNothing was written into " + save.path + ".");
    }
}

void TellJson(const Context& context, const OpenSave& save, const SaveWrite& write, bool changesBytes, bool saved,
              const std::string& backup) {
    JsonWriter json(context.out);
    json.BeginObject();
    FormatKey(json);
    json.Field("Command", write.command);
    json.Field("Slot", int64_t(save.slot));
    json.Field("SaveFile", save.saveName);
    json.Field("SavePath", save.path);
    json.Key("Changes");
    json.BeginArray();
    for (const Change& c : write.changes) ChangeJson(json, c);
    json.EndArray();
    json.Field("BytesChange", changesBytes);
    json.Field("DryRun", context.line.dryRun);
    json.Field("Saved", saved);
    json.Key("Backup");
    if (backup.empty())
        json.Null();
    else
        json.String(backup);
    json.EndObject();
    json.Finish();
}

void TellText(const Context& context, const OpenSave& save, const SaveWrite& write, bool changesBytes,
              const std::string& backup) {
    std::ostream& out = context.out;
    for (const Change& c : write.changes) out << LabelOf(save.slot, c.hero, c.row) << ": " << ChangeText(c) << '\n';
    const std::string savePath = TerminalText(save.path);
    if (!changesBytes) {
        out << "Nothing saved: the bytes of " << savePath << " stay as they were"
            << (write.changes.empty()        ? " (no field changes)"
                : write.unchangedWhy.empty() ? ""
                                             : " (" + write.unchangedWhy + ")")
            << ".\n";
    } else if (context.line.dryRun) {
        out << "Dry run: " << write.what << " of slot " << save.slot << " (" << savePath
            << ") not saved; no backup taken.\n";
    } else {
        if (!backup.empty()) out << "Backup: " << TerminalText(backup) << '\n';
        out << "Saved " << write.what << " of slot " << save.slot << " (" << savePath << ").\n";
    }
}

}  // namespace

SaveWrite HeroesWrite(const std::string& command, const OpenSave& save) {
    SaveWrite write{.command = command, .what = "heroes 1 to " + std::to_string(save.count)};
    // Every hero of the save goes back, each with the save opened anew.
    const HeroTable heroes = save.heroes;
    const int count = save.count;
    write.write = [heroes, count](RecordFile& file) {
        for (int n = 1; n <= count; ++n) SaveCharacter(file, n, heroes[size_t(n)]);
    };
    return write;
}

SaveWrite HeroItemsWrite(const std::string& command, const HeroItems& items) {
    SaveWrite write{.command = command, .what = "the items of hero " + std::to_string(items.hero)};
    const ItemModel model = items.model;
    write.write = [model](RecordFile& file) { SaveItems(file, model, model.inventoryMax, {}); };
    return write;
}

int FinishSaveWrite(const Context& context, OpenSave& save, const SaveWrite& write) {
    const bool changesBytes = ChangesBytes(context, save, write);
    const bool writes = changesBytes && !context.line.dryRun;
    const std::string backup = writes ? WriteSave(context, save, write) : std::string();
    if (context.line.json)
        TellJson(context, save, write, changesBytes, writes, backup);
    else if (!context.line.quiet)
        TellText(context, save, write, changesBytes, backup);
    return kExitOk;
}

}  // namespace tarvel::cli
