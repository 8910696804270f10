// The file module on real files, as on every system: the private folder of a download, and the
// messages of the input/output errors. files_posix_test.cc and files_win32_test.cc hold what is
// particular to each system.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ioerror.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

/// Everything that input delivers from where it stands.
std::string ReadAll(InputSource& input) {
    std::string bytes;
    char block[4096];
    for (std::size_t got; (got = input.Read(block, sizeof block)) > 0;) {
        bytes.append(block, got);
    }
    return bytes;
}

// A download's folder: made inside its parent under a hidden name, a file of it opened once and
// moved out through what was opened replaces what stood at the target as a name (never a
// folder), and the folder goes with whatever is left in it.
TEST(PrivateFolderTest, MovesAFileOutAndGoesWithWhatIsLeftInIt) {
    TempDir dir;
    WriteFile(dir / "cfgtxtfile", "the older file\n");
    MakeFolder(dir / "folder");
    {
        PrivateFolder folder;
        ASSERT_TRUE(folder.Make(dir.path(), ".download-")) << SystemErrorText(folder.Error());
        EXPECT_EQ(KindOf(folder.Path()), FileKind::Folder);
        const std::vector<std::string> names = FileNames(dir.path());
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(names[0].rfind(".download-", 0), 0u) << names[0];
        EXPECT_EQ(folder.Path(), dir / names[0]);

        WriteFile(JoinPath(folder.Path(), "cfgtxtfile"), "the new file\n");
        const std::unique_ptr<FileInput> file = folder.OpenFile("cfgtxtfile");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ReadAll(*file), "the new file\n");
        ASSERT_TRUE(folder.MoveOut(*file, "cfgtxtfile", "cfgtxtfile"))
            << SystemErrorText(folder.Error());
        EXPECT_EQ(ReadFile(dir / "cfgtxtfile"), "the new file\n");
        EXPECT_EQ(file->Path(), dir / "cfgtxtfile");
        EXPECT_EQ(ReadAll(*file), "the new file\n");  // from its start again

        WriteFile(JoinPath(folder.Path(), "left"), "left behind\n");
        const std::unique_ptr<FileInput> left = folder.OpenFile("left");
        ASSERT_NE(left, nullptr);
        EXPECT_FALSE(folder.MoveOut(*left, "left", "folder"));
        EXPECT_NE(folder.Error(), 0);
        EXPECT_EQ(KindOf(dir / "folder"), FileKind::Folder);
        EXPECT_EQ(folder.OpenFile("missing"), nullptr);
    }
    EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"cfgtxtfile", "folder"}));
}

TEST(PrivateFolderTest, AParentThatCannotTakeItGivesTheSystemsReason) {
    TempDir dir;
    PrivateFolder folder;
    EXPECT_FALSE(folder.Make(dir / "missing", ".download-"));
    EXPECT_NE(folder.Error(), 0);
    EXPECT_FALSE(SystemErrorText(folder.Error()).empty());
    EXPECT_TRUE(FileNames(dir.path()).empty());
}

/// A new file for the name "out" of the open folder, written, forced to disk and linked.
void MakeLinked(OutputFolder& folder, OutputFile& file) {
    ASSERT_TRUE(file.Create(folder, "out"));
    file.Write("new\n");
    file.Flush();
    file.Link();
}

// While a new file takes its name, the earlier file at the name keeps a second name of its own
// (from Link on), so that the name holds the earlier file or the new one at every moment and
// the earlier one is kept until the set stands; it goes with RemoveEarlier.
TEST(OutputFileTest, TheEarlierFileKeepsASecondNameUntilTheSetStands) {
    TempDir dir;
    WriteFile(dir / "out", "earlier\n");
    OutputFolder folder;
    ASSERT_TRUE(folder.Open(dir.path()));
    OutputFile file;
    MakeLinked(folder, file);
    const auto keptNames = [&] { return NamesBeginningWith(dir.path(), ".out.kept."); };
    ASSERT_EQ(keptNames().size(), 1u);
    const std::string kept = keptNames()[0];
    EXPECT_EQ(file.KeptName(), "");  // the earlier file is still at its name
#ifndef _WIN32  // Windows: the earlier file is held without sharing until the names change
    EXPECT_EQ(ReadFile(dir / "out"), "earlier\n");
    EXPECT_EQ(ReadFile(dir / kept), "earlier\n");
#endif
    file.Rename();
    EXPECT_TRUE(file.InPlace());
    EXPECT_EQ(file.KeptName(), kept);
#ifndef _WIN32  // Windows: nobody else may open the new file until the run lets it go
    EXPECT_EQ(ReadFile(dir / "out"), "new\n");
#endif
    EXPECT_EQ(ReadFile(dir / kept), "earlier\n");
    EXPECT_TRUE(file.StandsAtName());
    file.RemoveEarlier();
    file.Finish();
    EXPECT_TRUE(keptNames().empty());
    folder.Close();
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"out"});
    EXPECT_EQ(ReadFile(dir / "out"), "new\n");
}

