#include "conversion/outputfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/errorreport.h"
#include "conversion/outputfilestest.h"
#include "support/faultyfiles.h"
#include "support/testutil.h"

using namespace std::string_literals;

namespace cvr30 {
namespace {

using namespace outputfilestest;

const std::string Users =
    "Type,Username,Password,Full Name,Email,Phone,Fax,Organization,"
    "Include Cover Page,Default Cover Page";
const std::string Routes = "Extension,Name,Destination type,Destination value";

TEST(FixedTextsTest, HaveTheirDocumentedShape) {
    EXPECT_EQ(std::string(UsersHeader), Users);
    EXPECT_EQ(std::string(UsersHeader).size(), 99u);
    EXPECT_EQ(std::string(RoutesHeader), Routes);
    EXPECT_EQ(std::string(RoutesHeader).size(), 49u);
    const std::string note = AdminNote;
    EXPECT_EQ(note.size(), 380u);
    EXPECT_EQ(note.substr(0, 7), "NOTE:  ");
    EXPECT_NE(note.find("\r\n       each modem of your Corvindex R30 product.  Because"),
              std::string::npos);
    EXPECT_EQ(note.substr(note.size() - 32), "during installation and setup.\r\n");
    std::size_t lineEnds = 0;
    for (std::size_t at = 0; (at = note.find("\r\n", at)) != std::string::npos; at += 2) {
        ++lineEnds;
    }
    EXPECT_EQ(lineEnds, 4u);
}

TEST(LinesTest, UsersAndRoutesLinesOfOneEntry) {
    struct Case {
        const char* what;
        EntryFields entry;
        std::string users, routes;
    };
    const std::string e = EmptyValue;
    const Case cases[] = {
        {"ordinary entry, values stripped",
         Entry(" John Smith\r\n", "5551234\n", "\tjs@example.com ", "jsmith", "pw", "0", "101"),
         "User,jsmith,pw,John Smith,js@example.com,101,5551234," + e + "," + e + "," + e,
         "5551234,jsmith,Email,js@example.com"},
        {"security 1 gives Admin", Entry("A", "1", "a@x", "u", "p", "1", "1"),
         "Admin,u,p,A,a@x,1,1," + e + "," + e + "," + e, "1,u,Email,a@x"},
        {"security that only begins with 1", Entry("A", "1", "a@x", "u", "p", "1x", "1"),
         "Admin,u,p,A,a@x,1,1," + e + "," + e + "," + e, "1,u,Email,a@x"},
        {"empty security gives User", Entry("A", "1", "a@x", "u", "p", "", "1"),
         "User,u,p,A,a@x,1,1," + e + "," + e + "," + e, "1,u,Email,a@x"},
        {"a name of two blanks is an empty column", Entry("  ", "", e, "u", "p", "\"", "0000"),
         "User,u,p,,\"\",0000,," + e + "," + e + "," + e, ",u,Email,\"\""},
        {"bytes above 127 are written as they are",
         Entry("J\xe9r\xf4me", "1", "a", "u", "p", "0", "1"),
         "User,u,p,J\xe9r\xf4me,a,1,1," + e + "," + e + "," + e, "1,u,Email,a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UsersLine(c.entry), c.users) << c.what;
        EXPECT_EQ(RoutesLine(c.entry), c.routes) << c.what;
    }
}

TEST(LinesTest, AFieldThatHoldsACommaIsQuoted) {
    struct Row {
        const char* what;
        EntryFields entry;
        std::string users, routes;
    };
    const std::string e = EmptyValue;
    const std::string fixed = "," + e + "," + e + "," + e;
    const Row rows[] = {
        {"a name with a comma", Entry("Okafor, Kim", "1", "k@x", "kim", "p", "0", "2"),
         "User,kim,p,\"Okafor, Kim\",k@x,2,1" + fixed, "1,kim,Email,k@x"},
        {"a password with a comma and quotes", Entry("A", "1", "a@x", "u", "p\"a,s\"s", "0", "1"),
         "User,u,\"p\"\"a,s\"\"s\",A,a@x,1,1" + fixed, "1,u,Email,a@x"},
        {"quotes without a comma stay as they are",
         Entry("\"Kim\"", "1", "a\"b@x", "u\"", "p", "0", "1"),
         "User,u\",p,\"Kim\",a\"b@x,1,1" + fixed, "1,u\",Email,a\"b@x"},
        {"a comma in every routes column", Entry("A", "555,1", "a,b@x", "u,1", "p", "0", ","),
         "User,\"u,1\",p,A,\"a,b@x\",\",\",\"555,1\"" + fixed, "\"555,1\",\"u,1\",Email,\"a,b@x\""},
        {"a value that is only a comma after stripping",
         Entry(" , ", "1", "a@x", "u", "p", "0", "1"), "User,u,p,\",\",a@x,1,1" + fixed,
         "1,u,Email,a@x"},
        {"EmptyValue is written as it is", Entry(e, e, e, e, e, "0", "1"),
         "User," + e + "," + e + "," + e + "," + e + ",1," + e + fixed,
         e + "," + e + ",Email," + e},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(UsersLine(row.entry), row.users) << row.what;
        EXPECT_EQ(RoutesLine(row.entry), row.routes) << row.what;
    }
}

// A field as the lines write it, the plain way: stripped, and quoted with its quotes doubled
// when it holds a comma.
std::string PlainField(const Value& value) {
    const std::string field(StripTrailing(StripLeading(value)));
    if (field.find(',') == std::string::npos) {
        return field;
    }
    std::string quoted = "\"";
    for (const char c : field) {
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + "\"";
}

TEST(LinesTest, FieldsAreWrittenAsThePlainWayWritesThem) {
    // Values of every length up to the capacity, from a fixed pseudo-random sequence: a comma,
    // a quote or a blank at any place, or none.
    const char bytes[] = {'a', 'b', ',', '"', ' ', '\t', '\x80', '7'};
    unsigned seed = 5;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    const auto value = [&] {
        std::string text(next() % (ValueCapacity + 1), 'x');
        for (int i = static_cast<int>(next() % 4); i > 0 && !text.empty(); --i) {
            text[next() % text.size()] = bytes[next() % std::size(bytes)];
        }
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        EntryFields entry;
        entry.name = value();
        entry.phonenumber = value();
        entry.emailaddress = value();
        entry.userid = value();
        entry.password = value();
        entry.security = next() % 2 == 0 ? "1" : "0";
        entry.phoneextension = value();
        const std::string users =
            std::string(entry.security == "1" ? "Admin" : "User") + "," + PlainField(entry.userid) +
            "," + PlainField(entry.password) + "," + PlainField(entry.name) + "," +
            PlainField(entry.emailaddress) + "," + PlainField(entry.phoneextension) + "," +
            PlainField(entry.phonenumber) + ",\"\",\"\",\"\"";
        const std::string routes = PlainField(entry.phonenumber) + "," + PlainField(entry.userid) +
                                   ",Email," + PlainField(entry.emailaddress);
        ASSERT_EQ(UsersLine(entry), users) << "round " << round;
        ASSERT_EQ(RoutesLine(entry), routes) << "round " << round;
    }
}

TEST(LinesTest, TheLongestQuotedUsersLineIsWrittenWhole) {
    // Six values of fifty commas and quotes: each is written as 102 characters.
    const std::string v = std::string(25, ',') + std::string(25, '"');
    const std::string q = "\"" + std::string(25, ',') + std::string(50, '"') + "\"";
    const std::string line = UsersLine(Entry(v, v, v, v, v, "1", v));
    EXPECT_EQ(line,
              "Admin," + q + "," + q + "," + q + "," + q + "," + q + "," + q + ",\"\",\"\",\"\"");
}

TEST(LinesTest, ALongUsersLineIsWrittenWhole) {
    const std::string v(50, 'v');
    const std::string line = UsersLine(Entry(v, "5" + std::string(49, '9'), v, v, v, "0", v));
    // Six values of 50, "User", three EmptyValues and nine commas: nothing cut.
    EXPECT_EQ(line.size(), 4u + 6 * 50 + 3 * 2 + 9);
    EXPECT_NE(line.find(",5" + std::string(49, '9') + ",\"\",\"\",\"\""), std::string::npos);
}

TEST_F(OutputFilesTest, LeadingEntriesGoToTheAdministratorsFileOnly) {
    OutputFiles files;
    files.OpenOutputFiles(dir_.path(), view_);
    files.AdminEntriesLeft = 2;
    files.WriteEntry(Entry("Adm In", "100", "a@x", "admin", "pa", "0", "1"));
    files.WriteEntry(Entry("Su Per", "101", "s@x", "super", "ps", "1", "2"));
    files.WriteEntry(Entry("Or Din", "102", "o@x", "ord", "po", "1", "3"));
    files.WriteEntry(Entry("Us Er", "103", "u@x", "user", "pu", "0", "4"));
    files.CloseOutputFiles();

    EXPECT_TRUE(view_.warnings.empty());
    EXPECT_EQ(files.AdminEntriesLeft, 0);
    EXPECT_EQ(Admins(), std::string(AdminNote) + "\r\n" + UsersHeader + "\r\n" +
                            "User,admin,pa,Adm In,a@x,1,100,\"\",\"\",\"\"\r\n"
                            "Admin,super,ps,Su Per,s@x,2,101,\"\",\"\",\"\"\r\n");
    EXPECT_EQ(Users(), std::string(UsersHeader) + "\n" +
                           "Admin,ord,po,Or Din,o@x,3,102,\"\",\"\",\"\"\n"
                           "User,user,pu,Us Er,u@x,4,103,\"\",\"\",\"\"\n");
    EXPECT_EQ(Routes(), std::string(RoutesHeader) + "\n102,ord,Email,o@x\n103,user,Email,u@x\n");
}

TEST_F(OutputFilesTest, LinesAcrossTheBlocksAreWrittenWholeAndEveryBlockButTheLastIsFull) {
    // Lines of every length, most of them built in the file's buffer, some where too little of
    // it is left and then written through it, at every place of the blocks' edges.
    test::FaultySink sink;
    OutputFiles files;
    files.OpenOutputFiles(dir_.path(), view_, &sink);
    files.AdminEntriesLeft = 3;
    std::string users = std::string(UsersHeader) + "\n";
    std::string routes = std::string(RoutesHeader) + "\n";
    std::string admins = std::string(AdminNote) + "\r\n" + UsersHeader + "\r\n";
    for (std::size_t i = 0; i < 6000; ++i) {
        const std::string v(i % (ValueCapacity + 1), static_cast<char>('a' + i % 26));
        const std::string quoted = i % 7 == 0 ? " a,\"b\" " : "x";
        const EntryFields entry =
            Entry(v, std::to_string(i), quoted + v, "u" + v, v, i % 3 == 0 ? "1" : "0", v);
        const bool admin = files.AdminEntriesLeft > 0;
        files.WriteEntry(entry);
        (admin ? admins : users) += UsersLine(entry) + (admin ? "\r\n" : "\n");
        if (!admin) {
            routes += RoutesLine(entry) + "\n";
        }
    }
    files.CloseOutputFiles();
    const std::pair<const char*, const std::string*> expected[] = {
        {UsersFileName, &users}, {RoutesFileName, &routes}, {AdminsFileName, &admins}};
    for (const auto& [name, bytes] : expected) {
        EXPECT_EQ(test::ReadFile(dir_ / name), *bytes) << name;
        const std::vector<std::size_t>& blocks = sink.BlockSizes(name);
        ASSERT_FALSE(blocks.empty()) << name;
        for (std::size_t block = 0; block + 1 < blocks.size(); ++block) {
            EXPECT_EQ(blocks[block], OutputFile::BufferSize) << name << " block " << block;
        }
    }
    EXPECT_GT(sink.BlockSizes(UsersFileName).size(), 5u);  // the lines crossed many edges
}

// The run writes files of its own: the names keep what they had until the run ends, and then
// all three change at once.
TEST_F(OutputFilesTest, TheNamesChangeOnlyWhenTheRunEnds) {
    for (const char* name : {UsersFileName, RoutesFileName, AdminsFileName}) {
        test::WriteFile(dir_ / name, "earlier run\n");
    }
    OutputFiles files;
    files.OpenOutputFiles(dir_.path(), view_);
    files.WriteEntry(Entry("N", "1", "e", "u", "p", "0", "1"));
    files.WriteEntry(Entry("N", "1", "e", "u", "p", "0", "1"));
    EXPECT_EQ(Users(), "earlier run\n");
    EXPECT_EQ(Routes(), "earlier run\n");
    EXPECT_EQ(Admins(), "earlier run\n");
    EXPECT_EQ(NamesBesideARun(dir_.path()),
              (std::vector<std::string>{AdminsFileName, RoutesFileName, UsersFileName}));
    files.CloseOutputFiles();
    EXPECT_EQ(Users().size(), 100u + 2 * 26);  // the header and the two entries
    EXPECT_EQ(Admins(), std::string(AdminNote) + "\r\n" + UsersHeader + "\r\n");
    EXPECT_EQ(test::FileNames(dir_.path()),
              (std::vector<std::string>{AdminsFileName, RoutesFileName, UsersFileName}));
}

// A run that is interrupted removes its new files; the earlier ones stay.
TEST_F(OutputFilesTest, DiscardLeavesTheEarlierFiles) {
    test::WriteFile(dir_ / UsersFileName, "earlier run\n");
    {
        OutputFiles files;
        files.OpenOutputFiles(dir_.path(), view_);
        files.WriteEntry(Entry("N", "1", "e", "u", "p", "0", "1"));
        files.Discard();
    }
    EXPECT_EQ(test::FileNames(dir_.path()), std::vector<std::string>{UsersFileName});
    EXPECT_EQ(Users(), "earlier run\n");
}

TEST_F(OutputFilesTest, AUsersFileThatCannotBeCreatedStopsAtItsHeaderAndTouchesNothing) {
    test::MakeFolder(dir_ / UsersFileName);
    test::WriteFile(dir_ / RoutesFileName, "earlier run\n");
    {
        OutputFiles files;
        try {
            files.OpenOutputFiles(dir_.path(), view_);
            FAIL() << "no error";
        } catch (const IoError& error) {
            EXPECT_EQ(error.code(), 103);
            EXPECT_STREQ(error.what(), "I/O error 103");
            EXPECT_EQ(error.detail(), dir_ / UsersFileName + " could not be created");
        }
    }
    EXPECT_EQ(view_.warnings, std::vector<std::string>{"File access error"});
    EXPECT_EQ(view_.warningDetails,
              std::vector<std::string>{dir_ / UsersFileName + ": " + FolderAtNameReason});
    EXPECT_EQ(test::FileNames(dir_.path()),
              (std::vector<std::string>{RoutesFileName, UsersFileName}));
    EXPECT_EQ(Routes(), "earlier run\n");
}

TEST_F(OutputFilesTest, AMissingFolderGivesThreeWarningsThenError103) {
    // An empty folder name (the start-up folder could not be read) counts as missing too.
    for (const std::string& folder : {dir_ / "gone", std::string()}) {
        test::RecordingView view;
        OutputFiles files;
        try {
            files.OpenOutputFiles(folder, view);
            ADD_FAILURE() << "no error for '" << folder << "'";
        } catch (const IoError& error) {
            EXPECT_EQ(error.code(), 103);
        }
        EXPECT_EQ(view.warnings, std::vector<std::string>(3, "File access error")) << folder;
    }
    EXPECT_FALSE(test::Exists(std::string("/") + UsersFileName));
}

// One run per folder: a second run that finds the folder's lock held warns three times, stops
// at the users header and touches nothing.
TEST_F(OutputFilesTest, AFolderThatAnotherRunHoldsIsLeftAsItIs) {
    test::WriteFile(dir_ / RoutesFileName, "the other run's routes\n");
    OutputFiles other;
    test::RecordingView otherView;
    other.OpenOutputFiles(dir_.path(), otherView);

    OutputFiles files;
    try {
        files.OpenOutputFiles(dir_.path(), view_);
        FAIL() << "no error";
    } catch (const IoError& error) {
        EXPECT_EQ(error.code(), 103);
    }
    EXPECT_EQ(view_.warnings, std::vector<std::string>(3, "File access error"));
    EXPECT_EQ(view_.warningDetails[0],
              dir_ / UsersFileName + ": another run is writing into this folder");
    EXPECT_EQ(NamesBesideARun(dir_.path()), std::vector<std::string>{RoutesFileName});
    other.CloseOutputFiles();
    EXPECT_EQ(Routes(), std::string(RoutesHeader) + "\n");
}

}  // namespace
}  // namespace cvr30

namespace cvr30 {
namespace {

/// The three files that converting config gives, by name.
std::map<std::string, std::string> OutputsOf(const std::string& config,
                                             OutputSink* sink = nullptr) {
    test::TempDir dir;
    test::RecordingView view;
    ConversionSummary summary;
    test::ChunkedInput input(config, 1 << 20);
    ConvertInput(input, dir.path(), view, summary, sink);
    EXPECT_TRUE(summary.converted);
    return test::OutputFilesIn(dir.path());
}

// A small run through a sink that fails one of its calls: every call of every kind is failed in
// turn, alone and together with every later call of its kind (so that taking back the names
// already replaced fails too). The folder then holds the earlier run's files, or the new ones
// where the report says so, name by name; an earlier file kept aside is where the report says,
// and nothing else is there. Only a folder that cannot be forced to disk once the set stands
// leaves the whole new set, and the report says that.
TEST(FailingCallTest, EveryFailureLeavesTheEarlierSetOrWhatTheReportSays) {
    const std::string earlierConfig = test::GeneratedConfig(4, "earlier");
    const std::string newConfig = test::GeneratedConfig(6, "new");
    const std::map<std::string, std::string> earlier = OutputsOf(earlierConfig);
    test::FaultySink counting;
    const std::map<std::string, std::string> fresh = OutputsOf(newConfig, &counting);
    const std::vector<std::string> names = {UsersFileName, RoutesFileName, AdminsFileName};
    // Small files: one block each, written, forced to disk, linked and renamed in this order;
    // then the folder is forced to disk.
    const std::pair<test::SinkCall, int> calls[] = {{test::SinkCall::Write, 3},
                                                    {test::SinkCall::Sync, 4},
                                                    {test::SinkCall::Link, 3},
                                                    {test::SinkCall::Rename, 3}};
    for (const auto& [kind, count] : calls) {
        ASSERT_EQ(counting.Count(kind), count) << test::NameOf(kind);
    }

    for (const auto& [kind, count] : calls) {
        for (int at = 1; at <= count; ++at) {
            for (const bool onward : {false, true}) {
                const std::string what = std::string(test::NameOf(kind)) + " " +
                                         std::to_string(at) + (onward ? " onward" : "");
                test::TempDir dir;
                for (const auto& [name, bytes] : earlier) {
                    test::WriteFile(dir / name, bytes);
                }
                test::FaultySink sink;
                sink.FailAt(kind, at, onward);
                test::ChunkedInput input(newConfig, 1);
                test::RecordingView view;
                ConversionSummary summary;
                std::string report;
                try {
                    ConvertInput(input, dir.path(), view, summary, &sink);
                    ADD_FAILURE() << what << ": no error";
                    continue;
                } catch (const IoError& error) {
                    EXPECT_EQ(error.code(), 101) << what;
                    report = ReportOf(error, summary.files).Line();
                }

                // Where the report says each name stands, and what the folder holds.
                std::vector<std::string> present = names;
                ASSERT_EQ(summary.files.names.size(), 3u) << what;
                for (const FilesState::Name& name : summary.files.names) {
                    EXPECT_EQ(test::ReadFile(dir / name.name),
                              name.replaced ? fresh.at(name.name) : earlier.at(name.name))
                        << what << ": " << name.name;
                    if (!name.keptAs.empty()) {
                        EXPECT_EQ(name.keptAs[0], '.') << what;
                        EXPECT_EQ(test::ReadFile(dir / name.keptAs), earlier.at(name.name))
                            << what << ": " << name.name;
                        present.push_back(name.keptAs);
                    }
                }
                std::sort(present.begin(), present.end());
                EXPECT_EQ(test::FileNames(dir.path()), present) << what;

                // What the report says, from what each kind of call does.
                const std::string file =
                    JoinPath(dir.path(), names[static_cast<std::size_t>(std::min(at, 3) - 1)]);
                const std::string left = "; the files in " + dir.path() + " were left as they were";
                std::string expected;
                if (kind == test::SinkCall::Sync && at == 4) {
                    expected = "Disk full (forcing " + dir.path() + " to disk); the files in " +
                               dir.path() + " were replaced by the new ones";
                } else if (kind == test::SinkCall::Write || kind == test::SinkCall::Sync) {
                    expected = "Disk full (writing " + file + ")" + left;
                } else if (kind == test::SinkCall::Link || !onward || at == 1) {
                    expected = "Disk full (replacing " + file + ")" + left;
                } else {
                    // The names before the failed one keep the new files; their earlier ones are
                    // kept aside.
                    expected = "Disk full (replacing " + file + "); in " + dir.path() + ", ";
                    for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(at); ++i) {
                        expected += names[i] +
                                    " was replaced by the new one, the earlier one is "
                                    "kept as " +
                                    summary.files.names[i].keptAs + "; ";
                    }
                    expected += at == 2 ? names[1] + " and " + names[2] + " were left as they were"
                                        : names[2] + " was left as it was";
                }
                EXPECT_EQ(report, expected) << what;

                // A file that the report named as kept outlives the next run into the folder,
                // even one that fails at once: that run cannot tell the set whole, and says so.
                test::ChunkedInput nothing("", 1);
                test::RecordingView nextView;
                ConversionSummary next;
                EXPECT_THROW(ConvertInput(nothing, dir.path(), nextView, next), ConversionError)
                    << what;
                const bool keptAny = present.size() > names.size();
                EXPECT_EQ(std::count(nextView.warnings.begin(), nextView.warnings.end(),
                                     std::string(FilesLeftText)),
                          keptAny ? 1 : 0)
                    << what;
                EXPECT_EQ(test::FileNames(dir.path()), present) << what;
                for (const FilesState::Name& name : summary.files.names) {
                    if (!name.keptAs.empty()) {
                        EXPECT_EQ(test::ReadFile(dir / name.keptAs), earlier.at(name.name)) << what;
                    }
                }
            }
        }
    }
}

// Once the set stands, an earlier file that cannot be removed changes nothing of it: the run
// finishes, the names hold the new files, the earlier one stays under the hidden name that a
// warning of the run's state names, and nothing else is left.
TEST(FailingCallTest, AnEarlierFileThatCannotBeRemovedIsAWarningAndTheSetStands) {
    const std::map<std::string, std::string> earlier =
        OutputsOf(test::GeneratedConfig(4, "earlier"));
    const std::string newConfig = test::GeneratedConfig(6, "new");
    const std::map<std::string, std::string> fresh = OutputsOf(newConfig);
    const std::vector<std::string> names = {UsersFileName, RoutesFileName, AdminsFileName};
    for (int at = 1; at <= 3; ++at) {
        for (const bool onward : {false, true}) {
            const std::string what = std::to_string(at) + (onward ? " onward" : "");
            test::TempDir dir;
            for (const auto& [name, bytes] : earlier) {
                test::WriteFile(dir / name, bytes);
            }
            test::FaultySink sink;
            sink.FailAt(test::SinkCall::Remove, at, onward);
            test::ChunkedInput input(newConfig, 1 << 20);
            test::RecordingView view;
            ConversionSummary summary;
            ConvertInput(input, dir.path(), view, summary, &sink);
            EXPECT_TRUE(summary.converted) << what;
            EXPECT_TRUE(summary.files.AllReplaced()) << what;
            EXPECT_EQ(test::OutputFilesIn(dir.path()), fresh) << what;

            std::vector<std::string> present = names;
            std::vector<std::string> warnings;
            for (int i = 0; i < 3; ++i) {
                const FilesState::Name& name = summary.files.names[static_cast<std::size_t>(i)];
                if (i + 1 < at || (i + 1 > at && !onward)) {
                    EXPECT_EQ(name.keptAs, "") << what << ": " << name.name;
                    continue;
                }
                ASSERT_FALSE(name.keptAs.empty()) << what << ": " << name.name;
                EXPECT_EQ(test::ReadFile(dir / name.keptAs), earlier.at(name.name)) << what;
                present.push_back(name.keptAs);
                warnings.push_back(
                    "the earlier " + name.name + " could not be removed (Disk full): it stays as " +
                    JoinPath(dir.path(), name.keptAs) + " and holds its passwords: remove it");
            }
            EXPECT_EQ(summary.files.warnings, warnings) << what;
            EXPECT_TRUE(summary.files.NeedsALook()) << what;
            std::sort(present.begin(), present.end());
            EXPECT_EQ(test::FileNames(dir.path()), present) << what;
        }
    }
}

// The reader asks its source once per block of 64 KiB, and a line may cross a block's edge;
// a source may also hand over fewer bytes, one at a time even, as a pipe does. Every way of
// cutting the input gives the outputs of the file itself.
TEST(ChunkedInputTest, AnyCutOfTheInputGivesTheOutputsOfTheFileItself) {
    std::string config = "<config model=\"CV310\">\r\n<cmd=\"phonebook\" nentries=40>\r\n";
    int entry = 0;
    const auto addEntry = [&] {
        ++entry;
        config += "<entry name=\"N" + std::to_string(entry) + " X\" userid=\"u" +
                  std::to_string(entry) + "\" password=\"p\" phoneextension=\"" +
                  std::to_string(entry) + "\"/>\r\n";
    };
    for (const std::size_t edge : {std::size_t{64 * 1024}, std::size_t{128 * 1024}}) {
        // Lines of padding up to 20 bytes before the edge, so that the next entry's line
        // crosses it.
        while (edge - 20 - config.size() > 200) {
            config += std::string(198, '#') + "\r\n";
        }
        config += std::string(edge - 20 - config.size() - 2, '#') + "\r\n";
        ASSERT_EQ(config.size(), edge - 20);
        addEntry();
        ASSERT_GT(config.size(), edge);
        for (int i = 0; i < 10; ++i) {
            addEntry();
        }
    }
    config += "@End=\"phonebook\"\r\n";
    const std::map<std::string, std::string> whole = OutputsOf(config);
    // The entries whose lines cross the edges: the first goes to the administrators file.
    EXPECT_NE(whole.at(AdminsFileName).find(",u1,"), std::string::npos);
    EXPECT_NE(whole.at(UsersFileName).find(",u12,"), std::string::npos);

    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{65535},
                                    std::size_t{65536}, std::size_t{1} << 20}) {
        test::TempDir dir;
        test::RecordingView view;
        ConversionSummary summary;
        test::ChunkedInput input(config, chunk);
        ConvertInput(input, dir.path(), view, summary);
        EXPECT_TRUE(summary.converted) << chunk;
        EXPECT_EQ(test::OutputFilesIn(dir.path()), whole) << chunk;
        if (chunk >= InputFile::BufferSize) {
            // Three blocks, the last one short; the end line is its last line, read without
            // another call.
            EXPECT_EQ(input.reads, 3) << chunk;
        }
    }
}

}  // namespace
}  // namespace cvr30
