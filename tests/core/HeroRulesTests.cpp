// The rules by which edited numbers become a hero's fields, the class names, the records in use, and the
// hero state of a run.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "HeroSample.h"
#include "hero/format/HeroBlock.h"
#include "hero/format/HeroFields.h"
#include "platform/text/CodePage.h"

namespace tarvel {
namespace {

TEST(HeroRules, EditedNumbersBecomeFields) {
    // Class names compare as Windows-1251 bytes, so these are converted once and captured by the
    // cases below.
    const std::string warrior = Win1251FromUtf8("Воин");
    const std::string brave = Win1251FromUtf8("Храбрец");
    struct Case {
        const char* what;
        std::function<void(HeroRecord&)> edit;
        std::function<void(HeroRecord&)> expect;  // the changes to the hero before the edit
    };
    // Worked numbers: Level −5 and 256 are 65531 and 256 once taken to 16 bits, both over 13, so
    // both cap to 13, while 65543 wraps to 7 and stays. Capped16 works the same way: −1 is 65535
    // and caps to 100 under kValueCap or to 655 under kScaledCap.
    const Case cases[] = {
        {"Level 14", [](HeroRecord& h) { EditField(HeroFieldNamed("Level"), h, 14); },
         [](HeroRecord& h) { h.Level = 13; }},
        {"Level -5", [](HeroRecord& h) { EditField(HeroFieldNamed("Level"), h, -5); },
         [](HeroRecord& h) { h.Level = 13; }},
        {"Level 13", [](HeroRecord& h) { EditField(HeroFieldNamed("Level"), h, 13); },
         [](HeroRecord& h) { h.Level = 13; }},
        {"Level 0", [](HeroRecord& h) { EditField(HeroFieldNamed("Level"), h, 0); },
         [](HeroRecord& h) { h.Level = 0; }},
        {"Level 256", [](HeroRecord& h) { EditField(HeroFieldNamed("Level"), h, 256); },
         [](HeroRecord& h) { h.Level = 13; }},
        {"Level 65543", [](HeroRecord& h) { EditField(HeroFieldNamed("Level"), h, 65543); },
         [](HeroRecord& h) { h.Level = 7; }},
        {"Charisma -, -5 over 15/18",
         [](HeroRecord& h) {
             // Moving to 0 first gives 0/3, which keeps the gap of 3 from 15/18. The next move, to
             // −5, then gives 65531/65534, just as a single move does, so the difference survives
             // repeated moves.
             MovePaired(h.Charisma, h.Charisma2, 0);
             MovePaired(h.Charisma, h.Charisma2, -5);
         },
         [](HeroRecord& h) {
             h.Charisma = 65531;
             h.Charisma2 = 65534;
         }},
        {"Charisma -5 over 15/18", [](HeroRecord& h) { MovePaired(h.Charisma, h.Charisma2, -5); },
         [](HeroRecord& h) {
             h.Charisma = 65531;
             h.Charisma2 = 65534;
         }},
        {"Charisma 2 over 15/18", [](HeroRecord& h) { MovePaired(h.Charisma, h.Charisma2, 2); },
         [](HeroRecord& h) {
             h.Charisma = 2;
             h.Charisma2 = 5;
         }},
        {"Charisma 2, 20 over 15/18",
         [](HeroRecord& h) {
             // 2 gives 2/5, and 20 then keeps the same gap: 20/23.
             MovePaired(h.Charisma, h.Charisma2, 2);
             MovePaired(h.Charisma, h.Charisma2, 20);
         },
         [](HeroRecord& h) {
             h.Charisma = 20;
             h.Charisma2 = 23;
         }},
        {"Strength 65541 over 30/1", [](HeroRecord& h) { MovePaired(h.Strength, h.Strength2, 65541); },
         [](HeroRecord& h) {
             h.Strength = 5;
             h.Strength2 = 65512;
         }},
        {"Sorcery 31", [](HeroRecord& h) { h.Sorcery = Low16(31); }, [](HeroRecord& h) { h.Sorcery = 31; }},
        {"Sorcery -1", [](HeroRecord& h) { h.Sorcery = Low16(-1); }, [](HeroRecord& h) { h.Sorcery = 65535; }},
        {"Sorcery 70000", [](HeroRecord& h) { h.Sorcery = Low16(70000); }, [](HeroRecord& h) { h.Sorcery = 4464; }},
        {"Identification 150", [](HeroRecord& h) { h.Identification = Capped16(150, kValueCap); },
         [](HeroRecord& h) { h.Identification = 100; }},
        {"Identification -1", [](HeroRecord& h) { h.Identification = Capped16(-1, kValueCap); },
         [](HeroRecord& h) { h.Identification = 100; }},
        {"Identification 99", [](HeroRecord& h) { h.Identification = Capped16(99, kValueCap); },
         [](HeroRecord& h) { h.Identification = 99; }},
        {"Bargain 101", [](HeroRecord& h) { h.Bargain = Capped16(101, kValueCap); },
         [](HeroRecord& h) { h.Bargain = 100; }},
        {"Damage 65586", [](HeroRecord& h) { h.Damage = Capped16(65586, kValueCap); },
         [](HeroRecord& h) { h.Damage = 50; }},
        {"Fencing 656", [](HeroRecord& h) { h.Fencing = Capped16(656, kScaledCap); },
         [](HeroRecord& h) { h.Fencing = 655; }},
        {"Fencing 999", [](HeroRecord& h) { h.Fencing = Capped16(999, kScaledCap); },
         [](HeroRecord& h) { h.Fencing = 655; }},
        {"Fencing 655", [](HeroRecord& h) { h.Fencing = Capped16(655, kScaledCap); },
         [](HeroRecord& h) { h.Fencing = 655; }},
        {"Accuracy -1", [](HeroRecord& h) { h.Accuracy = Capped16(-1, kScaledCap); },
         [](HeroRecord& h) { h.Accuracy = 655; }},
        {"class Воин", [&](HeroRecord& h) { h.ClassID = ClassByName(warrior, h.ClassID); },
         [](HeroRecord& h) { h.ClassID = 5; }},
        {"class Храбрец", [&](HeroRecord& h) { h.ClassID = ClassByName(brave, h.ClassID); },
         [](HeroRecord& h) { h.ClassID = 1; }},
        {"class X", [](HeroRecord& h) { h.ClassID = ClassByName("X", h.ClassID); }, [](HeroRecord&) {}},
        {"class воин", [](HeroRecord& h) { h.ClassID = ClassByName(Win1251FromUtf8("воин"), h.ClassID); },
         [](HeroRecord&) {}},
        {"class Воин with a blank", [&](HeroRecord& h) { h.ClassID = ClassByName(warrior + " ", h.ClassID); },
         [](HeroRecord&) {}},
        {"class in UTF-8", [](HeroRecord& h) { h.ClassID = ClassByName("Воин", h.ClassID); }, [](HeroRecord&) {}},
        {"class empty", [](HeroRecord& h) { h.ClassID = ClassByName("", h.ClassID); }, [](HeroRecord&) {}},
    };
    // ClassByName returns its second argument unless the text matches a name byte for byte. A
    // different case, a trailing blank, UTF-8 bytes and empty text all leave ClassID at the
    // sample's 4.
    const HeroRecord before = fixtures::kSampleHero;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeroRecord hero = before;
        c.edit(hero);
        HeroRecord expected = before;
        c.expect(expected);
        EXPECT_EQ(hero, expected);
    }
}

TEST(HeroRules, ClassNames) {
    struct Case {
        int classId;
        const char* name;  // Windows-1251
    };
    const Case cases[] = {
        {-1, ""},
        {0, ""},
        {1, "\xD5\xF0\xE0\xE1\xF0\xE5\xF6"},  // Храбрец
        {2, "\xCA\xF3\xEF\xE5\xF6"},          // Купец
        {3, "\xCE\xF5\xEE\xF2\xED\xE8\xEA"},  // Охотник
        {4, "\xC2\xEE\xE6\xE4\xFC"},          // Вождь
        {5, "\xC2\xEE\xE8\xED"},              // Воин
        {6, ""},
        {255, ""},
        {257, ""},
    };
    // ClassNameOf gives an empty name below 1 and above 5, and 257 shows that the id is not
    // reduced to a byte first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classId);
        EXPECT_EQ(ClassNameOf(c.classId), c.name);
        if (c.classId >= 1 && c.classId <= 5) {
            EXPECT_EQ(HeroClassNames()[size_t(c.classId)], c.name);
            // Each of the five names must give its own id back with a fallback of 0, so no two ids
            // share a name.
            EXPECT_EQ(ClassByName(c.name, 0), c.classId) << "a name gives its class back";
        }
    }
    // Entry 0 of the name list is empty, matching ClassNameOf(0).
    EXPECT_EQ(HeroClassNames()[0], "");
}

TEST(HeroRules, RecordsInUse) {
    // Only ids that have a class name count as in use: 0, 6 and 255 do not.
    const std::pair<uint8_t, bool> cases[] = {{0, false}, {1, true}, {3, true}, {5, true}, {6, false}, {255, false}};
    for (auto [classId, inUse] : cases) {
        SCOPED_TRACE(int(classId));
        EXPECT_EQ(InUse(classId), inUse);
    }
}

TEST(HeroState, ResetStartsAfresh) {
    // Heroes() hands out one shared state. The test changes it and relies on ResetHeroes to leave
    // it at defaults for whatever runs later.
    HeroState& state = Heroes();
    state.heroTable[1].Money = 5;
    state.heroTable[10].Damage = 7;
    state.currentHero = 4;
    ResetHeroes();
    // The reset works in place, so a reference taken before it stays valid.
    EXPECT_EQ(&Heroes(), &state);
    EXPECT_EQ(Heroes().currentHero, 0);
    for (const HeroRecord& h : Heroes().heroTable) EXPECT_EQ(h, HeroRecord{});
}

}  // namespace
}  // namespace tarvel
