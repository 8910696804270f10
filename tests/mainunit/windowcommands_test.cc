// The window's commands without a window: start-up, Help, the log's line rules, the progress
// bar, the error box and the Open local file command, on a stand-in for the controls and a
// scripted stand-in for the boxes and the dialog.
#include "mainunit/windowcommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <vector>

#include "mainunit/captions.h"
#include "mainunit/helptext.h"
#include "support/fakeclients.h"
#include "support/fakedesktop.h"
#include "support/fakesurface.h"
#include "support/freshcommands.h"
#include "support/standinresolver.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

using namespace std::string_literals;
using Box = FakeDesktop::Box;
using Boxes = std::vector<Box>;

const std::string Processing = "Processing of your config file is beginning";
const std::string Aborted = "User aborted opening file!";
const std::string TotalLine = "Total Records To Process: 12";
const std::string EndLine = "At this line, we have processed all users records";
constexpr const char* OutputNames[] = {UsersFileName, RoutesFileName, AdminsFileName};

// The log's last lines: its text from the size of tail on.
std::string Tail(const std::string& log, std::size_t size) {
    return log.substr(log.size() - std::min(log.size(), size));
}

class WindowCommandsTest : public FreshCommandsTest {
protected:
    // The bundled example (model CV740, twelve entries) under the given name in otherDir.
    std::string PlaceExample(const std::string& name) const {
        const std::string path = otherDir / name;
        WriteFile(path, ExampleConfig());
        return path;
    }

    // Open local file, answering the dialog with path (or Cancel).
    void Open(const std::optional<std::string>& path) {
        desktop.openAnswers.push_back(path);
        commands.OpenLocalFile();
    }

    std::string Log() const { return commands.Log().Text(); }
};

TEST(StartUpTest, SetsUpAndShowsTheHelpBoxLast) {
    TempDir startDir;
    FakeDesktop desktop;
    desktop.currentDir = startDir.path();
    desktop.version = 6;
    FakeSurface surface;
    ScriptedClient client;
    BlockingSignalWaiter lookupWaiter;
    WindowCommands commands(desktop, surface, client, lookupWaiter);
    std::string captionAtTheBox;
    desktop.onBox = [&](const Box&) { captionAtTheBox = surface.windowCaption; };
    commands.StartUp();
    EXPECT_EQ(desktop.boxes, (Boxes{{"information", HelpText(startDir.path())}}));
    EXPECT_EQ(captionAtTheBox, MainCaption);
    EXPECT_EQ(commands.Log().Text(), "Data\n");
    EXPECT_EQ(commands.State().StartDir, startDir.path());
    EXPECT_FALSE(commands.State().ConnectAllowed);
    EXPECT_EQ(commands.State().InputFileName, "");
    EXPECT_FALSE(commands.ConversionRequested());
}

TEST_F(WindowCommandsTest, HelpShowsTheHelpBoxEachTime) {
    commands.ShowHelp();
    commands.ShowHelp();
    EXPECT_EQ(desktop.boxes, (Boxes{{"information", HelpText(startDir.path())},
                                    {"information", HelpText(startDir.path())}}));
}

struct LogCase {
    const char* name;
    std::vector<std::string> lines;
    std::string shown;  // the log's text after the lines, '\n' for a line break
    friend void PrintTo(const LogCase& c, std::ostream* out) { *out << c.name; }
};

const LogCase LogCases[] = {
    {"OneLine", {"abc"}, "Data\nabc\n"},
    // A text that holds a NUL byte shows up to it, and then gets no line break of its own.
    {"TextsWithNul", {"abc", "x\r\n\0\0"s, "y"}, "Data\nabc\nx\ny\n"},
    {"WithoutNulALineBreakFollowsTheTextsOwn", {"abc", "x\r\n", "y"}, "Data\nabc\nx\n\ny\n"},
    {"LfLineEndsWithNul", {"x\n\0\0"s, "y\n\0"s}, "Data\nx\ny\n"},
    {"EmptyTextAddsAnEmptyLine", {""}, "Data\n\n"},
    {"LeadingNulAddsNothing", {"\0abc"s}, "Data\n"},
    {"AfterAnOpenLineTheNextTextStartsANewLine", {"ab\0"s, "cd"}, "Data\nab\ncd\n"},
    {"LeadingNulAfterAnOpenLineOnlyEndsIt", {"ab\0"s, "\0"s, "cd"}, "Data\nab\ncd\n"},
    {"LoneCarriageReturnBreaksTheLine", {"a\rb"}, "Data\na\nb\n"},
    // The device's bytes are Windows-1252; the log shows their characters.
    {"BytesAreWindows1252", {"Jos\xE9 M\xFCller \x80"}, "Data\nJos\u00e9 M\u00fcller \u20ac\n"},
};

class AddLogLineTest : public WindowCommandsTest, public testing::WithParamInterface<LogCase> {};

