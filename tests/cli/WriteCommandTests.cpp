// The writing commands, each compared byte for byte with the same change made through the editor's windows
// on the headless backend; and their refusals, which leave the save as it was.

#include <filesystem>
#include <functional>

#include "CliRun.h"
#include "EditorSession.h"
#include "ItemTable.h"
#include "SaveFile.h"
#include "app/SaveGuard.h"
#include "hero/windows/SaveEditor.h"
#include "items/windows/ItemsEdit.h"
#include "shell/windows/InfoShow.h"
#include "shell/windows/TarvelEditor.h"
#include "shell/windows/YNShow.h"

namespace tarvel {
namespace {

using fixtures::Bytes;

// A save of three heroes with items in every kind of slot (hero 2's helm empty).
Bytes ThreeHeroes() {
    // Three heroes; EquipHeroes then fills their slots, so every row the item, export and import
    // cases name has an item, except hero 2's helm, which the refusal cases use as the empty row.
    Bytes save = fixtures::SaveWithHeroes(3, 31);
    fixtures::EquipHeroes(save, 3);
    return save;
}

// An exchange file built from its layout: the kind's length and characters padded with spaces to 20, the
// four bytes, three zeros, the two values and the two words.
Bytes ExchangeFile(std::string_view kind, const fixtures::ItemBytes& item) {
    // All 40 bytes start at zero, so bytes 25 to 27, which no line below sets, stay zero. For kind
    // "Ring", byte 0 is 4, bytes 1 to 4 hold R, i, n, g, and bytes 5 to 20 hold spaces.
    Bytes b(40, 0);
    b[0] = uint8_t(kind.size());
    // Only the first 20 characters are copied, while byte 0 keeps the full length cut to eight
    // bits, so a kind longer than the field gives a length byte that the characters do not match.
    for (size_t i = 0; i < 20; ++i) b[1 + i] = i < kind.size() ? uint8_t(kind[i]) : ' ';
    b[21] = item.byte1, b[22] = item.byte2, b[23] = item.byte3, b[24] = item.byte4;
    // Each value goes in lowest byte first: value5 = 0x7FC00001 gives bytes 28 to 31 as 01 00 C0
    // 7F.
    for (int i = 0; i < 4; ++i) b[28 + size_t(i)] = uint8_t(item.value5 >> (8 * i));
    for (int i = 0; i < 4; ++i) b[32 + size_t(i)] = uint8_t(item.value6 >> (8 * i));
    // The two words take two bytes each, also lowest byte first: word7 = 1001 gives 0xE9 then
    // 0x03.
    b[36] = uint8_t(item.word7), b[37] = uint8_t(item.word7 >> 8);
    b[38] = uint8_t(item.word8), b[39] = uint8_t(item.word8 >> 8);
    return b;
}

// The same change is made twice, by the command line on cliGame and through the windows on the
// session's own folder; each test then compares the two slot 1 saves byte for byte.
class CliAndWindows : public EditorSession {
protected:
    // The same game folder twice: the session's for the windows, cliGame for the command line.
    void Prepare(const Bytes& save) {
        // Kept, so that refusals and exports can check that the command line left the save exactly
        // as it was.
        original = save;
        // Both folders get the same one-name index and the same save, so the two paths start from
        // identical bytes; calling Prepare again overwrites what an earlier case left.
        for (const std::string& folder : {game.Path(), cliGame.Path()}) {
            fixtures::WriteAll(folder + "TARVEL.SAV", fixtures::IndexOf({"Один"}));
            fixtures::WriteAll(folder + "TARVEL.SA0", save);
        }
    }
    // Runs only against cliGame, so the command line never touches the folder the windows work on.
    CliResult Cli(std::vector<std::string> args) { return RunCliOn(cliGame.Path(), std::move(args)); }
    // Read fresh on every call, so a comparison sees whatever the last command or window save
    // wrote.
    Bytes CliSave() { return fixtures::ReadAll(SaveOf(cliGame, 1)); }
    Bytes WindowSave() { return fixtures::ReadAll(SaveOf(game, 1)); }

    // The hero editor on hero n of slot 1.
    void OpenHero(int n) {
        // Button01 on the main window opens the hero editor on hero 1; each forward click of the
        // CharPos arrow moves one hero on, so n = 3 takes two clicks.
        Start();
        ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
        // Followed by ASSERT_EQ on currentHero, so an arrow that failed to move the editor shows
        // up here rather than as a byte mismatch later.
        for (int i = 1; i < n; ++i) ASSERT_TRUE(hl::ClickArrow(SaveEdit->CharPos, true));
        ASSERT_EQ(Heroes().currentHero, n);
    }
    // The item editor on hero n, showing inventory entry `entry` in row V.
    void OpenItems(int n, int entry = 1) {
        // From the hero editor, Button1 opens the item editor; each InventoryItem arrow click then
        // moves row V one entry on, so entry 4 takes three clicks.
        OpenHero(n);
        ASSERT_TRUE(hl::Click(SaveEdit->Button1));
        ASSERT_TRUE(Items->Visible());
        for (int i = 1; i < entry; ++i) ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));
    }
    // Whether a copy was taken: a file in Backup but the writers' lock file, which every write command
    // takes before it reads.
    bool Backed(const fixtures::TempFolder& folder) {
        // With the error_code overload a missing Backup folder leaves the iterator at its end and
        // gives false instead of throwing.
        std::error_code ec;
        // Since the lock file alone does not count, a refusal that got as far as taking the lock
        // still counts as not backed up.
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(folder / "Backup"), ec))
            if (e.path().filename() != kLockFileName) return true;
        return false;
    }

    // A second temporary game folder; the windows' folder is the session's game.
    fixtures::TempFolder cliGame;
    Bytes original;
};

