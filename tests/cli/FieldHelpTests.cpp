// The command line's field lists: the help texts that name the hero and item fields with the numbers each
// takes, and the second values that hero --set refuses.

#include <gtest/gtest.h>

#include "CliRun.h"

namespace tarvel {
namespace {

// Each command's --help text is compared whole, byte for byte, so any change to a usage line, a
// range or a line's wrapping fails here. The completion tests read commands and options from these
// same texts.
TEST(FieldHelp, CommandsNameTheirFieldsWithTheirNumbers) {
    struct Case {
        const char* command;
        const char* help;
    };
    // The hero and item usages go on over a second line that starts with spaces. The completion
    // tests take a line starting with six spaces as part of the usage line, so that indent has to
    // stay.
    const Case cases[] = {
        {"heroes",
         "Usage: tarvel heroes SLOT [--wide] [-q] [--json] [--game DIR]\n"
         "The heroes of the slot's save, 1 up to the first record not in use, with the fields of the hero\n"
         "editor that fit a 120-column terminal (scaled fields as their exact values: 11.34); --wide shows\n"
         "every field, and --json every field with FencingRaw, AccuracyRaw and DamageRaw.\n"},
        {"hero",
         "Usage: tarvel hero SLOT HERO [--set FIELD=VALUE ...] [--dry-run] [--force] [-q] [--json]\n"
         "       [--game DIR] [--wait SECONDS]\n"
         "Without --set: the hero's fields, one a line. With --set: changes the hero's fields and saves every\n"
         "hero of the save, as the hero editor's Save does, and prints each change and the backup's path.\n"
         "Fields and their values:\n"
         "  ClassID 1..5, or ClassName=NAME (Храбрец, Купец, Охотник, Вождь, Воин; any case)\n"
         "  Level 0..13; Money, XP, FreeXP -2147483648..2147483647\n"
         "  Charisma, Strength, Dexterity, Endurance 0..65535 (the second value moves by as much)\n"
         "  Accuracy, Fencing 0..655; Identification, Bargain, Damage 0..100\n"
         "  Sorcery, Smithy, Construction, BaseSH, Poisoning 0..65535\n"
         "A scaled field takes a fraction the save holds exactly (Fencing=11.5); a whole number goes as the hero\n"
         "editor takes it, and one left alone or given its own whole units keeps its hundredths or sixteenths.\n"},
        {"items",
         "Usage: tarvel items SLOT HERO [-q] [--json] [--game DIR]\n"
         "The hero's twelve equipment slots and inventory entries 1 to the entries in use: FileOffset, "
         "Byte1..Byte4,\n"
         "Value5, Value6 (floats for the weapon and armour kinds), Word7, Word8.\n"},
        {"item",
         "Usage: tarvel item SLOT HERO ROW --set FIELD=VALUE [--set ...] [--dry-run] [--force] [-q] [--json]\n"
         "       [--game DIR] [--wait SECONDS]\n"
         "Changes the item in ROW and saves the hero's items, as the item editor's Save does.\n"
         "ROW: amulet helm plate shield sword axe bow arrows ring1 ring2 bracelet1 bracelet2, or inventory:N.\n"
         "Fields: Byte1..Byte4 0..255; Word7, Word8 0..65535; Value5, Value6 a decimal number for the weapon and\n"
         "armour kinds (an inventory entry by its Byte1, 0..5), else -2147483648..2147483647. The bytes are "
         "taken\n"
         "first; a Byte1 that changes an entry's kind reads its other values again as the new kind, from the\n"
         "numbers that showed them, as the item editor does. When two rows share one record, the later one\n"
         "decides its bytes; a change that leaves them as they were is told so.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // RunCli runs in-process with nothing on standard input and no game folder, and help needs
        // neither.
        const CliResult r = RunCli({c.command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.help);
        // Help goes only to standard output, so standard error stays empty.
        EXPECT_EQ(r.err, "");
    }
}

// Each second value moves with its own field, and is refused before any file is looked for.
TEST(FieldHelp, SecondValuesAreRefusedWithTheFieldTheyMoveWith) {
    // Each pair is a second value and the field it moves with, as the hero help says of Charisma,
    // Strength, Dexterity and Endurance.
    const std::pair<const char*, const char*> cases[] = {
        {"Charisma2", "Charisma"},
        {"Strength2", "Strength"},
        {"Dexterity2", "Dexterity"},
        {"Endurance2", "Endurance"},
    };
    for (const auto& [second, base] : cases) {
        SCOPED_TRACE(second);
        // The folder does not exist. Status 2 with this message, rather than an error about the
        // folder, shows that the field is refused before any file is looked for.
        const CliResult r =
            RunCli({"--game", "/no/such/folder", "hero", "1", "1", "--set", std::string(second) + "=5"});
        EXPECT_EQ(r.status, 2);
        // The whole message is compared, including the line that points to the hero help.
        EXPECT_EQ(r.err, "tarvel: " + std::string(second) + " is not set: it moves with " + base +
                             "\nSee: tarvel hero --help\n");
    }
}

}  // namespace
}  // namespace tarvel