TEST_P(AddLogLineTest, EveryCallStartsANewLine) {
    for (const std::string& line : GetParam().lines) {
        commands.AddLogLine(line);
    }
    commands.FlushView();
    EXPECT_EQ(Log(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, AddLogLineTest, testing::ValuesIn(LogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The view learns of new lines before a box can cover them and at the end of every command,
// also one that an error ends, in one call for all the lines since the last.
TEST_F(WindowCommandsTest, TheViewLearnsOfNewLinesBeforeABoxAndAtTheEndOfACommand) {
    std::vector<std::size_t> shownAtBox;
    desktop.onBox = [&](const Box&) { shownAtBox.push_back(surface.logLines); };
    commands.RunCommand([&] {
        commands.AddLogLine("one");
        commands.ShowWarning("File access error", "");
        commands.AddLogLine("two");
        commands.AddLogLine("three");
    });
    EXPECT_EQ(surface.logLines, 4u);
    commands.RunCommand([&] {
        commands.AddLogLine("four");
        throw ConversionError("Range check error");
    });
    EXPECT_EQ(desktop.boxes,
              (Boxes{{"warning", "File access error"}, {"error", "Range check error."}}));
    EXPECT_EQ(shownAtBox, (std::vector<std::size_t>{2, 5}));
    EXPECT_EQ(Log(), "Data\none\ntwo\nthree\nfour\n");
    EXPECT_EQ(surface.logUpdates, 3);
}

TEST_F(WindowCommandsTest, StatusCaptionShowsTheModelCode) {
    commands.SetStatusCaption("CV740");
    EXPECT_EQ(surface.groupCaption, "CV740");
    commands.SetStatusCaption(
        "CV\xE9"
        "00");
    EXPECT_EQ(surface.groupCaption,
              "CV\u00e9"
              "00");
}

TEST_F(WindowCommandsTest, TwelveStepsFillTheBarAndAThirteenthStartsItOver) {
    commands.SetProgressMax(12);
    commands.SetProgressStep(1);
    for (int step = 1; step <= 12; ++step) {
        commands.StepProgress();
        commands.FlushView();
        EXPECT_EQ(surface.progressPosition, step);
    }
    EXPECT_EQ(surface.progressMax, 12);
    commands.StepProgress();
    commands.FlushView();
    EXPECT_EQ(surface.progressPosition, 0);
    commands.SetProgressMax(12);  // the same maximum again changes nothing
    EXPECT_EQ(surface.progressPosition, 0);
    commands.StepProgress();
    commands.FlushView();
    EXPECT_EQ(surface.progressPosition, 1);
}

// A run's bar is drawn when the window handles its events and when the command ends, never
// step by step: under wine every drawing costs a millisecond.
TEST_F(WindowCommandsTest, ARunsBarIsDrawnWhenTheWindowHandlesItsEvents) {
    constexpr int Entries = 20000;
    WriteFile(otherDir / "cfgtxtfile", GeneratedConfig(Entries));
    commands.SetEventInterval(std::chrono::milliseconds(0));
    std::vector<int> drawnAtEvents;
    surface.onEvents = [&] { drawnAtEvents.push_back(surface.progressPosition); };
    Open(otherDir / "cfgtxtfile");
    // About one drawing each time (at every 256th view operation here), a few for the run's
    // start and end, and no drawing at all without a step between.
    EXPECT_LE(surface.progressDrawn, static_cast<int>(drawnAtEvents.size()) + 4);
    EXPECT_GT(drawnAtEvents.size(), 40u);
    EXPECT_TRUE(std::is_sorted(drawnAtEvents.begin(), drawnAtEvents.end()));
    EXPECT_LT(drawnAtEvents[2], drawnAtEvents.back());
    EXPECT_EQ(surface.progressPosition, Entries);
}

TEST_F(WindowCommandsTest, AnEmptyPhonebooksBarIsEmptyNotBusy) {
    commands.SetProgressMax(0);
    EXPECT_EQ(surface.progressMax, 1);
    EXPECT_EQ(surface.progressPosition, 0);
}

TEST_F(WindowCommandsTest, ANegativeMaximumIsRefusedInTheErrorBoxAndTheRangeStays) {
    commands.SetProgressMax(12);
    bool after = false;
    commands.RunCommand([&] {
        commands.SetProgressMax(-1);
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(desktop.boxes, (Boxes{{"error", "TProgressBar property out of range."}}));
    EXPECT_EQ(surface.progressMax, 12);
}

TEST_F(WindowCommandsTest, OpenCancelledConvertsNothing) {
    commands.State().InputFileName = "/earlier/cfgtxtfile";
    Open(std::nullopt);
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Aborted}}));
    EXPECT_EQ(Log(), "Data\n");
    EXPECT_EQ(commands.State().InputFileName, "/earlier/cfgtxtfile");
    EXPECT_FALSE(commands.ConversionRequested());
    EXPECT_EQ(desktop.currentDir, startDir.path());
    for (const char* name : OutputNames) {
        EXPECT_FALSE(Exists(startDir / name)) << name;
    }
}

TEST_F(WindowCommandsTest, OpenConvertsTheChosenFileIntoTheStartUpFolder) {
    const std::string chosen = PlaceExample("cfgtxtfile");
    bool outputsBeforeTheMessageClosed = true;
    desktop.onBox = [&](const Box&) {
        outputsBeforeTheMessageClosed = Exists(startDir / UsersFileName);
    };
    Open(chosen);

    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing}}));
    EXPECT_FALSE(outputsBeforeTheMessageClosed);  // the run starts once the box is closed
    EXPECT_EQ(commands.State().InputFileName, chosen);
    EXPECT_TRUE(commands.ConversionRequested());
    EXPECT_EQ(desktop.currentDir, otherDir.path());  // the chosen file's folder

    // The same files as a run of the library on its own, in the start-up folder only.
    TempDir reference;
    RecordingView view;
    test::Convert(chosen, reference.path(), view);
    for (const char* name : OutputNames) {
        ASSERT_TRUE(Exists(startDir / name)) << name;
        EXPECT_EQ(ReadFile(startDir / name), ReadFile(reference / name)) << name;
        EXPECT_FALSE(Exists(otherDir / name)) << name;
    }

    EXPECT_EQ(surface.groupCaption, "CV740");
    const std::string& log = Log();
    // The body lines as read, each on a line of its own, from the count to the end line.
    // The run's block starts with the file it converts.
    EXPECT_EQ(log.rfind("Data\nConverting " + chosen + "\n" + TotalLine +
                            "\nname=\"Modem 1 Admin\" phonenumber",
                        0),
              0u)
        << log;
    // After the end line: where the files went, how many entries each holds, the check.
    const std::string end = "\n@End=\"phonebook\"\n" + EndLine +
                            "\nCheck: every entry was carried over as read\n"
                            "Files written to " +
                            startDir.path() +
                            "\n"
                            "  cvr50Administrators.txt: 5 entries\n"
                            "  cvr50users.csv: 7 entries\n"
                            "  cvr50inboundroutes.csv: 7 entries\n";
    EXPECT_EQ(Tail(log, end.size()), end) << log;
    EXPECT_EQ(log.find("Kq7vL2xp"), std::string::npos);  // passwords masked
    EXPECT_NE(log.find("password=\"********\""), std::string::npos);
    EXPECT_EQ(surface.progressMax, 12);
    EXPECT_EQ(surface.progressPosition, 12);
}

TEST_F(WindowCommandsTest, OpenConvertsAFileOfAnotherNameWithNoCfgtxtfileBesideIt) {
    const std::string chosen = PlaceExample("phonebook.txt");
    Open(chosen);
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing}}));
    EXPECT_NE(ReadFile(startDir / UsersFileName).find("Alice Brown"), std::string::npos);
    EXPECT_NE(Log().find(EndLine), std::string::npos);
}

