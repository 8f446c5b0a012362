// The hero block of a save file: where the heroes lie, and how their values are read and written back.

#include <gtest/gtest.h>

#include <climits>

#include "GameFolder.h"
#include "IoCode.h"
#include "SaveFile.h"
#include "hero/format/HeroBlock.h"
#include "platform/files/IoError.h"

namespace tarvel {
namespace {

using fixtures::Bytes;
using fixtures::HeroBytes;
using fixtures::HeroStart;

using fixtures::IoCodeOf;

// A save file of the test's own, open for reading and writing as the slot chooser leaves it.
class SaveOnDisk {
public:
    // Writes the image to the folder's save path, binds the file to that path and reopens it with
    // Reset(1). The test is flagged if that open reports anything but 0. Every read and write in a
    // test then goes through this one open file object.
    explicit SaveOnDisk(const Bytes& image) {
        fixtures::WriteAll(Path(), image);
        file_->Assign(Path());
        file_->Reset(1);
        EXPECT_EQ(file_->LastOpenResult(), 0);
    }
    std::string Path() const { return dir_ / "TARVEL.SA0"; }
    // Reads the whole file from disk again, so a test compares what the save calls actually left
    // there, not a copy held in memory.
    Bytes Image() const { return fixtures::ReadAll(Path()); }
    RecordFile& File() { return *file_; }
    std::string Folder() const { return dir_.Path(); }

private:
    // Declared before file_, so it is constructed first and destroyed last, after the open file
    // object is gone.
    fixtures::TempFolder dir_;
    std::unique_ptr<RecordFile> file_ = PlatformFiles().NewFile();
};

// Overwrites the image in place from offset at, one byte after another. Because .at() throws
// std::out_of_range instead of growing the vector, a wrong offset stops the test rather than
// quietly passing.
void Put(Bytes& image, size_t at, const Bytes& bytes) {
    for (uint8_t b : bytes) image.at(at++) = b;
}

// What a hero written back without edits leaves: the same bytes, but zeros at its offset 78.
Bytes Cleared78(Bytes image, int n) {
    // Offset 78 is relative to hero n's start, so for hero 1, which starts at 186700, the bytes at
    // 186778 and 186779 become zero.
    Put(image, HeroStart(n) + 78, {0, 0});
    return image;
}

// The record the editor should make of a hero's bytes.
HeroRecord Decoded(const HeroBytes& b) {
    // Fencing and Accuracy are shown in hundreds and Damage in sixteenths, rounded down by integer
    // division, while the *Raw fields keep the stored number. A stored Fencing of 1234 reads as 12
    // with FencingRaw 1234, and a stored Damage of 1601 reads as 100.
    return {
        .ClassID = b.classId,
        .Level = b.level,
        .Money = b.money,
        .XP = b.xp,
        .FreeXP = b.freeXp,
        .Charisma = b.charisma,
        .Charisma2 = b.charisma2,
        .Strength = b.strength,
        .Dexterity = b.dexterity,
        .Endurance = b.endurance,
        .Accuracy = uint16_t(b.accuracy / 100),
        .Fencing = uint16_t(b.fencing / 100),
        .Strength2 = b.strength2,
        .Dexterity2 = b.dexterity2,
        .Endurance2 = b.endurance2,
        .Identification = b.identification,
        .Bargain = b.bargain,
        .Sorcery = b.sorcery,
        .Smithy = b.smithy,
        .Construction = b.construction,
        .BaseSH = b.baseSh,
        .Poisoning = b.poisoning,
        .Damage = uint16_t(b.damage / 16),
        .FencingRaw = b.fencing,
        .AccuracyRaw = b.accuracy,
        .DamageRaw = b.damage,
    };
}

// A record that differs from every hero of the tests in every field, to see which fields a read reached.
HeroRecord Earlier() {
    // Tests that expect only part of a record to be read start from this. Fields the read never
    // reached keep these values, such as Money -777, and so show up in a comparison.
    return {.ClassID = 77,
            .Level = 99,
            .Money = -777,
            .XP = -778,
            .FreeXP = -779,
            .Charisma = 7001,
            .Charisma2 = 7002,
            .Strength = 7003,
            .Dexterity = 7004,
            .Endurance = 7005,
            .Accuracy = 7006,
            .Fencing = 7007,
            .Strength2 = 7008,
            .Dexterity2 = 7009,
            .Endurance2 = 7010,
            .Identification = 7011,
            .Bargain = 7012,
            .Sorcery = 7013,
            .Smithy = 7014,
            .Construction = 7015,
            .BaseSH = 7016,
            .Poisoning = 7017,
            .Damage = 7018,
            .FencingRaw = 7019,
            .AccuracyRaw = 7020,
            .DamageRaw = 7021};
}

// Copies one field between records. The member pointer is a template argument, so each kFields
// entry gets its own plain function that fits the take pointer.
template <auto Member>
void Take(HeroRecord& to, const HeroRecord& from) {
    to.*Member = from.*Member;
}
// A scaled field has two members, the shown value and the raw stored number. Reading the field's
// bytes fills both, so both are copied together.
template <auto Value, auto Raw>
void TakeScaled(HeroRecord& to, const HeroRecord& from) {
    to.*Value = from.*Value;
    to.*Raw = from.*Raw;
}

// Every field with the bytes of the record it comes from.
struct FieldBytes {
    const char* name;
    // Counted from the start of the hero's record. With width, it tells whether every byte of the
    // field lies before a given cut in the file.
    size_t offset;
    size_t width;
    void (*take)(HeroRecord& to, const HeroRecord& from);
};
// Listed in file order, which is the order a read reaches them. Offsets 1 to 46 and 78 belong to
// no field.
const FieldBytes kFields[] = {
    {"ClassID", 0, 1, Take<&HeroRecord::ClassID>},
    {"Level", 47, 1, Take<&HeroRecord::Level>},
    {"Money", 48, 4, Take<&HeroRecord::Money>},
    {"FreeXP", 52, 4, Take<&HeroRecord::FreeXP>},
    {"XP", 56, 4, Take<&HeroRecord::XP>},
    {"Fencing", 60, 2, TakeScaled<&HeroRecord::Fencing, &HeroRecord::FencingRaw>},
    {"Bargain", 62, 2, Take<&HeroRecord::Bargain>},
    {"Accuracy", 64, 2, TakeScaled<&HeroRecord::Accuracy, &HeroRecord::AccuracyRaw>},
    {"Construction", 66, 2, Take<&HeroRecord::Construction>},
    {"Sorcery", 68, 2, Take<&HeroRecord::Sorcery>},
    {"Identification", 70, 2, Take<&HeroRecord::Identification>},
    {"Smithy", 72, 2, Take<&HeroRecord::Smithy>},
    {"BaseSH", 74, 2, Take<&HeroRecord::BaseSH>},
    {"Poisoning", 76, 2, Take<&HeroRecord::Poisoning>},
    {"Dexterity2", 80, 2, Take<&HeroRecord::Dexterity2>},
    {"Dexterity", 82, 2, Take<&HeroRecord::Dexterity>},
    {"Charisma2", 84, 2, Take<&HeroRecord::Charisma2>},
    {"Charisma", 86, 2, Take<&HeroRecord::Charisma>},
    {"Damage", 88, 2, TakeScaled<&HeroRecord::Damage, &HeroRecord::DamageRaw>},
    {"Strength2", 90, 2, Take<&HeroRecord::Strength2>},
    {"Strength", 92, 2, Take<&HeroRecord::Strength>},
    {"Endurance2", 94, 2, Take<&HeroRecord::Endurance2>},
    {"Endurance", 96, 2, Take<&HeroRecord::Endurance>},
};

// The 16-bit fields that are stored as they are.
struct PlainField {
    const char* name;
    size_t offset;
    // Pointer to a uint16_t member, so a test can read or set that field of any HeroRecord through
    // it.
    uint16_t HeroRecord::*member;
};
// All the 16-bit fields of kFields except the three scaled ones, fifteen in all. The unsigned
// value test writes the same two bytes into every one of them at once.
const PlainField kPlainFields[] = {
    {"Bargain", 62, &HeroRecord::Bargain},     {"Construction", 66, &HeroRecord::Construction},
    {"Sorcery", 68, &HeroRecord::Sorcery},     {"Identification", 70, &HeroRecord::Identification},
    {"Smithy", 72, &HeroRecord::Smithy},       {"BaseSH", 74, &HeroRecord::BaseSH},
    {"Poisoning", 76, &HeroRecord::Poisoning}, {"Dexterity2", 80, &HeroRecord::Dexterity2},
    {"Dexterity", 82, &HeroRecord::Dexterity}, {"Charisma2", 84, &HeroRecord::Charisma2},
    {"Charisma", 86, &HeroRecord::Charisma},   {"Strength2", 90, &HeroRecord::Strength2},
    {"Strength", 92, &HeroRecord::Strength},   {"Endurance2", 94, &HeroRecord::Endurance2},
    {"Endurance", 96, &HeroRecord::Endurance},
};

// ---- Where the heroes lie ------------------------------------------------------------------------------

// Bytes 48 to 97 of a hero, each value distinct, and the record they make.
const Bytes kValueBytes = {
    0x3F, 0x42, 0x0F, 0x00,  // Money 999999
    0xFF, 0xFF, 0xFF, 0xFF,  // FreeXP -1
    0xFF, 0xFF, 0xFF, 0x7F,  // XP 2147483647
    0xD2, 0x04,              // Fencing 1234: 12
    0xFF, 0xFF,              // Bargain 65535
    0x41, 0x06,              // Accuracy 1601: 16
    0x01, 0x02,              // Construction 513
    0x03, 0x04,              // Sorcery 1027
    0x64, 0x00,              // Identification 100
    0x05, 0x06,              // Smithy 1541
    0x07, 0x00,              // BaseSH 7
    0x00, 0x01,              // Poisoning 256
    0xAB, 0xCD,              // dropped
    0x0A, 0x00,              // Dexterity2 10
    0x0B, 0x00,              // Dexterity 11
    0x12, 0x00,              // Charisma2 18
    0x0F, 0x00,              // Charisma 15
    0x41, 0x06,              // Damage 1601: 100
    0x34, 0x12,              // Strength2 4660
    0x00, 0x80,              // Strength 32768
    0x15, 0x00,              // Endurance2 21
    0x14, 0x00,              // Endurance 20
};
// What a read of kValueBytes with class 4 and level 9 must give. Values are stored little-endian,
// the pair at offset 78 is left out, and scaled fields are divided down, e.g. Accuracy 1601 / 100
// = 16.
const HeroRecord kValueRecord = {
    .ClassID = 4,
    .Level = 9,
    .Money = 999999,
    .XP = 2147483647,
    .FreeXP = -1,
    .Charisma = 15,
    .Charisma2 = 18,
    .Strength = 32768,
    .Dexterity = 11,
    .Endurance = 20,
    .Accuracy = 16,
    .Fencing = 12,
    .Strength2 = 4660,
    .Dexterity2 = 10,
    .Endurance2 = 21,
    .Identification = 100,
    .Bargain = 65535,
    .Sorcery = 1027,
    .Smithy = 1541,
    .Construction = 513,
    .BaseSH = 7,
    .Poisoning = 256,
    .Damage = 100,
    .FencingRaw = 1234,
    .AccuracyRaw = 1601,
    .DamageRaw = 1601,
};

// The absolute offsets are written out by hand rather than taken from HeroStart. Each hero lies
// 256 bytes past the one before: hero 3 at 187212 = 186700 + 2 * 256, hero 10 at 186700 + 9 * 256
// = 189004.
TEST(HeroBlock, HeroesLieAtTheirOffsets) {
    struct Case {
        int n;
        size_t classAt, levelAt, valuesFrom, valuesTo;
    };
    const Case cases[] = {
        {1, 186700, 186747, 186748, 186797},
        {3, 187212, 187259, 187260, 187309},
        {10, 189004, 189051, 189052, 189101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // valuesFrom and valuesTo are the hero's offsets 48 and 97 inclusive, so the span must be
        // exactly the 50 bytes of kValueBytes.
        ASSERT_EQ(c.valuesTo + 1 - c.valuesFrom, kValueBytes.size());
        Bytes image = fixtures::Background(fixtures::kSaveFileSize, 11);
        Put(image, c.classAt, {4});
        Put(image, c.levelAt, {9});
        Put(image, c.valuesFrom, kValueBytes);
        SaveOnDisk save(image);

        // Starting from Earlier means any field the read skips keeps a value that kValueRecord
        // lacks, and the comparison fails.
        HeroRecord hero = Earlier();
        ReadCharacter(save.File(), c.n, hero);
        EXPECT_EQ(hero, kValueRecord);
        EXPECT_EQ(save.Image(), image) << "reading changes nothing";

        SaveCharacter(save.File(), c.n, hero);
        Bytes expected = image;
        // valuesFrom is the hero's offset 48, so + 30 is offset 78, the one pair that goes back
        // zeroed.
        Put(expected, c.valuesFrom + 30, {0, 0});
        EXPECT_EQ(save.Image(), expected) << "an unedited hero goes back as it was, but for offset 78";
        EXPECT_TRUE(save.File().IsOpen());
    }
}

TEST(HeroBlock, OneByteAtATimeInFileOrder) {
    // A platform file that notes what is asked of it.
    class NotingFile final : public RecordFile {
    public:
        // Not logged, since only the calls made by the hero functions are compared.
        void Assign(const std::string& path) override {
            path_ = path;
            inner_->Assign(path);
        }
        void Reset(uint32_t size) override {
            log.push_back("reset " + std::to_string(size));
            inner_->Reset(size);
            lastOpen_ = inner_->LastOpenResult();
        }
        // Only logged and not passed on. The expected sequences contain no rewrite, so any call
        // here fails the comparison.
        void Rewrite(uint32_t) override { log.push_back("rewrite"); }
        void Seek(uint32_t record) override {
            log.push_back("seek " + std::to_string(record));
            inner_->Seek(record);
        }
        void Read(std::span<uint8_t> record) override {
            log.push_back("read " + std::to_string(record.size()));
            inner_->Read(record);
        }
        void Write(std::span<const uint8_t> record) override {
            // Logs the size and the first byte; for these one-byte writes that byte is the whole
            // record.
            log.push_back("write " + std::to_string(record.size()) + ": " + std::to_string(record[0]));
            inner_->Write(record);
        }
        void Close() override {
            log.push_back("close");
            inner_->Close();
        }
        bool IsOpen() const override { return inner_->IsOpen(); }

        std::vector<std::string> log;

    private:
        std::unique_ptr<RecordFile> inner_ = PlatformFiles().NewFile();
    };

    const int n = 2;
    // HeroStart(2): 186444 + 2 * 256 = 186956.
    const uint32_t at = 186956;
    Bytes image = fixtures::SaveWithHeroes(3, 5);
    fixtures::TempFolder dir;
    fixtures::WriteAll(dir / "TARVEL.SA0", image);
    NotingFile file;
    file.Assign(dir / "TARVEL.SA0");
    file.Reset(1);
    // Drops the setup's reset entry so only the calls of ReadCharacter and SaveCharacter are
    // compared.
    file.log.clear();

    HeroRecord hero;
    ReadCharacter(file, n, hero);
    std::vector<std::string> expected = {"seek " + std::to_string(at), "read 1", "seek " + std::to_string(at + 47)};
    // Offsets 47 to 97 inclusive make 51 one-byte reads after the second seek, offset 78 among
    // them even though the record drops it.
    for (int i = 47; i < 98; ++i) expected.push_back("read 1");
    EXPECT_EQ(file.log, expected);

    file.log.clear();
    SaveCharacter(file, n, hero);
    // The bytes each write must carry: the file as it was, except that offset 78 is now zero.
    Bytes written = Cleared78(image, n);
    expected = {"reset 1", "seek " + std::to_string(at), "write 1: " + std::to_string(written[at]),
                "seek " + std::to_string(at + 47)};
    for (uint32_t i = 47; i < 98; ++i) expected.push_back("write 1: " + std::to_string(written[at + i]));
    EXPECT_EQ(file.log, expected) << "reopened, then the same steps as the read";
    EXPECT_EQ(fixtures::ReadAll(dir / "TARVEL.SA0"), written);
}

// ---- Values ---------------------------------------------------------------------------------------------

// Lays bytes into each of the fields of hero n, and checks that the hero reads value in each and writes the
// bytes back; and that a hero edited to value in these fields writes the same bytes.
template <class T>
void CheckValues(const std::vector<std::pair<size_t, T HeroRecord::*>>& fields, const Bytes& bytes, T value) {
    // Hero 4 in a file of ten heroes. Every field not listed keeps the sample's bytes, so the
    // expected record is the decoded sample with only the listed fields set to value.
    const int n = 4;
    const Bytes base = fixtures::SaveWithHeroes(10, 21);
    Bytes image = base;
    HeroRecord expected = Decoded(fixtures::SampleHero(n));
    for (auto [offset, member] : fields) {
        Put(image, HeroStart(n) + offset, bytes);
        expected.*member = value;
    }
    {
        SaveOnDisk save(image);
        HeroRecord hero;
        ReadCharacter(save.File(), n, hero);
        EXPECT_EQ(hero, expected);
        SaveCharacter(save.File(), n, hero);
        EXPECT_EQ(save.Image(), Cleared78(image, n)) << "written back unedited";
    }
    {
        // The second half starts from the untouched save and sets the fields in memory only. The
        // write must therefore produce the bytes from the value, not echo bytes it read.
        SaveOnDisk save(base);
        HeroRecord hero;
        ReadCharacter(save.File(), n, hero);
        for (auto [offset, member] : fields) hero.*member = value;
        SaveCharacter(save.File(), n, hero);
        EXPECT_EQ(save.Image(), Cleared78(image, n)) << "edited to the value";
    }
}

// Money, FreeXP and XP are four-byte little-endian two's complement. FB FF FF FF is -5, and FF FF
// FF 7F and 00 00 00 80 are both ends of the range.
TEST(HeroBlock, SignedValues) {
    struct Case {
        Bytes bytes;
        int32_t value;
    };
    const Case cases[] = {
        {{0x3F, 0x42, 0x0F, 0x00}, 999999},     {{0xFF, 0xFF, 0xFF, 0xFF}, -1},      {{0xFB, 0xFF, 0xFF, 0xFF}, -5},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 2147483647}, {{0x00, 0x00, 0x00, 0x80}, INT_MIN}, {{0x01, 0x00, 0x00, 0x00}, 1},
    };
    const std::vector<std::pair<size_t, int32_t HeroRecord::*>> fields = {
        {48, &HeroRecord::Money}, {52, &HeroRecord::FreeXP}, {56, &HeroRecord::XP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CheckValues(fields, c.bytes, c.value);
    }
}

TEST(HeroBlock, UnsignedValues) {
    struct Case {
        Bytes bytes;
        uint16_t value;
    };
    // These fields are unsigned, so 00 80 reads as 32768 and FF FF as 65535, never as negatives.
    // 34 12 shows the low byte comes first.
    const Case cases[] = {
        {{0x00, 0x00}, 0}, {{0xFF, 0xFF}, 65535}, {{0x34, 0x12}, 0x1234}, {{0x00, 0x80}, 32768}, {{0x01, 0x00}, 1},
    };
    std::vector<std::pair<size_t, uint16_t HeroRecord::*>> fields;
    for (const PlainField& f : kPlainFields) fields.emplace_back(f.offset, f.member);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CheckValues(fields, c.bytes, c.value);
    }
}

// A scaled field written back unedited goes out as its raw stored number, remainder and all. Once
// its shown value changes, it is written as that value times its unit.
TEST(HeroBlock, ScaledValuesKeepTheirRemainderUntilEdited) {
    struct Case {
        const char* name;
        size_t offset;
        uint16_t HeroRecord::*member;
        Bytes stored;
        uint16_t read;
        uint16_t edited;
        Bytes written;  // for the edited value
    };
    // In the first row, 1234 / 100 = 12; edited to 13 it becomes 1300 = 0x0514, stored as 14 05.
    // Damage edited to 13 becomes 13 * 16 = 208 = 0xD0.
    const Case cases[] = {
        {"Fencing", 60, &HeroRecord::Fencing, {0xD2, 0x04}, 12, 13, {0x14, 0x05}},     // 1234; 1300
        {"Fencing", 60, &HeroRecord::Fencing, {0xFF, 0xFF}, 655, 654, {0x78, 0xFF}},   // 65535; 65400
        {"Fencing", 60, &HeroRecord::Fencing, {0x00, 0x00}, 0, 1, {0x64, 0x00}},       // 0; 100
        {"Accuracy", 64, &HeroRecord::Accuracy, {0x41, 0x06}, 16, 655, {0xDC, 0xFF}},  // 1601; 65500
        {"Accuracy", 64, &HeroRecord::Accuracy, {0x63, 0x00}, 0, 12, {0xB0, 0x04}},    // 99; 1200
        {"Damage", 88, &HeroRecord::Damage, {0x41, 0x06}, 100, 13, {0xD0, 0x00}},      // 1601; 208
        {"Damage", 88, &HeroRecord::Damage, {0x0F, 0x00}, 0, 100, {0x40, 0x06}},       // 15; 1600
        {"Damage", 88, &HeroRecord::Damage, {0xFF, 0xFF}, 4095, 99, {0x30, 0x06}},     // 65535; 1584
    };
    const int n = 5;
    const Bytes base = fixtures::SaveWithHeroes(10, 23);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.read << " edited to " << c.edited);
        Bytes image = base;
        Put(image, HeroStart(n) + c.offset, c.stored);
        SaveOnDisk save(image);
        HeroRecord hero;
        ReadCharacter(save.File(), n, hero);
        EXPECT_EQ(hero.*c.member, c.read);

