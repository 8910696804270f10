// Drives the real cvr30convert binary and checks its exit codes and streams.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/clitest.h"
#include "conversion/outputfiles.h"
#include "platform/files.h"
#include "support/testutil.h"

namespace cvr30 {
namespace {

using namespace clitest;

// Each test writes a configuration with WriteConfig, starts the converter through Run and compares
// the Outcome it gets back: exit code, standard output and standard error, then the files left on
// disk. Runs start in work_, where the input is called cfgtxtfile unless a test names it
// otherwise, and elsewhere_ serves as a second folder for -o. The statuses expected here are 0 for
// a finished run, 1 for a run that stopped, 2 for a usage error and 3 for findings under --strict.
// Several tests loop over a table of cases in the same folders, so what one case leaves behind is
// there for the next.
TEST_F(CliTest, ConvertsIntoTheCurrentDirectoryByDefault) {
    WriteConfig(SmallConfig);
    const Outcome outcome = Run({"cfgtxtfile"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out,
              "Model CV310: 2 administrator entries, 1 ordinary entries; files "
              "written to " +
                  work_.path() + "; 11 findings, 3 entries need a look\n");
    // No progress bar, as stderr is not a terminal: only the check's lines, the findings and
    // their count per kind.
    EXPECT_EQ(outcome.err.find('\r'), std::string::npos);
    std::size_t lines = 0;
    // Steps from line start to line start: at moves to the character after each newline, and the
    // loop ends once that is the end of the text.
    for (std::size_t at = 0; at < outcome.err.size(); at = outcome.err.find('\n', at) + 1) {
        // The prefix "cvr30convert: check: " is 21 characters long; the 21 must change with it.
        EXPECT_EQ(outcome.err.compare(at, 21, "cvr30convert: check: "), 0) << outcome.err;
        ++lines;
    }
    // One line for each of the 11 findings that the summary counts, and a last one with the count
    // per kind.
    EXPECT_EQ(lines, 12u);
    EXPECT_EQ(test::ReadFile(work_ / UsersFileName),
              std::string(UsersHeader) + "\nUser,cy,c3,Cy Dee,,12,,\"\",\"\",\"\"\n");
}

// Standard output is compared whole, which fixes the order too: the log lines first, the summary
// last. Passwords must come out as asterisks in the log.
TEST_F(CliTest, VerbosePrintsEveryLogLineCutAtItsNulAndLineEnd) {
    const std::string input = WriteConfig(SmallConfig, "phonebook.txt");
    const Outcome outcome = Run({"-v", "--output-dir", elsewhere_.path(), input});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out,
              "Total Records To Process: 3\n"
              "name=\"Ann Lee\" userid=\"ann\" password=\"********\" phoneextension=\"10\"\n"
              "name=\"Bob Roe\" userid=\"bob\" password=\"********\" phoneextension=\"11\"\n"
              "name=\"Cy Dee\" userid=\"cy\" password=\"********\" phoneextension=\"12\" x\n"
              "@End=\"phonebook\"\n"
              "At this line, we have processed all users records\n"
              "Model CV310: 2 administrator entries, 1 ordinary entries; files written to " +
                  elsewhere_.path() + "; 11 findings, 3 entries need a look\n");
    // The pair shows that --output-dir replaces the current folder and does not add to it.
    EXPECT_TRUE(test::Exists(elsewhere_ / AdminsFileName));
    EXPECT_FALSE(test::Exists(work_ / AdminsFileName));
}

TEST_F(CliTest, TheCheckFollowsTheSummaryAndStrictMakesFindingsExit3) {
    // The first two entries are administrators (security=1) without findings, though both have the
    // address a@x. The third has the single byte 0xFC in its name, which the conversion drops. The
    // other configurations of this test are cut from this text.
    const std::string entries =
        "name=\"Adm One\" phonenumber=\"1\" emailaddress=\"a@x\" userid=\"a1\" password=\"p\" "
        "security=1 phoneextension=\"1\"\r\n"
        "name=\"Adm Two\" phonenumber=\"2\" emailaddress=\"a@x\" userid=\"a2\" password=\"p\" "
        "security=1 phoneextension=\"2\"\r\n"
        "name=\"M\xfcller\" phonenumber=\"3\" emailaddress=\"m@x\" userid=\"abrown\" "
        "password=\"p\" security=0 phoneextension=\"3\"\r\n";
    const std::string head = "model=\"CV310\"\r\ncmd=\"phonebook\" nentries=";
    // Announces 4 entries but holds 3, so a count mismatch joins the lost character: 2 findings in
    // all.
    const std::string withFindings = head + "4\r\n" + entries + "@End=\"phonebook\"\r\n";
    // Cuts the text just before the third entry and announces the 2 that remain, so neither
    // finding is left.
    const std::string clean =
        head + "2\r\n" + entries.substr(0, entries.find("name=\"M")) + "@End=\"phonebook\"\r\n";
    // Findings of an entry come before those of the phonebook. The last line counts by kind and
    // has an order of its own: the count mismatch leads there, though it was listed second.
    const std::string findings =
        "cvr30convert: check: entry 3 (userid abrown): name lost characters: \"M\xfcller\" -> "
        "\"Mller\"\n"
        "cvr30convert: check: the phonebook announces 4 entries but 3 were converted\n"
        "cvr30convert: check: 1 count mismatch, 1 lost characters\n";
    // summaryEnd is matched against the end of standard output only, while err must equal the
    // whole of standard error.
    struct Case {
        std::string config;
        std::vector<std::string> options;
        int exitCode;
        std::string summaryEnd, err;
    };
    // Userids and phone numbers whose hashes are equal, which the check once took for equal.
    const std::string sameHashes =
        head + "4\r\n" + entries.substr(0, entries.find("name=\"M")) +
        "name=\"A\" phonenumber=\"0142907797\" emailaddress=\"a@x\" userid=\"alice.brown.2024\" "
        "password=\"p\" security=0 phoneextension=\"3\"\r\n"
        "name=\"B\" phonenumber=\"4116127513\" emailaddress=\"b@x\" userid=\"eiv6456xyNHZ'5a;\" "
        "password=\"p\" security=0 phoneextension=\"4\"\r\n"
        "@End=\"phonebook\"\r\n";
    // The same input with findings runs with and without --strict: the streams are identical and
    // only the status moves from 0 to 3. Without findings, --strict leaves the status at 0.
    const Case cases[] = {
        {withFindings, {}, 0, "; 2 findings, 1 entry and the phonebook need a look\n", findings},
        {sameHashes, {"--strict"}, 0, "; 0 findings\n", ""},
        {withFindings,
         {"--strict"},
         3,
         "; 2 findings, 1 entry and the phonebook need a look\n",
         findings},
        {clean, {"--strict"}, 0, "; 0 findings\n", ""},
        {clean, {}, 0, "; 0 findings\n", ""},
    };
    for (const Case& c : cases) {
        WriteConfig(c.config);
        std::vector<std::string> args = c.options;
        args.push_back("cfgtxtfile");
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << testing::PrintToString(args);
        // The sizes are unsigned, so an output shorter than the expected end would wrap the
        // subtraction and make substr throw. With min, 10 characters of output against an end of
        // 15 start at 0, and the comparison fails with a readable message instead.
        EXPECT_EQ(outcome.out.substr(outcome.out.size() -
                                     std::min(outcome.out.size(), c.summaryEnd.size())),
                  c.summaryEnd);
        EXPECT_EQ(outcome.err, c.err);
    }
    // A run that stops keeps its exit status; what the check saw follows the error.
    WriteConfig(head + "3\r\n" + entries.substr(0, entries.find("name=\"M")) + "name=\"Cut");
    // Two whole entries and a third cut off inside its name, with 3 announced. The stop gives 1
    // even though --strict is set and there is a finding: 3 is for runs that finish.
    const Outcome stopped = Run({"--strict", "cfgtxtfile"});
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_EQ(stopped.out, "");
    // The mismatch says "were read" here, where a finished run says "were converted".
    EXPECT_EQ(stopped.err,
              "cvr30convert: error: Range check error (the file ends before the phonebook's end "
              "line); the files in " +
                  work_.path() +
                  " were left as they were\n"
                  "cvr30convert: check: the phonebook announces 3 entries but 2 were read\n"
                  "cvr30convert: check: 1 count mismatch\n");
}

TEST_F(CliTest, UsageErrorsExitWith2) {
    // The first element spells out its type because the braced lists after it have none from which
    // the loop could deduce it. It is also a case of its own: no arguments at all.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"-x", "f"},
                                                 {"--bogus", "f"},
                                                 {"a", "b"},
                                                 {"-o"},
                                                 {"f", "--output-dir"}}) {
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.exitCode, 2) << testing::PrintToString(args);
        // The usage text belongs on standard error; standard output stays empty, so a program
        // reading it gets nothing to mistake for a result.
        EXPECT_NE(outcome.err.find("usage: cvr30convert"), std::string::npos);
        EXPECT_EQ(outcome.out, "");
    }
}

