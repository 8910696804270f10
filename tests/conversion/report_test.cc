#include "conversion/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "platform/ioerror.h"
#include "support/faultyfiles.h"
#include "support/testutil.h"

namespace cvr30 {
namespace {

using Rows = std::vector<std::vector<std::string>>;

/// The names in dir but the lock file of a Windows run into it.
std::vector<std::string> NamesBesideTheLock(const test::TempDir& dir) {
    std::vector<std::string> names = test::FileNames(dir.path());
#ifdef _WIN32
    names.erase(std::remove(names.begin(), names.end(), ".cvr30conv-run.lock"), names.end());
#endif
    return names;
}

const ReportHeading Heading{"CV310", "/home/admin/cfgtxtfile", "2024-05-18 10:22:31 +02:00",
                            "finished"};

TEST(ReportTest, FirstRowsNameTheRunThenAHeaderAndOneRowPerFinding) {
    Findings findings;
    findings.Add(FindingKind::CharactersDropped, 3, "amueller", Attribute::Name,
                 "Anna M\xfcller, \"Ann\"", "Anna Mller, \"Ann\"");
    findings.Add(FindingKind::EmailWithoutAt, 4, "=cmd|x", Attribute::Emailaddress, "+49 30 1");
    findings.Add(FindingKind::ExtensionReplaced, 5, "-u", Attribute::Phoneextension, "@ext");
    findings.Add(FindingKind::ControlCharacter, 6, "u6", Attribute::Name, "A\x1f", {}, 31);
    findings.Add(FindingKind::CountMismatch, 0, {}, Attribute::Name, "9", {}, 6);
    const std::string report = FindingsReport(findings, Heading);
    const Rows expected = {
        {"Model", "CV310", "", "", "", "", ""},
        {"Input", "/home/admin/cfgtxtfile", "", "", "", "", ""},
        {"Date", "2024-05-18 10:22:31 +02:00", "", "", "", "", ""},
        {"Run", "finished", "", "", "", "", ""},
        {"Findings", "5 findings, 4 entries and the phonebook need a look", "", "", "", "", ""},
        {"Entry", "Userid", "Field", "Kind", "What was read", "What was written", "Finding"},
        // The device's bytes as their characters; a comma or a quote keeps the field whole.
        {"3", "amueller", "name", "lost characters", "Anna M\u00fcller, \"Ann\"",
         "Anna Mller, \"Ann\"",
         "name lost characters: \"Anna M\u00fcller, \"Ann\"\" -> \"Anna Mller, \"Ann\"\""},
        // What a spreadsheet would take for a formula begins with an apostrophe.
        {"4", "'=cmd|x", "emailaddress", "e-mail without @", "'+49 30 1", "'+49 30 1",
         "emailaddress \"+49 30 1\" has no \"@\""},
        {"5", "'-u", "phoneextension", "extension replaced", "'@ext", "0000",
         "phoneextension \"@ext\" replaced by \"0000\""},
        {"6", "u6", "name", "control character", "A\\x1f", "A\\x1f",
         "name holds a control character (31)"},
        {"", "", "nentries", "count mismatch", "9", "6",
         "the phonebook announces 9 entries but 6 were converted"},
    };
    EXPECT_EQ(test::ReadCsv(report), expected) << report;
    // The quoting, byte for byte: only where a field needs it.
    EXPECT_NE(report.find("\r\n3,amueller,name,lost characters,\"Anna M\u00fcller, \"\"Ann\"\"\","),
              std::string::npos)
        << report;
    EXPECT_EQ(report.rfind("Model,CV310,,,,,\r\n", 0), 0u);
}

TEST(ReportTest, ARunWithoutFindingsHasTheHeaderRowOnly) {
    const Rows rows =
        test::ReadCsv(FindingsReport(Findings(), {"CV7\x0a\xfc", "-", "d", "dry run"}));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0][1], "CV7\\x0a\u00fc");  // a model code shows as a finding shows it
    EXPECT_EQ(rows[1][1], "-");
    EXPECT_EQ(rows[3][1], "dry run");
    EXPECT_EQ(rows[4][1], "0 findings");
    EXPECT_EQ(rows[5][0], "Entry");
}

TEST(ReportTest, ManyFindingsComeInBlocksOfTheSameRows) {
    Findings findings;
    for (int i = 1; i <= 5000; ++i) {
        findings.Add(FindingKind::ValueCut, i, "user" + std::to_string(i), Attribute::Name,
                     std::string(60, 'n'), std::string(50, 'n'));
    }
    std::vector<std::size_t> blocks;
    std::string joined;
    WriteFindingsReport(findings, Heading, [&](std::string_view block) {
        blocks.push_back(block.size());
        joined += block;
    });
    EXPECT_GT(blocks.size(), 5u);
    for (const std::size_t size : blocks) {
        EXPECT_LE(size, 64u * 1024);
    }
    EXPECT_EQ(joined, FindingsReport(findings, Heading));
    const Rows rows = test::ReadCsv(joined);
    ASSERT_EQ(rows.size(), 6u + 5000u);
    EXPECT_EQ(rows.back()[1], "user5000");
}