        SaveCharacter(save.File(), n, hero);
        EXPECT_EQ(save.Image(), Cleared78(image, n)) << "unedited, the stored value goes back byte for byte";

        // The second save writes the same hero again with only this field changed, so only its two
        // bytes may differ from the unedited image.
        hero.*c.member = c.edited;
        SaveCharacter(save.File(), n, hero);
        Bytes expected = Cleared78(image, n);
        Put(expected, HeroStart(n) + c.offset, c.written);
        EXPECT_EQ(save.Image(), expected) << "edited, it goes back in whole units";
    }
}

TEST(HeroBlock, OffsetSeventyEightIsDroppedAndCleared) {
    const int n = 6;
    const Bytes base = fixtures::SaveWithHeroes(10, 24);
    // Decoded sample hero 6. Every held pair must read as this, whatever bytes offset 78 holds.
    const HeroRecord sample = Decoded(fixtures::SampleHero(n));
    const Bytes held78[] = {{0x00, 0x00}, {0xAB, 0xCD}, {0xFF, 0xFF}, {0x00, 0x01}};
    for (const Bytes& held : held78) {
        SCOPED_TRACE(testing::Message() << int(held[0]) << " " << int(held[1]));
        Bytes image = base;
        Put(image, HeroStart(n) + 78, held);
        SaveOnDisk save(image);
        HeroRecord hero;
        ReadCharacter(save.File(), n, hero);
        EXPECT_EQ(hero, sample) << "what offset 78 holds makes no difference";
        SaveCharacter(save.File(), n, hero);
        EXPECT_EQ(save.Image(), Cleared78(base, n));
    }
}