// Each refused option is named as the user must correct it: the one letter inside a cluster, the
// whole long option whose value is missing, the candidates of an abbreviation.
TEST_F(CliTest, AUsageErrorNamesTheOptionAndWhatIsWrongWithIt) {
    // message is the first line of standard error without the "cvr30convert: " in front.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // A cluster is reported by its faulty letter wherever that stands, so "-vx" and "-xv" give the
    // same message, and "-vo=out" is reported as "-o=out" without the v. A long option loses its
    // value in the message ("--bogus=1" becomes "--bogus"), and a unique abbreviation is written
    // out ("--out" becomes "--output-dir").
    const Case cases[] = {
        {{"-vx", "f"}, "unknown option: -x"},
        {{"-xv", "f"}, "unknown option: -x"},
        {{"--verbose", "-qv", "f"}, "unknown option: -q"},
        {{"--bogus=1", "f"}, "unknown option: --bogus"},
        {{"--ver", "f"}, "ambiguous option: --ver (--verbose or --version)"},
        {{"--v", "f"}, "ambiguous option: --v (--verbose or --version)"},
        {{"--verbose=3", "f"}, "option takes no value: --verbose"},
        {{"--help=yes"}, "option takes no value: --help"},
        {{"-vo"}, "option needs a value: -o"},
        {{"f", "--out"}, "option needs a value: --output-dir"},
        {{"--fetch"}, "option needs a value: --fetch"},
        // "-o=DIR" would be the folder "=DIR": the mistake is named, not written into.
        {{"-o=nosuch", "f"}, "-o=nosuch: write -o DIR or --output-dir=DIR (no \"=\" after -o)"},
        {{"-vo=out", "f"}, "-o=out: write -o DIR or --output-dir=DIR (no \"=\" after -o)"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.exitCode, 2) << testing::PrintToString(c.args);
        // Only the first line is compared, as more text may follow it.
        EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')), "cvr30convert: " + c.message)
            << testing::PrintToString(c.args);
        EXPECT_EQ(outcome.out, "");
    }
}

