// The real cvr30convert on its other streams: a configuration file read from standard input
// ("-") as it arrives, and standard output and error on a terminal (a pseudo-terminal of the
// test's own).
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "conversion/outputfiles.h"
#include "support/testutil.h"

extern char** environ;

using namespace std::string_literals;

namespace cvr30 {
namespace {

using Outcome = test::ProgramOutcome;

/// The environment of this process with name set to value, or without name when value is unset.
std::vector<std::string> EnvironmentWith(const std::string& name,
                                         const std::optional<std::string>& value) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, (name + "=").c_str(), name.size() + 1) != 0) {
            env.emplace_back(*entry);
        }
    }
    if (value) {
        env.push_back(name + "=" + *value);
    }
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

class StdinTest : public ::testing::Test {
protected:
    // Runs cvr30convert -o outputDir - in work_ with TMPDIR at tmpdir and stdin from the file
    // input (a shell redirection, so that the program reads a regular file as its stdin).
    Outcome RunWithStdinFrom(const std::string& input, const std::string& tmpdir,
                             const std::string& outputDir) {
        return test::RunProgram({"/bin/sh", "-c", "TMPDIR=\"$1\" exec \"$0\" -o \"$2\" - < \"$3\"",
                                 CVR30CONVERT, tmpdir, outputDir, input},
                                work_.path());
    }

    test::TempDir work_;
    test::TempDir out_;
    test::TempDir tmp_;
};

