// The window's "Save report...": the report of the last run, whatever the table shows, into the
// file the save dialog names; and read back with Python's csv module beside the converter's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "conversion/report.h"
#include "mainunit/captions.h"
#include "mainunit/windowcommands.h"
#include "platform/ioerror.h"
#include "support/fakeclients.h"
#include "support/fakedesktop.h"
#include "support/fakesurface.h"
#include "support/faultyfiles.h"
#include "support/freshcommands.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

using Box = FakeDesktop::Box;
using Boxes = std::vector<Box>;

class ReportCommandTest : public FreshCommandsTest {
protected:
    // Opens a configuration of that text, answering the findings' question with No.
    std::string Open(const std::string& config, const std::string& name = "cfgtxtfile") {
        const std::string path = otherDir / name;
        WriteFile(path, config);
        desktop.openAnswers.push_back(path);
        commands.OpenLocalFile();
        desktop.boxes.clear();
        return path;
    }
};

TEST_F(ReportCommandTest, BeforeAnyRunThereIsNoReport) {
    commands.SaveReport();
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", NoReportYetMessage}}));
}

TEST_F(ReportCommandTest, WritesEveryFindingOfTheLastRunWhateverTheTableShows) {
    const std::string input = Open(ConfigWithFindings(5));
    const FindingsTable& table = commands.Table();
    ASSERT_GT(table.RowCount(), 50u);
    const std::string everything = FindingsReport(table.AllFindings(), table.Heading());
    commands.SortFindings(FindingsTable::Column::Kind, false);
    commands.FilterFindings(2);
    ASSERT_LT(table.RowCount(), 10u);

    const std::string path = otherDir / "kept.csv";
    desktop.saveAnswers = {path};
    commands.SaveReport();
    const std::string date = table.Heading().date.substr(0, 10);
    EXPECT_EQ(desktop.boxes,
              (Boxes{{"save", startDir.path() + " | findings-CX999-" + date + ".csv"}}));
    EXPECT_EQ(ReadFile(path), everything);
    EXPECT_EQ(table.Heading().input, input);
    EXPECT_EQ(table.Heading().run, "finished");
    const std::string log = commands.Log().Text();
    EXPECT_EQ(log.substr(log.size() - (path.size() + 19)), "Report written to " + path + "\n");

    // Cancel writes nothing.
    desktop.boxes.clear();
    commands.SaveReport();
    EXPECT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(FileNames(otherDir.path()), (std::vector<std::string>{"cfgtxtfile", "kept.csv"}));
}

TEST_F(ReportCommandTest, AFileThatCannotBeMadeIsTheErrorBoxAndALogLine) {
    Open(ConfigWithFindings(1));
    const std::string path = JoinPath(otherDir / "gone", "r.csv");
    desktop.saveAnswers = {path};
    commands.SaveReport();
    ASSERT_EQ(desktop.boxes.size(), 2u);
    const std::string start = ReportNotWrittenLine;
    EXPECT_EQ(desktop.boxes[1].kind, "error");
    EXPECT_EQ(desktop.boxes[1].text.rfind(start, 0), 0u) << desktop.boxes[1].text;
    const std::string end = " (" + path + " could not be created)";
    EXPECT_EQ(desktop.boxes[1].text.substr(desktop.boxes[1].text.size() - end.size()), end);
    EXPECT_NE(commands.Log().Text().find("\n" + desktop.boxes[1].text + "\n"), std::string::npos);
}

// An earlier report that the disk will not remove is a line of the log that names where it
// stays, and one warning box, as after a run whose files stand; the next save into the folder
// removes it, and says nothing more.
TEST_F(ReportCommandTest, AnEarlierReportNotRemovedIsALogLineAndAWarningBox) {
    Open(ConfigWithFindings(1));
    const std::string path = otherDir / "r.csv";
    WriteFile(path, "an earlier report");
    FaultySink failingRemoval(outputsets::HiddenKind::Report);
    failingRemoval.FailAt(SinkCall::Remove, 1);
    commands.SetReportSink(&failingRemoval);
    desktop.saveAnswers = {path};
    commands.SaveReport();
    const std::vector<std::string> kept =
        NamesBeginningWith(otherDir.path(), ".r.csv.report-kept.");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(otherDir / kept[0]), "an earlier report");
    ASSERT_EQ(desktop.boxes.size(), 2u);
    EXPECT_EQ(desktop.boxes[1], (Box{"warning", ReportFolderNeedsALook}));
    const std::string said =
        "Report written to " + path + "\nWarning: the earlier r.csv could not be removed (" +
        IoError(101).what() + "): it stays as " + (otherDir / kept[0]) + ": remove it\n";
    const std::string log = commands.Log().Text();
    ASSERT_GE(log.size(), said.size());
    EXPECT_EQ(log.substr(log.size() - said.size()), said);

    commands.SetReportSink(nullptr);
    desktop.boxes.clear();
    desktop.saveAnswers = {otherDir / "next.csv"};
    commands.SaveReport();
    EXPECT_EQ(desktop.boxes.size(), 1u);  // the save dialog alone
    EXPECT_TRUE(NamesBeginningWith(otherDir.path(), ".r.csv.").empty());
    EXPECT_EQ(ReadFile(path),
              FindingsReport(commands.Table().AllFindings(), commands.Table().Heading()));
}

