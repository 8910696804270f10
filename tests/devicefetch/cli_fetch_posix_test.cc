// cvr30convert --fetch with tftpd-hpa and the system's client, with a served file that does not
// fit the disk, against another user in a shared folder, into a folder that cannot take the
// download, and stopped by a signal or killed during the wait: POSIX's own.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "support/fakeclients.h"
#include "support/testutil.h"
#include "support/tftpserver.h"

namespace cvr30::test {
namespace {

using Outcome = ProgramOutcome;

const std::string Failed =
    "cvr30convert: error: The connection to your Corvindex failed. The file was not copied.\n";

class CliPosixFetchTest : public testing::Test {
protected:
    /// Runs cvr30convert with the arguments in work.
    Outcome Run(const std::vector<std::string>& arguments) {
        return RunConverter(arguments, work.path());
    }

    FakeTftpOnPath tftp;
    TempDir work;
    TempDir output;
};

TEST_F(CliPosixFetchTest, FetchesFromARealServer) {
    if (const std::string why = LocalTftpServer::WhyUnavailable(); !why.empty()) {
        GTEST_SKIP() << "no TFTP server for this test: " << why;
    }
    TempDir served;
    WriteFile(served / "cfgtxtfile", ExampleConfig());
    const LocalTftpServer server(served.path());
    if (server.ClientPort()) {
        GTEST_SKIP() << "the TFTP port is taken here, and cvr30convert takes no port";
    }
    ::setenv("PATH", "/usr/bin:/bin", 1);  // the system's client, not the stand-in
    const Outcome outcome = Run({"-o", output.path(), "--fetch", "127.0.0.1"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(ReadFile(work / "cfgtxtfile"), ExampleConfig());
    EXPECT_EQ(FileNames(output.path()), OutputNames);
}

// A device's file larger than the file system that the client writes into: tftp-hpa writes
// until the disk is full and still exits 0. The cut-off copy must neither replace the older
// file nor be converted. The test mounts a small tmpfs in a mount namespace of its own.
TEST_F(CliPosixFetchTest, ServedFileLargerThanTheFileSystemLeavesTheOlderFileWhole) {
    if (const std::string why = LocalTftpServer::WhyUnavailable(); !why.empty()) {
        GTEST_SKIP() << "no TFTP server for this test: " << why;
    }
    TempDir small;
    std::string whyNot;
    const auto mounted = PrivateMount::Make("tmpfs", small.path(), "size=256k,mode=0755", whyNot);
    if (!mounted) {
        GTEST_SKIP() << "no small file system of its own: " << whyNot;
    }

    // The example with a megabyte of lines before its phonebook's end.
    const std::string example = ExampleConfig();
    const std::size_t end = example.find("@End=\"phonebook\"");
    std::string big = example.substr(0, end);
    while (big.size() < 1024 * 1024) {
        big += "# a line that holds none of the keys, only to make the file long\r\n";
    }
    big += example.substr(end);
    TempDir served;
    WriteFile(served / "cfgtxtfile", big);
    WriteFile(small / "cfgtxtfile", example);
    const LocalTftpServer server(served.path());
    if (server.ClientPort()) {
        GTEST_SKIP() << "the TFTP port is taken here, and cvr30convert takes no port";
    }
    ::setenv("PATH", "/usr/bin:/bin", 1);  // the system's client, not the stand-in
    const Outcome outcome =
        RunProgram({CVR30CONVERT, "-o", output.path(), "--fetch", "127.0.0.1"}, small.path());

    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(Failed), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadFile(small / "cfgtxtfile"), example);
    EXPECT_EQ(FileNames(small.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_TRUE(FileNames(output.path()).empty());
}

// A stop signal while cvr30convert waits for its client: the client is ended and collected,
// the temporary file is removed, the older file stays, and cvr30convert ends by that signal.
struct StopSignal {
    const char* name;
    int signal;

    friend void PrintTo(const StopSignal& value, std::ostream* out) { *out << value.name; }
};

class CliStopSignalTest : public CliPosixFetchTest,
                          public testing::WithParamInterface<StopSignal> {};

/// The wait status of the child pid once it has ended, or nothing when it still runs after
/// half a minute; it is then killed.
std::optional<int> EndOf(pid_t pid) {
    int status = 0;
    for (int tries = 0; tries < 3000; ++tries) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return std::nullopt;
}

TEST_P(CliStopSignalTest, EndsTheClientAndLeavesNoTemporaryFile) {
    tftp.HangFor(3600);  // a client that would outlast the test
    WriteFile(work / "cfgtxtfile", ExampleConfig());
    const SpawnResult run =
        SpawnProgram({CVR30CONVERT, "-o", output.path(), "--fetch", "192.0.2.40"}, work.path());
    ASSERT_TRUE(run.Started()) << std::strerror(run.error);
    const auto pid = static_cast<pid_t>(run.child.id);
    const long client = tftp.AwaitStart();
    EXPECT_NE(client, 0) << "the client did not start";
    ASSERT_EQ(::kill(pid, GetParam().signal), 0);
    const std::optional<int> ended = EndOf(pid);
    if (!ended && client != 0) {
        ::kill(static_cast<pid_t>(client), SIGKILL);
    }
    ASSERT_TRUE(ended) << "cvr30convert went on waiting for its client";
    const int status = *ended;

    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
    if (client != 0) {
        EXPECT_NE(::kill(static_cast<pid_t>(client), 0), 0) << "the client still runs";
        EXPECT_EQ(errno, ESRCH);
    }
    EXPECT_EQ(ReadFile(work / "cfgtxtfile"), ExampleConfig());
    EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile"});
    EXPECT_TRUE(FileNames(output.path()).empty());
}

// A stop signal while cvr30convert waits for a name server that does not answer ends it by that
// signal at once, not after the resolver's time-out (half a minute here), and no client starts.
TEST_P(CliStopSignalTest, EndsTheLookupOfAHostNameThatNoNameServerAnswers) {
    // The name server: a socket that takes the queries and never answers them, at an address of
    // the loopback range that no other test uses.
    const int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0) << std::strerror(errno);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(53);
    server.sin_addr.s_addr = htonl(0x7f350000u | static_cast<std::uint32_t>(::getpid() & 0xffff));
    if (::bind(silent, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
        ::close(silent);
        GTEST_SKIP() << "no name server of its own: " << std::strerror(errno);
    }
    char address[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &server.sin_addr, address, sizeof address);
    WriteFile(work / "resolv.conf", "nameserver " + std::string(address) + "\n");
    std::string whyNot;
    const auto resolver = PrivateMount::BindFile(work / "resolv.conf", "/etc/resolv.conf", whyNot);
    if (!resolver) {
        ::close(silent);
        GTEST_SKIP() << whyNot;
    }
    // Longer than the test waits for the end, so that only the stop can end the lookup in time.
    const std::string resolverOptions = ::getenv("RES_OPTIONS") ? ::getenv("RES_OPTIONS") : "";
    ::setenv("RES_OPTIONS", "timeout:30 attempts:1", 1);
    const SpawnResult run =
        SpawnProgram({CVR30CONVERT, "-o", output.path(), "--fetch", "corvfax01"}, work.path());
    ::setenv("RES_OPTIONS", resolverOptions.c_str(), 1);
    ASSERT_TRUE(run.Started()) << std::strerror(run.error);
    const auto pid = static_cast<pid_t>(run.child.id);
    // The first query shows that the lookup is under way.
    pollfd query = {silent, POLLIN, 0};
    const bool asked = ::poll(&query, 1, 20000) == 1;
    ::close(silent);
    EXPECT_TRUE(asked) << "no query reached the name server";
    ASSERT_EQ(::kill(pid, GetParam().signal), 0);
    const std::optional<int> ended = EndOf(pid);
    ASSERT_TRUE(ended) << "cvr30convert went on waiting for the name server";
    ASSERT_TRUE(WIFSIGNALED(*ended)) << "exit status " << WEXITSTATUS(*ended);
    EXPECT_EQ(WTERMSIG(*ended), GetParam().signal);
    EXPECT_FALSE(tftp.HasRun());
    EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"resolv.conf"});
    EXPECT_TRUE(FileNames(output.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStopSignalTest,
                         testing::Values(StopSignal{"SIGINT", SIGINT},
                                         StopSignal{"SIGTERM", SIGTERM},
                                         StopSignal{"SIGHUP", SIGHUP}),
                         [](const testing::TestParamInfo<StopSignal>& info) {
                             return std::string(info.param.name);
                         });

// cvr30convert killed outright while its client runs: the client dies with it, and the private
// folder that the killed run could not remove goes with the next fetch into that folder.
TEST_F(CliPosixFetchTest, KilledWhileTheClientRunsTheClientEndsTooAndNothingStaysForLong) {
    tftp.HangFor(3600);
    WriteFile(work / "cfgtxtfile", "an older file\n");
    const SpawnResult run =
        SpawnProgram({CVR30CONVERT, "-o", output.path(), "--fetch", "192.0.2.40"}, work.path());
    ASSERT_TRUE(run.Started()) << std::strerror(run.error);
    const long client = tftp.AwaitStart();
    ASSERT_NE(client, 0) << "the client did not start";
    ASSERT_EQ(::kill(static_cast<pid_t>(run.child.id), SIGKILL), 0);
    int status = 0;
    ::waitpid(static_cast<pid_t>(run.child.id), &status, 0);
    const bool ended = AwaitProcessEnd(client);
    if (!ended) {
        ::kill(static_cast<pid_t>(client), SIGKILL);
    }
    EXPECT_TRUE(ended) << "the client runs on after cvr30convert was killed";
    EXPECT_EQ(ReadFile(work / "cfgtxtfile"), "an older file\n");
    EXPECT_EQ(FileNames(work.path()).size(), 2u);  // and the private folder, its owner's alone

    tftp.HangFor(0);
    tftp.SetDownload(ExampleConfig());
    const Outcome again = Run({"-o", output.path(), "--fetch", "192.0.2.40"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(FileNames(work.path()), std::vector<std::string>{"cfgtxtfile"});
}

// A shared folder where another user lies in wait. The client writes in a folder of its own
// that nobody else may enter, so the other user cannot put a link at the name it writes; in a
// folder without the sticky bit they may take that folder's name and put one of theirs there,
// but the client works in the folder the run made, and the run reads and moves out its file
// through that folder. Either way the fetched file is the run's own, and the other user's trap
// stays as it was.
class SharedFolderFetchTest : public CliPosixFetchTest, public testing::WithParamInterface<int> {};

TEST_P(SharedFolderFetchTest, AnotherUserCannotRedirectTheDownload) {
    if (::geteuid() != 0 || !Exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "needs root and setpriv to act as another user";
    }
    const bool sticky = (GetParam() & S_ISVTX) != 0;
    TempDir shared;
    ASSERT_EQ(::chmod(shared.path().c_str(), static_cast<mode_t>(GetParam())), 0);
    TempDir theirs;
    ASSERT_EQ(::chown(theirs.path().c_str(), 61001, 61001), 0);
    const std::string trap = theirs / "trap";
    WriteFile(trap, "");
    ASSERT_EQ(::chown(trap.c_str(), 61001, 61001), 0);
    tftp.SetDownload(ExampleConfig());
    tftp.HoldUntilReleased();
    const SpawnResult run =
        SpawnProgram({CVR30CONVERT, "-o", output.path(), "--fetch", "192.0.2.40"}, shared.path());
    ASSERT_TRUE(run.Started());
    ASSERT_NE(tftp.AwaitStart(), 0);

    // While the client runs, every way in for the other user: a link into each folder there, a
    // look into it, and a folder of theirs in its place with the link in it.
    const ProgramOutcome attack = RunProgram(
        {"/usr/bin/setpriv", "--reuid=61001", "--regid=61001", "--clear-groups", "/bin/sh", "-c",
         "in=0; for d in \"$0\"/.?*; do "
         "  [ \"$d\" = \"$0/..\" ] && continue; "
         "  ln -s \"$1\" \"$d/cfgtxtfile\" 2>/dev/null && exit 10; "
         "  ls \"$d\" >/dev/null 2>&1 && exit 11; "
         "  mv \"$d\" \"$d.moved\" 2>/dev/null && mkdir \"$d\" && ln -s \"$1\" \"$d/cfgtxtfile\" "
         "&& in=1; "
         "done; exit $in",
         shared.path(), trap},
        "/");
    EXPECT_EQ(attack.exitCode, sticky ? 0 : 1) << attack.err;
    tftp.Release();
    int status = 0;
    ::waitpid(static_cast<pid_t>(run.child.id), &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(ReadFile(trap), "");
    struct stat info {};
    ASSERT_EQ(::lstat((shared / "cfgtxtfile").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(ReadFile(shared / "cfgtxtfile"), ExampleConfig());
    if (sticky) {
        EXPECT_EQ(FileNames(shared.path()), std::vector<std::string>{"cfgtxtfile"});
    }
    EXPECT_EQ(FileNames(output.path()), OutputNames);
}

INSTANTIATE_TEST_SUITE_P(Modes, SharedFolderFetchTest, testing::Values(01777, 0777),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 01777 ? std::string("sticky")
                                                        : std::string("not_sticky");
                         });

// A folder that others may write into, without the sticky bit: another user who keeps renaming
// a phonebook of their own over "cfgtxtfile" gets it converted by no run. The run converts the
// file that it fetched and checked, through what it opened, whatever stands at the name.
TEST_F(CliPosixFetchTest, AFileRenamedOverTheFetchedOneIsNotConverted) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    TempDir shared;
    ASSERT_EQ(::chmod(shared.path().c_str(), 0777), 0);
    tftp.SetDownload(ExampleConfig());
    const std::string theirs = GeneratedConfig(5, "theirs");
    const pid_t other = ::fork();
    if (other == 0) {
        if (::setgid(61001) != 0 || ::setuid(61001) != 0) {
            ::_exit(2);
        }
        const std::string spare = shared / ".spare";
        const std::string name = shared / "cfgtxtfile";
        for (;;) {
            const int fd = ::open(spare.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                const ssize_t written = ::write(fd, theirs.data(), theirs.size());
                ::close(fd);
                if (written == static_cast<ssize_t>(theirs.size())) {
                    ::rename(spare.c_str(), name.c_str());
                }
            }
        }
    }
    ASSERT_GT(other, 0);
    for (int run = 0; run < 10; ++run) {
        const Outcome outcome =
            RunConverter({"-o", output.path(), "--fetch", "192.0.2.40"}, shared.path());
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        ExpectExampleOutputs(output.path());
    }
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

// A folder that cannot take the download is one message that says why, and no client
// runs: one that the user may not write into, and a read-only file system.
TEST_F(CliPosixFetchTest, AFolderThatCannotTakeTheDownloadSaysWhy) {
    if (::geteuid() != 0 || !Exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "needs root and setpriv to act as another user";
    }
    TempDir locked;
    ASSERT_EQ(::chmod(locked.path().c_str(), 0755), 0);
    const ProgramOutcome denied =
        RunProgram({"/usr/bin/setpriv", "--reuid=61002", "--regid=61002", "--clear-groups",
                    CVR30CONVERT, "--fetch", "192.0.2.40"},
                   locked.path());
    EXPECT_EQ(denied.exitCode, 1);
    EXPECT_EQ(denied.err,
              "cvr30convert: error: Cannot write into " + locked.path() + ": Permission denied\n");

    TempDir readOnly;
    std::string whyNot;
    const auto mounted = PrivateMount::Make("tmpfs", readOnly.path(), "size=64k,mode=0755", whyNot);
    if (!mounted) {
        GTEST_SKIP() << whyNot;
    }
    ASSERT_EQ(::mount(nullptr, readOnly.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
              0)
        << std::strerror(errno);
    const ProgramOutcome rofs =
        RunProgram({CVR30CONVERT, "--fetch", "192.0.2.40"}, readOnly.path());
    EXPECT_EQ(rofs.exitCode, 1);
    EXPECT_EQ(rofs.err, "cvr30convert: error: Cannot write into " + readOnly.path() +
                            ": Read-only file system\n");
    EXPECT_FALSE(tftp.HasRun());
}

}  // namespace
}  // namespace cvr30::test