// ---- hero ---------------------------------------------------------------------------------------------------

TEST_F(CliAndWindows, HeroChangesAreSavedAsTheHeroEditorSavesThem) {
    // sets become --set arguments in their order; typeInWindow makes the same change in the open
    // hero editor.
    struct Case {
        const char* name;
        int hero;
        std::vector<std::string> sets;
        std::function<void()> typeInWindow;
    };
    // Captured by reference and assigned only after OpenHero, because the case lambdas are built
    // before any editor exists and read w only when called.
    TSaveEdit* w = nullptr;
    // Takes a pointer to one of TSaveEdit's edit members, so each case names its field once and
    // the member is resolved against w at call time.
    auto type = [&w](ui::Edit TSaveEdit::*edit, const char* text) {
        return [&w, edit, text] { ASSERT_TRUE(hl::Type(w->*edit, text)); };
    };
    // Class picks are zero-based in the order the refusal lists the classes (Храбрец, Купец,
    // Охотник, Вождь, Воин): Воин is fifth, so index 4; ClassID=3 and "оХОТНИК" both land on
    // Охотник, index 2, so names match regardless of case.
    const Case cases[] = {
        {"gold", 1, {"Money=500"}, type(&TSaveEdit::MoneyX, "500")},
        {"negative gold", 2, {"Money=-99999"}, type(&TSaveEdit::MoneyX, "-99999")},
        {"experience", 3, {"XP=7654321"}, type(&TSaveEdit::XP, "7654321")},
        {"free experience", 2, {"FreeXP=0"}, type(&TSaveEdit::FreeXP, "0")},
        {"level", 1, {"Level=13"}, type(&TSaveEdit::Level, "13")},
        {"charisma and its second value", 2, {"Charisma=2"}, type(&TSaveEdit::Charisma, "2")},
        {"strength", 1, {"Strength=9999"}, type(&TSaveEdit::Strength, "9999")},
        {"dexterity", 3, {"Dexterity=0"}, type(&TSaveEdit::Dexterity, "0")},
        {"endurance", 2, {"Endurance=300"}, type(&TSaveEdit::Endurance, "300")},
        {"accuracy at its cap", 1, {"Accuracy=655"}, type(&TSaveEdit::Accuracy, "655")},
        {"fencing changed", 2, {"Fencing=99"}, type(&TSaveEdit::Fencing, "99")},
        {"fencing as it was keeps its hundredths", 2, {"Fencing=12"}, type(&TSaveEdit::Fencing, "12")},
        {"identification", 3, {"Identification=100"}, type(&TSaveEdit::Identification, "100")},
        {"bargain", 1, {"Bargain=0"}, type(&TSaveEdit::Bargain, "0")},
        {"sorcery", 1, {"Sorcery=1234"}, type(&TSaveEdit::Sorcery, "1234")},
        {"smithy", 2, {"Smithy=9999"}, type(&TSaveEdit::Smithy, "9999")},
        {"construction", 3, {"Construction=42"}, type(&TSaveEdit::Construction, "42")},
        {"base armour", 1, {"BaseSH=8"}, type(&TSaveEdit::BaseSH, "8")},
        {"poisoning", 2, {"Poisoning=321"}, type(&TSaveEdit::Poisoning, "321")},
        {"health", 3, {"Damage=100"}, type(&TSaveEdit::Damage, "100")},
        {"health as it was keeps its sixteenths", 1, {"Damage=41"}, type(&TSaveEdit::Damage, "41")},
        {"class by name", 2, {"ClassName=Воин"}, [&w] { ASSERT_TRUE(hl::Pick(w->ClassName, 4)); }},
        {"class by name in another case", 1, {"ClassName=оХОТНИК"}, [&w] { ASSERT_TRUE(hl::Pick(w->ClassName, 2)); }},
        {"class by number", 1, {"ClassID=3"}, [&w] { ASSERT_TRUE(hl::Pick(w->ClassName, 2)); }},
        {"several at once",
         3,
         {"Money=1", "Strength=50", "Strength=60", "Level=0"},
         [&w] {
             // Strength is set twice on both sides, 50 then 60, so the later value must be the one
             // saved.
             ASSERT_TRUE(hl::Type(w->MoneyX, "1"));
             ASSERT_TRUE(hl::Type(w->Strength, "50"));
             ASSERT_TRUE(hl::Type(w->Strength, "60"));
             ASSERT_TRUE(hl::Type(w->Level, "0"));
         }},
    };
    // Every case starts from fresh folders and its own session, so one case's save cannot leak
    // into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(ThreeHeroes());
        std::vector<std::string> args = {"hero", "1", std::to_string(c.hero)};
        // Each FIELD=VALUE becomes its own pair of arguments, e.g. "--set" "Money=500".
        for (const std::string& s : c.sets) args.insert(args.end(), {"--set", s});
        CliResult r = Cli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");

        OpenHero(c.hero);
        // SaveEdit exists only once OpenHero has run; the case lambda reads it through w.
        w = SaveEdit;
        c.typeInWindow();
        ASSERT_TRUE(hl::Click(SaveEdit->Save));
        ASSERT_TRUE(hl::Errors().empty());
        const Bytes saved = CliSave();
        // The command line's save must equal the one the hero editor's Save button wrote, down to
        // every byte.
        EXPECT_EQ(saved, WindowSave());
        // Guards against a case whose value equals what the save already held, which would make
        // the byte comparison prove nothing.
        EXPECT_NE(saved, original);
        // A successful write leaves a copy in Backup besides the lock file.
        EXPECT_TRUE(Backed(cliGame));
        // Closes this case's windows so the next case's Start opens a new session.
        TearDown();
    }
}

