// The item exchange file: its bytes, the writer with its question and messages, the reader with its
// kind check, and the kind names.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>

#include "GameFolder.h"
#include "TracedFiles.h"
#include "app/EditorState.h"
#include "exchange/format/ItemExchange.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarvel {
namespace {

using fixtures::Bytes;
using fixtures::TempFolder;

// Converts a UTF-8 literal to Windows-1251 bytes, so that expected messages compare byte for byte
// with the texts the code under test builds.
std::string W(std::string_view utf8) { return Win1251FromUtf8(utf8); }

// Keeps what the player was told and asked, and answers the questions from a script.
class ScriptedDialogs final : public Dialogs {
public:
    // Answers are used front to back, one per AskYesNo. The TracedFiles object is only referenced,
    // so it must outlive these dialogs, because it is read at every question.
    explicit ScriptedDialogs(const fixtures::TracedFiles& files, std::deque<bool> answers = {})
        : files_(files), answers_(std::move(answers)) {}

    void ShowInfo(std::string_view text) override { infos.emplace_back(text); }
    // Records the question and how many files were open at that moment, then hands out the next
    // scripted answer. Running out of answers fails the test and answers no, so a question nobody
    // planned for cannot overwrite a file.
    bool AskYesNo(std::string_view text) override {
        questions.emplace_back(text);
        openAtQuestion.push_back(files_.OpenNow());
        if (answers_.empty()) {
            ADD_FAILURE() << "a question the test did not expect";
            return false;
        }
        bool answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    // Every ShowInfo text, in order. Tests compare the whole vector, so an extra, missing or
    // reordered message fails.
    std::vector<std::string> infos;
    std::vector<std::string> questions;
    std::vector<int> openAtQuestion;  // files open while each question was asked

private:
    const fixtures::TracedFiles& files_;
    std::deque<bool> answers_;
};

// An item whose every byte differs, so a byte in the wrong place shows.
const ItemRecord kItem{.FileOffset = 4424 + 16 * 37,
                       .Byte1 = 0x08,
                       .Byte2 = 0x9A,
                       .Byte3 = 0x01,
                       .Byte4 = 0xFF,
                       .Value5 = 0x44332211,
                       .Value6 = 0xC8B7A6F5,
                       .Word7 = 0xBEEF,
                       .Word8 = 0x0102};
// kItem from offset 21: Byte1 to Byte4, three zeros, Value5, Value6, Word7, Word8.
const Bytes kItemTail = {0x08, 0x9A, 0x01, 0xFF, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33,
                         0x44, 0xF5, 0xA6, 0xB7, 0xC8, 0xEF, 0xBE, 0x02, 0x01};

// kItem as a slot at fileOffset takes it in.
ItemRecord ItemAt(int32_t fileOffset) {
    // Only FileOffset is replaced, because the reader takes the slot's offset from its argument,
    // not from the file. So ItemAt(5000) is what reading kItem's file into a slot at 5000 should
    // give.
    ItemRecord item = kItem;
    item.FileOffset = fileOffset;
    return item;
}

// A file: the 21 bytes of the kind name (length byte and 20 characters), then kItemTail with the given
// Reserved bytes.
Bytes FileOf(std::string_view head, std::array<uint8_t, 3> reserved = {0, 0, 0}) {
    // A head of the wrong length is reported as a failure, but the bytes are still built from it.
    EXPECT_EQ(head.size(), 21u);
    Bytes file(head.begin(), head.end());
    file.insert(file.end(), kItemTail.begin(), kItemTail.end());
    // Offset 25 is just past Byte1 to Byte4 (21 + 4), where kItemTail holds three zeros, so only
    // the Reserved bytes change. The result is 21 + 19 = 40 bytes, one exchange record.
    std::copy(reserved.begin(), reserved.end(), file.begin() + 25);
    return file;
}

// The path goes through W because it may hold Cyrillic, while stored and wanted kind names in
// Mismatch are used as raw bytes, as they come from the file.
std::string Creation(const std::string& path) { return W("Ошибка при создании Файла ") + W(path) + "!"; }
std::string Question(const std::string& path) { return W("Файл ") + W(path) + W(" существует, записать наверх?"); }
std::string Mismatch(std::string_view stored, std::string_view wanted) {
    return W("В данном файле находятся данные для ") + std::string(stored) + W(", а нужны - ") + std::string(wanted);
}

const std::string kSpaces20(20, ' ');

// Builds the path from UTF-8 through u8string, so Cyrillic names reach the same file the code
// under test opens.
std::filesystem::path Fs(const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); }

// Each case pairs a kind name with the 21 bytes expected at the start of the file. Names shorter
// than 20 characters are padded with spaces after the length byte. A 25-character name is cut to
// its first 20 characters and gets length 20, so the head never runs into the item bytes.
TEST(ItemExchange, WriterLaysOutTheRecord) {
    struct Case {
        std::string kind;
        std::string head;  // offsets 0 to 20: the length byte as an octal escape (\24 is 20), the characters
    };
    const Case cases[] = {
        {"", std::string("\x00", 1) + "                    "},
        {"Amulet", "\6Amulet              "},
        {"ABCDEFGHIJKLMNOPQRST", "\24ABCDEFGHIJKLMNOPQRST"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", "\24ABCDEFGHIJKLMNOPQRST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempFolder dir;
        const std::string path = dir / "item.tvx";
        fixtures::TracedFiles files;
        ScriptedDialogs dialogs(files);
        // Cleared before the call and checked afterwards: the writer must leave the shared
        // yes-answer flag to the windows.
        Shared().answerYes = false;

        const ItemFileWrite done = WriteItemFile(files, dialogs, kItem, c.kind, path);

        EXPECT_EQ(fixtures::ReadAll(path), FileOf(c.head));
        EXPECT_TRUE(dialogs.questions.empty()) << "a new file is written without a question";
        EXPECT_TRUE(dialogs.infos.empty());
        EXPECT_FALSE(done.existed) << "it tells that it asked nothing";
        EXPECT_TRUE(done.written);
        EXPECT_EQ(done.createResult, 0);
        EXPECT_FALSE(Shared().answerYes) << "the windows' answer is theirs to set";
        EXPECT_EQ(files.OpenNow(), 0);
    }
}

TEST(ItemExchange, RecordLayoutBothWays) {
    // Three seeds of arbitrary 40-byte records show that decoding and then encoding keeps every
    // byte, including Reserved and any length byte.
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Bytes any = fixtures::Background(kExchangeRecordSize, seed);
        ExchangeBytes bytes{};
        std::copy(any.begin(), any.end(), bytes.begin());
        EXPECT_EQ(EncodeExchangeRecord(DecodeExchangeRecord(bytes)), bytes);
    }
    // A known file checks each decoded field: length 4, all 20 characters with their padding, the
    // three Reserved bytes, and the item that ItemOf places at slot offset 5000.
    const ItemExchangeRecord record = DecodeExchangeRecord([] {
        ExchangeBytes b{};
        Bytes file = FileOf("\4Ring                ", {0xAB, 0xCD, 0xEF});
        std::copy(file.begin(), file.end(), b.begin());
        return b;
    }());
    EXPECT_EQ(record.KindLength, 4);
    EXPECT_EQ(std::string(record.KindChars.begin(), record.KindChars.end()), "Ring" + std::string(16, ' '));
    EXPECT_EQ(record.Reserved, (std::array<uint8_t, 3>{0xAB, 0xCD, 0xEF}));
    EXPECT_EQ(ItemOf(record, 5000), ItemAt(5000));
}

// The stored name is the first length characters, but at most 20, and must equal the wanted name
// exactly: case and trailing spaces count, and a prefix is not enough. Any takes every file. With
// length 21 the stored name is all 20 characters. Even a wanted 21-character name ending in 0x08,
// the first item byte, does not match, so the comparison never reads past the name.
TEST(ItemExchange, ReaderTakesOnlyTheWantedKind) {
    const std::string ring = "\4Ring                ";
    const std::string longRing = "\25Ring                ";    // length 21
    const std::string longSword = "\377Sword               ";  // length 255
    const std::string empty = std::string("\x00", 1) + kSpaces20;
    struct Case {
        const char* name;
        Bytes file;
        std::string wanted;
        std::string message;  // empty when the item is taken
    };
    const Case cases[] = {
        {"exact kind, Reserved ignored", FileOf(ring, {0xAB, 0xCD, 0xEF}), "Ring", ""},
        {"any kind", FileOf(ring, {0xAB, 0xCD, 0xEF}), "Any", ""},
        {"Sword into the amulet", FileOf("\5Sword               "), "Amulet", Mismatch("Sword", "Amulet")},
        {"case counts, stored lower", FileOf("\4ring                "), "Ring", Mismatch("ring", "Ring")},
        {"case counts, wanted lower", FileOf(ring), "ring", Mismatch("Ring", "ring")},
        {"the spaces are not the name", FileOf(ring), "Ring ", Mismatch("Ring", "Ring ")},
        {"a prefix is not the name", FileOf(ring), "Rin", Mismatch("Ring", "Rin")},
        {"length 21 never matches", FileOf(longRing), "Ring", Mismatch("Ring" + std::string(16, ' '), "Ring")},
        {"length 21 looks no further", FileOf(longRing), "Ring" + std::string(16, ' ') + "\x08",
         Mismatch("Ring" + std::string(16, ' '), "Ring" + std::string(16, ' ') + "\x08")},
        {"length 21 with any", FileOf(longRing), "Any", ""},
        {"length 255", FileOf(longSword), "Sword", Mismatch("Sword" + std::string(15, ' '), "Sword")},
        {"length 255 with any", FileOf(longSword), "Any", ""},
        {"empty name", FileOf(empty), "Ring", Mismatch("", "Ring")},
        {"empty name wanted", FileOf(empty), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = dir / "item.tvx";
        fixtures::WriteAll(path, c.file);
        fixtures::TracedFiles files;
        ScriptedDialogs dialogs(files);

        // On a mismatch the reader returns kEmptyRecord and shows exactly one message naming both
        // kinds.
        ItemRecord got = ReadItemFile(files, dialogs, c.wanted, path, 5000);

        if (c.message.empty()) {
            EXPECT_EQ(got, ItemAt(5000));
            EXPECT_TRUE(dialogs.infos.empty());
        } else {
            EXPECT_EQ(got, kEmptyRecord);
            EXPECT_EQ(dialogs.infos, std::vector<std::string>{c.message});
        }
        EXPECT_TRUE(dialogs.questions.empty());
        EXPECT_EQ(files.OpenNow(), 0);
        EXPECT_EQ(fixtures::ReadAll(path), c.file) << "reading leaves the file as it was";
    }
}

TEST(ItemExchange, ReaderReadsTheFirstFortyBytes) {
    const Bytes full = FileOf("\4Ring                ");
    struct Case {
        size_t size;
        int code;  // 0 when the item is taken
    };
    // A file shorter than 40 bytes makes the reader throw IoError with kIoReadBeyondEnd instead of
    // showing a message. At 40 bytes or more the item is read, and the bytes after the record are
    // ignored.
    const Case cases[] = {{0, kIoReadBeyondEnd}, {39, kIoReadBeyondEnd}, {40, 0}, {41, 0}, {400, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TempFolder dir;
        const std::string path = dir / "item.tvx";
        Bytes file = full;
        // Shortens the file, or pads it with 0x5A rather than zeros, so that bytes past the record
        // would show if they were read.
        file.resize(c.size, 0x5A);
        fixtures::WriteAll(path, file);
        fixtures::TracedFiles files;
        ScriptedDialogs dialogs(files);

        int code = 0;
        // The code stays 0 when the item is read, which matches the cases where no error is
        // expected.
        try {
            EXPECT_EQ(ReadItemFile(files, dialogs, "Ring", path, 5000), ItemAt(5000));
        } catch (const IoError& e) {
            code = e.Code();
        }
        EXPECT_EQ(code, c.code);
        // Exactly one open for each size, and it is closed again even when the read throws.
        EXPECT_EQ(files.Counts().opened, 1);
        EXPECT_EQ(files.OpenNow(), 0) << "the file is closed also when the read fails";
        EXPECT_TRUE(dialogs.infos.empty());
    }
}

TEST(ItemExchange, ReaderWithoutAFileSaysSo) {
    TempFolder dir;
    // A missing file, a folder bearing the file's name and a file inside a missing folder each
    // give one "cannot open" message and an empty record.
    std::filesystem::create_directory(dir.Path() + "folder.tvx");
    for (const std::string& path : {dir / "missing.tvx", dir / "folder.tvx", dir / "no-such-folder/item.tvx"}) {
        SCOPED_TRACE(path);
        fixtures::TracedFiles files;
        ScriptedDialogs dialogs(files);
        EXPECT_EQ(ReadItemFile(files, dialogs, "Ring", path, 5000), kEmptyRecord);
        EXPECT_EQ(dialogs.infos, std::vector<std::string>{W("Не удалось открыть файл ") + path});
        EXPECT_EQ(files.OpenNow(), 0);
    }
    // Reading a missing file must not create it.
    EXPECT_FALSE(fixtures::Exists(dir / "missing.tvx")) << "reading creates nothing";
}

// A long path in a sentence gives way in the middle: folders first, keeping the drive, the last folder and
// the file name; then characters. The sentence never has more than 255 characters.
TEST(ItemExchange, LongPathsAreShortenedInTheMiddle) {
    const std::string e = "\x85";  // "…"
    std::string folders = "C:\\";
    // 3 + 30 × 9 = 273 characters of folders. first22 is the first 22 folders, 201 characters.
    for (int k = 1; k <= 30; ++k) folders += "folder" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "\\";
    std::string first22 = "C:\\";
    for (int k = 1; k <= 22; ++k) first22 += "folder" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "\\";
    const std::string longName = "C:\\a\\" + std::string(300, 'x') + ".tvx";
    const std::string before = W("Файл "), after = W(" существует, записать наверх?");
    struct Case {
        const char* what;
        std::string before, path, after;
        size_t width;  // the most characters that fit the window's line
        std::string expected;
    } cases[] = {
        {"fits whole", "<", "C:\\one\\two\\item.tvx", ">", 100, "<C:\\one\\two\\item.tvx>"},
        {"one folder gives way", "<", "C:\\one\\two\\three\\item.tvx", ">", 25,
         "<C:\\one\\" + e + "\\three\\item.tvx>"},
        {"all folders between the drive and the last give way", "<", "C:\\one\\two\\three\\item.tvx", ">", 24,
         "<C:\\" + e + "\\three\\item.tvx>"},
        {"a server and share stay", "", "\\\\srv\\share\\a\\b\\c\\f.tvx", "", 22,
         "\\\\srv\\share\\" + e + "\\c\\f.tvx"},
        {"a path from the root", "", "/tmp/a/b/c/f.tvx", "", 12, "/" + e + "/c/f.tvx"},
        {"255 characters at most", before, folders + "last\\name.tvx", after, 1000,
         before + first22 + e + "\\last\\name.tvx" + after},
        {"then the last folder is shortened in the middle, more of its end kept", "<",
         "C:\\one\\two\\last_folder_here\\item.tvx", ">", 26, "<C:\\" + e + "\\las" + e + "r_here\\item.tvx>"},
        {"a last folder alone is shortened without a mark before it", "", "C:\\last_folder_here\\item.tvx", "", 20,
         "C:\\la" + e + "_here\\item.tvx"},
        {"then the last folder goes; the file name is never cut", "<",
         "C:\\one\\two\\last_folder_here\\a_long_item_name.tvx", ">", 26, "<C:\\" + e + "\\a_long_item_name.tvx>"},
        {"a name that cannot fit stays whole", "", "C:\\one\\two\\a_long_item_name.tvx", "", 10,
         "C:\\" + e + "\\a_long_item_name.tvx"},
        {"a name without folders stays whole", "", "C:\\a_long_item_name.tvx", "", 10, "C:\\a_long_item_name.tvx"},
        {"only a name beyond 255 characters loses characters in the middle, more of its end kept", before, longName,
         after, 60, before + "C:\\" + e + "\\" + std::string(71, 'x') + e + std::string(140, 'x') + ".tvx" + after},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stands in for measuring against the window's line: here a text fits when it has at most
        // width characters.
        auto fits = [&c](std::string_view text) { return text.size() <= c.width; };
        const std::string got = SentenceWithPath(c.before, c.path, c.after, fits);
        EXPECT_EQ(got, c.expected);
        EXPECT_LE(got.size(), kMessageCapacity);
    }
}

// Sizes 0, 39 and 100 show that any existing file, even an empty or short one, brings the
// question. No leaves its bytes untouched; yes leaves exactly the 40-byte record, so the 100-byte
// file is cut short.
TEST(ItemExchange, WriterAsksBeforeOverwriting) {
    struct Case {
        size_t sizeBefore;
        bool answer;
    };
    const Case cases[] = {{0, false}, {39, false}, {100, false}, {0, true}, {39, true}, {100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sizeBefore) + (c.answer ? " yes" : " no"));
        TempFolder dir;
        const std::string path = dir / "Кольцо 1.tvx";  // the question names it in Windows-1251
        const Bytes before = fixtures::Background(c.sizeBefore, 7);
        fixtures::WriteAll(path, before);
        fixtures::TracedFiles files;
        ScriptedDialogs dialogs(files, {c.answer});

        WriteItemFile(files, dialogs, kItem, "Ring", path);

        EXPECT_EQ(dialogs.questions, std::vector<std::string>{Question(path)});
        // The writer must have closed its files before asking, so nothing stays open while the
        // player decides.
        EXPECT_EQ(dialogs.openAtQuestion, std::vector<int>{0}) << "the question is asked with the file closed";
        EXPECT_TRUE(dialogs.infos.empty());
        EXPECT_EQ(fixtures::ReadAll(path), c.answer ? FileOf("\4Ring                ") : before);
        EXPECT_EQ(files.OpenNow(), 0);
    }
}

TEST(ItemExchange, WriterTellsWhenItCannotCreate) {
    TempFolder dir;
    const std::string missingFolder = dir / "нет такой папки/Кольцо.tvx";
    const std::string folderInTheWay = dir / "Кольцо.tvx";  // neither opens nor can be created
    std::filesystem::create_directory(Fs(folderInTheWay));
    for (const std::string& path : {missingFolder, folderInTheWay}) {
        SCOPED_TRACE(path);
        fixtures::TracedFiles files;
        ScriptedDialogs dialogs(files);

        WriteItemFile(files, dialogs, kItem, "Ring", path);

        // A path that cannot be opened is treated like a missing file: no question, only the
        // creation error, and no open is counted.
        EXPECT_TRUE(dialogs.questions.empty()) << "what does not open counts as absent";
        EXPECT_EQ(dialogs.infos, std::vector<std::string>{Creation(path)});
        EXPECT_EQ(files.Counts().opened, 0);
    }
    // The writer creates no missing folders and leaves the folder in the way as it was.
    EXPECT_FALSE(fixtures::Exists(dir / "нет такой папки"));
    EXPECT_TRUE(std::filesystem::is_directory(Fs(folderInTheWay)));
}

// Keeps a file from opening for reading and writing while it lives: immutable on POSIX, where the tests may
// run as root, whom permission bits do not stop; held open without sharing on Windows, as by another program.
class WriteRefused {
public:
    // On Windows a handle with share mode 0 blocks other opens while it is held. On POSIX the file
    // is marked immutable with chattr, and that counts only when the command returns 0.
    explicit WriteRefused(std::string path) : path_(std::move(path)) {
#ifdef _WIN32
        handle_ = CreateFileW(Fs(path_).wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
#else
        immutable_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
#endif
    }
    // Undoes only what the constructor managed, so a failed chattr is never reversed.
    ~WriteRefused() {
#ifdef _WIN32
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
        if (immutable_) std::system(("chattr -i '" + path_ + "'").c_str());
#endif
    }
    // Not copyable, so the handle is closed, or the flag cleared, exactly once.
    WriteRefused(const WriteRefused&) = delete;
    WriteRefused& operator=(const WriteRefused&) = delete;

    // Whether the file now really refuses the open.
    bool Holds() const {
        // Probes through the platform's real file layer rather than TracedFiles. A nonzero
        // LastOpenResult after Reset means the open really was refused; otherwise the test is
        // skipped.
        auto probe = PlatformFiles().NewFile();
        probe->Assign(path_);
        probe->Reset(kExchangeRecordSize);
        return probe->LastOpenResult() != 0;
    }

private:
    std::string path_;
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    bool immutable_ = false;
#endif
};

TEST(ItemExchange, FileThatDoesNotOpenForWritingCountsAsAbsent) {
    TempFolder dir;
    const std::string path = dir / "item.tvx";
    const Bytes before = FileOf("\4Ring                ");
    fixtures::WriteAll(path, before);
    fixtures::TracedFiles files;
    ScriptedDialogs dialogs(files);
    {
        WriteRefused guard(path);
        if (!guard.Holds()) GTEST_SKIP() << "no way to keep a file from being written here";

        // The refused file counts as absent: no question, only the creation error, even though the
        // file exists.
        WriteItemFile(files, dialogs, kItem, "Bracelet", path);
        EXPECT_TRUE(dialogs.questions.empty());
        EXPECT_EQ(dialogs.infos, std::vector<std::string>{Creation(path)});

        dialogs.infos.clear();
        EXPECT_EQ(ReadItemFile(files, dialogs, "Ring", path, 5000), kEmptyRecord);
        EXPECT_EQ(dialogs.infos, std::vector<std::string>{W("Не удалось открыть файл ") + path})
            << "the reader says that it cannot open the file";
        EXPECT_EQ(files.OpenNow(), 0);
    }
    // After the guard is gone, the file still holds the bytes written before.
    EXPECT_EQ(fixtures::ReadAll(path), before);
}

TEST(ItemExchange, WrittenItemsReadBack) {
    struct Case {
        ItemRecord item;
        std::string written;
        std::string wanted;
        ItemRecord expected;
        std::string message;
    };
    // What an empty slot gives back after writing and reading at 5000: FileOffset 5000 and zero in
    // every other field.
    const ItemRecord zeros{.FileOffset = 5000};
    const Case cases[] = {
        {kItem, "Ring", "Ring", ItemAt(5000), ""},
        {kItem, "Ring", "Any", ItemAt(5000), ""},
        {kItem, "Ring", "Bracelet", kEmptyRecord, Mismatch("Ring", "Bracelet")},
        {kEmptyRecord, "Ring", "Ring", zeros, ""},  // an empty slot is written too, and reads back as zeros
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written + " read as " + c.wanted);
        TempFolder dir;
        const std::string path = dir / "item.tvx";
        fixtures::TracedFiles files;
        ScriptedDialogs dialogs(files);

        WriteItemFile(files, dialogs, c.item, c.written, path);
        EXPECT_EQ(ReadItemFile(files, dialogs, c.wanted, path, 5000), c.expected);

        // Only the kind mismatch shows a message; every other round trip is silent.
        EXPECT_EQ(dialogs.infos, c.message.empty() ? std::vector<std::string>{} : std::vector{c.message});
        EXPECT_EQ(files.OpenNow(), 0);
    }
}

TEST(ItemExchange, KindOfEverySlot) {
    // Both rings share one kind name, as do both bracelets, so the kind check accepts an item from
    // either slot of the pair.
    const std::pair<EquipmentSlot, std::string_view> cases[] = {
        {EquipmentSlot::Amulet, "Amulet"},
        {EquipmentSlot::Helm, "Helm"},
        {EquipmentSlot::Plate, "Plate"},
        {EquipmentSlot::Shield, "Shield"},
        {EquipmentSlot::Sword, "Sword"},
        {EquipmentSlot::Axe, "Axe"},
        {EquipmentSlot::Bow, "Bow"},
        {EquipmentSlot::Arrows, "Arrows"},
        {EquipmentSlot::Ring1, "Ring"},
        {EquipmentSlot::Ring2, "Ring"},
        {EquipmentSlot::Bracelet1, "Bracelet"},
        {EquipmentSlot::Bracelet2, "Bracelet"},
    };
    // Fails to compile if a slot is added to kEquipmentCount without a row here.
    static_assert(std::size(cases) == kEquipmentCount);
    for (const auto& [slot, kind] : cases) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(KindNameOfSlot(slot), kind);
    }
    // Any is the wanted name that accepts every stored kind, as the reader cases show.
    EXPECT_EQ(kAnyKind, "Any");
}

TEST(ItemExchange, KindOfEveryTypeCode) {
    const std::map<int, std::string> named = {
        {0, "Axe"},    {1, "Bow"},      {2, "Sword"}, {3, "Plate"}, {4, "Helm"},  {5, "Shield"},
        {6, "Amulet"}, {7, "Bracelet"}, {8, "Ring"},  {9, "Pills"}, {11, "Item"}, {12, "Arrows"},
    };
    // Every byte value is checked: the twelve named codes give their names, and 10 and 13 to 255
    // give nullopt.
    for (int code = 0; code <= 255; ++code) {
        SCOPED_TRACE(code);
        auto it = named.find(code);
        EXPECT_EQ(KindOfTypeCode(uint8_t(code)),
                  it == named.end() ? std::nullopt : std::optional<std::string>(it->second));
    }
}

}  // namespace
}  // namespace tarvel