// ---- Failures -------------------------------------------------------------------------------------------

TEST(HeroBlock, ReadStopsWhereTheFileEnds) {
    // The cuts sit on each side of field edges: 47 ends just before Level and 48 just after it, 50
    // is inside Money and 52 at its end, 61 is inside Fencing, 79 and 80 fall around the dropped
    // pair, and 97 is inside Endurance.
    const int n = 2;
    const HeroRecord full = Decoded(fixtures::SampleHero(n));
    // The file ends after this many bytes of hero n's record.
    for (size_t kept : {size_t(0), size_t(1), size_t(47), size_t(48), size_t(50), size_t(52), size_t(60), size_t(61),
                        size_t(78), size_t(79), size_t(80), size_t(89), size_t(96), size_t(97)}) {
        SCOPED_TRACE(kept);
        Bytes image = fixtures::SaveWithHeroes(10, 25);
        // Resizing to HeroStart(n) + kept ends the whole file there, so the later heroes are gone
        // as well.
        image.resize(HeroStart(n) + kept);
        SaveOnDisk save(image);
        HeroRecord hero = Earlier();
        // IoCodeOf gives the code the call failed with. The read must fail with kIoReadBeyondEnd
        // rather than stop quietly.
        EXPECT_EQ(IoCodeOf([&] { ReadCharacter(save.File(), n, hero); }), kIoReadBeyondEnd);

        HeroRecord expected = Earlier();
        for (const FieldBytes& f : kFields)
            if (f.offset + f.width <= kept) f.take(expected, full);
        EXPECT_EQ(hero, expected) << "the fields before the missing byte are read, the others keep their values";
        // The failed read leaves the file on disk exactly as it was.
        EXPECT_EQ(save.Image(), image);
    }
}