// Status 2 marks refusals decided from the arguments alone; cli::kExitFailed marks those that need
// the save read first, such as hero 4 of a three-hero save or an empty slot.
TEST_F(CliAndWindows, HeroRefusalsLeaveTheSaveAlone) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // its first line
    };
    // Accuracy is held in hundredths and Damage in sixteenths: "1.505" is 150.5 hundredths and
    // "4.1" is 65.6 sixteenths, neither whole, so both are refused. "Money=1" next to "Level=99"
    // shows that one bad --set refuses the whole command.
    const Case cases[] = {
        {{"hero", "1", "1", "--set", "Money=abc"},
         2,
         "tarvel: Money: \"abc\" is not a whole number from -2147483648 to 2147483647"},
        {{"hero", "1", "1", "--set", "Money=2147483648"},
         2,
         "tarvel: Money: \"2147483648\" is not a whole number from -2147483648 to 2147483647"},
        {{"hero", "1", "1", "--set", "Level=14"}, 2, "tarvel: Level: \"14\" is not a whole number from 0 to 13"},
        {{"hero", "1", "1", "--set", "Level=-1"}, 2, "tarvel: Level: \"-1\" is not a whole number from 0 to 13"},
        {{"hero", "1", "1", "--set", "Fencing=656"}, 2, "tarvel: Fencing: \"656\" is not a whole number from 0 to 655"},
        {{"hero", "1", "1", "--set", "Accuracy=1.505"},
         2,
         "tarvel: Accuracy: \"1.505\" is not a number from 0 to 655 in hundredths, as the save holds it"},
        {{"hero", "1", "1", "--set", "Accuracy=655.01"},
         2,
         "tarvel: Accuracy: \"655.01\" is not a number from 0 to 655 in hundredths, as the save holds it"},
        {{"hero", "1", "1", "--set", "Damage=4.1"},
         2,
         "tarvel: Damage: \"4.1\" is not a number from 0 to 100 in sixteenths, as the save holds it"},
        {{"hero", "1", "1", "--set", "Damage=101"}, 2, "tarvel: Damage: \"101\" is not a whole number from 0 to 100"},
        {{"hero", "1", "1", "--set", "Bargain=$10"}, 2, "tarvel: Bargain: \"$10\" is not a whole number from 0 to 100"},
        {{"hero", "1", "1", "--set", "Charisma=65536"},
         2,
         "tarvel: Charisma: \"65536\" is not a whole number from 0 to 65535"},
        {{"hero", "1", "1", "--set", "Sorcery= 5"}, 2, "tarvel: Sorcery: \" 5\" is not a whole number from 0 to 65535"},
        {{"hero", "1", "1", "--set", "ClassID=6"}, 2, "tarvel: ClassID: \"6\" is not a whole number from 1 to 5"},
        {{"hero", "1", "1", "--set", "ClassName=Воины"},
         2,
         "tarvel: ClassName: no class is named \"Воины\" (Храбрец, Купец, Охотник, Вождь, Воин)"},
        {{"hero", "1", "1", "--set", "Charisma2=5"}, 2, "tarvel: Charisma2 is not set: it moves with Charisma"},
        {{"hero", "1", "1", "--set", "Gold=5"},
         2,
         "tarvel: unknown hero field \"Gold\" (fields: ClassName, ClassID, Level, Money, XP, FreeXP, Charisma, "
         "Strength, Dexterity, Endurance, Accuracy, Fencing, Identification, Bargain, Sorcery, Smithy, Construction, "
         "BaseSH, Poisoning, Damage)"},
        {{"hero", "1", "1", "--set", "Money"}, 2, "tarvel: --set wants FIELD=VALUE, not \"Money\""},
        {{"hero", "1", "1", "--set", "Money=1", "--set", "Level=99"},
         2,
         "tarvel: Level: \"99\" is not a whole number from 0 to 13"},
        {{"hero", "1", "1", "--set", "Mony=1"}, 2, "tarvel: unknown hero field \"Mony\" (did you mean Money?)"},
        {{"hero", "1", "1", "--dry-run"},
         2,
         "tarvel: --dry-run goes with --set: hero without --set only shows the hero"},
        {{"hero", "1", "4", "--set", "Money=1"},
         cli::kExitFailed,
         "tarvel: " + cliGame / "TARVEL.SA0" + " holds heroes 1 to 3, not hero 4."},
        {{"hero", "1", "0", "--set", "Money=1"}, 2, "tarvel: HERO must be a number from 1 to 10, not \"0\""},
        {{"hero", "2", "1", "--set", "Money=1"},
         cli::kExitFailed,
         "tarvel: Slot 2 is empty: " + (cliGame / "TARVEL.SAV") + " names no save there."},
        {{"hero", "1", "1", "--set"}, 2, "tarvel: --set needs a value"},
    };
    // Prepared once for all cases, since none of them may write.
    Prepare(ThreeHeroes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        CliResult r = Cli(c.args);
        EXPECT_EQ(r.status, c.status);
        // Only the first line is compared; with no newline, find gives npos and substr keeps the
        // whole text.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(CliSave(), original);
        // No refusal, whether found from the arguments or from the save, leaves a copy behind.
        EXPECT_FALSE(Backed(cliGame)) << "nothing was to be written";
    }
}