TEST_F(WindowCommandsTest, OpenOfANameThatDoesNotExistDoesNothingAfterTheMessage) {
    WriteFile(startDir / UsersFileName, "older output");
    Open(otherDir / "not-there");
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing}}));
    EXPECT_EQ(Log(), "Data\n");
    EXPECT_EQ(ReadFile(startDir / UsersFileName), "older output");
    EXPECT_FALSE(Exists(startDir / RoutesFileName));
}

TEST_F(WindowCommandsTest, TheDialogStartsWithThePathChosenLast) {
    const std::string first = PlaceExample("cfgtxtfile");
    Open(first);
    Open(std::nullopt);
    Open(std::nullopt);
    EXPECT_EQ(desktop.openFileNames, (std::vector<std::string>{"cfgtxt*.*", first, first}));
    EXPECT_EQ(commands.OpenDialog().FileName, first);
}

// The folder of the file confirmed last is kept for the next start, whose first dialog starts
// there with the pattern in its name box; a kept folder that is gone, or no folder, counts as
// none. Cancel keeps what was kept.
TEST_F(WindowCommandsTest, TheDialogsFolderIsKeptFromOneStartToTheNext) {
    const std::string aFile = PlaceExample("phonebook.txt");
    const std::pair<std::string, std::string> kept[] = {
        {otherDir.path(), otherDir.path()},
        {startDir / "no such folder", ""},
        {aFile, ""},
        {"", ""},
    };
    for (const auto& [folder, startsIn] : kept) {
        desktop.keptOpenDialogFolder = folder;
        WindowCommands next(desktop, surface, client, lookupWaiter);  // a new start of the window
        next.StartUp();
        desktop.openFolders.clear();
        desktop.openFileNames.clear();
        desktop.openAnswers.push_back(std::nullopt);
        next.OpenLocalFile();
        EXPECT_EQ(desktop.openFolders, std::vector<std::string>{startsIn}) << folder;
        EXPECT_EQ(desktop.openFileNames, std::vector<std::string>{"cfgtxt*.*"}) << folder;
        EXPECT_EQ(desktop.keptOpenDialogFolder, folder) << "Cancel keeps it";
    }

    TempDir third;
    WriteFile(third / "cfgtxtfile", ExampleConfig());
    Open(third / "cfgtxtfile");
    EXPECT_EQ(desktop.keptOpenDialogFolder, third.path());
    WindowCommands next(desktop, surface, client, lookupWaiter);
    next.StartUp();
    desktop.openFolders.clear();
    desktop.openAnswers.push_back(std::nullopt);
    next.OpenLocalFile();
    EXPECT_EQ(desktop.openFolders, std::vector<std::string>{third.path()});
}

// Files dropped on the window: one file is converted as a confirmed choice of the dialog is,
// after the same box, and the dialog shows it next; several files, or a folder, only say to
// drop one file.
TEST_F(WindowCommandsTest, OneDroppedFileIsConvertedAsOpenConvertsIt) {
    const std::string example = PlaceExample("cfgtxtfile");
    const std::string dropOne = "Drop one configuration file on the window to convert it.";
    for (const std::vector<std::string>& dropped :
         {std::vector<std::string>{example, PlaceExample("phonebook.txt")},
          {otherDir.path()},
          {}}) {
        desktop.boxes.clear();
        commands.OpenDroppedFiles(dropped);
        EXPECT_EQ(desktop.boxes, (Boxes{{"message", dropOne}})) << dropped.size();
        EXPECT_FALSE(Exists(startDir / UsersFileName));
        EXPECT_FALSE(commands.ConversionRequested());
    }
    desktop.boxes.clear();
    commands.OpenDroppedFiles({example});
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing}}));
    ExpectExampleOutputs(startDir.path());
    EXPECT_EQ(commands.State().InputFileName, example);
    EXPECT_EQ(desktop.currentDir, otherDir.path());
    EXPECT_EQ(desktop.keptOpenDialogFolder, otherDir.path());
    Open(std::nullopt);
    EXPECT_EQ(desktop.openFileNames, std::vector<std::string>{example});
    EXPECT_TRUE(desktop.openAnswers.empty());
}

TEST_F(WindowCommandsTest, TheSameFileTwiceIsConvertedTwice) {
    const std::string chosen = PlaceExample("cfgtxtfile");
    Open(chosen);
    const std::string users = ReadFile(startDir / UsersFileName);
    WriteFile(startDir / UsersFileName, "stale");
    Open(chosen);
    EXPECT_EQ(ReadFile(startDir / UsersFileName), users);
    const std::string& log = Log();
    const std::size_t firstRun = log.find(TotalLine);
    ASSERT_NE(firstRun, std::string::npos);
    EXPECT_NE(log.find(TotalLine, firstRun + 1), std::string::npos);  // the log is never cleared
    EXPECT_EQ(log.rfind("Data\n", 0), 0u);
}

TEST_F(WindowCommandsTest, EveryRunStartsItsBarAtZero) {
    const std::string example = PlaceExample("cfgtxtfile");
    Open(example);
    Open(example);  // the same file again ends full, not at 11 of 12
    EXPECT_EQ(surface.progressMax, 12);
    EXPECT_EQ(surface.progressPosition, 12);

    // A large run after a small one ends full too.
    std::string large = "model=\"CV310\"\r\ncmd=\"phonebook\" nentries=40\r\n";
    for (int i = 1; i <= 40; ++i) {
        const std::string n = std::to_string(i);
        large += "name=\"P " + n + "\" phonenumber=\"55" + n + "\" emailaddress=\"p" + n +
                 "@x\" userid=\"p" + n + "\" password=\"w\" security=1 phoneextension=\"" + n +
                 "\"\r\n";
    }
    WriteFile(otherDir / "large", large + "@End=\"phonebook\"\r\n");
    Open(otherDir / "large");
    EXPECT_EQ(surface.progressMax, 40);
    EXPECT_EQ(surface.progressPosition, 40);
    EXPECT_EQ(desktop.boxes, (Boxes(3, {"message", Processing})));  // and no finding
}

