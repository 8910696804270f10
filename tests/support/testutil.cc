#include "support/testutil.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"

extern char** environ;

namespace cvr30::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cvr30test.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

StartedProgram StartProgram(const std::vector<std::string>& arguments, const std::string& dir,
                            const std::string& streamsDir) {
    std::vector<std::string> all = arguments;
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    StartedProgram program;
    program.outPath = streamsDir + "/out";
    program.errPath = streamsDir + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, program.outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, program.errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return program;
    }
    program.pid = pid;
    return program;
}

ProgramOutcome FinishProgram(const StartedProgram& program) {
    ProgramOutcome outcome;
    if (program.pid <= 0) {
        return outcome;
    }
    int status = 0;
    ::waitpid(static_cast<pid_t>(program.pid), &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = ReadFile(program.outPath);
    outcome.err = ReadFile(program.errPath);
    return outcome;
}

ProgramOutcome RunProgram(const std::vector<std::string>& arguments, const std::string& dir) {
    const TempDir streams;
    return FinishProgram(StartProgram(arguments, dir, streams.path()));
}

std::string GeneratedConfig(int entries, const std::string& tag) {
    std::string text = "<config model=\"CV310\" rev=\"3\">\r\n";
    text += "<cmd=\"phonebook\" nentries=" + std::to_string(entries) + ">\r\n";
    for (int i = 1; i <= entries; ++i) {
        const std::string n = std::to_string(i);
        text += "<entry name=\"Person " + n + " " + tag + "\" phonenumber=\"555" + n +
                "\" emailaddress=\"" + tag + n + "@example.com\" userid=\"" + tag + n +
                "\" password=\"pw" + n + tag + "\" security=0 phoneextension=\"" + n + "\"/>\r\n";
    }
    text += "@End=\"phonebook\"\r\n";
    return text;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

void RecordingView::SetProgressMax(int n) {
    if (n < 0) {
        throw ConversionError("TProgressBar property out of range");
    }
    progressMax = n;
}

std::string ExampleConfig() {
    return ReadFile(std::string(CVR30_EXAMPLES_DIR) + "/cfgtxtfile");
}

std::string ExamplePath() {
    // A copy of the test program's own: a run holds its input under an exclusive lock, so test
    // programs running at once must not share one file.
    static const TempDir copies;
    static const std::string path = [] {
        const std::string copy = copies / "cfgtxtfile";
        WriteFile(copy, ExampleConfig());
        return copy;
    }();
    return path;
}

void ExpectExampleOutputs(const std::string& outputDir) {
    for (const std::string& name : OutputNames) {
        EXPECT_EQ(ReadFile(outputDir + "/" + name),
                  ReadFile(std::string(CVR30_EXAMPLES_DIR) + "/expected/" + name))
            << name;
    }
}

std::vector<std::string> ExpectOutputsOfConverting(const std::string& configFile,
                                                   const std::string& outputDir) {
    TempDir expected;
    RecordingView view;
    EXPECT_TRUE(ConvertConfigFile(configFile, expected.path(), view).converted) << configFile;
    for (const std::string& name : OutputNames) {
        EXPECT_EQ(ReadFile(outputDir + "/" + name), ReadFile(expected / name)) << name;
    }
    return view.log;
}

CurrentDirectoryGuard::CurrentDirectoryGuard(const std::string& dir)
    : previous_(cvr30::CurrentDirectory()) {
    if (::chdir(dir.c_str()) != 0) {
        throw std::runtime_error("cannot enter " + dir);
    }
}

CurrentDirectoryGuard::~CurrentDirectoryGuard() {
    if (::chdir(previous_.c_str()) != 0) {
        std::terminate();
    }
}

std::vector<std::string> FileNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> RecordingView::FindingLines() const {
    std::vector<std::string> lines;
    for (const Finding& finding : findings) {
        lines.push_back(finding.Text());
    }
    return lines;
}

}  // namespace cvr30::test