// The hero count is known only after the save is read, hence the failure status rather than 2.
TEST_F(CliAndWindows, ASaveWithoutHeroesTakesNoChange) {
    Prepare(fixtures::SaveWithHeroes(0, 4));
    CliResult r = Cli({"hero", "1", "1", "--set", "Money=1"});
    EXPECT_EQ(r.status, cli::kExitFailed) << "found only once the save is read";
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "tarvel: " + cliGame / "TARVEL.SA0" + " holds no heroes.");
    EXPECT_EQ(CliSave(), original);
}

// Both the hero and the item commands must stop before writing when the copy cannot be made.
TEST_F(CliAndWindows, ABackupThatFailsStopsTheWrite) {
    Prepare(ThreeHeroes());
    fixtures::WriteAll(cliGame / "Backup", {'x'});  // a file where the folder should be
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"hero", "1", "1", "--set", "Money=5"},
             {"item", "1", "1", "sword", "--set", "Byte2=5"},
         }) {
        SCOPED_TRACE(args[0]);
        CliResult r = Cli(args);
        EXPECT_EQ(r.status, cli::kExitFailed);
        // rfind from position 0 tests only the prefix; what follows it is the system's own reason.
        EXPECT_EQ(r.err.rfind("tarvel: Backup of TARVEL.SA0 failed: ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(CliSave(), original);
    }
}

// ---- item -----------------------------------------------------------------------------------------------------

struct ItemCase {
    const char* name;
    int hero;
    std::string row;                                        // as the command line names it
    char letter;                                            // the item editor's row
    int entry;                                              // the inventory entry shown in row V
    std::vector<std::pair<std::string, std::string>> sets;  // field, value; for the window the column's text
    // Set by the cases that change Byte1 or Byte4; the test then clicks the window's EnableByte1
    // or EnableByte4 before typing into those columns.
    bool enableByte1 = false, enableByte4 = false;
};

// Maps a field name to its one-based column in the item editor: Byte1 is 1 and Word8 is 8; any
// other name gives 0.
int ColumnOf(const std::string& field) {
    const char* names[] = {"Byte1", "Byte2", "Byte3", "Byte4", "Value5", "Value6", "Word7", "Word8"};
    for (int c = 0; c < 8; ++c)
        if (field == names[c]) return c + 1;
    return 0;
}

TEST_F(CliAndWindows, ItemChangesAreSavedAsTheItemEditorSavesThem) {
    // 16777217 is 2^24 + 1, which a float cannot hold, so both paths must store 16777216. Byte1 is
    // the type code: setting it to 2 makes the values read as a sword's floats, and 8 as a ring's
    // integers.
    const ItemCase cases[] = {
        {"sword's byte", 1, "sword", 'W', 1, {{"Byte2", "77"}}},
        {"helm's float", 1, "helm", 'H', 1, {{"Value5", "40"}}},
        {"shield's float, negative", 3, "shield", 'S', 1, {{"Value6", "-3"}}},
        {"amulet's integer", 2, "amulet", 'A', 1, {{"Value5", "-1234567"}}},
        {"arrows' words", 1, "arrows", 'R', 1, {{"Word7", "65535"}, {"Word8", "0"}}},
        {"ring 2", 2, "ring2", 'I', 1, {{"Byte3", "255"}, {"Value6", "70000"}}},
        {"bracelet 1", 3, "bracelet1", 'B', 1, {{"Byte2", "0"}}},
        {"axe", 1, "axe", 'X', 1, {{"Value5", "16777217"}}},  // to the nearest float
        {"bow's type code", 2, "bow", 'L', 1, {{"Byte1", "1"}, {"Byte2", "3"}}, true},
        {"plate's fourth byte", 1, "plate", 'P', 1, {{"Byte4", "200"}}, false, true},
        {"carried pills", 1, "inventory:1", 'V', 1, {{"Value5", "99"}}},
        {"carried sword's float", 2, "inventory:2", 'V', 2, {{"Value6", "8"}}},
        {"carried ring", 3, "inventory:4", 'V', 4, {{"Word7", "12"}}},
        {"a new type code changes how the values are read",
         1,
         "inventory:1",
         'V',
         1,
         {{"Byte1", "2"}, {"Value5", "3"}},
         true},
        {"a carried sword turned into a ring: its values become integers",
         2,
         "inventory:2",
         'V',
         2,
         {{"Byte1", "8"}},
         true},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(ThreeHeroes());
        std::vector<std::string> args = {"item", "1", std::to_string(c.hero), c.row};
        // Each pair becomes "--set" "FIELD=VALUE", e.g. "Value5=-1234567".
        for (const auto& [field, value] : c.sets)
            args.insert(args.end(), {"--set", std::string(field).append("=").append(value)});
        CliResult r = Cli(args);
        ASSERT_EQ(r.status, 0) << r.err;

        OpenItems(c.hero, c.entry);
        if (c.enableByte1) {
            ASSERT_TRUE(hl::Click(Items->EnableByte1));
        }
        if (c.enableByte4) {
            ASSERT_TRUE(hl::Click(Items->EnableByte4));
        }
        // The window gets the same text in the row's cell at that field's column, so both paths
        // parse the same string.
        for (const auto& [field, value] : c.sets) ASSERT_TRUE(hl::Type(Items->Cell(c.letter, ColumnOf(field)), value));
        // Button26 is the save step here and in the import test; an empty error list below shows
        // that the window accepted every value.
        ASSERT_TRUE(hl::Click(Items->Button26));
        ASSERT_TRUE(hl::Errors().empty());
        const Bytes saved = CliSave();
        EXPECT_EQ(saved, WindowSave());
        EXPECT_NE(saved, original);
        TearDown();
    }
}

// An exponent such as -1e3 is taken as a float too.
TEST_F(CliAndWindows, AFloatFieldTakesADecimal) {
    Prepare(ThreeHeroes());
    CliResult r = Cli({"item", "1", "1", "helm", "--set", "Value5=2.25", "--set", "Value6=-1e3"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Hero 1's helm is item 5.
    Bytes expected = original;
    // In the save, an item's first value starts 4 bytes into its record and its second 8 bytes in,
    // each as float bits lowest byte first; only these 8 bytes may differ from the original.
    const size_t at = fixtures::ItemStart(5);
    for (int i = 0; i < 4; ++i) expected[at + 4 + size_t(i)] = uint8_t(fixtures::FloatBits(2.25f) >> (8 * i));
    for (int i = 0; i < 4; ++i) expected[at + 8 + size_t(i)] = uint8_t(fixtures::FloatBits(-1000.0f) >> (8 * i));
    EXPECT_EQ(CliSave(), expected) << "the helm's two values and nothing else";
}

// Status 2 where the field's type is known from the arguments (a fixed row such as amulet, or a
// type code given on the same line); cli::kExitFailed where only the file can tell, such as
// inventory:1 holding type code 9, or hero 1 having only 4 entries.
TEST_F(CliAndWindows, ItemRefusalsLeaveTheSaveAlone) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string save = cliGame / "TARVEL.SA0";
    // "Value5=x" next to "Byte1=2" is judged as a float, because the new type code given on the
    // line decides; "1.5.1" fits neither form whatever the type.
    const Case cases[] = {
        {{"item", "1", "1", "sword", "--set", "Byte2=256"},
         2,
         "tarvel: Byte2: \"256\" is not a whole number from 0 to 255"},
        {{"item", "1", "1", "sword", "--set", "Byte2=-1"},
         2,
         "tarvel: Byte2: \"-1\" is not a whole number from 0 to 255"},
        {{"item", "1", "1", "sword", "--set", "Word7=65536"},
         2,
         "tarvel: Word7: \"65536\" is not a whole number from 0 to 65535"},
        {{"item", "1", "1", "sword", "--set", "Value5=abc"},
         2,
         "tarvel: Value5: \"abc\" is not a decimal number within the floats"},
        {{"item", "1", "1", "sword", "--set", "Value5=1e39"},
         2,
         "tarvel: Value5: \"1e39\" is not a decimal number within the floats"},
        {{"item", "1", "1", "amulet", "--set", "Value5=1.5"},
         2,
         "tarvel: Value5: \"1.5\" is not a whole number from -2147483648 to 2147483647"},
        {{"item", "1", "1", "inventory:1", "--set", "Value5=1.5"},
         cli::kExitFailed,
         "tarvel: Value5: \"1.5\" is not a whole number from -2147483648 to 2147483647: inventory:1 of hero 1 in " +
             save +
             " holds type code 9, whose values are whole numbers. Nothing written."},  // pills, known from the file
        {{"item", "1", "1", "inventory:1", "--set", "Byte1=2", "--set", "Value5=x"},
         2,
         "tarvel: Value5: \"x\" is not a decimal number within the floats"},  // the new type code is a sword's
        {{"item", "1", "1", "inventory:1", "--set", "Value5=1.5.1"},
         2,
         "tarvel: Value5: \"1.5.1\" is neither a whole number nor a decimal number"},
        {{"item", "1", "1", "swrd", "--set", "Byte2=1"}, 2, "tarvel: unknown row \"swrd\" (did you mean sword?)"},
        {{"item", "1", "1", "sword", "--set", "Bite2=1"},
         2,
         "tarvel: unknown item field \"Bite2\" (did you mean Byte2?)"},
        {{"item", "1", "1", "sword", "--set", "Byte1=1", "--set", "Colour=2"},
         2,
         "tarvel: unknown item field \"Colour\""},
        {{"item", "1", "1", "spear", "--set", "Byte2=1"}, 2, "tarvel: unknown row \"spear\""},
        {{"item", "1", "1", "inventory:33", "--set", "Byte2=1"},
         2,
         "tarvel: the inventory entry must be 1 to 32, as in inventory:1, not \"inventory:33\""},
        {{"item", "1", "1", "inventory:5", "--set", "Byte2=1"},
         cli::kExitFailed,
         "tarvel: Hero 1 of " + save + " has inventory entries 1 to 4, not inventory:5."},
        {{"item", "1", "2", "helm", "--set", "Byte2=1"},
         cli::kExitFailed,
         "tarvel: helm of hero 2 in " + save +
             " holds no item, so a change of it has no place in the save; nothing written."},
        {{"item", "1", "1", "inventory:3", "--set", "Byte2=5"},
         cli::kExitFailed,
         "tarvel: inventory:3 of hero 1 in " + save +
             " holds no item, so a change of it has no place in the save; nothing written."},
        {{"item", "1", "1", "sword"}, 2, "tarvel: item needs at least one --set FIELD=VALUE"},
    };
    // One preparation serves all cases, since every one must leave the save as it was.
    Prepare(ThreeHeroes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[3] + " " + c.args.back());
        CliResult r = Cli(c.args);
        EXPECT_EQ(r.status, c.status);
        // Compares only as much of the first line as the expected text holds, so anything the
        // command adds after that text does not count.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')).substr(0, c.err.size()), c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(CliSave(), original);
        EXPECT_FALSE(Backed(cliGame));
    }
}

// ---- export and import ----------------------------------------------------------------------------------------

TEST_F(CliAndWindows, ExportWritesTheFileTheItemEditorWrites) {
    // row is the command line's name for the row and letter the item editor's; for inventory rows,
    // entry is how far row V is moved.
    const struct {
        int hero;
        std::string row;
        char letter;
        int entry;
    } cases[] = {
        {1, "sword", 'W', 1},       {2, "ring1", 'G', 1},       {2, "ring2", 'I', 1},
        {3, "bracelet2", 'E', 1},   {1, "arrows", 'R', 1},      {2, "helm", 'H', 1},
        {1, "inventory:1", 'V', 1}, {2, "inventory:2", 'V', 2}, {3, "inventory:4", 'V', 4},
    };
    // The windows are opened once for all cases; the loop only steers between heroes and rows.
    Prepare(ThreeHeroes());
    Start();
    ASSERT_TRUE(hl::Click(TarvelEdit->Button01));
    // Tracks the hero the editor shows, so the loops below click forward or back only by the
    // difference: going from hero 3 to hero 1 takes two back clicks.
    int shownHero = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hero) + " " + c.row);
        // The row up to its colon names the file: hero 2's "inventory:2" gives "2inventory.tvx",
        // and "sword" has no colon, so hero 1's gives "1sword.tvx".
        const std::string name = std::to_string(c.hero) + c.row.substr(0, c.row.find(':')) + ".tvx";
        CliResult r = Cli({"export", "1", std::to_string(c.hero), c.row, cliGame / name});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");

        for (; shownHero < c.hero; ++shownHero) ASSERT_TRUE(hl::ClickArrow(SaveEdit->CharPos, true));
        for (; shownHero > c.hero; --shownHero) ASSERT_TRUE(hl::ClickArrow(SaveEdit->CharPos, false));
        ASSERT_TRUE(hl::Click(SaveEdit->Button1));
        for (int i = 1; i < c.entry; ++i) ASSERT_TRUE(hl::ClickArrow(Items->InventoryItem, true));
        // Set before the export click, so the save dialog the button opens gets this path.
        hl::AnswerFileDialog(game / name);
        ASSERT_TRUE(hl::Click(Items->ExportButton(c.letter)));
        // Items->Button1 is clicked before the next case turns to SaveEdit's arrows and Button1
        // again.
        ASSERT_TRUE(hl::Click(Items->Button1));
        const Bytes file = fixtures::ReadAll(cliGame / name);
        EXPECT_EQ(file.size(), 40u);
        EXPECT_EQ(file, fixtures::ReadAll(game / name));
    }
    // No export case may change the save or take a copy.
    EXPECT_EQ(CliSave(), original) << "an export writes no save";
    EXPECT_FALSE(Backed(cliGame));
}