// A folder whose name begins with "=" is taken when it is a word of its own, and so are the
// other spellings of -o.
TEST_F(CliTest, TheOutputFolderIsTakenInEveryCorrectSpelling) {
    const std::string input = WriteConfig(SmallConfig);
    const std::string folder = "=out";
    const std::string written = JoinPath(work_ / folder, UsersFileName);
    test::MakeFolder(work_ / folder);
    // The attached form needs the "./", since "-o=out" is refused as a mistake. In
    // "--output-dir==out" the first "=" ends the option's name and the second belongs to the
    // folder's.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-o", folder, input},
                                                 {"-o./" + folder, input},
                                                 {"--output-dir=" + folder, input},
                                                 {"--output-dir", folder, input}}) {
        // Without this, the file from the spelling before would satisfy the check below, even if
        // this run wrote somewhere else.
        test::RemoveFile(written);
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.exitCode, 0) << testing::PrintToString(args) << outcome.err;
        EXPECT_TRUE(test::Exists(written)) << testing::PrintToString(args);
    }
    EXPECT_FALSE(test::Exists(work_ / UsersFileName));
}

// "--verb" fits only --verbose, as --version parts from it at the next letter after "ver"; "--out"
// fits only --output-dir.
TEST_F(CliTest, AUniqueAbbreviationOfALongOptionIsTaken) {
    const std::string input = WriteConfig(SmallConfig);
    const Outcome outcome = Run({"--verb", "--out=" + elsewhere_.path(), input});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // This line is part of the verbose log, so finding it proves that the abbreviation took effect
    // and was not merely accepted.
    EXPECT_NE(outcome.out.find("Total Records To Process: 3\n"), std::string::npos);
    EXPECT_TRUE(test::Exists(elsewhere_ / UsersFileName));
}