TEST_F(WindowCommandsTest, ARunWithFindingsListsThemAndAsksForALook) {
    const std::string config = otherDir / "findings";
    WriteFile(config,
              "model=\"CV310\"\r\ncmd=\"phonebook\" nentries=5\r\n"
              "name=\"A\" phonenumber=\"1\" emailaddress=\"a@x\" userid=\"a\" password=\"p\" "
              "security=0 phoneextension=\"1\"\r\n"
              "name=\"B\" phonenumber=\"2\" emailaddress=\"b@x\" userid=\"b\" password=\"p\" "
              "security=1 phoneextension=\"2\"\r\n"
              "name=\"C\" phonenumber=\"3\" emailaddress=\"c-x\" userid=\"a\" password=\"p\" "
              "security=0 phoneextension=\"x3\"\r\n"
              "@End=\"phonebook\"\r\n");
    std::string logAtTheWarning;
    std::size_t rowsAtTheWarning = 0;
    desktop.onBox = [&](const Box& box) {
        if (box.kind == "question") {
            logAtTheWarning = Log();
            rowsAtTheWarning = commands.Table().RowCount();
        }
    };
    desktop.questionAnswers = {true};
    Open(config);
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing},
                                    {"question",
                                     "5 findings, 2 entries and the phonebook need a look before "
                                     "the import. Show them in the table of findings?"}}));
    // The table holds them before the box asks, and Yes brings it to the front.
    EXPECT_EQ(rowsAtTheWarning, 5u);
    EXPECT_EQ(surface.findingsShown, 1);
    EXPECT_EQ(commands.Table().Cell(4, FindingsTable::Column::Finding),
              "the phonebook announces 5 entries but 3 were converted");
    EXPECT_EQ(commands.Table().Heading().run, "finished");
    EXPECT_EQ(commands.Table().Heading().input, config);
    // The findings, then where the files are: the last block of the run.
    const std::string tail = EndLine +
                             "\nCheck: entry 1 (userid a): administrator entry written with the "
                             "type User\n"
                             "Check: entry 3 (userid a): phoneextension \"x3\" replaced by "
                             "\"0000\"\n"
                             "Check: entry 3 (userid a): emailaddress \"c-x\" has no \"@\"\n"
                             "Check: entry 3 (userid a): userid also in entry 1\n"
                             "Check: the phonebook announces 5 entries but 3 were converted\n"
                             "Check: 1 administrator as User, 1 count mismatch, 1 duplicate "
                             "userid, 1 e-mail without @, 1 extension replaced\n"
                             "Files written to " +
                             startDir.path() +
                             "\n"
                             "  cvr50Administrators.txt: 2 entries\n"
                             "  cvr50users.csv: 1 entry\n"
                             "  cvr50inboundroutes.csv: 1 entry\n";
    // The log shows the lines before the box asks for a look at them.
    EXPECT_EQ(Tail(logAtTheWarning, tail.size()), tail) << logAtTheWarning;
    EXPECT_EQ(Log(), logAtTheWarning);
    // No leaves the log in front.
    desktop.questionAnswers = {false};
    Open(config);
    EXPECT_EQ(desktop.boxes.back().kind, "question");
    EXPECT_EQ(surface.findingsShown, 1);
}

TEST(CheckWarningTest, CountsAsTheConvertersSummaryCounts) {
    const auto findings = [](std::initializer_list<long> entries) {
        Findings made;
        for (const long entry : entries) {
            made.Add(entry == 0 ? FindingKind::CountMismatch : FindingKind::ValueCut, entry, "u");
        }
        return made;
    };
    for (const Findings& made : {findings({4, 4}), findings({0}), findings({2, 7, 7, 9, 0})}) {
        EXPECT_EQ(CheckWarning(made),
                  made.CountText() + " before the import. Show them in the table of findings?");
    }
    EXPECT_EQ(CheckWarning(findings({0})),
              "1 finding, the phonebook needs a look before the import. Show them in the table "
              "of findings?");
}

TEST_F(WindowCommandsTest, AnErrorEndsTheConversionAndTheWindowGoesOn) {
    const std::string broken = otherDir / "broken";
    WriteFile(broken,
              "model=\"CV310\"\r\n"
              "cmd=\"phonebook\" nentries=2\r\n"
              "name=\"One\" phonenumber=\"1\" emailaddress=\"a@b\" userid=\"u\" password=\"p\" "
              "security=0 phoneextension=\"10\"\r\n" +
                  std::string(300, 'x') + "\r\n@End=\"phonebook\"\r\n");
    Open(broken);
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing}, {"error", "Range check error."}}));
    EXPECT_TRUE(commands.ConversionRequested());
    EXPECT_EQ(surface.groupCaption, "CV310");
    EXPECT_NE(Log().find("name=\"One\""), std::string::npos);  // the lines before the error stay
    EXPECT_EQ(Log().find(EndLine), std::string::npos);
    // What the check saw up to the stop, then where and what the error is and that the files
    // were left as they were, before the box.
    const std::string checked =
        "Check: entry 1 (userid u): administrator entry written with the type User\n"
        "Check: the phonebook announces 2 entries but 1 was read\n"
        "Check: 1 administrator as User, 1 count mismatch\n"
        "Range check error (line 4 is longer than 255 characters); the files in " +
        startDir.path() + " were left as they were\n";
    EXPECT_TRUE(FileNames(startDir.path()).empty());
    EXPECT_EQ(Tail(Log(), checked.size()), checked);

    desktop.boxes.clear();
    Open(PlaceExample("cfgtxtfile"));
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing}}));
    EXPECT_NE(Log().find(EndLine), std::string::npos);
}

