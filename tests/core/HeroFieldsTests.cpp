// The hero field table against the record as the game lays it out, the edit rules it names, and the field
// walk that the readers and writers of the game's records share.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "FieldTables.h"
#include "HeroSample.h"
#include "app/RecordFields.h"
#include "hero/format/HeroFields.h"
#include "platform/files/IoError.h"
#include "platform/text/CodePage.h"

namespace tarvel {
namespace {

using fixtures::FieldNamed;

// Gives the expected side of each member check a plain HeroRecord(*)() signature, so a table row
// can store it as a function pointer or as nullptr.
template <auto Member>
HeroRecord AllOnes() {
    return fixtures::AllOnes<Member, HeroRecord>();
}

TEST(HeroFields, EachFieldWithItsPlaceScaleAndRule) {
    using E = HeroEdit;
    // One row per kHeroFields entry, in table order. member, raw and second are the records
    // expected when that FieldMember of the entry is filled, and nullptr stands for an entry
    // without such a member, which must leave a default record unchanged.
    struct Expected {
        const char* name;
        uint32_t offset, width;
        HeroRecord (*member)();  // nullptr: no member
        E edit;
        uint16_t limit, scale;
        HeroRecord (*raw)();
        HeroRecord (*second)();
    };
    // ClassID at 0 is the only field before the gap. From Level at 47 to Endurance at 96, each
    // field starts where the one before ended. The nameless entry at 78 covers two bytes with no
    // member and no edit rule.
    const Expected expected[] = {
        {"ClassID", 0, 1, AllOnes<&HeroRecord::ClassID>, E::ClassName, 0, 1, nullptr, nullptr},
        {"Level", 47, 1, AllOnes<&HeroRecord::Level>, E::Capped, 13, 1, nullptr, nullptr},
        {"Money", 48, 4, AllOnes<&HeroRecord::Money>, E::Number, 0, 1, nullptr, nullptr},
        {"FreeXP", 52, 4, AllOnes<&HeroRecord::FreeXP>, E::Number, 0, 1, nullptr, nullptr},
        {"XP", 56, 4, AllOnes<&HeroRecord::XP>, E::Number, 0, 1, nullptr, nullptr},
        {"Fencing", 60, 2, AllOnes<&HeroRecord::Fencing>, E::Capped, 655, 100, AllOnes<&HeroRecord::FencingRaw>,
         nullptr},
        {"Bargain", 62, 2, AllOnes<&HeroRecord::Bargain>, E::Capped, 100, 1, nullptr, nullptr},
        {"Accuracy", 64, 2, AllOnes<&HeroRecord::Accuracy>, E::Capped, 655, 100, AllOnes<&HeroRecord::AccuracyRaw>,
         nullptr},
        {"Construction", 66, 2, AllOnes<&HeroRecord::Construction>, E::Number, 0, 1, nullptr, nullptr},
        {"Sorcery", 68, 2, AllOnes<&HeroRecord::Sorcery>, E::Number, 0, 1, nullptr, nullptr},
        {"Identification", 70, 2, AllOnes<&HeroRecord::Identification>, E::Capped, 100, 1, nullptr, nullptr},
        {"Smithy", 72, 2, AllOnes<&HeroRecord::Smithy>, E::Number, 0, 1, nullptr, nullptr},
        {"BaseSH", 74, 2, AllOnes<&HeroRecord::BaseSH>, E::Number, 0, 1, nullptr, nullptr},
        {"Poisoning", 76, 2, AllOnes<&HeroRecord::Poisoning>, E::Number, 0, 1, nullptr, nullptr},
        {"", 78, 2, nullptr, E::None, 0, 1, nullptr, nullptr},
        {"Dexterity2", 80, 2, AllOnes<&HeroRecord::Dexterity2>, E::None, 0, 1, nullptr, nullptr},
        {"Dexterity", 82, 2, AllOnes<&HeroRecord::Dexterity>, E::Paired, 0, 1, nullptr,
         AllOnes<&HeroRecord::Dexterity2>},
        {"Charisma2", 84, 2, AllOnes<&HeroRecord::Charisma2>, E::None, 0, 1, nullptr, nullptr},
        {"Charisma", 86, 2, AllOnes<&HeroRecord::Charisma>, E::Paired, 0, 1, nullptr, AllOnes<&HeroRecord::Charisma2>},
        {"Damage", 88, 2, AllOnes<&HeroRecord::Damage>, E::Capped, 100, 16, AllOnes<&HeroRecord::DamageRaw>, nullptr},
        {"Strength2", 90, 2, AllOnes<&HeroRecord::Strength2>, E::None, 0, 1, nullptr, nullptr},
        {"Strength", 92, 2, AllOnes<&HeroRecord::Strength>, E::Paired, 0, 1, nullptr, AllOnes<&HeroRecord::Strength2>},
        {"Endurance2", 94, 2, AllOnes<&HeroRecord::Endurance2>, E::None, 0, 1, nullptr, nullptr},
        {"Endurance", 96, 2, AllOnes<&HeroRecord::Endurance>, E::Paired, 0, 1, nullptr,
         AllOnes<&HeroRecord::Endurance2>},
    };
    // This is an ASSERT rather than an EXPECT because the loop indexes expected by the table's
    // index and would run past the array if the table were longer.
    ASSERT_EQ(std::size(expected), kHeroFields.size());
    // Which member a table entry moves: all of its bits set over a default record.
    auto filled = [](const FieldMember<HeroRecord>& m) {
        HeroRecord hero;
        // Set on an empty FieldMember must do nothing, since the checks below expect a default
        // record back for every nullptr row.
        m.Set(hero, ~0u);
        return hero;
    };
    for (size_t i = 0; i < kHeroFields.size(); ++i) {
        const Expected& e = expected[i];
        const HeroField& f = kHeroFields[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(f.name, e.name);
        EXPECT_EQ(f.offset, e.offset);
        EXPECT_EQ(f.width, e.width);
        EXPECT_EQ(f.edit, e.edit);
        // The limit is compared only for Capped entries; for the others the table's limit is
        // ignored and the row's 0 stands in for it.
        EXPECT_EQ(f.edit == E::Capped ? f.limit : 0, e.limit);
        EXPECT_EQ(f.scale, e.scale);
        EXPECT_EQ(bool(f.member), e.member != nullptr);
        EXPECT_EQ(filled(f.member), e.member ? e.member() : HeroRecord{});
        EXPECT_EQ(filled(f.raw), e.raw ? e.raw() : HeroRecord{});
        EXPECT_EQ(filled(f.second), e.second ? e.second() : HeroRecord{});
        if (f.member) {
            // Reading the filled member back must give the field's width in ones, e.g. 0xFF for
            // Level and 0xFFFF for Fencing. Width 4 is taken apart because 1u << 32 is undefined.
            EXPECT_EQ(f.member.Get(filled(f.member)), e.width == 4 ? ~0u : (1u << (8 * e.width)) - 1);
        }
    }
    // HeroFieldNamed must return the table entry itself, not a copy. Damage is entry 19 when the
    // nameless entry at 14 is counted.
    EXPECT_EQ(&HeroFieldNamed("Damage"), &kHeroFields[19]);
}

TEST(HeroFields, EditsTakeTheirFieldsRule) {
    struct Case {
        const char* field;
        const char* text;  // UTF-8
        void (*expect)(HeroRecord&);
    };
    // Worked numbers: Smithy keeps the low 16 bits of 70000, which is 70000 − 65536 = 4464. Level
    // 65543 wraps to 7, which is under the cap of 13, while −5 becomes 65531 and is capped to 13.
    // Damage 65586 wraps to 50, under its cap of 100. "12a" gives 12, so the parse stops at the
    // first non-digit, and empty text gives 0.
    const Case cases[] = {
        {"Money", "-5", [](HeroRecord& h) { h.Money = -5; }},
        {"XP", "2147483647", [](HeroRecord& h) { h.XP = 2147483647; }},
        {"FreeXP", "", [](HeroRecord& h) { h.FreeXP = 0; }},
        {"Sorcery", "-1", [](HeroRecord& h) { h.Sorcery = 65535; }},
        {"Smithy", "70000", [](HeroRecord& h) { h.Smithy = 4464; }},
        {"Poisoning", "12a", [](HeroRecord& h) { h.Poisoning = 12; }},
        {"Level", "14", [](HeroRecord& h) { h.Level = 13; }},
        {"Level", "-5", [](HeroRecord& h) { h.Level = 13; }},
        {"Level", "65543", [](HeroRecord& h) { h.Level = 7; }},
        {"Level", "12", [](HeroRecord& h) { h.Level = 12; }},
        {"Identification", "-1", [](HeroRecord& h) { h.Identification = 100; }},
        {"Bargain", "101", [](HeroRecord& h) { h.Bargain = 100; }},
        {"Damage", "65586", [](HeroRecord& h) { h.Damage = 50; }},
        {"Fencing", "656", [](HeroRecord& h) { h.Fencing = 655; }},
        {"Accuracy", "655", [](HeroRecord& h) { h.Accuracy = 655; }},
        {"Charisma", "2",
         [](HeroRecord& h) {
             // Charisma is 15/18 in the sample, so moving Charisma to 2 moves Charisma2 by the
             // same −13 to 5, keeping the gap of 3.
             h.Charisma = 2;
             h.Charisma2 = 5;
         }},
        {"Strength", "65541",
         [](HeroRecord& h) {
             // Strength is 30/1 in the sample. 65541 wraps to 5, a move of −25, so Strength2 goes
             // to 1 − 25 = −24, which is kept in 16 bits as 65512.
             h.Strength = 5;
             h.Strength2 = 65512;
         }},
        {"Dexterity", "-1",
         [](HeroRecord& h) {
             // Dexterity is 12/13, and −1 is 65535, a move of −13, so Dexterity2 goes from 13 to
             // 0.
             h.Dexterity = 65535;
             h.Dexterity2 = 0;
         }},
        {"Endurance", "15",
         [](HeroRecord& h) {
             // Endurance is 14/16, so 15 is a move of +1 and Endurance2 becomes 17.
             h.Endurance = 15;
             h.Endurance2 = 17;
         }},
        {"Charisma2", "5", [](HeroRecord&) {}},
        {"", "5", [](HeroRecord&) {}},
        {"ClassID", "Воин", [](HeroRecord& h) { h.ClassID = 5; }},
        {"ClassID", "Купец", [](HeroRecord& h) { h.ClassID = 2; }},
        {"ClassID", "воин", [](HeroRecord&) {}},
        {"ClassID", "3", [](HeroRecord&) {}},
    };
    // Every case starts from the sample, so a case whose expect does nothing (the lowercase class
    // name, "3" as a class, the edit-less Charisma2 and nameless entries) proves that the edit
    // touched no byte.
    const HeroRecord before = fixtures::kSampleHero;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        HeroRecord hero = before;
        // The texts are written here in UTF-8 and converted, because EditField takes Windows-1251
        // text, the encoding of the class names it compares against.
        EditField(FieldNamed(kHeroFields, c.field), hero, Win1251FromUtf8(c.text));
        HeroRecord expected = before;
        c.expect(expected);
        EXPECT_EQ(hero, expected);
    }
}

// The numbers an edit rule takes as they are reach the field unchanged, and the next one beyond is brought
// into the field; for the class, they are the numbers that name a class.
TEST(HeroFields, NumbersTakenAsTheyAreReachTheField) {
    struct Case {
        const char* field;
        int64_t low, high;
    };
    // These are the ends that NumbersTakenAsTheyAre must report. They are the cap for Capped
    // fields and the full 16 bits for other two-byte fields, the int32 range for four-byte fields,
    // and 1 to 5 for the class.
    const Case cases[] = {
        {"ClassID", 1, 5},
        {"Level", 0, 13},
        {"Money", INT32_MIN, INT32_MAX},
        {"XP", INT32_MIN, INT32_MAX},
        {"FreeXP", INT32_MIN, INT32_MAX},
        {"Fencing", 0, 655},
        {"Bargain", 0, 100},
        {"Accuracy", 0, 655},
        {"Construction", 0, 65535},
        {"Sorcery", 0, 65535},
        {"Identification", 0, 100},
        {"Smithy", 0, 65535},
        {"BaseSH", 0, 65535},
        {"Poisoning", 0, 65535},
        {"Dexterity", 0, 65535},
        {"Charisma", 0, 65535},
        {"Damage", 0, 100},
        {"Strength", 0, 65535},
        {"Endurance", 0, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const HeroField& field = FieldNamed(kHeroFields, c.field);
        EXPECT_EQ(NumbersTakenAsTheyAre(field), std::make_pair(c.low, c.high));
        // For the class, the range must match exactly the ids that have names, so 0 and 6 must
        // have none.
        if (field.edit == HeroEdit::ClassName) {
            for (int64_t k = c.low; k <= c.high; ++k) EXPECT_FALSE(ClassNameOf(int(k)).empty()) << k;
            EXPECT_TRUE(ClassNameOf(int(c.low) - 1).empty());
            EXPECT_TRUE(ClassNameOf(int(c.high) + 1).empty());
        }
        for (int64_t n : {c.low, c.high}) {
            HeroRecord hero;
            // This goes through the integer overload, skipping the text parse. Reading back must
            // give the number's two's-complement bits, e.g. INT32_MIN in Money reads as
            // 0x80000000.
            EditField(field, hero, int32_t(n));
            EXPECT_EQ(field.member.Get(hero), uint32_t(int32_t(n))) << n;
        }
        // This is skipped for the int32 fields, since high + 1 does not fit an int32_t. For the
        // others, one past the range must change: Level 14 is capped to 13, and a 16-bit 65536
        // keeps its low bits, 0.
        if (c.high < INT32_MAX) {
            HeroRecord hero;
            EditField(field, hero, int32_t(c.high + 1));
            EXPECT_NE(field.member.Get(hero), uint32_t(c.high + 1)) << "brought into the field";
        }
    }
}

// ---- The field walk ------------------------------------------------------------------------------------

// A file in memory that notes every operation asked of it.
class NotedFile final : public RecordFile {
public:
    // Holds the whole file as bytes, and Seek takes a byte offset, so the log shows the walk's
    // steps as byte positions.
    explicit NotedFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    void Assign(const std::string& path) override { path_ = path; }
    // Opening, rewriting and closing do nothing and log nothing, so the log holds only seeks,
    // reads and writes.
    void Reset(uint32_t) override {}
    void Rewrite(uint32_t) override {}
    void Seek(uint32_t record) override {
        log.push_back("seek " + std::to_string(record));
        at_ = record;
    }
    void Read(std::span<uint8_t> record) override {
        // A read past the end throws before it logs, so a failing read leaves no line and the log
        // ends at the last byte that was read.
        if (at_ + record.size() > bytes_.size()) throw IoError(100);
        log.push_back("read " + std::to_string(at_));
        std::memcpy(record.data(), bytes_.data() + at_, record.size());
        at_ += uint32_t(record.size());
    }
    void Write(std::span<const uint8_t> record) override {
        log.push_back("write " + std::to_string(at_));
        // A write past the end grows the file instead of failing.
        if (at_ + record.size() > bytes_.size()) bytes_.resize(at_ + record.size());
        std::memcpy(bytes_.data() + at_, record.data(), record.size());
        at_ += uint32_t(record.size());
    }
    void Close() override {}
    bool IsOpen() const override { return true; }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // This is public so a test can read it and clear it between two walks.
    std::vector<std::string> log;

private:
    std::vector<uint8_t> bytes_;
    // The current position; Seek sets it and each Read or Write advances it by the bytes moved.
    uint32_t at_ = 0;
};

// An offset within the record and a width in bytes, as the field tables give them.
struct Span {
    uint32_t offset, width;
};

TEST(FieldWalk, PositionsTheFileOnlyWhereAFieldDoesNotFollowOn) {
    // Fields at 1 (1 byte), 2 (2 bytes), then a gap, 6 (4 bytes), 10 (1 byte), in a record at 100.
    const Span fields[] = {{1, 1}, {2, 2}, {6, 4}, {10, 1}};
    // The 0xEE filler outside the record shows whether the walk ever touches a byte before 101 or
    // after 110.
    std::vector<uint8_t> bytes(112, 0xEE);
    // This is the record at 100 to 110: offset 0 and the gap bytes at 104 and 105 are zero.
    const uint8_t record[] = {0x00, 0x11, 0x22, 0x33, 0x00, 0x00, 0x44, 0x55, 0x66, 0x77, 0x88};
    std::copy(std::begin(record), std::end(record), bytes.begin() + 100);
    NotedFile file(bytes);

    FieldWalk reading(file, 100);
    std::vector<uint32_t> values;
    for (Span s : fields) values.push_back(reading.Read(s.offset, s.width));
    // Values are little-endian: the bytes 0x22 and 0x33 at 102 and 103 give 0x3322.
    EXPECT_EQ(values, (std::vector<uint32_t>{0x11, 0x3322, 0x77665544, 0x88}));
    // There is a seek at 101 for the first field and one at 106, because the field at 2 ends at 4
    // and the next starts at 6. The field at 10 follows on from 6 + 4 and needs none.
    const std::vector<std::string> readLog = {"seek 101", "read 101", "read 102", "read 103", "seek 106",
                                              "read 106", "read 107", "read 108", "read 109", "read 110"};
    EXPECT_EQ(file.log, readLog) << "one byte per read, a seek at the start and after the gap";

    file.log.clear();
    // A new walk starts with its own seek, although the file was left at 111.
    FieldWalk writing(file, 100);
    const uint32_t written[] = {0xA1, 0xB2C3, 0xD4E5F607, 0x0102};
    for (size_t i = 0; i < std::size(fields); ++i) writing.Write(fields[i].offset, fields[i].width, written[i]);
    std::vector<std::string> writeLog = readLog;
    // Each logged line starts with the four letters "seek" or "read", so replacing them turns the
    // read log into the log a write must produce.
    for (std::string& line : writeLog) line.replace(0, 4, line.starts_with("seek") ? "seek" : "write");
    EXPECT_EQ(file.log, writeLog) << "the same steps as the read";
    std::vector<uint8_t> expected = bytes;
    // 0xB2C3 is stored low byte first as C3 B2, and 0x0102 in the one-byte field at 10 keeps only
    // 0x02. Offsets 104 and 105 keep the record's zeros.
    const uint8_t after[] = {0xA1, 0xC3, 0xB2, 0x00, 0x00, 0x07, 0xF6, 0xE5, 0xD4, 0x02};
    std::copy(std::begin(after), std::end(after), expected.begin() + 101);
    EXPECT_EQ(file.Bytes(), expected) << "little-endian, cut to the field's width, nothing in the gap";
}

TEST(FieldWalk, AFailingByteKeepsTheBytesBefore) {
    NotedFile file(std::vector<uint8_t>(7, 0x01));
    // The first read takes bytes 4 and 5. The second follows on at 6, so there is no seek, and its
    // second byte, at 7, lies past the 7-byte file.
    FieldWalk walk(file, 4);
    EXPECT_EQ(walk.Read(0, 2), 0x0101u);
    EXPECT_THROW(walk.Read(2, 4), IoError);
    // The byte at 6 was read before the throw, and the failed byte at 7 leaves no line.
    EXPECT_EQ(file.log, (std::vector<std::string>{"seek 4", "read 4", "read 5", "read 6"}));
}

TEST(FieldTables, OrderAndSeeks) {
    struct Case {
        const char* what;
        std::vector<Span> fields;
        uint32_t recordSize;
        bool inOrder;
        int seeks;
    };
    // InFileOrder wants fields that ascend without overlap and end within the record. A width of 3
    // fails, and 4 + 4 = 8 overruns a record of 7. SeeksOf counts the first field plus each field
    // that does not start where the one before ended, e.g. {0,1},{47,1},{48,4} seeks at 0 and at
    // 47.
    const Case cases[] = {
        {"without gaps", {{0, 1}, {1, 4}, {5, 2}}, 7, true, 1},  {"starting later", {{3, 2}, {5, 2}}, 8, true, 1},
        {"with a gap", {{0, 1}, {47, 1}, {48, 4}}, 52, true, 2}, {"overlapping", {{0, 4}, {2, 2}}, 8, false, 2},
        {"out of order", {{4, 2}, {0, 2}}, 8, false, 2},         {"three bytes wide", {{0, 3}}, 8, false, 1},
        {"beyond the record", {{0, 4}, {4, 4}}, 7, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(InFileOrder(c.fields, c.recordSize), c.inOrder);
        EXPECT_EQ(SeeksOf(c.fields), c.seeks);
    }
}

}  // namespace
}  // namespace tarvel
