// The start-up settings, the fixed texts and how a command ends: no window needed.
#include "mainunit/settings.h"

#include "mainunit/captions.h"
#include "mainunit/helptext.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "conversion/errors.h"
#include "mainunit/menucommand.h"
#include "support/fakedesktop.h"

namespace cvr30::test {
namespace {

// The paths and titles are pointers to string literals, which live as long as the program, so
// GoogleTest can copy the rows freely.
struct TitleCase {
    const char* path;
    const char* title;
    // GoogleTest finds this by argument-dependent lookup when it names a row in its output;
    // without it the row would be printed as raw bytes, here two pointers.
    friend void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.path; }
};

class ApplicationTitleTest : public testing::TestWithParam<TitleCase> {};

// The folder goes first, then all from the name's first period on, and then every character but
// the first is put in lower case: "/opt/Tools/CVR30CONV.EXE" becomes "CVR30CONV" and then
// "Cvr30conv". The first character keeps its case, so "plain" stays as it is.
TEST_P(ApplicationTitleTest, FileNameCutAtItsFirstPeriodWithTheRestInLowerCase) {
    EXPECT_EQ(ApplicationTitle(GetParam().path), GetParam().title);
}

// The edge rows: the period in "/x.y/plain" belongs to a folder and cuts nothing; ".hidden" starts
// with its period, so nothing is left of it; and of the bytes C9, T, C9 only the ASCII letter
// changes, the last C9 being kept although it is not the first character.
INSTANTIATE_TEST_SUITE_P(Table, ApplicationTitleTest,
                         testing::Values(TitleCase{"/usr/bin/cvr30conv", "cvr30conv"},
                                         TitleCase{"/opt/Tools/CVR30CONV.EXE", "Cvr30conv"},
                                         TitleCase{"CVR30Conv.v2.bin", "Cvr30conv"},
                                         TitleCase{"/x.y/plain", "plain"},
                                         TitleCase{"/bin/.hidden", ""},
                                         TitleCase{"/bin/\xC9T\xC9", "\xC9t\xC9"}));

struct ErrorTextCase {
    std::string message;
    std::string shown;
    // The quotes make an empty message, or one that ends in a blank, visible in the output of a
    // failed row.
    friend void PrintTo(const ErrorTextCase& c, std::ostream* out) {
        *out << '"' << c.message << '"';
    }
};

class ApplicationErrorTextTest : public testing::TestWithParam<ErrorTextCase> {};

// The last byte decides, compared with the period's code, 46: "/" is 47 and gets a period, while
// "-" (45), "!" (33), a blank (32) and the period itself get none. The byte E9 has to count as
// 233; read as a signed char it would be -23 and fall below 46. An empty message has no last byte
// and stays empty.
TEST_P(ApplicationErrorTextTest, PeriodAddedAfterACharacterAboveThePeriod) {
    EXPECT_EQ(ApplicationErrorText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ApplicationErrorTextTest,
    testing::Values(ErrorTextCase{"Division by zero", "Division by zero."},
                    ErrorTextCase{"TProgressBar property out of range",
                                  "TProgressBar property out of range."},
                    ErrorTextCase{"I/O error 103", "I/O error 103."},  // a digit is above 46
                    ErrorTextCase{"Problem. Aborted!", "Problem. Aborted!"},
                    ErrorTextCase{"ends in a blank ", "ends in a blank "},
                    ErrorTextCase{"ends in a period.", "ends in a period."},
                    ErrorTextCase{"ends in a slash/", "ends in a slash/."},
                    ErrorTextCase{"ends in a minus-", "ends in a minus-"},
                    ErrorTextCase{"caf\xE9", "caf\xE9."},  // a byte above 127 is above 46 too
                    ErrorTextCase{"", ""}));

// How a menu command ends: an error ends it at that point and is shown in the error box, with
// the period rule; a command without error shows no box.
struct MenuCommandCase {
    // This becomes part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // The desktop comes in as an argument because the table is built before the test body makes
    // its FakeDesktop.
    std::function<void(Desktop&)> command;
    // The boxes in the order they must appear. An "error" box can only be the last, since the
    // error ends the command.
    std::vector<FakeDesktop::Box> boxes;

    friend void PrintTo(const MenuCommandCase& value, std::ostream* out) { *out << value.name; }
};

class MenuCommandTest : public testing::TestWithParam<MenuCommandCase> {};

TEST_P(MenuCommandTest, ErrorEndsOnlyTheCommandAndShowsItsMessage) {
    FakeDesktop desktop;
    bool after = false;
    // The flag is set only if the command returns; a throw skips that line. An exception that
    // RunMenuCommand let through would fail the test too.
    RunMenuCommand(desktop, [&] {
        GetParam().command(desktop);
        after = true;
    });
    // Whether the command should have run to its end is read from the expected boxes: a last box
    // of kind "error" means that it threw. For "no_error" the last kind is "message", so the flag
    // must be true. The test for an empty list comes first because back() on an empty vector is
    // undefined.
    EXPECT_EQ(after, GetParam().boxes.empty() || GetParam().boxes.back().kind != "error");
    EXPECT_EQ(desktop.boxes, GetParam().boxes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MenuCommandTest,
    testing::Values(MenuCommandCase{"conversion_error_after_a_box",
                                    [](Desktop& desktop) {
                                        // A box shown before the throw stays in the record, so
                                        // this row expects two boxes, the message first.
                                        desktop.ShowMessage("before");
                                        throw ConversionError("Range check error");
                                    },
                                    {{"message", "before"}, {"error", "Range check error."}}},
                    MenuCommandCase{"io_error",
                                    [](Desktop&) { throw IoError(103); },
                                    {{"error", "I/O error 103."}}},
                    MenuCommandCase{"any_standard_error",
                                    [](Desktop&) { throw std::out_of_range("Out of range!"); },
                                    {{"error", "Out of range!"}}},
                    MenuCommandCase{"out_of_memory",
                                    [](Desktop&) { throw std::bad_alloc(); },
                                    {{"error", "Out of memory."}}},
                    MenuCommandCase{"no_error",
                                    [](Desktop& desktop) { desktop.ShowMessage("done"); },
                                    {{"message", "done"}}}),
    [](const testing::TestParamInfo<MenuCommandCase>& info) { return info.param.name; });

struct VersionCase {
    int version;
    bool tftpClientInstalled;
    bool connectAllowed;
    friend void PrintTo(const VersionCase& c, std::ostream* out) {
        *out << "version " << c.version << (c.tftpClientInstalled ? " with" : " without")
             << " the TFTP client";
    }
};

class InitSettingsTest : public testing::TestWithParam<VersionCase> {};

TEST_P(InitSettingsTest, ConnectAllowedUpToVersionFiveAndWhereTheTftpClientIsInstalled) {
    FakeDesktop desktop;
    desktop.version = GetParam().version;
    desktop.tftpClientInstalled = GetParam().tftpClientInstalled;
    desktop.currentDir = "/home/admin";
    ApplicationState state;
    // Preset to the opposite of the expected value, so that an InitSettings that left the field
    // alone would fail in every row. The file name below is filled for the same reason.
    state.ConnectAllowed = !GetParam().connectAllowed;
    state.InputFileName = "left over";
    InitSettings(state, desktop);
    EXPECT_EQ(state.ConnectAllowed, GetParam().connectAllowed);
    EXPECT_EQ(state.StartDir, "/home/admin");
    EXPECT_EQ(state.InputFileName, "");
}

// 0 is a failed query, or a system without such a number; it keeps the command. Up to
// version 5 the client came with the system; from 6 on it is there when it was turned on.
INSTANTIATE_TEST_SUITE_P(Table, InitSettingsTest,
                         testing::Values(VersionCase{0, false, true}, VersionCase{4, false, true},
                                         VersionCase{5, false, true}, VersionCase{6, false, false},
                                         VersionCase{10, false, false}, VersionCase{6, true, true},
                                         VersionCase{10, true, true}));

// A plain TEST that takes no parameter. It can share the name because the table's tests run under
// the prefix "Table/".
TEST(InitSettingsTest, StartDirKeepsALongFolderWhole) {
    FakeDesktop desktop;
    desktop.currentDir = "/" + std::string(69, 'd');  // 70 characters
    ApplicationState state;
    InitSettings(state, desktop);
    EXPECT_EQ(state.StartDir, desktop.currentDir);
}

// Splits at each separator and keeps empty lines: n separators give n + 1 lines, so "a\r\rb" gives
// "a", "" and "b", and an empty text gives one empty line.
std::vector<std::string> Lines(const std::string& text, char separator) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == separator) {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

TEST(HelpTextTest, TwentyTwoLinesSeparatedByCarriageReturns) {
    const std::string text = HelpText("/home/admin/migration");
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find('\t'), std::string::npos);
    // A carriage return at the end would add an empty 23rd line to the split below.
    EXPECT_NE(text.back(), '\r');
    const std::vector<std::string> lines = Lines(text, '\r');
    // An assertion that ends the test, because the checks below index up to lines[21].
    ASSERT_EQ(lines.size(), 22u);
    for (std::size_t empty : {2u, 6u, 7u, 10u, 13u, 14u, 15u, 17u}) {
        EXPECT_EQ(lines[empty - 1], "") << "line " << empty;
    }
    EXPECT_EQ(lines[0], "  Corvindex CVr30 Configuration Converter Tool.");
    EXPECT_EQ(lines[3],
              "        file from a CVr30 product into a file that can be used for import into ");
    EXPECT_EQ(lines[7], "  Choose \"Open Local File\" ");
    EXPECT_EQ(lines[10], "  Choose \"Connect To Corvindex\"");
    EXPECT_EQ(lines[15], "  NOTES:");
    // What holds on this system: the files go to the folder the tool was started from, which
    // the note names, and Connect uses the system's TFTP client.
    EXPECT_EQ(lines[17],
              "        1: The converted files will be created in the directory this tool was "
              "started from: /home/admin/migration");
#ifdef _WIN32
    EXPECT_EQ(lines[18],
              "        2: \"Connect To Corvindex\" needs the TFTP Client of Windows (Turn Windows "
              "features on or off).");
#else
    EXPECT_EQ(lines[18],
              "        2: \"Connect To Corvindex\" needs the tftp client (package tftp-hpa) "
              "installed.");
#endif
    EXPECT_EQ(lines[19],
              "        3: Entries that need a look before the import are listed in the Findings "
              "tab and at the end of the log");
    EXPECT_EQ(lines[20], "        4: Questions? go to https://support.corvindex.example/login ");
    // The files hold every account's password: the note never asks for them to be sent.
    EXPECT_EQ(lines[21],
              "        5: Upload your config file (cfgtxtfile) along with your output files to "
              "your case, after removing the passwords from them ");
}

// The blanks are built by count, so one lost or added in the caption shows as a mismatch.
TEST(MainCaptionTest, SevenBlanksBetweenToolAndVers) {
    EXPECT_EQ(std::string(MainCaption),
              "Corvindex R30 Series Converter Tool." + std::string(7, ' ') + "Vers. 1.11");
}

}  // namespace
}  // namespace cvr30::test