// A Rename taken back puts the earlier file back at its name in one step; the new file and the
// earlier file's second name go.
TEST(OutputFileTest, AnUndoPutsTheEarlierFileBackAndLeavesNothingElse) {
    TempDir dir;
    WriteFile(dir / "out", "earlier\n");
    OutputFolder folder;
    ASSERT_TRUE(folder.Open(dir.path()));
    OutputFile file;
    MakeLinked(folder, file);
    file.Rename();
    file.Undo();
    EXPECT_FALSE(file.InPlace());
    EXPECT_EQ(ReadFile(dir / "out"), "earlier\n");
    file.Discard();
    folder.Close();
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"out"});
}

// What earlier runs left of a set in the output folder, as a kill at each step leaves it (and as
// a run whose names could not all be taken back leaves it): the next run puts back the earlier
// set where every name tells whether it was replaced, removes what only a run's own new files
// and second names are, and otherwise keeps every file of the set and names it.
struct LeftSet {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  ///< name, bytes
    std::vector<std::pair<std::string, std::string>> links;  ///< second name, first name
    std::map<std::string, std::string> after;                ///< the folder afterwards
    std::vector<std::string> putBack;
    std::vector<std::string> kept;
    friend void PrintTo(const LeftSet& value, std::ostream* os) { *os << value.name; }
};

std::string Hidden(const std::string& name, const std::string& mark,
                   const std::string& token = "aaaaaaaaaa") {
    return "." + name + "." + mark + "." + token;
}

/// Files of those names and bytes in dir, and second names of some of them.
void MakeFiles(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& files,
               const std::vector<std::pair<std::string, std::string>>& links) {
    for (const auto& [name, bytes] : files) {
        WriteFile(dir / name, bytes);
    }
    for (const auto& [second, first] : links) {
        std::filesystem::create_hard_link(std::filesystem::u8path(dir / first),
                                          std::filesystem::u8path(dir / second));
    }
}

const std::map<std::string, std::string> EarlierSet = {
    {"admins", "earlier admins\n"}, {"routes", "earlier routes\n"}, {"users", "earlier users\n"}};

class LeftSetTest : public testing::TestWithParam<LeftSet> {};

TEST_P(LeftSetTest, TheEarlierSetIsPutBackOnlyWhenItIsWhole) {
    TempDir dir;
    MakeFiles(dir, GetParam().files, GetParam().links);
    OutputFolder folder;
    ASSERT_TRUE(folder.Open(dir.path()));
    const outputsets::Leftovers left = folder.Tidy({"users", "routes", "admins"});
    folder.Close();
    EXPECT_EQ(left.putBack, GetParam().putBack);
    EXPECT_EQ(left.kept, GetParam().kept);
    std::map<std::string, std::string> after;
    for (const std::string& name : FileNames(dir.path())) {
        after[name] = ReadFile(dir / name);
    }
    EXPECT_EQ(after, GetParam().after);
}

