// The Connect command with a scripted desktop and a scripted TFTP client, on real files: the
// gate, the input box and its skip answer, the judging of the client's outcome, the messages
// and the conversion that follows.
#include "mainunit/connectcommand.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "support/fakeclients.h"
#include "support/fakedesktop.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

class ConnectCommandTest : public testing::Test {
protected:
    TempDir work;  // the current directory, where "cfgtxtfile" is fetched to
    TempDir startDir;
    CurrentDirectoryGuard inWork{work.path()};
    bool connectAllowed = true;
    FakeDesktop desktop;
    ScriptedClient client;
    RecordingView view;
    std::optional<std::string> handedBack;
    bool fetched = false;  ///< of what was handed back
    /// What the command said why, as the window logs it.
    std::vector<std::string> reasons;
    const std::function<void(const std::string&)> logReason = [this](const std::string& reason) {
        reasons.push_back(reason);
    };

    /// Runs the command, and converts what it hands back into startDir, as the front ends do.
    void Run() {
        handedBack.reset();
        if (const auto file =
                RunConnectCommand(connectAllowed, work.path(), desktop, client, logReason)) {
            handedBack = file->path;
            fetched = file->fetched;
            test::Convert(*handedBack, startDir.path(), view, file->file.get());
        }
    }

    /// True when the conversion wrote its files, into StartDir only.
    bool Converted() const {
        EXPECT_FALSE(Exists(work / "cvr50users.csv"));
        return Exists(startDir / "cvr50users.csv") && Exists(startDir / "cvr50inboundroutes.csv") &&
               Exists(startDir / "cvr50Administrators.txt");
    }

    /// The command ended after the fetch: nothing handed back, no conversion.
    void ExpectEndedWithoutConversion() {
        EXPECT_FALSE(Converted());
        EXPECT_TRUE(view.log.empty());
        EXPECT_EQ(handedBack, std::nullopt);
    }
};

// The box is the one failure's box: its text goes to the log as well.
TEST_F(ConnectCommandTest, GateClosedShowsOnlyTheThreeLineBoxAndLogsIt) {
    connectAllowed = false;
    WriteFile(work / "cfgtxtfile", ExampleConfig());
    const std::string explanation =
        "This function needs the TFTP Client of Windows (Turn Windows features on or off).\r"
        "You will need to use the Quennaris Device Manager\r"
        "or TFTP to extract the CFGTXTFILE to this directory.";
    Run();
    EXPECT_EQ(desktop.boxes, (std::vector<FakeDesktop::Box>{{"information", explanation}}));
    EXPECT_EQ(reasons, std::vector<std::string>{explanation});
    EXPECT_TRUE(client.requests.empty());
    ExpectEndedWithoutConversion();
}

// Cancel gives the default back, which is the skip address.
class SkipAnswerTest : public ConnectCommandTest,
                       public testing::WithParamInterface<std::optional<std::string>> {};

TEST_P(SkipAnswerTest, NoClientAndNothingWithoutAFile) {
    desktop.inputAnswers = {GetParam()};
    Run();
    EXPECT_EQ(desktop.boxes, std::vector<FakeDesktop::Box>{AskedForAddress});
    EXPECT_TRUE(client.requests.empty());
    EXPECT_FALSE(Converted());
    EXPECT_TRUE(view.log.empty());
    EXPECT_TRUE(FileNames(work.path()).empty());
}

TEST_P(SkipAnswerTest, NoClientAndAFilePlacedByHandIsConverted) {
    desktop.inputAnswers = {GetParam()};
    WriteFile(work / "cfgtxtfile", ExampleConfig());
    Run();
    EXPECT_EQ(desktop.boxes, std::vector<FakeDesktop::Box>{AskedForAddress});
    EXPECT_TRUE(client.requests.empty());
    EXPECT_TRUE(Converted());
    EXPECT_EQ(view.captions, std::vector<std::string>{"CV740"});
    EXPECT_EQ(handedBack, work / "cfgtxtfile");
    EXPECT_FALSE(fetched);
}

INSTANTIATE_TEST_SUITE_P(CancelAndSkipAddress, SkipAnswerTest,
                         testing::Values(std::nullopt, std::optional<std::string>("0.0.0.0")));