TEST_F(CliAndWindows, ExportKeepsAnExistingFileUnlessTold) {
    Prepare(ThreeHeroes());
    const std::string file = cliGame / "old.tvx";
    const Bytes old = {1, 2, 3};
    fixtures::WriteAll(file, old);
    // Without --overwrite an existing file makes the command fail and leaves its three bytes as
    // they were.
    CliResult refused = Cli({"export", "1", "1", "sword", file});
    EXPECT_EQ(refused.status, cli::kExitFailed);
    EXPECT_EQ(refused.err, "tarvel: " + file + " exists; nothing written (--overwrite replaces it).\n");
    EXPECT_EQ(fixtures::ReadAll(file), old);

    // With --overwrite the file is replaced and the message says so.
    CliResult done = Cli({"export", "1", "1", "sword", file, "--overwrite"});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.err, "");
    EXPECT_EQ(done.out, "Exported slot 1 hero 1 sword as Sword to " + file + ", replacing it.\n");
    // Hero 1's sword is item 3: type 2, bytes 1, 3, 3, values 12.5 and 2.75, words 1001 and 9.
    EXPECT_EQ(fixtures::ReadAll(file), ExchangeFile("Sword", {.byte1 = 2,
                                                              .byte2 = 1,
                                                              .byte3 = 3,
                                                              .byte4 = 3,
                                                              .value5 = fixtures::FloatBits(12.5f),
                                                              .value6 = fixtures::FloatBits(2.75f),
                                                              .word7 = 1001,
                                                              .word8 = 9}));
}