std::map<std::string, std::string> With(std::map<std::string, std::string> files,
                                        const std::map<std::string, std::string>& more) {
    for (const auto& [name, bytes] : more) {
        files[name] = bytes;
    }
    return files;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeftSetTest,
    testing::Values(
        LeftSet{"renames_not_begun",
                {{"users", "earlier users\n"},
                 {"routes", "earlier routes\n"},
                 {"admins", "earlier admins\n"},
                 {Hidden("users", "new"), "new users\n"},
                 {Hidden("routes", "new"), "new routes\n"},
                 {Hidden("admins", "new"), "new admins\n"}},
                {{Hidden("users", "kept"), "users"},
                 {Hidden("routes", "kept"), "routes"},
                 {Hidden("admins", "kept"), "admins"}},
                EarlierSet,
                {},
                {}},
        LeftSet{"killed_after_the_first_rename",
                {{"users", "new users\n"},
                 {Hidden("users", "kept"), "earlier users\n"},
                 {"routes", "earlier routes\n"},
                 {"admins", "earlier admins\n"},
                 {Hidden("routes", "new"), "new routes\n"},
                 {Hidden("admins", "new"), "new admins\n"}},
                {{Hidden("routes", "kept"), "routes"}, {Hidden("admins", "kept"), "admins"}},
                EarlierSet,
                {"users (from .users.kept.aaaaaaaaaa)"},
                {}},
        LeftSet{"killed_after_the_second_rename",
                {{"users", "new users\n"},
                 {Hidden("users", "kept"), "earlier users\n"},
                 {"routes", "new routes\n"},
                 {Hidden("routes", "kept"), "earlier routes\n"},
                 {"admins", "earlier admins\n"},
                 {Hidden("admins", "new"), "new admins\n"}},
                {{Hidden("admins", "kept"), "admins"}},
                EarlierSet,
                {"users (from .users.kept.aaaaaaaaaa)", "routes (from .routes.kept.aaaaaaaaaa)"},
                {}},
        LeftSet{"killed_between_the_two_steps_of_a_name",
                {{Hidden("users", "kept"), "earlier users\n"},
                 {Hidden("users", "swap"), "new users\n"},
                 {"routes", "earlier routes\n"},
                 {"admins", "earlier admins\n"},
                 {Hidden("routes", "new"), "new routes\n"},
                 {Hidden("admins", "new"), "new admins\n"}},
                {},
                EarlierSet,
                {"users (from .users.kept.aaaaaaaaaa)"},
                {}},
        LeftSet{"two_steps_with_the_last_name_empty",
                {{"users", "new users\n"},
                 {Hidden("users", "kept"), "earlier users\n"},
                 {"routes", "new routes\n"},
                 {Hidden("routes", "kept"), "earlier routes\n"},
                 {Hidden("admins", "kept"), "earlier admins\n"},
                 {Hidden("admins", "new"), "new admins\n"}},
                {},
                EarlierSet,
                {"users (from .users.kept.aaaaaaaaaa)", "routes (from .routes.kept.aaaaaaaaaa)",
                 "admins (from .admins.kept.aaaaaaaaaa)"},
                {}},
        LeftSet{"killed_after_the_last_rename",
                {{"users", "new users\n"},
                 {Hidden("users", "kept"), "earlier users\n"},
                 {"routes", "new routes\n"},
                 {Hidden("routes", "kept"), "earlier routes\n"},
                 {"admins", "new admins\n"},
                 {Hidden("admins", "kept"), "earlier admins\n"}},
                {},
                {{"users", "new users\n"},
                 {Hidden("users", "kept"), "earlier users\n"},
                 {"routes", "new routes\n"},
                 {Hidden("routes", "kept"), "earlier routes\n"},
                 {"admins", "new admins\n"},
                 {Hidden("admins", "kept"), "earlier admins\n"}},
                {},
                {".users.kept.aaaaaaaaaa (the earlier users)",
                 ".routes.kept.aaaaaaaaaa (the earlier routes)",
                 ".admins.kept.aaaaaaaaaa (the earlier admins)"}},
        LeftSet{"a_name_not_taken_back_whose_earlier_file_a_message_named",
                {{"users", "new users\n"},
                 {Hidden("users", "kept"), "earlier users\n"},
                 {"routes", "earlier routes\n"},
                 {"admins", "earlier admins\n"}},
                {},
                {{"users", "new users\n"},
                 {Hidden("users", "kept"), "earlier users\n"},
                 {"routes", "earlier routes\n"},
                 {"admins", "earlier admins\n"}},
                {},
                {".users.kept.aaaaaaaaaa (the earlier users)"}},
        LeftSet{"killed_after_an_exchange",
                {{"users", "new users\n"},
                 {Hidden("users", "swap"), "earlier users\n"},
                 {"routes", "earlier routes\n"},
                 {"admins", "earlier admins\n"},
                 {Hidden("routes", "new"), "new routes\n"},
                 {Hidden("admins", "new"), "new admins\n"}},
                {},
                {{"users", "new users\n"},
                 {Hidden("users", "swap"), "earlier users\n"},
                 {"routes", "earlier routes\n"},
                 {"admins", "earlier admins\n"},
                 {Hidden("routes", "new"), "new routes\n"},
                 {Hidden("admins", "new"), "new admins\n"}},
                {},
                {".users.swap.aaaaaaaaaa (the earlier users or a new one)",
                 ".routes.new.aaaaaaaaaa (a new routes that never took its name)",
                 ".admins.new.aaaaaaaaaa (a new admins that never took its name)"}},
        LeftSet{"no_earlier_file_to_put_back",
                {{"users", "new users\n"},
                 {Hidden("routes", "new"), "new routes\n"},
                 {Hidden("admins", "new"), "new admins\n"}},
                {},
                {{"users", "new users\n"}},
                {},
                {}},
        LeftSet{"two_sets_each_on_its_own",
                {{"users", "new users\n"},
                 {Hidden("users", "kept"), "earlier users\n"},
                 {Hidden("users", "kept", "bbbbbbbbbb"), "older users\n"},
                 {"routes", "earlier routes\n"},
                 {"admins", "earlier admins\n"},
                 {Hidden("routes", "new"), "new routes\n"},
                 {Hidden("admins", "new"), "new admins\n"}},
                {{Hidden("routes", "kept"), "routes"}, {Hidden("admins", "kept"), "admins"}},
                With(EarlierSet, {{Hidden("users", "kept", "bbbbbbbbbb"), "older users\n"}}),
                {"users (from .users.kept.aaaaaaaaaa)"},
                {".users.kept.bbbbbbbbbb (the earlier users)"}},
        LeftSet{"an_earlier_form_of_hidden_name",
                {{"users", "earlier users\n"}, {".users.abcdefghij", "a file\n"}},
                {},
                {{"users", "earlier users\n"}, {".users.abcdefghij", "a file\n"}},
                {},
                {".users.abcdefghij (the earlier users or a new one)"}}),
    [](const testing::TestParamInfo<LeftSet>& info) { return info.param.name; });