// Any other answer is checked before a client starts: the blanks around it go, and one that is
// no device's address is one box, said in the log too, and no client and no conversion. (An
// answer of "0.0.0.0" with a blank is not the skip answer: it means this machine.)
TEST_F(ConnectCommandTest, AnyOtherAnswerIsTrimmedAndCheckedBeforeTheClient) {
    struct Case {
        std::string answer;
        std::string given;  // the client's address; empty: no client runs
        std::string said;   // the one box's text and the log's line where none runs
    };
    const std::string unknown = "Not an IP address or a known host name: ";
    const std::string thisMachine =
        "\" is this machine's own address, not the device's: enter the IP address of your "
        "Corvindex.";
    const Case cases[] = {
        {"192.0.2.40", "192.0.2.40", ""},
        {"127.0.0.1 ", "127.0.0.1", ""},
        {"\t 192.0.2.40  ", "192.0.2.40", ""},
        {"0.0.0.1", "0.0.0.1", ""},
        {"localhost", "localhost", ""},
        {"[2001:db8::7]", "2001:db8::7", ""},
        {"192.168.1.300", "", unknown + "\"192.168.1.300\""},
        {"192.0.2.40 -c put x", "", unknown + "\"192.0.2.40 -c put x\""},
        {"a\"b", "", unknown + "\"a\"b\""},
        {"-v", "", unknown + "\"-v\""},
        {"--", "", unknown + "\"--\""},
        {"-", "", unknown + "\"-\""},
        {"-m ascii 192.0.2.40", "", unknown + "\"-m ascii 192.0.2.40\""},
        {"", "", unknown + "\"\""},
        {"   ", "", unknown + "\"\""},
        {"[::1", "", unknown + "\"[::1\""},
        {"corvfax01.invalid", "", unknown + "\"corvfax01.invalid\""},
        {" 0.0.0.0", "", "\"0.0.0.0" + thisMachine},
        {"0.0.0.0\t", "", "\"0.0.0.0" + thisMachine},
        {"0", "", "\"0" + thisMachine},
        {"[::]", "", "\"::" + thisMachine},
    };
    client.exitCode = 1;
    WriteFile(work / "cfgtxtfile", ExampleConfig());  // converted only after a skipped fetch
    for (const Case& c : cases) {
        desktop.boxes.clear();
        reasons.clear();
        client.requests.clear();
        desktop.inputAnswers = {c.answer};
        Run();
        EXPECT_EQ(handedBack, std::nullopt) << "'" << c.answer << "'";
        if (c.given.empty()) {
            EXPECT_TRUE(client.requests.empty()) << "'" << c.answer << "'";
            EXPECT_EQ(desktop.boxes,
                      (std::vector<FakeDesktop::Box>{AskedForAddress, {"message", c.said}}))
                << "'" << c.answer << "'";
            EXPECT_EQ(reasons, std::vector<std::string>{c.said}) << "'" << c.answer << "'";
        } else {
            ASSERT_EQ(client.requests.size(), 1u) << "'" << c.answer << "'";
            EXPECT_EQ(client.requests[0].address, c.given);
            EXPECT_EQ(desktop.boxes, (std::vector<FakeDesktop::Box>{AskedForAddress, NotCopied}))
                << "'" << c.answer << "'";
        }
    }
    EXPECT_FALSE(Converted());
}

TEST_F(ConnectCommandTest, GoodTransferReplacesTheFileAndIsConverted) {
    WriteFile(work / "cfgtxtfile", "an older file\n");
    desktop.inputAnswers = {"192.0.2.40"};
    std::vector<std::string> namesDuringTheTransfer;
    bool inTheHiddenFolder = false;
    client.act = [&](const std::string& local) {
        namesDuringTheTransfer = FileNames(work.path());
        inTheHiddenFolder = !namesDuringTheTransfer.empty() &&
                            IsSameFile(FolderOf(local), work / namesDuringTheTransfer[0]);
        WriteFile(local, ExampleConfig());
    };
    Run();

    ASSERT_EQ(client.requests.size(), 1u);
    const TftpRequest& request = client.requests[0];
    EXPECT_EQ(request.remoteName, "cfgtxtfile");
    // The client works in a private folder of its own inside the current directory, which
    // nobody else can enter (so nobody can put a link at the name it writes), and from which
    // the rename cannot cross file systems; the folder is gone afterwards.
    EXPECT_EQ(request.localName, "cfgtxtfile");
    ASSERT_EQ(namesDuringTheTransfer.size(), 2u);
    const std::string& hidden = namesDuringTheTransfer[0];
    EXPECT_EQ(hidden.rfind(".cfgtxtfile-download-", 0), 0u) << hidden;
    EXPECT_TRUE(inTheHiddenFolder) << request.folder;

    EXPECT_EQ(desktop.boxes, std::vector<FakeDesktop::Box>{AskedForAddress});
    EXPECT_EQ(ReadFile(work / "cfgtxtfile"), ExampleConfig());
    EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_TRUE(Converted());
    EXPECT_EQ(view.captions, std::vector<std::string>{"CV740"});
    EXPECT_EQ(handedBack, work / "cfgtxtfile");
    EXPECT_TRUE(fetched);
}

