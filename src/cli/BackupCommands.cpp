// The copies of a save in the Backup folder: listing them, and putting one back.

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/Backup.h"
#include "app/SaveGuard.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/SaveOpen.h"
#include "cli/TextTables.h"
#include "cli/Texts.h"
#include "cli/Values.h"
#include "hero/format/HeroBlock.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"
#include "platform/text/ReportText.h"
#include "shell/format/SlotIndex.h"

namespace tarvel::cli {

namespace {

// "20261216-093015" as "2026-12-16 09:30:15".
std::string TimeShown(const std::string& stamp) {
    if (stamp.size() != 15) return stamp;
    return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " + stamp.substr(9, 2) + ":" +
           stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
}

// The days from 1970-01-01 to the day of the Gregorian calendar (Howard Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// "20261216-093015", the local time at which the copy was taken, in ISO 8601 with the offset from UTC
// that the local time had then: "2026-12-16T09:30:15+01:00". A time the clock skipped (the hour a summer
// time begins) is the moment it stands for, as the C library places it. A stamp that is no time is
// given as it is.
std::string IsoTime(const std::string& stamp) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (stamp.size() != 15 ||
        std::sscanf(stamp.c_str(), "%4d%2d%2d-%2d%2d%2d", &year, &month, &day, &hour, &minute, &second) != 6)
        return stamp;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    const std::time_t at = std::mktime(&local);
    if (at == std::time_t(-1)) return stamp;
    // The local time as if it were UTC, less the moment: the offset.
    const int64_t asUtc = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) * 86400 +
                          int64_t(local.tm_hour) * 3600 + int64_t(local.tm_min) * 60 + local.tm_sec;
    const int64_t offset = asUtc - int64_t(at);
    const int64_t minutes = (offset < 0 ? -offset : offset) / 60;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', int(minutes / 60),
                  int(minutes % 60));
    return text;
}

// Whether the copy reads as a save: the heroes read up to the first record not in use.
void CheckReadsAsASave(FileSystem& files, const std::string& path, const std::string& name) {
    auto copy = files.NewFile();
    copy->Assign(path);
    copy->Reset(1);
    if (int code = copy->LastOpenResult(); code != 0)
        throw Refusal(name + ": " + U8(ReportText(IoErrorText(code))) + "; nothing written.");
    try {
        HeroRecord hero;
        for (int n = 1; n <= kHeroCount; ++n) {
            ReadCharacter(*copy, n, hero);
            if (!InUse(hero.ClassID)) break;
        }
        copy->Close();
    } catch (const IoError& e) {
        throw Refusal(name + " does not read as a save (" + U8(ReportText(e.what())) + "); nothing written.");
    }
}

// The copy's bytes into a new file of the program's own beside the save, block by block and flushed, then
// that file in the save's place in one step: a stop or a full disk at any moment leaves the save as it was
// or the copy whole in its place, and a link at the save's name is replaced, never written through.
void PutInPlace(const Context& context, const std::string& from, const std::string& savePath,
                const std::string& saveName) {
    FileSystem& files = context.files;
    auto copy = files.NewFile();
    copy->Assign(from);
    copy->Reset(1);
    if (int code = copy->LastOpenResult(); code != 0) throw Refusal(FileMessage(context, from, code));
    const uint64_t size = files.StampOf(from).size;
    auto made = files.NewFile();
    std::string partial;
    try {
        partial = CreatePartial(*made, context.gameFolder, saveName);
    } catch (const IoError& e) {
        CloseQuietly(*copy);
        // The name is a pattern, no file's: nothing stands at it to be asked what it is.
        throw Refusal(context.gameFolder + saveName + ".*.partial: " + U8(ReportText(IoErrorText(e.Code()))) +
                      "\nNothing was written into " + savePath + ".");
    }
    int code = 0;
    try {
        std::vector<uint8_t> block(kCopyBlock);
        for (uint64_t done = 0; done < size;) {
            const size_t n = size_t(std::min<uint64_t>(kCopyBlock, size - done));
            copy->Read({block.data(), n});
            made->Write({block.data(), n});
            done += n;
        }
        made->Flush();
        made->Close();
    } catch (const IoError& e) {
        code = e.Code();
    }
    CloseQuietly(*copy);
    CloseQuietly(*made);
    if (code == 0) code = files.RenameOver(partial, savePath);
    if (code != 0) {
        files.Remove(partial);
        throw Refusal(FileMessage(context, savePath, code) + "\nThe save stays as it was; nothing was put back.");
    }
}

}  // namespace

std::string CopyAsked(const CommandLine& line, size_t operand) {
    return line.original ? "--original" : line.operands[operand];
}

std::optional<BackupCopy> ChosenCopy(const std::vector<BackupCopy>& copies, const CommandLine& line, size_t operand) {
    const std::string asked = CopyAsked(line, operand);
    for (const BackupCopy& c : copies) {
        if (line.original ? c.original : UpperAscii(c.name) == UpperAscii(asked)) return c;
        if (!line.original && !c.original && WholeNumber(asked) &&
            WholeNumberIn(asked, 1, INT64_MAX) == std::optional<int64_t>(int64_t(c.sequence)))
            return c;
    }
    return std::nullopt;
}

std::string NoCopy(int slot, const std::string& asked) {
    return "Slot " + std::to_string(slot) + " has no copy " + asked + " in Backup (tarvel backups " +
           std::to_string(slot) + " lists them)";
}

