/*
 * A single hero record, fixed at compile time, that the edit tests copy before each case and
 * compare against.
 */
#pragma once
// A hero whose every value differs from the others, for the tests of the edit rules: an edit that reaches
// another field than its own shows.

#include "hero/format/HeroBlock.h"

namespace tarvel::fixtures {

// The pairs differ by +3 (Charisma 15/18), −29 (Strength 30/1), +1 (Dexterity 12/13) and +2
// (Endurance 14/16), gaps that the paired edits must keep. ClassID 4 differs from the ids 5 and 1
// that the class edits set.
inline constexpr HeroRecord kSampleHero = {.ClassID = 4,
                                           .Level = 5,
                                           .Money = 100,
                                           .XP = 200,
                                           .FreeXP = 300,
                                           .Charisma = 15,
                                           .Charisma2 = 18,
                                           .Strength = 30,
                                           .Dexterity = 12,
                                           .Endurance = 14,
                                           .Accuracy = 9,
                                           .Fencing = 8,
                                           .Strength2 = 1,
                                           .Dexterity2 = 13,
                                           .Endurance2 = 16,
                                           .Identification = 40,
                                           .Bargain = 41,
                                           .Sorcery = 42,
                                           .Smithy = 43,
                                           .Construction = 44,
                                           .BaseSH = 45,
                                           .Poisoning = 46,
                                           .Damage = 47,
                                           .FencingRaw = 812,
                                           .AccuracyRaw = 905,
                                           .DamageRaw = 760};

}  // namespace tarvel::fixtures