/// cvr30convert [options] -o out - with TMPDIR at tmp, reading from a pipe that the test
/// writes.
class PipedRun {
public:
    PipedRun(const std::string& out, const std::string& tmp,
             const std::vector<std::string>& options = {}) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
        posix_spawn_file_actions_addopen(&actions, 1, (streams_ / "out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (streams_ / "err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> args = {CVR30CONVERT};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"-o", out, "-"});
        std::vector<std::string> env = EnvironmentWith("TMPDIR", tmp);
        if (posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, Pointers(args).data(),
                        Pointers(env).data()) != 0) {
            ADD_FAILURE() << "cannot start " << args[0];
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[0]);
        input_ = pipeFds[1];
    }
    ~PipedRun() {
        EndInput();
        if (pid_ > 0) {
            Wait();
        }
    }

    void Send(const std::string& bytes) {
        ASSERT_EQ(::write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void EndInput() {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
    }
    void Signal(int signal) { ::kill(pid_, signal); }
    /// Waits (5 s at most) until the program has read everything sent so far: it is then
    /// running, its stop signals caught, and waits for more.
    bool AwaitReadAll() const {
        for (int i = 0; i < 500; ++i) {
            int unread = 0;
            if (::ioctl(input_, FIONREAD, &unread) == 0 && unread == 0) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    /// The exit code, or 128 + the signal that ended the program.
    int Wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string Out() const { return test::ReadFile(streams_ / "out"); }
    std::string Err() const { return test::ReadFile(streams_ / "err"); }

private:
    test::TempDir streams_;
    pid_t pid_ = -1;
    int input_ = -1;
};

// Standard input is converted as it arrives: nothing of it goes to TMPDIR, and the run sees a
// line that is too long without waiting for the rest.
TEST_F(StdinTest, APipedConfigurationIsConvertedAsItArrivesAndNothingIsCopied) {
    const std::string config = test::ExampleConfig();
    {
        PipedRun run(out_.path(), tmp_.path());
        run.Send(config.substr(0, config.size() / 2));
        ASSERT_TRUE(run.AwaitReadAll());
        EXPECT_TRUE(test::FileNames(tmp_.path()).empty());
        EXPECT_TRUE(test::FileNames(out_.path()).empty());  // the new files have no names yet
        run.Send(config.substr(config.size() / 2));
        run.EndInput();
        EXPECT_EQ(run.Wait(), 0) << run.Err();
        EXPECT_NE(run.Out().find("Model CV740: 5 administrator entries"), std::string::npos);
        test::ExpectExampleOutputs(out_.path());
    }
    const std::map<std::string, std::string> earlier = test::OutputFilesIn(out_.path());
    PipedRun overlong(out_.path(), tmp_.path());
    overlong.Send(std::string(300, 'm') + "\n");  // and the pipe stays open
    EXPECT_EQ(overlong.Wait(), 1);
    EXPECT_EQ(overlong.Err(),
              "cvr30convert: error: Line 1 of the configuration file is longer than 255 bytes; "
              "the files in " +
                  out_.path() + " were left as they were\n");
    EXPECT_EQ(test::OutputFilesIn(out_.path()), earlier);
    EXPECT_TRUE(test::FileNames(tmp_.path()).empty());
}

// With -v into a file, the lines of what has come are in it while the run waits for the rest,
// although they fill no block of the log.
TEST_F(StdinTest, TheLogShowsWhatHasComeWhileTheRunWaitsForTheRest) {
    const std::string config = test::ExampleConfig();
    const std::string firstHalf = config.substr(0, config.size() / 2);
    PipedRun run(out_.path(), tmp_.path(), {"-v"});
    run.Send(firstHalf);
    ASSERT_TRUE(run.AwaitReadAll());
    // A line of the first half, the entry's lines after it there too, as the log shows it.
    const std::string line = "name=\"Modem 5 Admin\" phonenumber=\"5550105\"\n";
    ASSERT_NE(firstHalf.find("name=\"Alice Brown\""), std::string::npos);
    bool shown = false;
    for (int i = 0; i < 500 && !shown; ++i) {
        shown = run.Out().find(line) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(shown) << run.Out();
    EXPECT_EQ(run.Out().find("Model "), std::string::npos);
    run.Send(config.substr(firstHalf.size()));
    run.EndInput();
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    EXPECT_NE(run.Out().find(line + "emailaddress="), std::string::npos);
    EXPECT_NE(run.Out().find("Model CV740: 5 administrator entries"), std::string::npos);
}

// A stop signal while the run waits for more of its input ends it at once, by that signal,
// with nothing put in place and nothing left anywhere.
TEST_F(StdinTest, AStopSignalWhileTheInputIsAwaitedEndsTheRunAndWritesNothing) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        PipedRun run(out_.path(), tmp_.path());
        run.Send(test::ExampleConfig().substr(0, 100));
        ASSERT_TRUE(run.AwaitReadAll()) << signal;
        run.Signal(signal);
        EXPECT_EQ(run.Wait(), 128 + signal) << run.Err();
        EXPECT_EQ(run.Err(), "cvr30convert: Interrupted; the files in " + out_.path() +
                                 " were left as they were\n")
            << signal;
        EXPECT_TRUE(test::FileNames(tmp_.path()).empty());
        EXPECT_TRUE(test::FileNames(out_.path()).empty());
    }
}

// Whatever standard input is and however the run ends, nothing goes to TMPDIR, which need not
// even exist; an endless input of zeros stops at its first 256 bytes.
TEST_F(StdinTest, NoEndOfARunLeavesAnythingInTheTemporaryFolder) {
    const std::string example = test::ExamplePath();
    const std::string empty = work_ / "empty";
    test::WriteFile(empty, "");
    // An output folder where the users file cannot be made: a folder stands at its name.
    const test::TempDir taken;
    test::MakeFolder(taken / UsersFileName);
    struct Case {
        const char* what;
        std::string input;
        bool outputNameTaken;
        int exitCode;
        std::string err;
    };
    const std::string left = " were left as they were\n";
    const Case cases[] = {
        {"a regular file as stdin", example, false, 0, ""},
        {"an empty stdin", empty, false, 1,
         "cvr30convert: error: The configuration file is empty; the files in " + out_.path() +
             left},
        {"endless zeros", "/dev/zero", false, 1,
         "cvr30convert: error: The file does not look like a CVR30 configuration file (its "
         "first line holds binary bytes); the files in " +
             out_.path() + left},
        {"a conversion that stops with an error", example, true, 1,
         "cvr30convert: error: I/O error 103 ("},
    };
    for (const std::string& tmpdir : {tmp_.path(), tmp_ / "gone"}) {
        for (const Case& c : cases) {
            const Outcome outcome =
                RunWithStdinFrom(c.input, tmpdir, c.outputNameTaken ? taken.path() : out_.path());
            EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what << ": " << outcome.err;
            EXPECT_NE(outcome.err.find(c.err), std::string::npos) << c.what << ": " << outcome.err;
            if (c.exitCode == 0) {
                test::ExpectExampleOutputs(out_.path());
            }
            EXPECT_TRUE(test::FileNames(tmp_.path()).empty()) << c.what;
        }
    }
}

/// What a run on a terminal showed: stdout and stderr both went to it.
struct TerminalRun {
    int exitCode = -1;
    std::string screen;
};

/// Runs cvr30convert with args in dir on a new pseudo-terminal in raw mode (so the screen holds
/// the program's bytes as written) of the given width, with TERM set to term or unset and the
/// locale (LC_ALL) set.
TerminalRun RunOnTerminal(std::vector<std::string> args, const std::string& dir,
                          const std::optional<std::string>& term, const std::string& locale = "C",
                          unsigned short columns = 80) {
    args.insert(args.begin(), CVR30CONVERT);
    std::vector<std::string> env = EnvironmentWith("TERM", term);
    env.erase(
        std::remove_if(env.begin(), env.end(),
                       [](const std::string& entry) { return entry.rfind("LC_ALL=", 0) == 0; }),
        env.end());
    env.push_back("LC_ALL=" + locale);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    termios raw{};
    ::cfmakeraw(&raw);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    int terminal = -1;
    TerminalRun run;
    const pid_t pid = ::forkpty(&terminal, nullptr, &raw, &size);
    if (pid < 0) {
        ADD_FAILURE() << "forkpty: " << std::strerror(errno);
        return run;
    }
    if (pid == 0) {
        if (::chdir(dir.c_str()) == 0) {
            ::execve(argv[0], argv.data(), envp.data());
        }
        ::_exit(127);
    }
    char buffer[4096];
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) {
        run.screen.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// A name that would retitle the terminal window and ring its bell, with DEL, a tab, a Latin-1
// letter and the 8-bit control sequence introducer.
const std::string HostileConfig =
    "<conf model=\"CV310\">\r\n"
    "cmd=\"phonebook\" nentries=1\r\n"
    "name=\"Ann\x1b]0;owned\x07\tLee\x7f\xe9\x9b\" userid=\"ann\" password=\"a1\" "
    "phoneextension=\"10\"\r\n"
    "@End=\"phonebook\"\r\n"s;
const std::string HostileLineAsFiled =
    "name=\"Ann\x1b]0;owned\x07\tLee\x7f\xe9\x9b\" userid=\"ann\" password=\"********\" "
    "phoneextension=\"10\"";
const std::string HostileLineAsShown =
    "name=\"Ann^[]0;owned^G\tLee^?M-iM-^[\" userid=\"ann\" password=\"********\" "
    "phoneextension=\"10\"";

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override { test::WriteFile(work_ / "cfgtxtfile", HostileConfig); }

    test::TempDir work_;
    test::TempDir out_;
};

TEST_F(TerminalTest, TheLogShowsControlBytesVisiblyOnATerminal) {
    const TerminalRun run =
        RunOnTerminal({"-v", "-o", out_.path(), "cfgtxtfile"}, work_.path(), "xterm");
    EXPECT_EQ(run.exitCode, 0) << run.screen;
    EXPECT_NE(run.screen.find(HostileLineAsShown + "\n"), std::string::npos) << run.screen;
    EXPECT_EQ(run.screen.find('\x1b' + "]0"s), std::string::npos);
    EXPECT_EQ(run.screen.find('\x07'), std::string::npos);
    EXPECT_EQ(run.screen.find('\x9b'), std::string::npos);
    // The check quotes the name as read: its control bytes by their code, the others visibly.
    EXPECT_NE(run.screen.find("cvr30convert: check: entry 1 (userid ann): name lost characters: "
                              "\"Ann\\x1b]0;owned\\x07\\tLee\\x7fM-iM-^[\" -> "
                              "\"Ann]0;ownedLee\\x7f\""),
              std::string::npos)
        << run.screen;
}

// On a UTF-8 terminal the device's bytes above 127 show as the Windows-1252 characters they
// are; control bytes stay visible, and no byte reaches the terminal as a command.
TEST_F(TerminalTest, AUtf8TerminalShowsTheDevicesCharacters) {
    const TerminalRun run =
        RunOnTerminal({"-v", "-o", out_.path(), "cfgtxtfile"}, work_.path(), "xterm", "C.UTF-8");
    EXPECT_EQ(run.exitCode, 0) << run.screen;
    EXPECT_NE(run.screen.find("name=\"Ann^[]0;owned^G\tLee^?\u00e9\u203a\" userid=\"ann\""),
              std::string::npos)
        << run.screen;
    EXPECT_NE(
        run.screen.find("name lost characters: \"Ann\\x1b]0;owned\\x07\\tLee\\x7f\u00e9\u203a\""),
        std::string::npos)
        << run.screen;
    EXPECT_EQ(run.screen.find('\x1b' + "]0"s), std::string::npos);
    EXPECT_EQ(run.screen.find('\x07'), std::string::npos);
}

// On a narrow terminal the bar is shorter and never wraps: each drawing stays within the width.
TEST_F(TerminalTest, TheProgressBarFitsTheTerminalsWidth) {
    for (const unsigned short columns : std::initializer_list<unsigned short>{80, 30, 12, 5, 4}) {
        const TerminalRun run =
            RunOnTerminal({"-o", out_.path(), "cfgtxtfile"}, work_.path(), "xterm", "C", columns);
        EXPECT_EQ(run.exitCode, 0) << run.screen;
        const std::string bar = run.screen.substr(0, run.screen.find("Model "));
        if (columns < 5) {
            EXPECT_EQ(bar, "") << "no room for a bar";
            continue;
        }
        EXPECT_NE(bar.find("100%"), std::string::npos) << columns << ": " << run.screen;
        // Between carriage returns and the line end that closes the bar.
        for (std::size_t start = bar.find('\r'); start != std::string::npos;
             start = bar.find('\r', start + 1)) {
            const std::size_t end = bar.find_first_of("\r\n", start + 1);
            const std::string drawn = bar.substr(start + 1, end - start - 1);
            EXPECT_LT(drawn.size(), columns) << columns << ": \"" << drawn << '"';
        }
        EXPECT_EQ(bar.back(), '\n') << columns;  // the bar ends on a line of its own
    }
}

// A finished run's bar ends at 100 % whatever its count: a count of six digits sets the bar's
// maximum from its first five, and the steps start the bar over on their way.
TEST_F(TerminalTest, AFinishedRunsBarEndsAtAHundredPercent) {
    for (const int entries : {99999, 100003}) {
        test::WriteFile(work_ / "large", test::GeneratedConfig(entries));
        const TerminalRun run =
            RunOnTerminal({"-o", out_.path(), "large"}, work_.path(), "xterm", "C", 80);
        EXPECT_EQ(run.exitCode, 0) << run.screen.substr(0, 2000);
        const std::string bar = run.screen.substr(0, run.screen.find("Model "));
        const std::size_t last = bar.rfind('\r');
        ASSERT_NE(last, std::string::npos) << entries;
        EXPECT_EQ(bar.substr(last), "\rCV310 [" + std::string(40, '#') + "] 100%\n") << entries;
    }
}

TEST_F(TerminalTest, RedirectedOutputKeepsEveryByte) {
    const Outcome outcome =
        test::RunProgram({CVR30CONVERT, "-v", "-o", out_.path(), "cfgtxtfile"}, work_.path());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("\n" + HostileLineAsFiled + "\n"), std::string::npos) << outcome.out;
}

// The bar is "CV310 [####...] 100%" redrawn after a carriage return.
TEST_F(TerminalTest, TheProgressBarNeedsATerminalThatIsNotDumb) {
    struct Case {
        std::optional<std::string> term;
        bool bar;
    };
    const Case cases[] = {{"xterm", true}, {"dumb", false}, {"", false}, {std::nullopt, false}};
    for (const Case& c : cases) {
        const TerminalRun run =
            RunOnTerminal({"-o", out_.path(), "cfgtxtfile"}, work_.path(), c.term);
        const std::string label = c.term ? "TERM=" + *c.term : "TERM unset";
        EXPECT_EQ(run.exitCode, 0) << label << ": " << run.screen;
        EXPECT_EQ(run.screen.find("\rCV310 [") != std::string::npos, c.bar)
            << label << ": " << run.screen;
        EXPECT_EQ(run.screen.find("100%") != std::string::npos, c.bar) << label;
        EXPECT_NE(run.screen.find("Model CV310: 1 administrator entries"), std::string::npos)
            << label << ": " << run.screen;
    }
}

// The model code comes from the file too, and is shown on the terminal the same way. Of the
// control bytes only DEL and 31 pass the conversion's filter of the header line.
TEST_F(TerminalTest, TheModelCodeInTheSummaryIsShownVisibly) {
    test::WriteFile(work_ / "cfgtxtfile",
                    "<conf model=\"C\x1f\x7f"
                    "AB\">\r\ncmd=\"phonebook\" nentries=1\r\n"
                    "name=\"Ann\" phoneextension=\"10\"\r\n@End=\"phonebook\"\r\n");
    const TerminalRun run = RunOnTerminal({"-o", out_.path(), "cfgtxtfile"}, work_.path(), "dumb");
    EXPECT_NE(run.screen.find("Model C^_^?AB: 1 administrator entries"), std::string::npos)
        << run.screen;
    EXPECT_EQ(run.screen.find('\x7f'), std::string::npos) << run.screen;
}

}  // namespace
}  // namespace cvr30