int RunBackups(const Context& context) {
    RequireGameFolder(context);
    const int slot = SlotOperand(context.line.operands[0]);
    const std::string saveName = FileNameOf(GamePath(context, SaveFileName(slot)));
    const std::string folder = BackupFolderOf(context.gameFolder);
    const std::vector<BackupCopy> copies = ListBackups(context.readFiles, context.gameFolder, saveName);
    std::ostream& out = context.out;
    if (context.line.json) {
        JsonWriter json(out);
        BeginSaveDocument(json, slot, saveName);
        CutShortJson(json, context, slot);
        json.Field("BackupFolder", folder);
        json.Key("Copies");
        json.BeginArray();
        for (const BackupCopy& c : copies) {
            json.BeginObject();
            json.Field("Copy", c.name);
            json.Field("Path", folder + c.name);
            json.Field("Original", c.original);
            // The original has no number.
            json.Key("Number");
            if (c.sequence != 0)
                json.Integer(int64_t(c.sequence));
            else
                json.Null();
            json.Field("Taken", IsoTime(c.stamp));
            json.Field("Bytes", int64_t(c.size));
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
        json.Finish();
        return kExitOk;
    }
    if (copies.empty()) {
        out << "No copies of " << saveName << " (slot " << slot << ") in " << TerminalText(folder) << ".\n";
        return kExitOk;
    }
    out << "Copies of " << saveName << " (slot " << slot << ") in " << TerminalText(folder) << ":\n";
    std::vector<std::vector<std::string>> rows = {{"Copy", "Number", "Taken", "Bytes"}};
    for (const BackupCopy& c : copies)
        rows.push_back({TerminalText(c.name),
                        c.original        ? "original"
                        : c.sequence == 0 ? "-"
                                          : std::to_string(c.sequence),
                        TimeShown(c.stamp), std::to_string(c.size)});
    PrintTable(out, rows);
    return kExitOk;
}

int RunRestore(const Context& context) {
    const CommandLine& line = context.line;
    RequireGameFolder(context);
    const std::string& gameFolder = context.gameFolder;
    const int slot = SlotOperand(line.operands[0]);
    // A dry run writes nothing, not even the lock.
    std::optional<WriteLock> lock;
    if (!line.dryRun) lock.emplace(context.files, gameFolder, SaveFileName(slot), LockWait(context));
    if (lock) {
        RemoveLeftovers(context.files, gameFolder);
        ClearFinishedMarks(context.files, gameFolder);
    }
    const std::string savePath = GamePath(context, SaveFileName(slot));
    const std::string saveName = FileNameOf(savePath);
    // Only a slot that the index names holds a save; the save itself need not read (it may be the one
    // a stop in the middle of a write left half-written), nor be there at all.
    const std::string indexPath = GamePath(context, kSlotIndexName);
    const SlotNameTable names = ReadIndex(context, indexPath);
    if (SlotEmpty(names[size_t(slot)].Str()))
        throw Refusal("Slot " + std::to_string(slot) + " is empty: " + indexPath +
                      " names no save there; nothing written.\nSee the slots: tarvel slots");
    const std::optional<BackupCopy> found = ChosenCopy(ListBackups(context.files, gameFolder, saveName), line, 1);
    if (!found) throw Refusal(NoCopy(slot, CopyAsked(line, 1)) + "; nothing written.");
    const BackupCopy& chosen = *found;
    const std::string from = BackupFolderOf(gameFolder) + chosen.name;
    CheckReadsAsASave(context.files, from, chosen.name);
    if (line.dryRun) {
        // What would be put back, as diff tells it; a save that is not there would be the copy whole.
        if (line.quiet) return kExitOk;
        if (!context.files.StampOf(savePath).exists) {
            if (line.json) {
                JsonWriter json(context.out);
                BeginSaveDocument(json, slot, saveName);
                json.Field("SavePath", savePath);
                json.Field("Against", from);
                json.Field("SaveMissing", true);
                json.EndObject();
                json.Finish();
            } else {
                context.out << "Dry run: " << TerminalText(savePath) << " is not there; " << TerminalText(chosen.name)
                            << " would be put in its place; nothing written.\n";
            }
            return kExitOk;
        }
        const int status = TellDiff(context, Open(context, slot, context.readFiles), from, true);
        if (!line.json)
            context.out << "Dry run: " << TerminalText(chosen.name) << " would be put back as "
                        << TerminalText(savePath) << " (slot " << slot << "); nothing written.\n";
        return status;
    }

    // The save as it is now is copied first; its pruning keeps the copy to put back.
    std::string before;
    if (const PathKind kind = context.files.KindOf(savePath); kind == PathKind::Folder || kind == PathKind::Other)
        throw Refusal(NotAFileMessage(savePath));
    if (context.files.StampOf(savePath).exists)
        before = BackupFolderOf(gameFolder) + BackUpSave(context.files, gameFolder, saveName, chosen.name);
    PutInPlace(context, from, savePath, saveName);
    ClearMarks(context.files, gameFolder, saveName);
    if (line.json) {
        JsonWriter json(context.out);
        json.BeginObject();
        FormatKey(json);
        json.Field("Command", "restore");
        json.Field("Slot", int64_t(slot));
        json.Field("SaveFile", saveName);
        json.Field("SavePath", savePath);
        json.Field("Restored", from);
        json.Key("Backup");
        if (before.empty())
            json.Null();
        else
            json.String(before);
        json.EndObject();
        json.Finish();
        return kExitOk;
    }
    if (line.quiet) return kExitOk;
    context.out << "Put " << TerminalText(chosen.name) << " back as " << TerminalText(savePath) << " (slot " << slot
                << ")" << (before.empty() ? std::string() : "; the save as it was is " + TerminalText(before)) << ".\n";
    return kExitOk;
}

}  // namespace tarvel::cli
