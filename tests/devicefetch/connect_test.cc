// The Connect command with a scripted desktop and a scripted TFTP client, on real files: the
// gate, the input box and its skip answer, the judging of the client's outcome, the messages
// and the conversion that follows.
#include "devicefetch/connect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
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

    /// Runs the command, and converts what it hands back into startDir, as the front ends do.
    void Run() {
        handedBack = RunConnectCommand(connectAllowed, desktop, client);
        if (handedBack) {
            ConvertConfigFile(*handedBack, startDir.path(), view);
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

TEST_F(ConnectCommandTest, GateClosedShowsOnlyTheThreeLineBox) {
    connectAllowed = false;
    WriteFile(work / "cfgtxtfile", ExampleConfig());
    Run();
    EXPECT_EQ(
        desktop.boxes,
        (std::vector<FakeDesktop::Box>{{"information",
                                        "This function only available in Windows XP or earlier.\r"
                                        "You will need to use the Quennaris Device Manager\r"
                                        "or TFTP to extract the CFGTXTFILE to this directory."}}));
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
    EXPECT_EQ(handedBack, "cfgtxtfile");
}

INSTANTIATE_TEST_SUITE_P(CancelAndSkipAddress, SkipAnswerTest,
                         testing::Values(std::nullopt, std::optional<std::string>("0.0.0.0")));

TEST_F(ConnectCommandTest, AnyOtherAnswerReachesTheClientAsTyped) {
    client.exitCode = 1;
    for (const std::string answer :
         {" 0.0.0.0", "0.0.0.0 ", "0.0.0.0\t", "", "0.0.0.1", "192.0.2.40 -c put x", "a\"b"}) {
        desktop.inputAnswers = {answer};
        Run();
        ASSERT_FALSE(client.requests.empty());
        EXPECT_EQ(client.requests.back().address, answer);
    }
    EXPECT_EQ(client.requests.size(), 7u);
}

TEST_F(ConnectCommandTest, GoodTransferReplacesTheFileAndIsConverted) {
    WriteFile(work / "cfgtxtfile", "an older file\n");
    desktop.inputAnswers = {"192.0.2.40"};
    client.download = ExampleConfig();
    Run();

    ASSERT_EQ(client.requests.size(), 1u);
    const TftpRequest& request = client.requests[0];
    EXPECT_EQ(request.remoteName, "cfgtxtfile");
    // A file of its own in the current directory, so that the rename cannot cross file systems.
    EXPECT_EQ(request.localName.rfind("cfgtxtfile.", 0), 0u) << request.localName;
    EXPECT_EQ(request.localName.find('/'), std::string::npos) << request.localName;

    EXPECT_EQ(desktop.boxes, std::vector<FakeDesktop::Box>{AskedForAddress});
    EXPECT_EQ(ReadFile(work / "cfgtxtfile"), ExampleConfig());
    EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_TRUE(Converted());
    EXPECT_EQ(view.captions, std::vector<std::string>{"CV740"});
    EXPECT_EQ(handedBack, "cfgtxtfile");
}

struct FailedRun {
    const char* name;
    ClientRun::End end;
    int exitCode;
    std::optional<std::string> download;  // what the client leaves in its file
    std::vector<FakeDesktop::Box> shown;

    friend void PrintTo(const FailedRun& value, std::ostream* out) { *out << value.name; }
};

class FailedFetchTest : public ConnectCommandTest, public testing::WithParamInterface<FailedRun> {};

TEST_P(FailedFetchTest, OlderFileStaysAndIsNotConverted) {
    WriteFile(work / "cfgtxtfile", ExampleConfig());
    desktop.inputAnswers = {"192.0.2.40"};
    client.end = GetParam().end;
    client.exitCode = GetParam().exitCode;
    client.download = GetParam().download;
    Run();
    EXPECT_EQ(client.requests.size(), 1u);
    EXPECT_EQ(desktop.boxes, GetParam().shown);
    EXPECT_EQ(ReadFile(work / "cfgtxtfile"), ExampleConfig());
    EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile"});
    ExpectEndedWithoutConversion();
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FailedFetchTest,
    testing::Values(
        FailedRun{"client_missing",
                  ClientRun::End::NotStarted,
                  0,
                  std::nullopt,
                  {AskedForAddress, ProblemAborted, NotCopied}},
        FailedRun{"exit_status_not_zero",
                  ClientRun::End::Exited,
                  69,
                  "partial",
                  {AskedForAddress, NotCopied}},
        FailedRun{"killed_by_a_signal",
                  ClientRun::End::Exited,
                  128 + 9,
                  "partial",
                  {AskedForAddress, NotCopied}},
        // tftp-hpa ends so on "File not found": status 0 and an empty file.
        FailedRun{
            "exit_zero_empty_file", ClientRun::End::Exited, 0, "", {AskedForAddress, NotCopied}},
        FailedRun{"exit_zero_nothing_written",
                  ClientRun::End::Exited,
                  0,
                  std::nullopt,
                  {AskedForAddress, NotCopied}},
        // The window was closed during the wait: the program ends without another box.
        FailedRun{"abandoned", ClientRun::End::Abandoned, 0, "partial", {AskedForAddress}}),
    [](const testing::TestParamInfo<FailedRun>& info) { return std::string(info.param.name); });

TEST_F(ConnectCommandTest, AddressThatTheClientWouldTakeForAnOptionIsRefused) {
    client.download = ExampleConfig();
    for (const std::string answer : {"-v", "-c", "--", "-", "-m ascii 192.0.2.40"}) {
        desktop.boxes.clear();
        desktop.inputAnswers = {answer};
        Run();
        EXPECT_EQ(desktop.boxes,
                  (std::vector<FakeDesktop::Box>{AskedForAddress, ProblemAborted, NotCopied}))
            << answer;
    }
    EXPECT_TRUE(client.requests.empty());
    EXPECT_TRUE(FileNames(work.path()).empty());
    ExpectEndedWithoutConversion();
}

TEST_F(ConnectCommandTest, FolderNamedCfgtxtfileIsNotReplaced) {
    ASSERT_EQ(::mkdir((work / "cfgtxtfile").c_str(), 0700), 0);
    desktop.inputAnswers = {"192.0.2.40"};
    client.download = ExampleConfig();
    Run();
    EXPECT_EQ(desktop.boxes, (std::vector<FakeDesktop::Box>{AskedForAddress, NotCopied}));
    struct stat info {};
    ASSERT_EQ(::stat((work / "cfgtxtfile").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile"});
    ExpectEndedWithoutConversion();
}

}  // namespace
}  // namespace cvr30::test
