// The window's commands without a window: start-up, Help, the log's line rules, the progress
// bar, the error box and the Open local file command, on a stand-in for the controls and a
// scripted stand-in for the boxes and the dialog.
#include "mainunit/windowcommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mainunit/captions.h"
#include "mainunit/helptext.h"
#include "support/fakeclients.h"
#include "support/fakedesktop.h"
#include "support/fakesurface.h"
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

// Commands on a fresh start-up folder, the help box already shown and forgotten.
class WindowCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        desktop.currentDir = startDir.path();
        commands.StartUp();
        desktop.boxes.clear();
    }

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

    const std::string& Log() const { return surface.log; }

    TempDir startDir;
    TempDir otherDir;
    FakeDesktop desktop;
    FakeSurface surface;
    ScriptedClient client;
    WindowCommands commands{desktop, surface, client};
};

TEST(StartUpTest, SetsUpAndShowsTheHelpBoxLast) {
    TempDir startDir;
    FakeDesktop desktop;
    desktop.currentDir = startDir.path();
    desktop.version = 6;
    FakeSurface surface;
    ScriptedClient client;
    WindowCommands commands(desktop, surface, client);
    std::string captionAtTheBox;
    desktop.onBox = [&](const Box&) { captionAtTheBox = surface.windowCaption; };
    commands.StartUp();
    EXPECT_EQ(desktop.boxes, (Boxes{{"information", HelpText(startDir.path())}}));
    EXPECT_EQ(captionAtTheBox, MainCaption);
    EXPECT_EQ(surface.log, "Data\n");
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

TEST_F(WindowCommandsTest, WhatTheUserTypedStaysAndLinesGoToTheEnd) {
    surface.log += "typed";
    commands.AddLogLine("z");
    commands.FlushView();
    surface.log += "more";
    commands.AddLogLine("w");
    commands.FlushView();
    EXPECT_EQ(Log(), "Data\ntyped\nz\nmore\nw\n");
}

TEST_F(WindowCommandsTest, PendingLinesReachTheLogBeforeABoxOrTheEndOfACommand) {
    std::vector<std::string> logAtBox;
    desktop.onBox = [&](const Box&) { logAtBox.push_back(Log()); };
    commands.RunCommand([&] {
        commands.AddLogLine("one");
        commands.ShowWarning("File access error", "");
        commands.AddLogLine("two");
    });
    EXPECT_EQ(Log(), "Data\none\ntwo\n");
    commands.RunCommand([&] {
        commands.AddLogLine("three");
        throw ConversionError("Range check error");
    });
    EXPECT_EQ(desktop.boxes,
              (Boxes{{"warning", "File access error"}, {"error", "Range check error."}}));
    EXPECT_EQ(logAtBox, (std::vector<std::string>{"Data\none\n", "Data\none\ntwo\nthree\n"}));
    // A run's lines come in one piece, not one call per line.
    EXPECT_EQ(surface.appends, 3);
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
        EXPECT_EQ(surface.progressPosition, step);
    }
    EXPECT_EQ(surface.progressMax, 12);
    commands.StepProgress();
    EXPECT_EQ(surface.progressPosition, 0);
    commands.SetProgressMax(12);  // the same maximum again changes nothing
    EXPECT_EQ(surface.progressPosition, 0);
    commands.StepProgress();
    EXPECT_EQ(surface.progressPosition, 1);
}

TEST_F(WindowCommandsTest, TheBarIsDrawnOnlyWhenAStepMovesItByAPixel) {
    surface.progressWidth = 10;
    commands.SetProgressMax(20000);
    const int drawnBefore = surface.progressDrawn;
    for (int step = 0; step < 20000; ++step) {
        commands.StepProgress();
    }
    // Ten pixels: about one drawing each, and the full bar at the end.
    EXPECT_LE(surface.progressDrawn - drawnBefore, 12);
    EXPECT_EQ(surface.progressPosition, 20000);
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
    EXPECT_EQ(log.rfind("Data\n" + TotalLine + "\nname=\"Modem 1 Admin\" phonenumber", 0), 0u)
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
        WindowCommands next(desktop, surface, client);  // a new start of the window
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
    WindowCommands next(desktop, surface, client);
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
    desktop.onBox = [&](const Box& box) {
        if (box.kind == "warning") {
            logAtTheWarning = Log();
        }
    };
    Open(config);
    EXPECT_EQ(desktop.boxes,
              (Boxes{{"message", Processing},
                     {"warning",
                      "5 findings, 2 entries and the phonebook need a look before the "
                      "import. The log lists them."}}));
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
        EXPECT_EQ(CheckWarning(made), made.CountText() + " before the import. The log lists them.");
    }
    EXPECT_EQ(CheckWarning(findings({0})),
              "1 finding, the phonebook needs a look before the import. The log lists them.");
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
    EXPECT_NE(Log().find("\nFetched cfgtxtfile into " + startDir.path() + "\nTotal Records"),
              std::string::npos)
        << Log();

    // A skipped fetch converts what stands in the start-up folder, and says no fetch.
    const std::size_t logged = Log().size();
    desktop.inputAnswers = {"0.0.0.0"};
    commands.ConnectToDevice();
    EXPECT_EQ(client.requests.size(), 1u);
    EXPECT_EQ(Log().find("Fetched", logged), std::string::npos);
    EXPECT_NE(Log().find(TotalLine, logged), std::string::npos);
}

// A folder that cannot take the download: the log says why before the box says that the fetch
// could not start, and no client runs.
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
        std::string logAtTheBox;
        desktop.onBox = [&](const Box& box) {
            if (box.kind == "message") {
                logAtTheBox = Log();
            }
        };
        surface.log = "Data\n";
        commands.ConnectToDevice();
        ASSERT_EQ(desktop.boxes.size(), 2u) << c.what << ": " << Log();
        EXPECT_EQ(desktop.boxes[0], AskedForAddress) << c.what;
        const std::string& said = desktop.boxes[1].text;
        EXPECT_EQ(said.rfind(c.reasonStart, 0), 0u) << c.what << ": " << said;
        EXPECT_EQ(logAtTheBox, "Data\n" + said + "\n") << c.what;
        EXPECT_EQ(Log(), "Data\n" + said + "\n") << c.what;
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
              "Data\nThe TFTP client said: Transfer timed out.\n"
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

}  // namespace
}  // namespace cvr30::test