struct FailedRun {
    const char* name;
    ClientRun::End end;
    int exitCode;
    std::optional<std::string> download;  // what the client leaves in its file
    std::vector<FakeDesktop::Box> shown;
    std::vector<std::string> logged;  // before the box

    friend void PrintTo(const FailedRun& value, std::ostream* out) { *out << value.name; }
};

const std::string NotWhole =
    "What arrived from 192.0.2.40 is not a whole configuration file: it has no line with "
    "@End=\"phonebook\".";

class FailedFetchTest : public ConnectCommandTest, public testing::WithParamInterface<FailedRun> {};

TEST_P(FailedFetchTest, OlderFileStaysAndIsNotConverted) {
    WriteFile(work / "cfgtxtfile", ExampleConfig());
    desktop.inputAnswers = {"192.0.2.40"};
    client.end = GetParam().end;
    client.exitCode = GetParam().exitCode;
    client.download = GetParam().download;
    std::vector<std::string> loggedAtTheBox;
    desktop.onBox = [&](const FakeDesktop::Box& box) {
        if (box.kind == "message") {
            loggedAtTheBox = reasons;
        }
    };
    Run();
    EXPECT_EQ(client.requests.size(), 1u);
    // One box per failure; the reason first, in the log.
    EXPECT_EQ(desktop.boxes, GetParam().shown);
    EXPECT_EQ(loggedAtTheBox, GetParam().logged);
    EXPECT_EQ(reasons, GetParam().logged);
    EXPECT_EQ(ReadFile(work / "cfgtxtfile"), ExampleConfig());
    EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile"});
    ExpectEndedWithoutConversion();
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FailedFetchTest,
    testing::Values(
        // Nothing says why the client did not start: the one box says only that.
        FailedRun{"client_missing",
                  ClientRun::End::NotStarted,
                  0,
                  std::nullopt,
                  {AskedForAddress, ProblemAborted},
                  {ProblemAborted.text}},
        FailedRun{"exit_status_not_zero",
                  ClientRun::End::Exited,
                  69,
                  "partial",
                  {AskedForAddress, NotCopied},
                  {"The TFTP client ended with status 69."}},
        FailedRun{"killed_by_a_signal",
                  ClientRun::End::Exited,
                  128 + 9,
                  "partial",
                  {AskedForAddress, NotCopied},
                  {"The TFTP client ended with status 137."}},
        // tftp-hpa ends so on "File not found": status 0 and an empty file.
        FailedRun{"exit_zero_empty_file",
                  ClientRun::End::Exited,
                  0,
                  "",
                  {AskedForAddress, NotCopied},
                  {NotWhole}},
        FailedRun{"exit_zero_nothing_written",
                  ClientRun::End::Exited,
                  0,
                  std::nullopt,
                  {AskedForAddress, NotCopied},
                  {NotWhole}},
        // The window was closed during the wait: the program ends without another box.
        FailedRun{"abandoned", ClientRun::End::Abandoned, 0, "partial", {AskedForAddress}, {}}),
    [](const testing::TestParamInfo<FailedRun>& info) { return std::string(info.param.name); });

// What the client leaves in its file, against its exit status: only a status of 0 with the
// phonebook's end line and its line feed counts. tftp-hpa exits 0 after a failed local write,
// so a copy that a full disk cut short must not count.
struct ClientFile {
    const char* name;
    std::string bytes;
    bool whole;  // counts as received when the client exits 0

    friend void PrintTo(const ClientFile& value, std::ostream* out) { *out << value.name; }
};