// A dry run converts and checks as a run does, and exits as it would, but the folder keeps
// exactly what it had: no file is made, and a folder that another run holds does not stop it.
TEST_F(CliTest, ADryRunChecksAndWritesNothing) {
    test::WriteFile(elsewhere_ / UsersFileName, "an earlier users file\n");
    test::WriteFile(elsewhere_ / "notes.txt", "notes\n");
    // Stays in scope to the end of the test, so the folder is held during every run below.
    OutputFolder heldByAnotherRun;
    ASSERT_TRUE(heldByAnotherRun.Open(elsewhere_.path()));
    // Taken after Open, so that whatever holding the folder adds to it is in the list already and
    // does not look like the work of a dry run.
    const auto before = test::FileNames(elsewhere_.path());  // with Windows' lock file
    const std::string clean = test::ExamplePath();
    // Two findings by design: nentries says 2 for one entry, and the address has no "@". Its own
    // file name keeps it apart from the broken input in the table.
    const std::string withFindings = WriteConfig(
        "model=\"CV310\"\r\ncmd=\"phonebook\" nentries=2\r\n"
        "name=\"Ann\" phonenumber=\"1\" emailaddress=\"ann-at-x\" userid=\"ann\" password=\"p\" "
        "security=1 phoneextension=\"1\"\r\n@End=\"phonebook\"\r\n",
        "findings");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string summary;  // what the summary line says of the files
        std::string err;      // a part of standard error
    };
    const Case cases[] = {
        {{"-n", "-o", elsewhere_.path(), clean},
         0,
         "Model CV740: 5 administrator entries, 7 ordinary entries; dry run, would write files "
         "to " +
             elsewhere_.path() + "; 0 findings\n",
         ""},
        {{"--dry-run", "--strict", "-o", elsewhere_.path(), withFindings},
         3,
         "Model CV310: 1 administrator entries, 0 ordinary entries; dry run, would write files "
         "to " +
             elsewhere_.path() + "; 2 findings, 1 entry and the phonebook need a look\n",
         "emailaddress \"ann-at-x\" has no \"@\""},
        // A dry run that stops speaks of no file: it made none.
        {{"-n", "-o", elsewhere_.path(), WriteConfig("model=\"CV310\"\r\n", "broken")},
         1,
         "",
         "; nothing was written (dry run)\n"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << testing::PrintToString(c.args) << outcome.err;
        EXPECT_EQ(outcome.out, c.summary);
        EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
        // A real run that stops says "the files in ... were left as they were"; that wording must
        // not slip into a dry run.
        EXPECT_EQ(outcome.err.find("the files in"), std::string::npos) << outcome.err;
        EXPECT_EQ(test::FileNames(elsewhere_.path()), before);
        // The list of names would not show a file that was rewritten in place, so the content is
        // compared too.
        EXPECT_EQ(test::ReadFile(elsewhere_ / UsersFileName), "an earlier users file\n");
    }
    // A fetch writes cfgtxtfile: it has no dry run.
    const Outcome fetch = Run({"-n", "--fetch", "192.0.2.40"});
    EXPECT_EQ(fetch.exitCode, 2);
    // rfind with position 0 can match only at the start, which makes this a test for the first
    // line; the rest of the text is left open.
    EXPECT_EQ(fetch.err.rfind("cvr30convert: --dry-run and --fetch exclude each other\n", 0), 0u)
        << fetch.err;
}

