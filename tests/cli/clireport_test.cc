// cvr30convert --report: the check's findings as CSV, into a file or onto standard output, after
// a run, a dry run or a stop, read back with a CSV reader.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/clitest.h"
#include "conversion/outputfiles.h"
#include "conversion/report.h"
#include "conversion/text.h"
#include "platform/files.h"
#include "support/testutil.h"

namespace cvr30 {
namespace {

using namespace clitest;
using Rows = std::vector<std::vector<std::string>>;

// The rows that a report holds for the findings of a run, after its first rows and its header
// row, as a CSV reader gives them back.
Rows FindingRows(const std::vector<Finding>& findings) {
    Rows rows;
    const auto device = [](const std::string& text) {
        const std::string utf8 = DeviceTextAsUtf8(text);
        return !utf8.empty() && std::string("=+-@").find(utf8[0]) != std::string::npos ? "'" + utf8
                                                                                       : utf8;
    };
    for (const Finding& f : findings) {
        rows.push_back({f.entry == 0 ? "" : std::to_string(f.entry), device(f.userid),
                        std::string(f.field), std::string(KindName(f.kind)), device(f.read),
                        device(f.written), device(f.what)});
    }
    return rows;
}

// The first rows of a report: each a name and its value.
std::vector<std::pair<std::string, std::string>> HeadRows(const Rows& rows) {
    std::vector<std::pair<std::string, std::string>> head;
    for (std::size_t i = 0; i < rows.size() && rows[i][0] != "Entry"; ++i) {
        head.emplace_back(rows[i][0], rows[i][1]);
    }
    return head;
}

// The rows after the header row.
Rows RowsAfterHeader(const Rows& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i][0] == "Entry") {
            return Rows(rows.begin() + static_cast<std::ptrdiff_t>(i) + 1, rows.end());
        }
    }
    ADD_FAILURE() << "no header row";
    return {};
}

// A phonebook with hundreds of findings of every kind: its report holds each of them, in the
// order of the check, and no password.
TEST_F(CliTest, TheReportHoldsEveryFindingOfALargeCheck) {
    const std::string config = WriteConfig(test::ConfigWithFindings(60), "phonebook");
    test::TempDir reference;
    test::RecordingView view;
    test::Convert(config, reference.path(), view);
    ASSERT_GT(view.findings.size(), 600u);
    std::vector<bool> kinds(FindingKindCount);
    for (const Finding& finding : view.findings) {
        kinds[static_cast<std::size_t>(finding.kind)] = true;
    }
    EXPECT_EQ(kinds, std::vector<bool>(FindingKindCount, true));

    const Outcome outcome =
        Run({"--strict", "--report", elsewhere_ / "report.csv", "-o", elsewhere_.path(), config});
    EXPECT_EQ(outcome.exitCode, 3) << outcome.err;
    const std::string report = test::ReadFile(elsewhere_ / "report.csv");
    const Rows rows = test::ReadCsv(report);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), ReportColumns);
    }
    EXPECT_EQ(RowsAfterHeader(rows), FindingRows(view.findings));
    const auto head = HeadRows(rows);
    ASSERT_EQ(head.size(), 5u);
    EXPECT_EQ(head[0], (std::pair<std::string, std::string>{"Model", "CX999"}));
    EXPECT_EQ(head[1], (std::pair<std::string, std::string>{"Input", config}));
    EXPECT_EQ(head[2].first, "Date");
    EXPECT_EQ(head[3], (std::pair<std::string, std::string>{"Run", "finished"}));
    // The summary line counts what the report counts, in the same words.
    EXPECT_NE(outcome.out.find("; " + head[4].second + "\n"), std::string::npos) << outcome.out;
    EXPECT_EQ(report.find("Secret"), std::string::npos);
    // The three files were written as ever, the report beside them.
    EXPECT_EQ(test::OutputFilesIn(elsewhere_.path()), test::OutputFilesIn(reference.path()));
}