std::string ExampleUpTo(const std::string& marker, std::size_t extra) {
    const std::string example = ExampleConfig();
    return example.substr(0, example.find(marker) + extra);
}

/// Lines of padding (the end line's text in none of them) that fill size bytes.
std::string Padding(std::size_t size) {
    std::string padding;
    while (padding.size() + 40 <= size) {
        padding += "# padding line of forty bytes, no key..\n";
    }
    return padding + std::string(size - padding.size() - 1, '#') + "\n";
}

const std::string EndLine = "@End=\"phonebook\"";

// A file read in 64 KiB blocks must also find a key that the border cuts in two.
const std::size_t Block = 64 * 1024;

const ClientFile ClientFiles[] = {
    {"empty", "", false},
    {"cut_in_the_phonebook", ExampleUpTo("name=\"Modem 2", 0), false},
    {"cut_in_the_end_line", ExampleUpTo(EndLine, 9), false},
    {"end_line_without_line_feed", ExampleUpTo(EndLine, EndLine.size()), false},
    {"end_line_with_carriage_return_only", ExampleUpTo(EndLine, EndLine.size() + 1), false},
    {"end_line_misspelt", "@End=\"phonebook \"\n@End=\"Phonebook\"\n@End=phonebook\n", false},
    {"cut_after_the_end_line", ExampleUpTo(EndLine, EndLine.size() + 2), true},
    {"whole_with_carriage_returns", ExampleConfig(), true},
    {"whole_with_line_feeds_only", "cmd=\"phonebook\" nentries=0\n" + EndLine + "\n", true},
    {"end_line_text_inside_a_line", "x " + EndLine + " y\n", true},
    {"end_line_across_a_read_block", Padding(Block - 5) + EndLine + "\n", true},
    {"end_line_across_a_read_block_without_line_feed", Padding(Block - 5) + EndLine, false},
    {"line_feed_in_the_next_block", Padding(Block - EndLine.size() - 1) + EndLine + "\n", true},
};

class AcceptanceTest
    : public ConnectCommandTest,
      public testing::WithParamInterface<std::tuple<ClientFile, int /* exit code */>> {};