// Connect works in the start-up folder, beside the outputs, also after an Open has moved the
// current directory into a folder that holds a "cfgtxtfile" of its own.
TEST_F(WindowCommandsTest, ConnectFetchesIntoTheStartUpFolderWhereverOpenLeftTheCurrentDirectory) {
    std::string opened = ExampleConfig();
    opened.replace(opened.find("CV740"), 5, "CV310");
    WriteFile(otherDir / "cfgtxtfile", opened);
    Open(otherDir / "cfgtxtfile");
    ASSERT_EQ(desktop.currentDir, otherDir.path());
    desktop.boxes.clear();

    desktop.inputAnswers = {"192.0.2.40"};
    client.download = ExampleConfig();
    commands.ConnectToDevice();
    ASSERT_EQ(client.requests.size(), 1u);
    EXPECT_EQ(ReadFile(startDir / "cfgtxtfile"), ExampleConfig());
    EXPECT_EQ(ReadFile(otherDir / "cfgtxtfile"), opened);
    EXPECT_EQ(commands.State().InputFileName, startDir / "cfgtxtfile");
    EXPECT_EQ(surface.groupCaption, "CV740");
    ExpectExampleOutputs(startDir.path());
    EXPECT_EQ(Log().rfind("Data\nConverting " + otherDir / "cfgtxtfile" + "\n", 0), 0u);
    const std::size_t fetched = Log().find(
        "\nFetching cfgtxtfile from 192.0.2.40 (up to 25 s)...\n"
        "Fetched cfgtxtfile into " +
        startDir.path() + "\nConverting " + startDir / "cfgtxtfile" + "\nTotal Records");
    EXPECT_NE(fetched, std::string::npos) << Log();

    // A skipped fetch converts what stands in the start-up folder, and says no fetch.
    const std::size_t logged = Log().size();
    desktop.inputAnswers = {"0.0.0.0"};
    commands.ConnectToDevice();
    EXPECT_EQ(client.requests.size(), 1u);
    EXPECT_EQ(Log().find("Fetched", logged), std::string::npos);
    EXPECT_NE(Log().find(TotalLine, logged), std::string::npos);
}

// Each failure of a Connect is one box that says why, and the log's last line says the same
// when the box opens: a folder that cannot take the download (with the system's reason after
// the colon), a client that is not installed, a mistyped address. None speaks of the
// connection: no transfer was tried.
TEST_F(WindowCommandsTest, EachFailureOfAConnectIsOneBoxWithItsReasonInTheLog) {
    const std::string gone = startDir / "gone";
    struct Case {
        const char* what;
        std::string answer;
        bool folderGone;
        std::string advice;  // of a client that does not start
        std::string reasonStart;
    };
    const Case cases[] = {
        {"folder", "192.0.2.40", true, "", "Cannot write into " + gone + ": "},
        {"no client", "192.0.2.40", false, InstallTftpClientText, InstallTftpClientText},
        {"mistyped", "192.168.1.300", false, "",
         "Not an IP address or a known host name: \"192.168.1.300\""},
    };
    for (const Case& c : cases) {
        commands.State().StartDir = c.folderGone ? gone : startDir.path();
        client.end = c.advice.empty() ? ClientRun::End::Exited : ClientRun::End::NotStarted;
        client.advice = c.advice;
        client.requests.clear();
        desktop.boxes.clear();
        desktop.inputAnswers = {c.answer};
        // The log is never cleared: the case's own lines are those it adds.
        const std::size_t before = commands.Log().LineCount();
        const auto added = [&] {
            return commands.Log().Text({before, commands.Log().LineCount()});
        };
        std::string logAtTheBox;
        desktop.onBox = [&](const Box& box) {
            if (box.kind == "message") {
                logAtTheBox = added();
            }
        };
        commands.ConnectToDevice();
        ASSERT_EQ(desktop.boxes.size(), 2u) << c.what << ": " << Log();
        EXPECT_EQ(desktop.boxes[0], AskedForAddress) << c.what;
        const std::string& said = desktop.boxes[1].text;
        EXPECT_EQ(said.rfind(c.reasonStart, 0), 0u) << c.what << ": " << said;
        // A client that is to start is announced first, also one that then cannot.
        const std::string lines =
            (c.advice.empty() ? "" : "Fetching cfgtxtfile from 192.0.2.40 (up to 25 s)...\n") +
            said + "\n";
        EXPECT_EQ(logAtTheBox, lines) << c.what;
        EXPECT_EQ(added(), lines) << c.what;
        EXPECT_EQ(client.requests.size(), c.advice.empty() ? 0u : 1u) << c.what;
        EXPECT_FALSE(commands.ConversionRequested()) << c.what;
    }
    EXPECT_FALSE(Exists(gone));
    EXPECT_TRUE(FileNames(startDir.path()).empty());
}

// A fetch that fails says why in the log, before the box that says the file was not copied.
TEST_F(WindowCommandsTest, AFailedFetchSaysWhyInTheLog) {
    desktop.inputAnswers = {"192.0.2.40"};
    client.download = "";
    client.messages = "Transfer timed out.\n";
    std::string logAtTheBox;
    std::vector<std::string> filesAtTheBox = {"not looked at"};
    desktop.onBox = [&](const Box& box) {
        if (box.kind == "message") {
            logAtTheBox = Log();
            filesAtTheBox = FileNames(startDir.path());
        }
    };
    commands.ConnectToDevice();
    // The download's private folder is gone before the box: a window closed by force while the
    // box is open leaves nothing behind.
    EXPECT_TRUE(filesAtTheBox.empty()) << testing::PrintToString(filesAtTheBox);
    EXPECT_EQ(
        desktop.boxes.back(),
        (Box{"message", "The connection to your Corvindex failed. The file was not copied."}));
    EXPECT_EQ(logAtTheBox,
              "Data\nFetching cfgtxtfile from 192.0.2.40 (up to 25 s)...\n"
              "The TFTP client said: Transfer timed out.\n"
              "No answer from 192.0.2.40 on UDP port 69 (TFTP): check the address, that the device "
              "is on and its TFTP service is enabled, and that no firewall blocks UDP port 69.\n");
    EXPECT_FALSE(Exists(startDir / "cfgtxtfile"));
    EXPECT_FALSE(commands.ConversionRequested());
}

// The boxes keep their texts; the log says which file and why.
TEST_F(WindowCommandsTest, TheLogNamesTheFileAndTheReasonOfAFileError) {
    MakeFolder(startDir / "cvr50users.csv");
    Open(PlaceExample("cfgtxtfile"));
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing},
                                    {"warning", "File access error"},
                                    {"error", "I/O error 103."}}));
    const std::string users = startDir / "cvr50users.csv";
    EXPECT_NE(Log().find("File access error: " + users + ": "), std::string::npos) << Log();
    EXPECT_NE(Log().find("I/O error 103 (" + users + " could not be created); the files in " +
                         startDir.path() + " were left as they were\n"),
              std::string::npos)
        << Log();
    EXPECT_EQ(FileNames(startDir.path()), std::vector<std::string>{"cvr50users.csv"});
}