// What reports killed while they were written left in a folder, among files that look like
// theirs but are not: the next report removes only its own kind's hidden files (a report's mark,
// a token, a name before them), and of those a kept or exchanged one only beside a file at the
// report's name, which it is a second name of or which replaced it. Everything else stays.
struct LeftReport {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  ///< name, bytes
    std::vector<std::pair<std::string, std::string>> links;  ///< second name, first name
    std::map<std::string, std::string> after;                ///< the folder afterwards
    friend void PrintTo(const LeftReport& value, std::ostream* os) { *os << value.name; }
};

class LeftReportTest : public testing::TestWithParam<LeftReport> {};

TEST_P(LeftReportTest, OnlyAReportsOwnHiddenFilesGo) {
    TempDir dir;
    MakeFiles(dir, GetParam().files, GetParam().links);
    MakeFolder(dir / ".r.csv.report-part.cccccccccc");  // a folder is never a report's
    OutputFolder folder(outputsets::HiddenKind::Report);
    ASSERT_TRUE(folder.Open(dir.path()));
    folder.TidyReports();
    folder.Close();
    std::map<std::string, std::string> after;
    for (const std::string& name : FileNames(dir.path())) {
        if (name != ".r.csv.report-part.cccccccccc") {
            after[name] = ReadFile(dir / name);
        }
    }
#ifdef _WIN32
    after.erase(".cvr30conv-run.lock");
#endif
    EXPECT_EQ(after, GetParam().after);
    EXPECT_EQ(KindOf(dir / ".r.csv.report-part.cccccccccc"), FileKind::Folder);
}