TEST(HeroBlock, WriteStopsAtAFailingByte) {
    // A platform file whose disk is full after a number of written bytes.
    class FillingFile final : public RecordFile {
    public:
        explicit FillingFile(int room) : room_(room) {}
        void Assign(const std::string& path) override {
            path_ = path;
            inner_->Assign(path);
        }
        void Reset(uint32_t size) override {
            inner_->Reset(size);
            lastOpen_ = inner_->LastOpenResult();
        }
        void Rewrite(uint32_t size) override { inner_->Rewrite(size); }
        void Seek(uint32_t record) override { inner_->Seek(record); }
        void Read(std::span<uint8_t> record) override { inner_->Read(record); }
        void Write(std::span<const uint8_t> record) override {
            // room_ counts down on every call. With room 2, the first two writes go through and
            // the third throws; with room 0, the very first write fails.
            if (room_-- <= 0) throw IoError(kIoDiskFull);
            inner_->Write(record);
        }
        void Close() override { inner_->Close(); }
        bool IsOpen() const override { return inner_->IsOpen(); }

    private:
        int room_;
        std::unique_ptr<RecordFile> inner_ = PlatformFiles().NewFile();
    };

    const int n = 3;
    const Bytes image = fixtures::SaveWithHeroes(10, 26);
    const HeroRecord edited = Decoded(fixtures::SampleHero(9));
    // all is the file as a complete save of sample hero 9 into slot 3 would leave it, offset 78
    // zeroed. It supplies each byte that does get written.
    Bytes all = image;
    HeroBytes edits = fixtures::SampleHero(9);
    edits.at78 = 0;
    fixtures::PutHero(all, n, edits);
    // The bytes in the order they are written: the class, then 47 to 97.
    std::vector<size_t> order = {HeroStart(n)};
    for (size_t i = 47; i < 98; ++i) order.push_back(HeroStart(n) + i);

    // Fifty-two bytes are written in all. Room 51 therefore fails on the last one, offset 97, and
    // room 0 on the class byte.
    for (int room : {0, 1, 2, 9, 30, 51}) {
        SCOPED_TRACE(room);
        fixtures::TempFolder dir;
        fixtures::WriteAll(dir / "TARVEL.SA0", image);
        FillingFile file(room);
        file.Assign(dir / "TARVEL.SA0");
        file.Reset(1);
        EXPECT_EQ(IoCodeOf([&] { SaveCharacter(file, n, edited); }), kIoDiskFull);
        Bytes expected = image;
        // The first room bytes in write order take their new values, and every later byte keeps
        // the old one.
        for (int i = 0; i < room; ++i) expected[order[size_t(i)]] = all[order[size_t(i)]];
        EXPECT_EQ(fixtures::ReadAll(dir / "TARVEL.SA0"), expected) << "the bytes before stay written";
    }
}