// Each run's block starts with the file it converts and ends with where the files went, so
// that runs stand apart; the log model knows where each run begins.
TEST_F(WindowCommandsTest, EachRunsBlockStartsWithConvertingItsFile) {
    const std::string example = PlaceExample("cfgtxtfile");
    const std::string other = PlaceExample("phonebook.txt");
    Open(example);
    Open(otherDir / "not-there");  // no run: nothing in the log
    Open(other);
    const LogModel& log = commands.Log();
    ASSERT_EQ(log.RunCount(), 2u);
    const std::string files[] = {example, other};
    for (std::size_t run = 0; run < 2; ++run) {
        const LogLines lines = log.RunLines(run);
        ASSERT_GT(lines.count, 20u);
        EXPECT_EQ(log.Line(lines.first), "Converting " + files[run]);
        EXPECT_EQ(log.Line(lines.first + 1), TotalLine);
        EXPECT_EQ(log.Line(lines.first + lines.count - 1), "  cvr50inboundroutes.csv: 7 entries");
    }
    EXPECT_EQ(log.RunLines(0).first, 1u);  // right after "Data"
    EXPECT_EQ(log.RunLines(1).first, log.RunLines(0).first + log.RunLines(0).count);
}

// The log model knows which lines each phonebook entry took, also for entries of several
// lines, so that a finding's entry can be shown: the commands select them in the view.
TEST_F(WindowCommandsTest, TheLinesOfAnEntryAreKnownAndCanBeShown) {
    const std::string config = otherDir / "entries";
    WriteFile(config,
              "model=\"CV310\"\r\ncmd=\"phonebook\" nentries=3\r\n"
              "name=\"A\" phonenumber=\"1\" emailaddress=\"a@x\" userid=\"a\" password=\"p\" "
              "security=1 phoneextension=\"1\"\r\n"
              "name=\"B\" phonenumber=\"2\"\r\nemailaddress=\"b@x\" userid=\"b\"\r\n"
              "password=\"p\" security=1 phoneextension=\"2\"\r\n"
              "name=\"C\" phonenumber=\"3\" emailaddress=\"c@x\"\r\nuserid=\"c\" password=\"p\" "
              "security=0 phoneextension=\"3\"\r\n"
              "@End=\"phonebook\"\r\n");
    Open(config);
    const LogModel& log = commands.Log();
    const std::vector<std::string> firstLines = {"name=\"A\"", "name=\"B\"", "name=\"C\""};
    const std::size_t counts[] = {1, 3, 2};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::int64_t entry = static_cast<std::int64_t>(i) + 1;
        const std::optional<LogLines> lines = log.EntryLines(0, entry);
        ASSERT_TRUE(lines) << entry;
        EXPECT_EQ(lines->count, counts[i]) << entry;
        EXPECT_EQ(log.Line(lines->first).rfind(firstLines[i], 0), 0u) << entry;
        EXPECT_NE(log.Line(lines->first + lines->count - 1).find("phoneextension"),
                  std::string::npos)
            << entry;
    }
    EXPECT_FALSE(log.EntryLines(0, 4));  // the end line is no entry

    commands.ShowLogLines(*log.EntryLines(0, 2));
    EXPECT_EQ(surface.selectedFirst, log.EntryLines(0, 2)->first);
    EXPECT_EQ(surface.selectedCount, 3u);
}

struct BarCase {
    const char* name;
    int entries;
    int shownMax;  // the count's first five digits, at least 1
};

class FinishedRunsBarTest : public WindowCommandsTest,
                            public testing::WithParamInterface<BarCase> {};

// A finished run's bar ends full whatever its count: the count's first five digits set the
// maximum, and the steps of a larger phonebook start the bar over on their way.
TEST_P(FinishedRunsBarTest, EndsAtItsMaximum) {
    const std::string config = otherDir / "cfgtxtfile";
    WriteFile(config, GeneratedConfig(GetParam().entries));
    Open(config);
    EXPECT_NE(Log().find(EndLine), std::string::npos);
    EXPECT_EQ(surface.progressMax, GetParam().shownMax);
    EXPECT_EQ(surface.progressPosition, surface.progressMax);
}

INSTANTIATE_TEST_SUITE_P(Table, FinishedRunsBarTest,
                         testing::Values(BarCase{"Empty", 0, 1}, BarCase{"Twelve", 12, 12},
                                         BarCase{"FiveDigits", 99999, 99999},
                                         BarCase{"SixDigits", 100003, 10000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run keeps the window alive: it brings its lines to the view in batches and has the window
// handle its events while it runs, with the busy cursor, and refuses an Open or a Connect
// chosen meanwhile with a box, going on to its end.
TEST_F(WindowCommandsTest, ARunHandlesTheWindowsEventsAndRefusesASecondCommand) {
    constexpr int Entries = 3000;
    WriteFile(otherDir / "cfgtxtfile", GeneratedConfig(Entries));
    commands.SetEventInterval(std::chrono::milliseconds(0));
    std::vector<std::size_t> shown;
    bool alwaysBusy = true;
    surface.onEvents = [&] {
        shown.push_back(surface.logLines);
        alwaysBusy = alwaysBusy && surface.busy && commands.Busy();
        if (shown.size() == 2) {
            commands.OpenLocalFile();
            commands.ConnectToDevice();
            commands.SaveReport();
        }
    };
    Open(otherDir / "cfgtxtfile");

    const std::string busy =
        "A file is being converted. Wait until it is done, or stop it with "
        "File, Stop (Esc), then try again.";
    // Its two administrator entries have the type User: the run ends with its warning.
    EXPECT_EQ(desktop.boxes,
              (Boxes{{"message", Processing},
                     {"message", busy},
                     {"message", busy},
                     {"message", busy},
                     {"question",
                      "2 findings, 2 entries need a look before the import. Show them in "
                      "the table of findings?"}}));
    EXPECT_EQ(desktop.openFileNames.size(), 1u);  // no second dialog
    EXPECT_TRUE(client.requests.empty());
    ASSERT_GT(shown.size(), 4u);
    EXPECT_TRUE(alwaysBusy);
    EXPECT_FALSE(surface.busy);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_LT(shown[1], shown.back());  // the view followed the run
    EXPECT_GT(shown.back(), 1000u);
    EXPECT_EQ(surface.logLines, commands.Log().LineCount());
    EXPECT_NE(ReadFile(startDir / UsersFileName).find("Person 3000 p"), std::string::npos);
}

struct StopCase {
    const char* name;
    bool close;  // a close of the window rather than File, Stop
};

class StopDuringARunTest : public WindowCommandsTest,
                           public testing::WithParamInterface<StopCase> {};

// File, Stop and a close stop a run as a stop signal does: the earlier files stay exactly as
// they were, the log says so, and no box asks or tells anything. After a close the window
// closes once the command has ended; after Stop it goes on.
TEST_P(StopDuringARunTest, LeavesTheEarlierFilesAsTheyWere) {
    Open(PlaceExample("cfgtxtfile"));
    const auto earlier = OutputFilesIn(startDir.path());
    desktop.boxes.clear();
    WriteFile(otherDir / "large", GeneratedConfig(5000));
    commands.SetEventInterval(std::chrono::milliseconds(0));
    int events = 0;
    bool mayClose = true;
    surface.onEvents = [&] {
        if (++events == 3) {
            if (GetParam().close) {
                mayClose = commands.RequestClose();
            } else {
                commands.Stop();
            }
        }
    };
    Open(otherDir / "large");

    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing}}));
    EXPECT_EQ(surface.closed, GetParam().close ? 1 : 0);
    EXPECT_FALSE(mayClose && GetParam().close);
    EXPECT_LT(surface.progressPosition, 5000);  // stopped on its way
    EXPECT_GT(surface.progressPosition, 0);
    EXPECT_EQ(OutputFilesIn(startDir.path()), earlier);
    EXPECT_EQ(FileNames(startDir.path()).size(), 3u);
    const std::string stopped =
        "Interrupted; the files in " + startDir.path() + " were left as they were\n";
    EXPECT_EQ(Tail(Log(), stopped.size()), stopped);
    EXPECT_FALSE(surface.busy);
    EXPECT_TRUE(commands.RequestClose());  // nothing runs now

    // The window goes on: the next run converts.
    surface.onEvents = nullptr;
    Open(otherDir / "large");
    EXPECT_NE(ReadFile(startDir / UsersFileName).find("Person 5000 p"), std::string::npos);
    EXPECT_EQ(surface.progressPosition, 5000);
}