TEST_P(AcceptanceTest, OnlyAWholePhonebookAfterStatusZeroReplacesTheFile) {
    const auto& [file, exitCode] = GetParam();
    WriteFile(work / "cfgtxtfile", "an older file\n");
    desktop.inputAnswers = {"192.0.2.40"};
    client.exitCode = exitCode;
    client.download = file.bytes;
    // Only the fetch: some of these files hold no phonebook that converts.
    const auto connected =
        RunConnectCommand(connectAllowed, work.path(), desktop, client, logReason);
    handedBack = connected ? std::optional<std::string>(connected->path) : std::nullopt;

    EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile"});
    if (file.whole && exitCode == 0) {
        EXPECT_EQ(desktop.boxes, std::vector<FakeDesktop::Box>{AskedForAddress});
        EXPECT_EQ(ReadFile(work / "cfgtxtfile"), file.bytes);
        EXPECT_EQ(handedBack, work / "cfgtxtfile");
    } else {
        EXPECT_EQ(desktop.boxes, (std::vector<FakeDesktop::Box>{AskedForAddress, NotCopied}));
        EXPECT_EQ(ReadFile(work / "cfgtxtfile"), "an older file\n");
        EXPECT_EQ(handedBack, std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(ExitCodeAndFile, AcceptanceTest,
                         testing::Combine(testing::ValuesIn(ClientFiles), testing::Values(0, 1)),
                         [](const testing::TestParamInfo<AcceptanceTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_exit_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// Something other than the file itself at the temporary name: it is judged on what is opened,
// without following a link and without waiting on a FIFO, and the name is removed.
TEST_F(ConnectCommandTest, TemporaryNameThatIsNoLongerAFileDoesNotCount) {
    TempDir elsewhere;
    WriteFile(elsewhere / "whole", ExampleConfig());
    const std::pair<const char*, std::function<void(const std::string&)>> swaps[] = {
#ifndef _WIN32  // FIFOs, and links that anyone may make, are POSIX's own
        {"fifo",
         [](const std::string& path) {
             RemoveFile(path);
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         }},
        {"link_to_a_whole_file",
         [&](const std::string& path) {
             RemoveFile(path);
             ASSERT_EQ(::symlink((elsewhere / "whole").c_str(), path.c_str()), 0);
         }},
#endif
        {"folder",
         [](const std::string& path) {
             RemoveFile(path);
             MakeFolder(path);
         }},
    };
    WriteFile(work / "cfgtxtfile", "an older file\n");
    for (const auto& [name, swap] : swaps) {
        desktop.boxes.clear();
        desktop.inputAnswers = {"192.0.2.40"};
        client.act = swap;
        Run();
        EXPECT_EQ(handedBack, std::nullopt) << name;
        EXPECT_EQ(desktop.boxes, (std::vector<FakeDesktop::Box>{AskedForAddress, NotCopied}))
            << name;
        EXPECT_EQ(ReadFile(work / "cfgtxtfile"), "an older file\n") << name;
        if (std::string(name) != "folder") {
            EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile"}) << name;
        }
    }
    EXPECT_EQ(ReadFile(elsewhere / "whole"), ExampleConfig());
}

// An Open from the window moves the current directory while the client runs. The fetch stays
// in the folder it started in: a good copy replaces that folder's file and is the one to
// convert, a failed one leaves nothing behind there, and the new current directory is not
// touched.
TEST_F(ConnectCommandTest, CurrentDirectoryMovingDuringTheWaitLeavesTheFetchsFolderAlone) {
    TempDir opened;
    WriteFile(opened / "cfgtxtfile", "the opened folder's file\n");
    for (const bool whole : {true, false}) {
        WriteFile(work / "cfgtxtfile", "an older file\n");
        desktop.inputAnswers = {"192.0.2.40"};
        client.act = [&](const std::string& path) {
            ASSERT_TRUE(desktop.SetCurrentDirectory(opened.path()));
            WriteFile(path, whole ? ExampleConfig() : ExampleUpTo(EndLine, 0));
        };
        Run();
        ASSERT_TRUE(desktop.SetCurrentDirectory(work.path()));

        EXPECT_EQ(ReadFile(work / "cfgtxtfile"), whole ? ExampleConfig() : "an older file\n");
        EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile"});
        EXPECT_EQ(ReadFile(opened / "cfgtxtfile"), "the opened folder's file\n");
        EXPECT_EQ(FileNames(opened.path()), std::vector<std::string>{"cfgtxtfile"});
        if (whole) {
            EXPECT_EQ(handedBack, work / "cfgtxtfile");
            EXPECT_TRUE(Converted());
            EXPECT_EQ(view.captions, std::vector<std::string>{"CV740"});
        } else {
            EXPECT_EQ(handedBack, std::nullopt);
        }
    }
}

// A client that did not start and says what to do (install it on Linux, turn it on on
// Windows): that is the one box, and the log's line before it. No transfer was tried, so no box
// speaks of the connection.
TEST_F(ConnectCommandTest, TheAdviceOfAFailedStartIsItsOneBoxAndInTheLog) {
    WriteFile(work / "cfgtxtfile", ExampleConfig());
    for (const std::string& advice :
         {std::string(InstallTftpClientText), std::string(TurnOnTftpClientText)}) {
        desktop.boxes.clear();
        reasons.clear();
        desktop.inputAnswers = {"192.0.2.40"};
        client.end = ClientRun::End::NotStarted;
        client.advice = advice;
        Run();
        EXPECT_EQ(desktop.boxes,
                  (std::vector<FakeDesktop::Box>{AskedForAddress, {"message", advice}}));
        EXPECT_EQ(reasons, std::vector<std::string>{advice});
        EXPECT_EQ(ReadFile(work / "cfgtxtfile"), ExampleConfig());
        ExpectEndedWithoutConversion();
    }
}

TEST_F(ConnectCommandTest, FolderNamedCfgtxtfileIsNotReplaced) {
    MakeFolder(work / "cfgtxtfile");
    desktop.inputAnswers = {"192.0.2.40"};
    client.download = ExampleConfig();
    Run();
    EXPECT_EQ(desktop.boxes, (std::vector<FakeDesktop::Box>{AskedForAddress, NotCopied}));
    EXPECT_EQ(KindOf(work / "cfgtxtfile"), FileKind::Folder);
    EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile"});
    ExpectEndedWithoutConversion();
}

}  // namespace
}  // namespace cvr30::test