TEST(HeroBlock, FailedReopenWritesNothing) {
    const Bytes image = fixtures::SaveWithHeroes(10, 27);
    SaveOnDisk save(image);
    HeroRecord hero;
    ReadCharacter(save.File(), 1, hero);
    hero.Money = 5;
    // The save's path no longer opens: the reopen fails and closes the file that was open.
    const std::string gone = save.Folder() + "gone/TARVEL.SA0";
    save.File().Assign(gone);

    // SaveCharacter stops at the failed reopen with kIoFileNotOpen, so the edited Money of 5
    // reaches neither path.
    EXPECT_EQ(IoCodeOf([&] { SaveCharacter(save.File(), 1, hero); }), kIoFileNotOpen);
    EXPECT_FALSE(save.File().IsOpen());
    EXPECT_EQ(save.Image(), image);
    // The failed open does not create a file at the new path.
    EXPECT_FALSE(fixtures::Exists(gone));
}

TEST(HeroBlock, WritingAHeroTouchesOnlyItsBytes) {
    const int n = 3;
    const Bytes image = fixtures::SaveWithHeroes(10, 28);
    SaveOnDisk save(image);
    HeroRecord hero;
    ReadCharacter(save.File(), n, hero);
    ASSERT_EQ(hero, Decoded(fixtures::SampleHero(n)));

    hero.ClassID = 5;
    hero.Level = 13;
    hero.Money = -5;
    hero.FreeXP = 2147483647;
    hero.XP = 0;
    // The expected bytes hold Fencing 655 as 65500 and Accuracy 16 as 1600, the edited values in
    // whole units.
    hero.Fencing = 655;
    hero.Bargain = 100;
    hero.Accuracy = 16;
    hero.Construction = 1;
    hero.Sorcery = 2;
    hero.Identification = 3;
    hero.Smithy = 4;
    hero.BaseSH = 5;
    hero.Poisoning = 6;
    hero.Dexterity2 = 7;
    hero.Dexterity = 8;
    hero.Charisma2 = 9;
    hero.Charisma = 10;
    // Damage stays as it was read.
    hero.Strength2 = 11;
    // Damage is not edited, so the sample's raw Damage bytes must go back unchanged, remainder
    // included.
    hero.Strength = 12;
    hero.Endurance2 = 65535;
    hero.Endurance = 14;
    SaveCharacter(save.File(), n, hero);

    HeroBytes bytes = {
        .classId = 5,
        .level = 13,
        .money = -5,
        .freeXp = 2147483647,
        .xp = 0,
        .fencing = 65500,
        .bargain = 100,
        .accuracy = 1600,
        .construction = 1,
        .sorcery = 2,
        .identification = 3,
        .smithy = 4,
        .baseSh = 5,
        .poisoning = 6,
        .at78 = 0,
        .dexterity2 = 7,
        .dexterity = 8,
        .charisma2 = 9,
        .charisma = 10,
        .damage = fixtures::SampleHero(n).damage,
        .strength2 = 11,
        .strength = 12,
        .endurance2 = 65535,
        .endurance = 14,
    };
    Bytes expected = image;
    fixtures::PutHero(expected, n, bytes);
    EXPECT_EQ(save.Image(), expected) << "only bytes 0 and 47 to 97 of hero 3 change";
}