INSTANTIATE_TEST_SUITE_P(Table, StopDuringARunTest,
                         testing::Values(StopCase{"Stop", false}, StopCase{"Close", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With nothing under way, a close needs no stop and Stop does nothing.
TEST_F(WindowCommandsTest, WhenIdleACloseNeedsNoStopAndStopDoesNothing) {
    commands.Stop();
    EXPECT_FALSE(commands.StopRequested());
    EXPECT_TRUE(commands.RequestClose());
    EXPECT_EQ(surface.closed, 0);
    Open(PlaceExample("cfgtxtfile"));
    ExpectExampleOutputs(startDir.path());
    EXPECT_EQ(surface.closed, 0);
}

// Connect says what it does while the client runs, with the busy cursor, and refuses an Open
// or a second Connect meanwhile.
TEST_F(WindowCommandsTest, ConnectSaysWhatItFetchesAndRefusesAnotherCommandMeanwhile) {
    desktop.inputAnswers = {"192.0.2.40"};
    std::string logDuringTheWait;
    bool busyDuringTheWait = false;
    client.act = [&](const std::string& local) {
        logDuringTheWait = Log();
        busyDuringTheWait = surface.busy && surface.logLines == commands.Log().LineCount();
        commands.OpenLocalFile();
        commands.ConnectToDevice();
        WriteFile(local, ExampleConfig());
    };
    commands.ConnectToDevice();
    EXPECT_EQ(logDuringTheWait, "Data\nFetching cfgtxtfile from 192.0.2.40 (up to 25 s)...\n");
    EXPECT_TRUE(busyDuringTheWait);
    const Box busy = {"message",
                      "cfgtxtfile is being fetched from the device. Wait until it is done, or "
                      "stop it with File, Stop (Esc), then try again."};
    EXPECT_EQ(desktop.boxes, (Boxes{AskedForAddress, busy, busy}));
    EXPECT_EQ(client.requests.size(), 1u);
    EXPECT_TRUE(desktop.openFileNames.empty());
    EXPECT_FALSE(surface.busy);
    ExpectExampleOutputs(startDir.path());
}

// Stop during the wait for the client (its waiter then ends it) leaves the folder as it was
// and converts nothing, not even a "cfgtxtfile" that was there before.
TEST_F(WindowCommandsTest, StopDuringTheFetchLeavesTheFolderAsItWas) {
    WriteFile(startDir / "cfgtxtfile", ExampleConfig());
    desktop.inputAnswers = {"192.0.2.40"};
    client.end = ClientRun::End::Abandoned;
    client.act = [&](const std::string& local) {
        WriteFile(local, "half a fil");
        commands.Stop();
        EXPECT_TRUE(commands.StopRequested());
    };
    commands.ConnectToDevice();
    EXPECT_EQ(desktop.boxes, (Boxes{AskedForAddress}));
    EXPECT_EQ(Log(),
              "Data\nFetching cfgtxtfile from 192.0.2.40 (up to 25 s)...\n"
              "Fetch stopped; nothing was changed in " +
                  startDir.path() + "\n");
    EXPECT_EQ(FileNames(startDir.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_EQ(ReadFile(startDir / "cfgtxtfile"), ExampleConfig());
    EXPECT_FALSE(commands.ConversionRequested());
    EXPECT_FALSE(commands.StopRequested());
    EXPECT_FALSE(surface.busy);
}

// Connect with a resolver that holds each lookup until the test releases it, waited for as a
// window waits: the surface's events are handled meanwhile.
class ConnectLookupTest : public testing::Test {
protected:
    void SetUp() override {
        desktop.currentDir = startDir.path();
        commands.StartUp();
        desktop.boxes.clear();
        commands.SetHostResolver(resolver);
        WriteFile(startDir / "cfgtxtfile", "an earlier file\n");
    }

    std::string Log() const { return commands.Log().Text(); }

    TempDir startDir;
    FakeDesktop desktop;
    FakeSurface surface;
    ScriptedClient client;
    SurfaceWaiter lookupWaiter{surface, [this] { return commands.StopRequested(); }};
    WindowCommands commands{desktop, surface, client, lookupWaiter};
    std::shared_ptr<StandInResolver> resolver = std::make_shared<StandInResolver>();
};

// While a name server does not answer, the window handles its events with the busy cursor and
// the log says what it waits for; an Open meanwhile is refused, and Stop ends the command at
// once with nothing fetched and nothing changed. The answer that comes later is dropped.
TEST_F(ConnectLookupTest, StopEndsTheWaitForALookupThatDoesNotAnswer) {
    desktop.inputAnswers = {" corvfax01 "};
    std::string logDuringTheWait;
    bool busyDuringTheWait = false;
    surface.onEvents = [&] {
        if (resolver->Asked().empty() || commands.StopRequested()) {
            return;
        }
        logDuringTheWait = Log();
        busyDuringTheWait = surface.busy && surface.logLines == commands.Log().LineCount();
        commands.OpenLocalFile();
        commands.Stop();
    };
    commands.ConnectToDevice();

    EXPECT_EQ(logDuringTheWait, "Data\nLooking up corvfax01...\n");
    EXPECT_TRUE(busyDuringTheWait);
    const Box busy = {"message",
                      "cfgtxtfile is being fetched from the device. Wait until it is done, or "
                      "stop it with File, Stop (Esc), then try again."};
    EXPECT_EQ(desktop.boxes, (Boxes{AskedForAddress, busy}));
    const std::string afterTheStop =
        "Data\nLooking up corvfax01...\nFetch stopped; nothing was changed in " + startDir.path() +
        "\n";
    EXPECT_EQ(Log(), afterTheStop);
    EXPECT_EQ(resolver->Asked(), std::vector<std::string>{"corvfax01"});
    EXPECT_FALSE(surface.busy);
    EXPECT_FALSE(commands.Busy());

    // The lookup still waits: its answer, when it comes, changes nothing.
    surface.onEvents = nullptr;
    resolver->Release();
    ASSERT_TRUE(AwaitLookupThreadEnd(resolver, 1));  // the commands' share
    commands.ShowHelp();
    EXPECT_TRUE(client.requests.empty());
    EXPECT_EQ(Log(), afterTheStop);
    EXPECT_EQ(FileNames(startDir.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_EQ(ReadFile(startDir / "cfgtxtfile"), "an earlier file\n");
    EXPECT_FALSE(commands.ConversionRequested());
}

// A stop that comes as the answer arrives ends the command either way: before the client (the
// answer dropped) or at the client's wait (which then ends the client), with the folder as it
// was.
TEST_F(ConnectLookupTest, AStopAsTheAnswerArrivesEndsTheCommandWithNothingChanged) {
    desktop.inputAnswers = {"corvfax01"};
    client.end = ClientRun::End::Abandoned;  // as the window's waiter ends it after a stop
    surface.onEvents = [&] {
        if (!resolver->Asked().empty() && !commands.StopRequested()) {
            resolver->Release();
            commands.Stop();
        }
    };
    commands.ConnectToDevice();
    const std::string stopped = "Fetch stopped; nothing was changed in " + startDir.path() + "\n";
    EXPECT_EQ(Tail(Log(), stopped.size()), stopped);
    EXPECT_EQ(Log().rfind("Data\nLooking up corvfax01...\n", 0), 0u) << Log();
    EXPECT_EQ(desktop.boxes, (Boxes{AskedForAddress}));
    EXPECT_EQ(ReadFile(startDir / "cfgtxtfile"), "an earlier file\n");
    EXPECT_EQ(FileNames(startDir.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_FALSE(commands.Busy());
    EXPECT_TRUE(AwaitLookupThreadEnd(resolver, 1));
}

// A lookup that answers goes on to the fetch as before; a name that does not resolve is the
// one box; a numeric address is never looked up and says nothing of a lookup.
TEST_F(ConnectLookupTest, AnAnsweredLookupGoesOnAndNumericAddressesNeedNone) {
    resolver->Release();
    client.download = ExampleConfig();
    desktop.inputAnswers = {"corvfax01"};
    commands.ConnectToDevice();
    ASSERT_EQ(client.requests.size(), 1u);
    EXPECT_EQ(client.requests[0].address, "corvfax01");
    EXPECT_EQ(Log().rfind("Data\nLooking up corvfax01...\n"
                          "Fetching cfgtxtfile from corvfax01 (up to 25 s)...\n"
                          "Fetched cfgtxtfile into " +
                              startDir.path() + "\nConverting ",
                          0),
              0u)
        << Log();
    ExpectExampleOutputs(startDir.path());
    EXPECT_EQ(desktop.boxes.at(0), AskedForAddress);

    for (const char* numeric : {"192.0.2.40", "[2001:db8::7]", "192.168.1.300"}) {
        const std::size_t before = commands.Log().LineCount();
        desktop.inputAnswers = {numeric};
        client.download.reset();
        client.exitCode = 1;
        commands.ConnectToDevice();
        const std::string added = commands.Log().Text({before, commands.Log().LineCount()});
        EXPECT_EQ(added.find("Looking up"), std::string::npos) << numeric << ": " << added;
    }
    EXPECT_EQ(resolver->Asked(), std::vector<std::string>{"corvfax01"});

    const auto unknown = std::make_shared<StandInResolver>(false);
    unknown->Release();
    commands.SetHostResolver(unknown);
    desktop.boxes.clear();
    desktop.inputAnswers = {"corvfax02"};
    const std::size_t before = commands.Log().LineCount();
    commands.ConnectToDevice();
    const std::string said = "Not an IP address or a known host name: \"corvfax02\"";
    EXPECT_EQ(desktop.boxes, (Boxes{AskedForAddress, {"message", said}}));
    EXPECT_EQ(commands.Log().Text({before, commands.Log().LineCount()}),
              "Looking up corvfax02...\n" + said + "\n");
}

// A close during the lookup ends the command at once, and the window closes after it.
TEST_F(ConnectLookupTest, ACloseDuringTheLookupEndsTheCommandAndThenTheWindow) {
    desktop.inputAnswers = {"corvfax01"};
    surface.onEvents = [&] {
        if (!resolver->Asked().empty() && !commands.StopRequested()) {
            EXPECT_FALSE(commands.RequestClose());
        }
    };
    commands.ConnectToDevice();
    EXPECT_EQ(surface.closed, 1);
    EXPECT_TRUE(client.requests.empty());
    EXPECT_EQ(ReadFile(startDir / "cfgtxtfile"), "an earlier file\n");
    resolver->Release();
    EXPECT_TRUE(AwaitLookupThreadEnd(resolver, 1));
}

}  // namespace
}  // namespace cvr30::test