// Names of a report's shape but for one thing, and an output set's, beside a report.
const std::vector<std::pair<std::string, std::string>> NoReports = {
    {"r.csv", "new\n"},
    {Hidden("r.csv", "kept"), "an output set's\n"},
    {Hidden("r.csv", "part"), "an output set's\n"},
    {"r.csv.report-part.aaaaaaaaaa", "no dot first\n"},
    {Hidden("r.csv", "report-done"), "no such mark\n"},
    {Hidden("r.csv", "report-kept", "aaaa"), "a short token\n"},
    {Hidden("r.csv", "report-kept", "AAAAAAAAAA"), "capitals\n"},
    {".report-part.aaaaaaaaaa", "no name\n"},
    {Hidden("r.csv", "report-kept") + ".txt", "more after\n"}};

INSTANTIATE_TEST_SUITE_P(
    Table, LeftReportTest,
    testing::Values(LeftReport{"killed_while_it_was_written",
                               {{"r.csv", "earlier\n"}, {Hidden("r.csv", "report-part"), "half"}},
                               {},
                               {{"r.csv", "earlier\n"}}},
                    LeftReport{"killed_before_it_took_its_name",
                               {{"r.csv", "earlier\n"}, {Hidden("r.csv", "report-new"), "new\n"}},
                               {{Hidden("r.csv", "report-kept"), "r.csv"}},
                               {{"r.csv", "earlier\n"}}},
                    LeftReport{"killed_before_the_earlier_one_went",
                               {{"r.csv", "new\n"}, {Hidden("r.csv", "report-kept"), "earlier\n"}},
                               {},
                               {{"r.csv", "new\n"}}},
                    LeftReport{"killed_after_an_exchange",
                               {{"r.csv", "new\n"}, {Hidden("r.csv", "report-swap"), "earlier\n"}},
                               {},
                               {{"r.csv", "new\n"}}},
                    LeftReport{"a_name_of_dots_and_another_report",
                               {{"a.b.c", "new\n"},
                                {Hidden("a.b.c", "report-kept"), "earlier\n"},
                                {Hidden("x", "report-part", "bbbbbbbbbb"), "half"}},
                               {},
                               {{"a.b.c", "new\n"}}},
                    // Between the two steps of a volume without second names: the only copy stays.
                    LeftReport{"nothing_at_the_name",
                               {{Hidden("r.csv", "report-kept"), "earlier\n"},
                                {Hidden("r.csv", "report-new"), "new\n"},
                                {Hidden("q.csv", "report-swap"), "one of two\n"}},
                               {},
                               {{Hidden("r.csv", "report-kept"), "earlier\n"},
                                {Hidden("q.csv", "report-swap"), "one of two\n"}}},
                    LeftReport{
                        "names_that_are_no_reports",
                        NoReports,
                        {},
                        std::map<std::string, std::string>(NoReports.begin(), NoReports.end())}),
    [](const testing::TestParamInfo<LeftReport>& info) { return info.param.name; });

// An output set's tidying leaves a report's hidden files alone, even of a report named as an
// output: they are no set's.
TEST(LeftReportTest, AnOutputSetsTidyingLeavesThemAlone) {
    TempDir dir;
    WriteFile(dir / "users", "users\n");
    WriteFile(dir / Hidden("users", "report-part"), "half");
    WriteFile(dir / Hidden("users", "report-kept"), "earlier\n");
    OutputFolder folder;
    ASSERT_TRUE(folder.Open(dir.path()));
    const outputsets::Leftovers left = folder.Tidy({"users", "routes", "admins"});
    folder.Close();
    EXPECT_TRUE(left.kept.empty());
    EXPECT_TRUE(left.putBack.empty());
    EXPECT_EQ(ReadFile(dir / Hidden("users", "report-part")), "half");
    EXPECT_EQ(ReadFile(dir / Hidden("users", "report-kept")), "earlier\n");
}

TEST(IoErrorTest, MessagesFollowTheCodeTable) {
    const std::pair<int, const char*> cases[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {103, "I/O error 103"},
        {32, "I/O error 32"},
    };
    for (const auto& [code, message] : cases) {
        EXPECT_EQ(IoError(code).what(), std::string(message)) << code;
        EXPECT_EQ(IoError(code).code(), code);
    }
}

}  // namespace
}  // namespace cvr30::test