TEST_F(CliAndWindows, ExportRefusals) {
    Bytes save = ThreeHeroes();
    // Hero 1's inventory entry 1 (item 13) gets type code 10, which has no exchange kind.
    save[fixtures::ItemStart(13)] = 10;
    // The type code is the first byte of an item's record, which is why ItemStart(13) itself is
    // set.
    Prepare(save);
    // Refused before any file is made, so ten.tvx must not exist.
    CliResult r = Cli({"export", "1", "1", "inventory:1", cliGame / "ten.tvx"});
    EXPECT_EQ(r.status, cli::kExitFailed);
    EXPECT_EQ(r.err, "tarvel: inventory:1: type code 10 of hero 1 in " + (cliGame / "TARVEL.SA0") +
                         " has no exchange kind; nothing written.\n");
    EXPECT_FALSE(fixtures::Exists(cliGame / "ten.tvx"));

    // A path through folders that do not exist fails with the failure status, and the message ends
    // with "Nothing written."
    CliResult missing = Cli({"export", "1", "1", "sword", cliGame / "no/such/folder.tvx"});
    EXPECT_EQ(missing.status, cli::kExitFailed);
    // The reason, in the command line's words: the folder is not there.
    EXPECT_EQ(missing.err, "tarvel: " + (cliGame / "no/such/folder.tvx") +
                               ": Invalid filename.\nIs it the game folder? Check the folder given with --game.\n"
                               "Nothing written.\n");
    // Without a FILE the command is a usage error, status 2.
    CliResult extra = Cli({"export", "1", "1", "sword"});
    EXPECT_EQ(extra.status, 2);
}

