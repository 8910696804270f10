// The converter on Windows: paths with any characters on its command line, the current
// folder's full form in its summary, what the program file carries for the system, and a run
// ended outright.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/clitest.h"
#include "conversion/outputfiles.h"
#include "cvr30conv/version.h"
#include "support/programresources_win32.h"
#include "support/testutil.h"

namespace cvr30 {
namespace {

using namespace clitest;

// The C run-time's narrow arguments are in the system's code page and lose what it cannot
// show; the converter reads the wide command line instead.
TEST_F(CliTest, PathsWithAnyCharactersReachTheFiles) {
    const std::string name =
        "\xc3\x9c"
        "bergabe \xe2\x82\xac \xe6\x97\xa5";  // Ü € 日
    const std::string input = WriteConfig(SmallConfig, name + ".txt");
    test::MakeFolder(elsewhere_ / name);
    const Outcome outcome = Run({"-o", elsewhere_ / name, input});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // The summary names the folder whole; the check's count may follow it.
    const std::string summary =
        "Model CV310: 2 administrator entries, 1 ordinary entries; files written to " +
        (elsewhere_ / name);
    ASSERT_GT(outcome.out.size(), summary.size()) << outcome.out;
    EXPECT_EQ(outcome.out.substr(0, summary.size()), summary);
    EXPECT_TRUE(outcome.out[summary.size()] == ';' || outcome.out[summary.size()] == '\n')
        << outcome.out;
    EXPECT_EQ(test::FileNames(elsewhere_ / name), test::OutputNames);
    EXPECT_EQ(test::ReadFile(JoinPath(elsewhere_ / name, UsersFileName)),
              std::string(UsersHeader) + "\nUser,cy,c3,Cy Dee,,12,,\"\",\"\",\"\"\n");
}

// The manifest (long paths, no elevation, the DPI), the version that Explorer shows and the icon.
TEST(ConverterProgramTest, CarriesItsManifestVersionAndIcon) {
    const test::ProgramResources program(CVR30CONVERT);
    ASSERT_TRUE(program.Loaded()) << CVR30CONVERT;
    test::ExpectProjectManifest(program.Manifest());
    EXPECT_EQ(program.VersionString("FileVersion"), CVR30_VERSION);
    EXPECT_EQ(program.VersionString("ProductVersion"), CVR30_VERSION);
    EXPECT_EQ(program.VersionString("OriginalFilename"), "cvr30convert.exe");
    // 16 to 256 pixels and the 16-colour picture, as share/linux/make-pictures.py draws them.
    EXPECT_EQ(program.IconImages(), 8);
}

// A run that is ended outright (End task, or its console closed: Windows ends the program then)
// leaves nothing of its new files, which are marked for deletion while they are written, and
// the earlier set stays whole.
TEST_F(CliTest, ARunEndedOutrightLeavesNoFileOfItsOwn) {
    const Outcome first = Run({"-o", elsewhere_.path(), test::ExamplePath()});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto earlier = test::OutputFilesIn(elsewhere_.path());
    const std::string big = WriteConfig(test::GeneratedConfig(200000), "big");
    test::TempDir streams;
    const test::StartedProgram run = test::StartProgram(
        {CVR30CONVERT, "-v", "-o", elsewhere_.path(), big}, work_.path(), streams.path());
    ASSERT_GE(run.process, 0);
    // Ended once it has logged a megabyte: its files have been made and written to by then.
    for (int i = 0; i < 6000; ++i) {
        if (test::Exists(run.outPath) && test::ReadFile(run.outPath).size() > (1u << 20)) {
            break;
        }
        ::Sleep(5);
    }
    ASSERT_TRUE(::TerminateProcess(reinterpret_cast<HANDLE>(run.process), 1));
    test::FinishProgram(run);
    EXPECT_EQ(test::FileNames(elsewhere_.path()), test::OutputNames);
    EXPECT_EQ(test::OutputFilesIn(elsewhere_.path()), earlier);
}

}  // namespace
}  // namespace cvr30
