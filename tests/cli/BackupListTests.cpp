// backups: the copies of a save, with the time each was taken as a plain local time in the table and in
// ISO 8601 with its offset from UTC in JSON, and null where a copy has no value.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "CliRun.h"
#include "SaveFile.h"

namespace tarvel {
namespace {

using nlohmann::json;

// The time zone of the process for the life of the object, put back as it was after.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* was = std::getenv("TZ")) was_ = was;
        Set(zone);
    }
    ~TimeZone() { was_ ? Set(was_->c_str()) : Set(nullptr); }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    static void Set(const char* zone) {
#ifdef _WIN32
        _putenv_s("TZ", zone != nullptr ? zone : "");
        _tzset();
#else
        if (zone != nullptr)
            setenv("TZ", zone, 1);
        else
            unsetenv("TZ");
        tzset();
#endif
    }
    std::optional<std::string> was_;
};

class BackupList : public ::testing::Test {
protected:
    void SetUp() override {
        fixtures::WriteAll(game / "TARVEL.SAV", fixtures::IndexOf({"Один"}));
        fixtures::WriteAll(game / "TARVEL.SA0", fixtures::SaveWithHeroes(1, 1));
        std::filesystem::create_directory(std::filesystem::path(game / "Backup"));
        // A winter's and a summer's copy, each named by the local time it was taken at.
        fixtures::WriteAll(game / "Backup/TARVEL.SA0.original-20261217-151114", {1, 2});
        fixtures::WriteAll(game / "Backup/TARVEL.SA0.0003-20260716-093005", {1, 2, 3});
    }
    fixtures::TempFolder game;
};

TEST_F(BackupList, TimesAreIsoWithTheirOffsetInJsonAndPlainInTheTable) {
    struct Case {
        const char* zone;
        const char* winter;  // the original's time
        const char* summer;  // copy 3's
    };
    // POSIX time zones, written out so that no zone database is needed: UTC, one ahead of UTC with a
    // summer time, one five and a half hours ahead, and one behind.
    const Case cases[] = {
        {"UTC0", "2026-12-17T15:11:14+00:00", "2026-07-16T09:30:05+00:00"},
#ifndef _WIN32
        // The C library of Windows takes no rules of a summer time in TZ.
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-12-17T15:11:14+01:00", "2026-07-16T09:30:05+02:00"},
        {"IST-5:30", "2026-12-17T15:11:14+05:30", "2026-07-16T09:30:05+05:30"},
        {"EST5EDT,M3.2.0,M11.1.0", "2026-12-17T15:11:14-05:00", "2026-07-16T09:30:05-04:00"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const TimeZone zone(c.zone);
        const CliResult r = RunCliOn(game.Path(), {"backups", "1", "--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        const json copies = json::parse(r.out)["Copies"];
        ASSERT_EQ(copies.size(), 2u);
        EXPECT_EQ(copies[0]["Copy"], "TARVEL.SA0.original-20261217-151114");
        EXPECT_EQ(copies[0]["Taken"], c.winter);
        EXPECT_EQ(copies[1]["Taken"], c.summer);

        // The table shows the time as the name holds it, in every zone.
        const CliResult table = RunCliOn(game.Path(), {"backups", "1"});
        ASSERT_EQ(table.status, 0) << table.err;
        EXPECT_NE(table.out.find("original  2026-12-17 15:11:14  2\n"), std::string::npos) << table.out;
        EXPECT_NE(table.out.find("3         2026-07-16 09:30:05  3\n"), std::string::npos) << table.out;
    }
}

// Every copy has the same keys: a value a copy lacks is null, not left out.
TEST_F(BackupList, AValueACopyLacksIsNull) {
    const CliResult r = RunCliOn(game.Path(), {"backups", "1", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json copies = json::parse(r.out)["Copies"];
    ASSERT_EQ(copies.size(), 2u);
    ASSERT_TRUE(copies[0].contains("Number"));
    EXPECT_TRUE(copies[0]["Number"].is_null()) << "the original has no number";
    EXPECT_EQ(copies[0]["Original"], true);
    EXPECT_EQ(copies[1]["Number"], 3);
    EXPECT_EQ(copies[1]["Original"], false);
    std::vector<std::string> keys[2];
    for (size_t i = 0; i < 2; ++i)
        for (const auto& item : copies[i].items()) keys[i].push_back(item.key());
    EXPECT_EQ(keys[0], keys[1]);
}

}  // namespace
}  // namespace tarvel