// Each case writes the same exchange file into both folders, imports it from the command line and
// through the item editor's import button, and compares the two saves.
TEST_F(CliAndWindows, ImportSavesAsTheItemEditorDoes) {
    const struct {
        const char* name;
        int hero;
        std::string row;
        char letter;
        int entry;
        Bytes file;
    } cases[] = {
        {"a ring onto the second hand", 2, "ring2", 'I', 1,
         ExchangeFile("Ring", {.byte1 = 8, .byte2 = 9, .value5 = 123, .value6 = uint32_t(-4), .word8 = 77})},
        {"a sword", 3, "sword", 'W', 1,
         ExchangeFile("Sword", {.byte1 = 2, .byte4 = 1, .value5 = 0x7FC00001u, .word7 = 5})},
        {"a bracelet into either slot", 1, "bracelet2", 'E', 1,
         ExchangeFile("Bracelet", {.byte1 = 7, .byte3 = 1, .value6 = 99})},
        {"anything into the inventory", 1, "inventory:2", 'V', 2,
         ExchangeFile("Helm", {.byte1 = 4, .value5 = fixtures::FloatBits(1.5f)})},
        {"a kind longer than its field, into the inventory", 3, "inventory:1", 'V', 1,
         [] {
             // Built from "Item" and then given length byte 200, far beyond the 20-character
             // field; the inventory still takes it.
             Bytes b = ExchangeFile("Item", {.byte1 = 11, .byte2 = 1});
             b[0] = 200;
             return b;
         }()},
    };
    // Prepared anew per case, since each import changes the save.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(ThreeHeroes());
        // The same bytes go into both folders, so both paths read identical input.
        fixtures::WriteAll(cliGame / "in.tvx", c.file);
        fixtures::WriteAll(game / "in.tvx", c.file);
        CliResult r = Cli({"import", "1", std::to_string(c.hero), c.row, cliGame / "in.tvx"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");

        OpenItems(c.hero, c.entry);
        // Set before the import click, so the open dialog the button shows gets this path.
        hl::AnswerFileDialog(game / "in.tvx");
        ASSERT_TRUE(hl::Click(Items->ImportButton(c.letter)));
        ASSERT_TRUE(hl::Click(Items->Button26));
        ASSERT_TRUE(hl::Errors().empty());
        const Bytes saved = CliSave();
        EXPECT_EQ(saved, WindowSave());
        EXPECT_NE(saved, original);
        // Import only reads the exchange file; its bytes must be unchanged afterwards.
        EXPECT_EQ(fixtures::ReadAll(cliGame / "in.tvx"), c.file) << "the exchange file is only read";
        TearDown();
    }
}

// Every refusal here fails with the failure status except --overwrite, which import does not
// accept and which gives status 2.
TEST_F(CliAndWindows, ImportRefusalsLeaveTheSaveAlone) {
    Prepare(ThreeHeroes());
    const std::string ring = cliGame / "ring.tvx";
    fixtures::WriteAll(ring, ExchangeFile("Ring", {.byte1 = 8, .byte2 = 1}));
    const std::string blank = cliGame / "blank.tvx";
    fixtures::WriteAll(blank, ExchangeFile("Helm", {.value5 = 5}));
    const std::string shortFile = cliGame / "short.tvx";
    // 39 bytes, one short of the 40 an exchange file holds.
    fixtures::WriteAll(shortFile, Bytes(39, 1));
    const std::string lower = cliGame / "lower.tvx";
    // Kind "ring" in lower case is refused for ring1, which takes only "Ring": kinds are matched
    // with their case.
    fixtures::WriteAll(lower, ExchangeFile("ring", {.byte1 = 8}));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // "blank" has all four of its first bytes zero, which counts as an empty item although its
    // value5 is 5.
    const Case cases[] = {
        {{"import", "1", "2", "helm", ring},
         cli::kExitFailed,
         "tarvel: helm of hero 2 in " + (cliGame / "TARVEL.SA0") +
             " holds no item, and an item is imported only where one lies; nothing written.\n"},
        {{"import", "1", "2", "inventory:3", ring},
         cli::kExitFailed,
         "tarvel: inventory:3 of hero 2 in " + (cliGame / "TARVEL.SA0") +
             " holds no item, and an item is imported only where one lies; nothing written.\n"},
        {{"import", "1", "1", "bracelet1", ring},
         cli::kExitFailed,
         "tarvel: " + ring + " holds an item for Ring, and bracelet1 takes only Bracelet; nothing written.\n"},
        {{"import", "1", "1", "ring1", lower},
         cli::kExitFailed,
         "tarvel: " + lower + " holds an item for ring, and ring1 takes only Ring; nothing written.\n"},
        {{"import", "1", "1", "helm", blank},
         cli::kExitFailed,
         "tarvel: " + blank + " holds an empty item (its first four bytes are 0); nothing imported.\n"},
        {{"import", "1", "1", "ring1", shortFile},
         cli::kExitFailed,
         "tarvel: " + shortFile +
             ": Read beyond end of file.\nThe file is shorter than the game writes it: it may be damaged, or "
             "not the game's.\n"},
        {{"import", "1", "1", "ring1", cliGame / "none.tvx"},
         cli::kExitFailed,
         "tarvel: " + cliGame / "none.tvx" +
             ": File not found.\nIs it the game folder? Check the folder given with --game.\n"},
        {{"import", "1", "1", "inventory:9", ring},
         cli::kExitFailed,
         "tarvel: Hero 1 of " + (cliGame / "TARVEL.SA0") +
             " has inventory entries 1 to 4, not inventory:9.\nSee: tarvel items 1 1\n"},
        {{"import", "1", "1", "ring1", ring, "--overwrite"},
         2,
         "tarvel: import has no --overwrite\nSee: tarvel import --help\n"},
    };
    // Unlike the hero and item refusals, the whole of standard error is compared, hint lines
    // included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[3] + " " + c.args[4]);
        CliResult r = Cli(c.args);
        EXPECT_EQ(r.status, c.status);
        // Each message ends with a newline, so the expected text carries it as well.
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(CliSave(), original);
        EXPECT_FALSE(Backed(cliGame));
    }
}

}  // namespace
}  // namespace tarvel