// ---- The save builder writes where the game keeps the heroes -------------------------------------------

TEST(SaveBuilder, HeroesEndAtTheFirstUnusedRecord) {
    // Checks the fixture the other tests build on: hero n's record starts at 186444 + 256 * n, so
    // hero 1 starts at 186700 and hero 10 at 189004.
    for (int count : {0, 1, 3, 10}) {
        SCOPED_TRACE(count);
        Bytes save = fixtures::SaveWithHeroes(count, 30);
        ASSERT_EQ(save.size(), fixtures::kSaveFileSize);
        Bytes background = fixtures::Background(fixtures::kSaveFileSize, 30);
        for (int n = 1; n <= 10; ++n) {
            SCOPED_TRACE(n);
            const size_t at = 186444 + 256 * size_t(n);
            EXPECT_EQ(HeroStart(n), at);
            if (n <= count) {
                // Filled heroes get classes 1 to 5 in turn, so hero 6 is back to 1, and each has
                // its slot number as its level.
                EXPECT_EQ(save[at], 1 + (n - 1) % 5);
                EXPECT_EQ(save[at + 47], n);
            } else if (n == count + 1) {
                EXPECT_EQ(save[at], 0);
            }
            // Outside the class byte and bytes 47 to 97 every record keeps its background.
            for (size_t i = 1; i < 256; ++i) {
                // Offset 0 and offsets 47 to 97 are the bytes the builder may set. The rest of
                // each 256-byte record must match the background built with the same seed.
                if (i >= 47 && i < 98) continue;
                ASSERT_EQ(save[at + i], background[at + i]) << i;
            }
        }
        // Nothing before the first hero record differs from the background either.
        for (size_t i = 0; i < HeroStart(1); ++i) ASSERT_EQ(save[i], background[i]) << i;
    }
}

}  // namespace
}  // namespace tarvel