// The seconds since 1970 of a date "YYYY-MM-DD hh:mm:ss +hh:mm", by the civil calendar.
long long SecondsOf(const std::string& date) {
    std::smatch parts;
    if (!std::regex_match(
            date, parts,
            std::regex(R"((\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d) ([+-])(\d\d):(\d\d))"))) {
        ADD_FAILURE() << date;
        return 0;
    }
    // The local time less its offset is the time in UTC.
    std::tm utc = {};
    utc.tm_year = std::stoi(parts[1]) - 1900;
    utc.tm_mon = std::stoi(parts[2]) - 1;
    utc.tm_mday = std::stoi(parts[3]);
    const int offset =
        (parts[7] == "-" ? -1 : 1) * (std::stoi(parts[8]) * 60 + std::stoi(parts[9]));
    utc.tm_hour = std::stoi(parts[4]);
    utc.tm_min = std::stoi(parts[5]) - offset;
    utc.tm_sec = std::stoi(parts[6]);
    // timegm is not everywhere: the seconds of the days since 1970 by the civil calendar.
    const auto days = [](int year, int month, int day) {
        year -= month <= 2;
        const int era = (year >= 0 ? year : year - 399) / 400;
        const int yoe = year - era * 400;
        const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return static_cast<long long>(era) * 146097 + doe - 719468;
    };
    return days(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday) * 86400 + utc.tm_hour * 3600LL +
           utc.tm_min * 60LL + utc.tm_sec;
}

TEST(ReportTest, TheDateIsTheLocalTimeWithItsOffset) {
    const auto expectNow = [](const std::string& date) {
        const std::time_t before = std::time(nullptr);
        const long long seconds = SecondsOf(date);
        EXPECT_GE(seconds, static_cast<long long>(before) - 5) << date;
        EXPECT_LE(seconds, static_cast<long long>(before)) << date;
    };
    const std::time_t before = std::time(nullptr);
    const std::string date = ReportDate();
    EXPECT_GE(SecondsOf(date), static_cast<long long>(before)) << date;
    EXPECT_LE(SecondsOf(date), static_cast<long long>(std::time(nullptr))) << date;
#ifndef _WIN32
    // Zones on both sides of UTC, one of them half an hour off.
    const std::string zone = test::GetEnvironment("TZ");
    for (const auto& [tz, offset] : {std::pair<const char*, const char*>{"UTC0", " +00:00"},
                                     {"<-03>3", " -03:00"},
                                     {"<+0530>-5:30", " +05:30"}}) {
        test::SetEnvironment("TZ", tz);
        tzset();
        const std::string there = ReportDate();
        EXPECT_EQ(there.substr(there.size() - 7), offset) << tz;
        expectNow(there);
    }
    if (zone.empty()) {
        test::UnsetEnvironment("TZ");
    } else {
        test::SetEnvironment("TZ", zone);
    }
    tzset();
#else
    (void)expectNow;
#endif
}

TEST(ReportFileTest, IsWrittenWholeAndReplacesAnEarlierOne) {
    test::TempDir dir;
    Findings findings;
    findings.Add(FindingKind::AttributeMissing, 2, "u", Attribute::Emailaddress);
    const std::string path = dir / "report.csv";
    test::WriteFile(path, "an earlier report");
    WriteReportFile(path, findings, Heading);
    EXPECT_EQ(test::ReadFile(path), FindingsReport(findings, Heading));
    // Nothing beside it: no hidden file of the write, no lock left behind.
    EXPECT_EQ(NamesBesideTheLock(dir), std::vector<std::string>{"report.csv"});
}

// Once the report stands, an earlier one that the disk will not remove stays under its hidden
// name, which the warning names; the next report into the folder, whatever its name, removes
// it, and only it.
TEST(ReportFileTest, AnEarlierReportNotRemovedIsAWarningAndTheNextReportRemovesIt) {
    test::TempDir dir;
    Findings findings;
    findings.Add(FindingKind::AttributeMissing, 2, "u", Attribute::Emailaddress);
    const std::string path = dir / "report.csv";
    test::WriteFile(path, "an earlier report");
    test::FaultySink failingRemoval(outputsets::HiddenKind::Report);
    failingRemoval.FailAt(test::SinkCall::Remove, 1);
    const std::vector<std::string> warnings =
        WriteReportFile(path, findings, Heading, &failingRemoval);
    EXPECT_EQ(test::ReadFile(path), FindingsReport(findings, Heading));
    const std::vector<std::string> kept = test::NamesBeginningWith(dir.path(), ".report.csv.");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].rfind(".report.csv.report-kept.", 0), 0u) << kept[0];
    EXPECT_EQ(test::ReadFile(dir / kept[0]), "an earlier report");
    EXPECT_EQ(warnings,
              std::vector<std::string>{"the earlier report.csv could not be removed (" +
                                       std::string(IoError(101).what()) + "): it stays as " +
                                       (dir / kept[0]) + ": remove it"});

    const std::string next = dir / "next.csv";
    EXPECT_TRUE(WriteReportFile(next, findings, Heading).empty());
    EXPECT_EQ(NamesBesideTheLock(dir), (std::vector<std::string>{"next.csv", "report.csv"}));
    EXPECT_EQ(test::ReadFile(path), FindingsReport(findings, Heading));
}

TEST(ReportFileTest, APathThatCannotTakeItSaysWhichAndWhy) {
    test::TempDir dir;
    test::MakeFolder(dir / "folder");
    struct Case {
        std::string path, detail;
    };
    const Case cases[] = {
        {JoinPath(dir / "missing", "report.csv"),
         JoinPath(dir / "missing", "report.csv") + " could not be created"},
        {dir / "folder", dir / "folder could not be created"},
        {JoinPath(dir / "folder", ""),
         JoinPath(dir / "folder", "") + " names a folder, not a file"},
    };
    for (const Case& c : cases) {
        try {
            WriteReportFile(c.path, Findings(), Heading);
            ADD_FAILURE() << c.path;
        } catch (const IoError& error) {
            EXPECT_EQ(error.detail(), c.detail);
            EXPECT_STRNE(error.what(), "");
        }
    }
    EXPECT_EQ(KindOf(dir / "folder"), FileKind::Folder);
}

}  // namespace
}  // namespace cvr30