// The help is searched for two options only and may be reworded freely. The version text is
// compared whole, so a new version number or year has to be changed here as well.
TEST_F(CliTest, HelpAndVersionExitWith0) {
    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--output-dir"), std::string::npos);
    EXPECT_NE(help.out.find("--strict"), std::string::npos);
    const Outcome version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // In the GNU form: the name and the version, the copyright, the licence, no warranty.
    EXPECT_EQ(version.out,
              "cvr30convert 1.11\n"
              "Copyright (C) 2026 The cvr30conv authors\n"
              "License MIT: <https://opensource.org/licenses/MIT>.\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
}

TEST_F(CliTest, FailuresExitWith1AndSayWhy) {
    // A missing output folder is one message, before anything is done.
    struct Case {
        const char* what;
        std::string config;     // empty: no file
        std::string outputDir;  // relative to the work folder
        std::string errContains;
    };
    // The long line is the third, with 300 characters against a limit of 255. Messages repeat the
    // folder as it was given, hence "the files in ." and not the full path. The last folder case
    // passes the input file itself as the output folder. A cut SmallConfig will do for both folder
    // cases, as the folder is refused first.
    const Case cases[] = {
        {"missing file", "", ".", "cfgtxtfile: no such file"},
        {"body overflow", "model=\"CV310\"\ncmd=\"phonebook\"\n" + std::string(300, 'x') + "\n",
         ".",
         "error: Range check error (line 3 is longer than 255 characters); the files in . were "
         "left as they were\n"},
        {"missing output folder", SmallConfig.substr(0, 30), "gone",
         "cvr30convert: error: gone: no such folder\n"},
        {"output folder a file", SmallConfig.substr(0, 30), "cfgtxtfile",
         "cvr30convert: error: cfgtxtfile: not a folder\n"},
        {"no phonebook", "model=\"CV310\"\nfoo\n", ".", "holds no phonebook"},
    };
    for (const Case& c : cases) {
        // Each case starts without an input, so the table's order does not matter and "missing
        // file" could stand anywhere in it.
        test::RemoveFile(work_ / "cfgtxtfile");
        if (!c.config.empty()) {
            WriteConfig(c.config);
        }
        const Outcome outcome = Run({"-o", c.outputDir, "cfgtxtfile"});
        EXPECT_EQ(outcome.exitCode, 1) << c.what;
        EXPECT_NE(outcome.err.find(c.errContains), std::string::npos)
            << c.what << ": " << outcome.err;
    }
}

TEST_F(CliTest, TheBundledExampleGivesTheCommittedOutputs) {
    // No -o is given, so the outputs land in the work folder, where they are compared at the end.
    // With --strict, a single finding in the example would turn the 0 into 3.
    const Outcome outcome = Run({"--strict", test::ExamplePath()});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;  // nothing for the check either
    EXPECT_EQ(outcome.err, "");
    EXPECT_NE(outcome.out.find("Model CV740: 5 administrator entries, 7 ordinary entries"),
              std::string::npos)
        << outcome.out;
    test::ExpectExampleOutputs(work_.path());
}

// The example of examples/README.md: what the check lists for it, as committed there.
TEST_F(CliTest, TheExampleWithFindingsGivesTheCommittedFindings) {
    const std::string examples = CVR30_EXAMPLES_DIR;
    const Outcome outcome = Run(
        {"--dry-run", "--strict", "-o", elsewhere_.path(), examples + "/cfgtxtfile-with-findings"});
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_EQ(outcome.out,
              "Model CV310: 2 administrator entries, 3 ordinary entries; dry run, "
              "would write files to " +
                  elsewhere_.path() + "; 6 findings, 4 entries and the phonebook need a look\n");
    // Standard error must match the committed file to the byte: a change to the wording of a
    // finding has to be made there too.
    EXPECT_EQ(outcome.err, test::ReadFile(examples + "/expected/cfgtxtfile-with-findings.check"));
    EXPECT_TRUE(test::FileNames(elsewhere_.path()).empty());
}

TEST_F(CliTest, AFolderAtAnOutputNameStopsTheRunAndNothingElseIsTouched) {
    WriteConfig(SmallConfig);
    // The folder takes the name of the users file, so the converter cannot put its own file there.
    test::MakeFolder(elsewhere_ / UsersFileName);
    const Outcome outcome = Run({"-o", elsewhere_.path(), "cfgtxtfile"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out, "");
    // Two messages are expected, a warning about the access and the error that ends the run. They
    // are searched for separately, so other lines may stand around them.
    EXPECT_NE(outcome.err.find("cvr30convert: warning: File access error"), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("cvr30convert: error: I/O error 103"), std::string::npos)
        << outcome.err;
    // The folder in the way must survive as a folder, and the input must be unchanged.
    EXPECT_EQ(KindOf(elsewhere_ / UsersFileName), FileKind::Folder);
    EXPECT_EQ(test::ReadFile(work_ / "cfgtxtfile"), SmallConfig);
}

TEST_F(CliTest, AFolderIsNamedAsAFolder) {
    test::MakeFolder(work_ / "cfgtxtfile");
    const Outcome outcome = Run({"-o", elsewhere_.path(), "cfgtxtfile"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "cvr30convert: error: cfgtxtfile: is a folder, not a file\n");
    // The input is refused before any output is made: the output folder is still empty.
    EXPECT_TRUE(test::FileNames(elsewhere_.path()).empty());
}

}  // namespace
}  // namespace cvr30