TEST_F(CliTest, AReportOfMinusGoesToStandardOutputAndTheSummaryToStandardError) {
    const std::string config = WriteConfig(test::ConfigWithFindings(2));
    const Outcome outcome = Run({"-n", "--report", "-", "-o", elsewhere_.path(), "-"});
    // Standard input is /dev/null here: a run that stops still reports what it saw.
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(HeadRows(test::ReadCsv(outcome.out))[1].second, "standard input");
    EXPECT_EQ(HeadRows(test::ReadCsv(outcome.out))[3].second,
              "stopped: The configuration file is empty; nothing was written (dry run)");

    const Outcome file = Run({"-n", "--report=-", "-o", elsewhere_.path(), config});
    EXPECT_EQ(file.exitCode, 0) << file.err;
    const Rows rows = test::ReadCsv(file.out);  // nothing else on standard output
    EXPECT_EQ(HeadRows(rows)[3].second, "dry run");
    test::TempDir reference;
    test::RecordingView view;
    test::Convert(config, reference.path(), view);
    EXPECT_EQ(RowsAfterHeader(rows), FindingRows(view.findings));
    EXPECT_EQ(file.err.rfind("Model CX999: 2 administrator entries, ", 0), 0u) << file.err;
    EXPECT_NE(file.err.find("cvr30convert: check: "), std::string::npos);
    // A dry run writes no file but the report.
    EXPECT_TRUE(test::FileNames(elsewhere_.path()).empty());
}

TEST_F(CliTest, AReportAfterAStopSaysHowTheRunEnded) {
    const std::string config = WriteConfig(
        "model=\"CV310\"\r\ncmd=\"phonebook\" nentries=3\r\n"
        "name=\"A\" phonenumber=\"1\" emailaddress=\"a-x\" userid=\"a\" password=\"p\" "
        "security=1 phoneextension=\"1\"\r\nname=\"Cut");
    const Outcome outcome = Run({"--report", "r.csv", config});
    EXPECT_EQ(outcome.exitCode, 1);
    const Rows rows = test::ReadCsv(test::ReadFile(work_ / "r.csv"));
    EXPECT_EQ(HeadRows(rows)[3].second,
              "stopped: Range check error (the file ends before the phonebook's end line); the "
              "files in " +
                  work_.path() + " were left as they were");
    EXPECT_EQ(RowsAfterHeader(rows), (Rows{{"1", "a", "emailaddress", "e-mail without @", "a-x",
                                            "a-x", "emailaddress \"a-x\" has no \"@\""},
                                           {"", "", "nentries", "count mismatch", "3", "1",
                                            "the phonebook announces 3 entries but 1 was read"}}));
    EXPECT_EQ(test::FileNames(work_.path()), (std::vector<std::string>{"cfgtxtfile", "r.csv"}));
}

TEST_F(CliTest, AReportThatWouldTakeThePlaceOfAnotherFileIsRefused) {
    const std::string config = WriteConfig(SmallConfig);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--report"}, "option needs a value: --report"},
        {{"--report=", config}, "--report needs a file name, or - for standard output"},
        {{"-v", "--report", "-", config}, "--report - and --verbose both write to standard output"},
        {{"--report", "cvr50users.csv", config},
         "--report may not be named cvr50users.csv, the name of a file that the run reads or "
         "writes"},
        {{"--report", JoinPath(elsewhere_.path(), "cvr50Administrators.txt"), config},
         "--report may not be named cvr50Administrators.txt, the name of a file that the run "
         "reads or writes"},
        {{"--report", config, "phonebook"},
         "--report may not be named cfgtxtfile, the name of a "
         "file that the run reads or writes"},
        {{"--report", "./phonebook", WriteConfig(SmallConfig, "phonebook")},
         "--report names the file to convert: ./phonebook"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.exitCode, 2) << testing::PrintToString(c.args);
        EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')), "cvr30convert: " + c.message)
            << testing::PrintToString(c.args);
    }
    EXPECT_EQ(test::ReadFile(config), SmallConfig);
    EXPECT_EQ(test::FileNames(work_.path()), (std::vector<std::string>{"cfgtxtfile", "phonebook"}));
}

TEST_F(CliTest, AReportThatCannotBeWrittenFailsTheRunAfterItsFiles) {
    const std::string config = WriteConfig(SmallConfig);
    const std::string report = JoinPath(elsewhere_ / "gone", "report.csv");
    const Outcome outcome = Run({"--report", report, "-o", elsewhere_.path(), config});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err.rfind("cvr30convert: error: the report was not written: "),
              outcome.err.find("cvr30convert: error: "))
        << outcome.err;
    EXPECT_NE(outcome.err.find(" (" + report + " could not be created)\n"), std::string::npos)
        << outcome.err;
    // The run itself finished: its files stand.
    EXPECT_TRUE(test::Exists(elsewhere_ / UsersFileName));
}

}  // namespace
}  // namespace cvr30