TEST_F(ReportCommandTest, NeverInThePlaceOfAFileThatARunWritesOrReads) {
    const std::string input = Open(ConfigWithFindings(1));
    const std::string users = ReadFile(startDir / UsersFileName);
    for (const std::string& path :
         {startDir / UsersFileName, startDir / RoutesFileName, startDir / AdminsFileName,
          otherDir / "cfgtxtfile", JoinPath(startDir / "elsewhere", "cfgtxtfile")}) {
        desktop.boxes.clear();
        desktop.saveAnswers = {path};
        commands.SaveReport();
        ASSERT_EQ(desktop.boxes.size(), 2u) << path;
        EXPECT_EQ(desktop.boxes[1], (Box{"message", std::string(ReportNameTakenMessage) +
                                                        FileNameOf(path) + ReportNameTakenEnd}));
    }
    EXPECT_EQ(ReadFile(startDir / UsersFileName), users);
    EXPECT_EQ(ReadFile(input), ConfigWithFindings(1));
    // Nor in the place of the converted file under another name.
    const std::string other = Open(ConfigWithFindings(1), "phonebook.txt");
    desktop.saveAnswers = {other};
    commands.SaveReport();
    EXPECT_EQ(desktop.boxes.back(), (Box{"message", std::string(ReportNameTakenMessage) +
                                                        "phonebook.txt" + ReportNameTakenEnd}));
    EXPECT_EQ(ReadFile(other), ConfigWithFindings(1));
}

TEST_F(ReportCommandTest, AStoppedRunsReportSaysSoAndHoldsWhatTheCheckSaw) {
    Open(
        "model=\"CV310\"\r\ncmd=\"phonebook\" nentries=3\r\n"
        "name=\"A\" phonenumber=\"1\" emailaddress=\"a-x\" userid=\"a\" password=\"p\" "
        "security=1 phoneextension=\"1\"\r\nname=\"Cut");
    const FindingsTable& table = commands.Table();
    EXPECT_EQ(table.Heading().run,
              "stopped: Range check error (the file ends before the phonebook's end line); the "
              "files in " +
                  startDir.path() + " were left as they were");
    EXPECT_EQ(table.RowCount(), 2u);
    EXPECT_EQ(table.Cell(1, FindingsTable::Column::Finding),
              "the phonebook announces 3 entries but 1 was read");
    EXPECT_EQ(surface.findingsChanged, 1);  // the view shows the run's rows
}

// Choosing a finding shows its entry's lines in the log, selected, whatever the sort; one of
// the file as a whole shows the run's first lines, and each run's findings its own lines.
TEST_F(ReportCommandTest, ChoosingAFindingSelectsItsEntrysLinesInTheLog) {
    const std::string example =
        ReadFile(std::string(CVR30_EXAMPLES_DIR) + "/cfgtxtfile-with-findings");
    Open(example);
    Open(example);  // the second run's lines, after the first's
    const FindingsTable& table = commands.Table();
    ASSERT_EQ(table.RowCount(), 6u);
    commands.SortFindings(FindingsTable::Column::Kind, false);
    const auto selected = [&] {
        return commands.Log().Text({surface.selectedFirst, surface.selectedCount});
    };
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        commands.ChooseFinding(row);
        const std::string entry = table.Cell(row, FindingsTable::Column::Entry);
        const std::string lines = selected();
        if (entry == "3") {
            EXPECT_EQ(lines,
                      "name=\"Anna M\u00fcller\" phonenumber=\"5550103\"\n"
                      "emailaddress=\"anna.mueller.example.com\" userid=\"amueller\"\n"
                      "password=\"********\" security=0 phoneextension=\"201\"\n");
        } else if (entry.empty()) {
            EXPECT_EQ(lines, std::string(ConvertingLine) + otherDir / "cfgtxtfile" +
                                 "\nTotal Records To Process: 6\n");
        } else {
            EXPECT_NE(lines.find("phoneextension=\""), std::string::npos) << lines;
            EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3) << lines;
        }
        // In the second run, after every line of the first.
        EXPECT_GT(surface.selectedFirst, commands.Log().RunLines(0).count) << row;
    }
    commands.ChooseFinding(table.RowCount());  // past the rows: nothing
    EXPECT_GT(surface.selectedFirst, commands.Log().RunLines(0).count);
}

#ifndef _WIN32
// The window's report and the converter's, of a phonebook with hundreds of findings of every
// kind, read back by Python's csv module: the same rows, and every finding in them.
TEST_F(ReportCommandTest, PythonReadsTheWindowsReportAndTheConvertersAsTheSameRows) {
    const std::string input = Open(ConfigWithFindings(60));
    const FindingsTable& table = commands.Table();
    ASSERT_GT(table.RowCount(), 600u);
    const std::string window = otherDir / "window.csv";
    desktop.saveAnswers = {window};
    commands.SaveReport();
    const std::string converter = otherDir / "converter.csv";
    const TempDir converterOut;
    const ProgramOutcome converted =
        RunConverter({"-o", converterOut.path(), "--report", converter, input}, otherDir.path());
    ASSERT_EQ(converted.exitCode, 0) << converted.err;

    const ProgramOutcome read =
        RunProgram({"/usr/bin/python3", CVR30_READREPORTS, window, converter}, otherDir.path());
    ASSERT_EQ(read.exitCode, 0) << read.err;
    // Every finding, as the table shows it, the device's texts that a spreadsheet would take
    // for a formula after an apostrophe.
    std::string expected;
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        for (std::size_t column = 0; column < FindingsTable::ColumnCount; ++column) {
            std::string cell = table.Cell(row, static_cast<FindingsTable::Column>(column));
            const bool device = column == 1 || column >= 4;
            if (device && !cell.empty() && std::string("=+-@").find(cell[0]) != std::string::npos) {
                cell.insert(0, "'");
            }
            for (std::size_t at = 0; (at = cell.find('\\', at)) != std::string::npos; at += 2) {
                cell.insert(at, "\\");
            }
            expected += (column == 0 ? "" : "\t") + cell;
        }
        expected += "\n";
    }
    EXPECT_EQ(read.out, expected);
}
#endif

}  // namespace
}  // namespace cvr30::test
