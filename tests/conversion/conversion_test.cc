#include "conversion/conversion.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "conversion/conversiontest.h"
#include "support/testutil.h"

using namespace std::string_literals;

namespace cvr30 {
namespace {

using namespace conversiontest;

// The model code fixes how many leading entries are administrators: with CV740, entries 1 to 5 go
// to the administrators file and 6 to 12 to the users and routes files. The split depends on
// position, since every entry here has security=0.
TEST_F(ConversionTest, TwelveEntriesOfACV740GoFiveToAdministratorsAndSevenToUsers) {
    std::vector<std::string> lines = {"<settings model=\"CV740\" version=\"2.1\">",
                                      "hostname=\"fax1\"",  // a key at the end of a longer word
                                      "<cmd=\"phonebook\" nentries=12 >"};
    for (int i = 1; i <= 12; ++i) {
        lines.push_back(Entry(i));
    }
    lines.push_back("@End=\"phonebook\"");
    // This line follows the end line, so it must reach neither the output files nor the log; the
    // exact log size below would reveal it.
    lines.push_back("name=\"after the end\"");
    const ConversionSummary summary = Convert(Config(lines));

    EXPECT_TRUE(summary.converted);
    EXPECT_EQ(summary.modelCode, "CV740");
    EXPECT_EQ(summary.adminEntries, 5);
    EXPECT_EQ(summary.ordinaryEntries, 7);
    EXPECT_EQ(view_.captions, std::vector<std::string>{"CV740"});
    // The maximum comes from the nentries=12 text, while the steps below come from the entries
    // really converted. The two agree here because the count is right.
    EXPECT_EQ(view_.progressMax, 12);
    EXPECT_EQ(view_.progressStep, 1);
    EXPECT_EQ(view_.progressResets, 1);  // before the steps, which it would zero
    EXPECT_EQ(view_.steps, 12);
    EXPECT_TRUE(view_.warnings.empty());

    // The administrators file ends its lines with CR LF and starts with a note above the column
    // header. The users and routes files end theirs with LF, so the line ends in these expected
    // texts must not be made alike.
    std::string admins = AdminsHead();
    for (int i = 1; i <= 5; ++i) {
        admins += UsersOf(i) + "\r\n";
    }
    std::string users = UsersHead();
    std::string routes = RoutesHead();
    for (int i = 6; i <= 12; ++i) {
        users += UsersOf(i) + "\n";
        routes += RoutesOf(i) + "\n";
    }
    EXPECT_EQ(Admins(), admins);
    EXPECT_EQ(Users(), users);
    EXPECT_EQ(Routes(), routes);

    // The log: the count, every body line as read with its password masked, the end.
    ASSERT_EQ(view_.log.size(), 1u + 13 + 1);
    EXPECT_EQ(view_.log.front(), "Total Records To Process: 12");
    // Index 0 of the log is the count, so body line n stands at index n: entry 3 at 3 and the end
    // line, the thirteenth body line, at 13. The mask has eight asterisks although pw3 has three
    // characters, so it does not give away the length.
    std::string masked = Entry(3);
    masked.replace(masked.find("pw3"), 3, "********");
    // A line as the file holds it, without its line end and the buffer's NUL bytes.
    EXPECT_EQ(view_.log[3], masked);
    EXPECT_EQ(view_.log[13], "@End=\"phonebook\"");
    EXPECT_EQ(view_.log.back(), "At this line, we have processed all users records");
}

// The line with phoneextension completes an entry, which is why the extension comes last in each
// case. Until then, attributes from earlier lines are kept, and after it they must be cleared.
TEST_F(ConversionTest, AttributesMaySpreadOverLinesButNeverReachTheNextEntry) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;  // the body after the two administrator entries
        std::string users;               // without the three fixed columns
        std::string routes;
    };
    const Case cases[] = {
        {"values collect over the lines of one entry",
         {"name=\"Ann Lee\" userid=\"ann\"", "\temailaddress=\"ann@example.org\" password=\"a1\"",
          "phonenumber=\"5550100\" security=0", "phoneextension=\"200\""},
         "User,ann,a1,Ann Lee,ann@example.org,200,5550100",
         "5550100,ann,Email,ann@example.org"},
        {"an entry without emailaddress, phonenumber and password gets none of them",
         {"name=\"Bob Roe\" userid=\"bob\" phoneextension=\"201\" security=1"},
         "Admin,bob,,Bob Roe,,201,",
         ",bob,Email,"},
        {"an entry without userid and name gets none",
         {"phonenumber=\"5550102\" emailaddress=\"c@example.org\" phoneextension=\"202\""},
         "User,,,,c@example.org,202,5550102",
         "5550102,,Email,c@example.org"},
        {"a value given twice in one entry keeps the later",
         {"userid=\"first\" name=\"A B\"", "userid=\"second\" phoneextension=\"203\""},
         "User,second,,A B,,203,",
         ",second,Email,"},
    };
    // Each case follows an ordinary entry that has every attribute.
    for (const Case& c : cases) {
        // Entry 3 fills every attribute, so one that is not cleared would appear in the next line.
        // In the Bob case, a leftover phone number would put 5553 where the expected line has an
        // empty column.
        std::vector<std::string> body = {Entry(3)};
        body.insert(body.end(), c.lines.begin(), c.lines.end());
        Convert(WithTwoAdmins(body));
        // Two ordinary lines are expected, first that of entry 3 and then that of the case, so the
        // helper for a single users line does not fit here.
        EXPECT_EQ(Users(), UsersHead() + UsersOf(3) + "\n" + c.users + Fixed + "\n") << c.what;
        EXPECT_EQ(Routes(), RoutesHead() + RoutesOf(3) + "\n" + c.routes + "\n") << c.what;
    }
}

TEST_F(ConversionTest, TheNameIsScannedLikeTheOtherValues) {
    // These cover names with several blanks, one blank or none, and the special results: an empty
    // quoted name or one holding #$A gives EmptyValue, 60 characters are cut to 50, and a missing
    // closing quote lets the name run to the line end.
    const std::pair<std::string, std::string> cases[] = {
        // name line -> Full Name column
        {"name=\"Person 000009 Example\" phonenumber=\"1\"", "Person 000009 Example"},
        {"name=\"Mary Ann Richardson-Smith\" userid=\"mars\"", "Mary Ann Richardson-Smith"},
        {"name=\"Jones\"", "Jones"},  // a line without a second blank
        {"userid=\"u\" name=\"Ann Marie Lee\"", "Ann Marie Lee"},
        {"name=\"\" userid=\"u\"", E},
        {"name=\"" + std::string(60, 'n') + "\"", std::string(50, 'n')},
        {"name=\"Ann #$A Lee\"", E},
        {"name=\"no closing quote", "no closing quote"},
    };
    for (const auto& [line, fullName] : cases) {
        // The name lines hold no extension, so the second line is needed to complete the entry and
        // have it written.
        Convert(WithTwoAdmins({line, "phoneextension=\"7\""}));
        const std::string users = OnlyUsersLine();
        // Type, Username, Password, then the Full Name column.
        std::size_t at = 0;
        // Moves past three commas to the start of the Full Name column. In "User,u,,Ann Marie
        // Lee," the position ends on the A, and the next comma closes the column; this works
        // because no name in the cases contains a comma.
        for (int comma = 0; comma < 3; ++comma) {
            at = users.find(',', at) + 1;
        }
        EXPECT_EQ(users.substr(at, users.find(',', at) - at), fullName) << line;
    }
}

TEST_F(ConversionTest, ValuesFollowTheScanningRules) {
    struct Case {
        const char* what;
        std::string line;  // completes one ordinary entry
        std::string users;
    };
    // Each line carries its own phoneextension, so it is a complete entry. Security counts as
    // Admin when the character right after the equals sign is 1: a quote or the carriage return
    // there gives User. An attribute that is absent leaves its column empty, while one present but
    // empty gives EmptyValue, or 0000 for the extension.
    const Case cases[] = {
        {"security 1 makes the type Admin",
         "name=\"A B\" userid=\"u\" security=1 phoneextension=\"7\"", "Admin,u,,A B,,7,"},
        {"a quote after security is the security value",
         "name=\"A B\" userid=\"u\" security=\"1\" phoneextension=\"7\"", "User,u,,A B,,7,"},
        {"security at the end of the line takes its carriage return",
         "name=\"A B\" userid=\"u\" phoneextension=\"7\" security=", "User,u,,A B,,7,"},
        {"an extension that starts with a letter is 0000",
         "name=\"A B\" userid=\"u\" phoneextension=\"ext7\"", "User,u,,A B,,0000,"},
        {"an empty quoted extension is 0000", "name=\"A B\" userid=\"u\" phoneextension=\"\"",
         "User,u,,A B,,0000,"},
        {"an extension is cut at its quote", "name=\"A B\" userid=\"u\" phoneextension=\"12x\" z",
         "User,u,,A B,,12x,"},
        {"a name on a line with fewer than two blanks is read whole",
         "name=\"Jones\" userid=\"u\"\tphoneextension=\"7\"", "User,u,,Jones,,7,"},
        {"an empty quoted value is EmptyValue",
         "name=\"A B\" emailaddress=\"\" userid=\"u1\" phoneextension=\"7\"",
         "User,u1,,A B," + E + ",7,"},
        {"a value holding #$A is EmptyValue", "name=\"A B\" userid=\"u#$A1\" phoneextension=\"7\"",
         "User," + E + ",,A B,,7,"},
        {"dropped characters pull in nothing after the quote",
         "name=\"A B\" userid=\"\xe9u\tv\" password=\"p\" phoneextension=\"7\"",
         "User,uv,p,A B,,7,"},
        {"a value is cut to 50 characters",
         "name=\"A B\" userid=\"" + std::string(60, 'x') + "\" phoneextension=\"7\"",
         "User," + std::string(50, 'x') + ",,A B,,7,"},
        {"a value without a closing quote runs to the line end",
         "name=\"A B\" phoneextension=\"7\" userid=\"open", "User,open,,A B,,7,"},
    };
    for (const Case& c : cases) {
        view_ = test::RecordingView();
        Convert(WithTwoAdmins({c.line}));
        EXPECT_EQ(OnlyUsersLine(), c.users + Fixed + "\n") << c.what;
    }
}

// A wrong or missing count must not change what is converted. Every case has the same three
// entries, so the steps and the users file stay the same while the logged number and the bar's
// maximum vary.
TEST_F(ConversionTest, TheCountOnlyDrivesTheLogAndTheProgressBar) {
    struct Case {
        std::string countText;
        // Kept as text because it is compared with the end of the log line, and it can differ from
        // the bar's maximum: -1234 is logged with its sign, yet the maximum is 0.
        std::string logged;
        int progressMax;
    };
    // A dollar sign starts a hexadecimal number, so $1F is 1 * 16 + 15 = 31. A quoted number does
    // not parse and counts as 0, just like a missing key.
    const Case cases[] = {
        {"nentries=25 more", "25", 25},
        {"nentries=-5", "5", 5},  // ended by the line's carriage return: no sign
        {"nentries=\"25\"", "0", 0},
        {"nentries=0", "0", 0},
        {"nentries=-1234", "-1234", 0},  // five characters that are all digits keep the sign
        {"nentries=$1F", "31", 31},
        {"no count here", "0", 0},
    };
    for (const Case& c : cases) {
        view_ = test::RecordingView();
        const ConversionSummary summary =
            Convert(Config({"model=\"CV310\"", "cmd=\"phonebook\" " + c.countText, Entry(1),
                            Entry(2), Entry(3), "@End=\"phonebook\""}));
        EXPECT_EQ(view_.log.front(), "Total Records To Process: " + c.logged) << c.countText;
        EXPECT_EQ(view_.progressMax, c.progressMax) << c.countText;
        EXPECT_EQ(view_.progressStep, 1) << c.countText;
        // One step for each entry found, not for each one announced: three steps even when the
        // count says 25 or 0.
        EXPECT_EQ(view_.steps, 3) << c.countText;
        // CV310 has two administrator accounts, so of the three entries one is left as ordinary.
        EXPECT_EQ(summary.ordinaryEntries, 1) << c.countText;
        EXPECT_EQ(Users(), UsersHead() + UsersOf(3) + "\n") << c.countText;
    }
}

TEST_F(ConversionTest, TheModelCodeDecidesTheAdministratorEntries) {
    struct Case {
        std::string header, caption;
        int admins;
    };
    // The code is compared with its case, so cv960 gets the default of 2 instead of 9, as does the
    // unknown XY123. In the line without the key, the tab is dropped first, giving "<config
    // version=1>", whose characters 7 to 11 are "g ver". The last header also loses its tab and
    // its \xff byte; its literal is split because the hex escape would otherwise take in the
    // digits 20.
    const Case cases[] = {
        {"model=\"CV310\"", "CV310", 2},
        {"model=\"CV312\"", "CV312", 2},
        {"model=\"CV314\"", "CV314", 2},
        {"model=\"CV520\"", "CV520", 3},
        {"model=\"CV522\"", "CV522", 3},
        {"model=\"CV740\"", "CV740", 5},
        {"model=\"CV960\"", "CV960", 9},
        {"model=\"cv960\"", "cv960", 2},
        {"model=\"XY123\"", "XY123", 2},
        // Without the key the code is characters 7 to 11 of the filtered line.
        {"<conf\tig version=1>", "g ver", 2},
        {"\tmodel=\"CV5\xff"
         "20\"",
         "CV520", 3},
    };
    for (const Case& c : cases) {
        view_ = test::RecordingView();
        std::vector<std::string> lines = {c.header, "cmd=\"phonebook\" nentries=10"};
        // Ten entries are one more than the largest administrator count, so even CV960 leaves one
        // ordinary entry and each split can be checked.
        for (int i = 1; i <= 10; ++i) {
            lines.push_back(Entry(i));
        }
        lines.push_back("@End=\"phonebook\"");
        const ConversionSummary summary = Convert(Config(lines));
        EXPECT_EQ(view_.captions, std::vector<std::string>{c.caption}) << c.header;
        EXPECT_EQ(summary.adminEntries, c.admins) << c.header;
        EXPECT_EQ(summary.ordinaryEntries, 10 - c.admins) << c.header;
    }
}

// CV960 takes up to nine administrators but only two entries exist. Both go to the administrators
// file, and the other two files are still written with just their headers.
TEST_F(ConversionTest, FewerEntriesThanAdministratorAccounts) {
    Convert(Config({"model=\"CV960\"", "cmd=\"phonebook\" nentries=2", Entry(1), Entry(2),
                    "@End=\"phonebook\""}));
    EXPECT_EQ(Admins(), AdminsHead() + UsersOf(1) + "\r\n" + UsersOf(2) + "\r\n");
    EXPECT_EQ(Users(), UsersHead());
    EXPECT_EQ(Routes(), RoutesHead());
}

// An entry completed on the end line itself is written before the conversion stops. Entry 4 comes
// after that line and must not appear.
TEST_F(ConversionTest, AnEndLineThatCompletesAnEntryWritesIt) {
    Convert(WithTwoAdmins({Entry(3) + " @End=\"phonebook\"", Entry(4)}));
    EXPECT_EQ(Users(), UsersHead() + UsersOf(3) + "\n");
}

TEST_F(ConversionTest, ThePhonebookCommandIsSearchedFromTheSecondLine) {
    // The first line's phonebook key does not count; with no other, there is no phonebook.
    try {
        Convert(Config(
            {"model=\"CV310\" cmd=\"phonebook\" nentries=1", Entry(1), "@End=\"phonebook\""}));
        // FAIL leaves the test function at once, so the check after the try block runs only when
        // the expected error was thrown.
        FAIL() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(),
                     "The configuration file holds no phonebook (no line with cmd=\"phonebook\")");
    }
    EXPECT_TRUE(view_.log.empty());
}

TEST_F(ConversionTest, TheLogGetsEachLineWithoutItsLineEndAndCutBeforeANulByte) {
    const std::string head = "model=\"CV310\"\r\ncmd=\"phonebook\" nentries=1\r\n";
    const std::pair<std::string, std::string> cases[] = {
        {"plain\r\n", "plain"},
        {"lf only\n", "lf only"},
        {"two cr\r\r\n", "two cr\r"},
        {"a\0b\r\n"s, "a"},
        {"\0hidden\n"s, ""},
        {"\r\n", ""},
        {"lone\rcr\n", "lone\rcr"},
        {"pw password=\"x\0y\"\n"s, "pw password=\"********\""},
        {"password=\"ab\0cd\"name=\"x\"\r\n"s, "password=\"********\"name=\"x\""},
        {"password=\"ab\"\0name=\"x\"\r\n"s, "password=\"********\""},
    };
    for (const auto& [line, logged] : cases) {
        view_.log.clear();
        Convert(head + line + "@End=\"phonebook\"\r\n");
        ASSERT_EQ(view_.log.size(), 4u) << testing::PrintToString(line);
        EXPECT_EQ(view_.log[1], logged) << testing::PrintToString(line);
        EXPECT_EQ(view_.log[2], "@End=\"phonebook\"");
    }
}

TEST_F(ConversionTest, PasswordsAreMaskedInTheLogOnly) {
    // The second line's password has no closing quote of its own, so its value runs to the quote
    // that opens the extension and becomes "open end phoneextension=". The extension is still
    // found on the same line and read as 9.
    Convert(WithTwoAdmins({"userid=\"u\" password=\"s3cr3t\" x password=\"again\" security=0",
                           "password=\"open end phoneextension=\"9\""}));
    EXPECT_EQ(view_.log[3],
              "userid=\"u\" password=\"********\" x password=\"********\" security=0");
    // The mask replaces the text up to that same quote, so the key phoneextension disappears from
    // the log and 9 with its closing quote is left over.
    EXPECT_EQ(view_.log[4], "password=\"********\"9\"");
    // The entry itself still has the real password (the second line's value ends at its quote).
    EXPECT_EQ(OnlyUsersLine(), "User,u,open end phoneextension=,,,9," + Fixed + "\n");
    // Searches the whole log, so a password that slipped out through some other message would be
    // found too.
    for (const std::string& line : view_.log) {
        EXPECT_EQ(line.find("s3cr3t"), std::string::npos);
        EXPECT_EQ(line.find("again"), std::string::npos);
    }
}

TEST_F(ConversionTest, AFileOfAnotherNameIsConverted) {
    // The file to convert is the one given, whatever its name and whatever else is beside it.
    const ConversionSummary summary = Convert(WithTwoAdmins({Entry(3)}), "cfgtxtfile.txt");
    EXPECT_TRUE(summary.converted);
    EXPECT_FALSE(test::Exists(in_ / "cfgtxtfile"));
    EXPECT_EQ(Users(), UsersHead() + UsersOf(3) + "\n");
}

// A path that is no file is reported by converted being false, not by an exception. The earlier
// users file must keep its text and no routes file may appear beside it.
TEST_F(ConversionTest, AMissingFileOrAFolderTouchesNothing) {
    test::WriteFile(out_ / UsersFileName, "earlier run\n");
    test::MakeFolder(in_ / "cfgtxtfile");
    for (const std::string& path : {in_ / "missing", in_ / "cfgtxtfile", std::string()}) {
        const ConversionSummary summary = test::Convert(path, out_.path(), view_);
        EXPECT_FALSE(summary.converted) << path;
    }
    EXPECT_EQ(Users(), "earlier run\n");
    EXPECT_FALSE(test::Exists(out_ / RoutesFileName));
    EXPECT_TRUE(view_.log.empty());
    // No caption and no progress reset: the refusal comes before anything is shown in the view.
    EXPECT_TRUE(view_.captions.empty());
    EXPECT_EQ(view_.progressResets, 0);
}

TEST_F(ConversionTest, ALongOutputFolderIsUsedWhole) {
    std::string folder = out_.path();
    // Each level is created as it is added, since the next one needs its parent to exist. The loop
    // ends once the path is longer than 100 characters, so a path cut at that length would miss
    // the folder.
    while (folder.size() <= 100) {
        folder = JoinPath(folder, "a-rather-long-folder-name");
        test::MakeFolder(folder);
    }
    input_ = in_ / "cfgtxtfile";
    test::WriteFile(input_, WithTwoAdmins({Entry(3)}));
    // Calls the conversion directly because the fixture's own Convert and Users always work with
    // the temporary output folder, not with a folder below it.
    test::Convert(input_, folder, view_);
    EXPECT_EQ(test::ReadFile(folder + "/" + UsersFileName), UsersHead() + UsersOf(3) + "\n");
}

// Only a run that reaches the phonebook's end line puts its files in place: a body line that is
// too long, or a file that ends before its end line, leaves the earlier run's files exactly as
// they were, whatever was converted before the stop, and the summary says so.
TEST_F(ConversionTest, ABodyOverflowLeavesTheEarlierFilesAsTheyWere) {
    // The earlier run uses entry 5, which the failing runs do not contain, so any file that they
    // replaced would differ from this snapshot.
    Convert(WithTwoAdmins({Entry(5)}));
    const std::map<std::string, std::string> earlier = test::OutputFilesIn(out_.path());
    // One tail is a line of 256 bytes, one over the limit of 255; the other is a last line without
    // a line end or an end command. Both stop the run with the same message.
    for (const std::string& tail : {std::string(256, 'x') + "\r\n", std::string("no end line")}) {
        view_ = test::RecordingView();
        // Passed in by reference, because a run that ends in an exception returns nothing; the
        // counts up to the stop can be read from it afterwards.
        ConversionSummary summary;
        input_ = in_ / "cfgtxtfile";
        test::WriteFile(input_, Config({"model=\"CV310\"", "cmd=\"phonebook\" nentries=4", Entry(1),
                                        Entry(2), Entry(3), Entry(4)}) +
                                    tail);
        try {
            ConvertConfigFile(input_, out_.path(), view_, summary);
            FAIL() << "no error";
        } catch (const ConversionError& error) {
            EXPECT_STREQ(error.what(), "Range check error");
        }
        EXPECT_EQ(test::OutputFilesIn(out_.path()), earlier);
        // Comparing the names as well shows that the stopped run left no additional file in the
        // folder.
        EXPECT_EQ(test::FileNames(out_.path()), test::OutputNames);
        EXPECT_FALSE(summary.converted);
        // All four entries were converted before the stop: two administrators and two ordinary
        // ones, which matches the four steps below.
        EXPECT_EQ(summary.ordinaryEntries, 2);
        EXPECT_EQ(summary.files.folder, out_.path());
        EXPECT_EQ(summary.files.names.size(), 3u);
        // The summary names the folder and the three files even though none was replaced, so a
        // caller has to ask AnyReplaced and cannot go by the list being filled.
        EXPECT_FALSE(summary.files.AnyReplaced());
        EXPECT_EQ(view_.steps, 4);
    }
}

TEST_F(ConversionTest, ProblemsBeforeThePhonebookStopWithAMessageThatSaysWhat) {
    const std::string noPhonebook =
        "The configuration file holds no phonebook (no line with cmd=\"phonebook\")";
    const std::string notConfig = "The file does not look like a CVR30 configuration file";
    const std::string binaryLine = "its first line holds binary bytes";
    // The start of a program file: a header of binary bytes, then more of them.
    const std::string program =
        "\x7f"
        "ELF\x02\x01\x01"s +
        std::string(9, '\0') + "\x03\x00\x3e\x00" + std::string(400, '\x01');
    struct Case {
        std::string config, message, detail;
    };
    const Case cases[] = {
        {"", "The configuration file is empty", ""},
        {"model=\"CV310\"", "The configuration file ends before its first line ends", ""},
        {std::string(300, 'm') + "\n", "Line 1 of the configuration file is longer than 255 bytes",
         ""},
        {"model=\"CV310\"\n", noPhonebook, ""},
        {"model=\"CV310\"\nsettings\n" + std::string(256, 's') + "\ncmd=\"phonebook\"\n",
         "Line 3 of the configuration file is longer than 255 bytes", ""},
        {"model=\"CV310\"\nsettings\ncmd=\"phone", noPhonebook, ""},
        // Binary bytes on the first line: whatever stops the run before a phonebook says so.
        {program, notConfig, binaryLine},
        {"PK\x03\x04\x14\0\x08\0\n" + std::string(100, 'x') + "\n", notConfig, binaryLine},
        {"\0\0\0"s, notConfig, binaryLine},
        // Tabs and line ends are no binary bytes.
        {"model=\"CV310\"\tx\r\n", noPhonebook, ""},
    };
    for (const Case& c : cases) {
        view_ = test::RecordingView();
        try {
            Convert(c.config);
            ADD_FAILURE() << "no error for '" << c.config << "'";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.what(), c.message) << c.config;
            EXPECT_EQ(error.detail(), c.detail) << c.config;
        }
        // No file was put in place.
        EXPECT_TRUE(test::FileNames(out_.path()).empty()) << c.config;
    }
}

TEST_F(ConversionTest, AFirstLineOfBinaryBytesBeforeAPhonebookIsConverted) {
    // The header is not what a device writes, but the phonebook is: it converts as ever.
    const ConversionSummary summary =
        Convert(Config({"\x01\x02model=\"CV310\"\0", "<cmd=\"phonebook\" nentries=3>",
                        Entry(1, "1"), Entry(2, "1"), Entry(3), "@End=\"phonebook\""}));
    EXPECT_TRUE(summary.converted);
    EXPECT_EQ(summary.modelCode, "CV310");
    EXPECT_EQ(OnlyUsersLine(), UsersOf(3) + "\n");
}

// The input is the users file of the same output folder, so putting the results in place would
// overwrite it. Unlike a missing input, this throws, and the configuration text must still be
// there afterwards.
TEST_F(ConversionTest, AnOutputFileIsNeverConvertedOntoItself) {
    const std::string config = WithTwoAdmins({Entry(3)});
    input_ = out_ / UsersFileName;
    test::WriteFile(input_, config);
    EXPECT_THROW(test::Convert(input_, out_.path(), view_), ConversionError);
    EXPECT_EQ(test::ReadFile(input_), config);
}

TEST_F(ConversionTest, TheExampleFileGivesTheCommittedOutputs) {
    // Converts the example file where it lies, without writing an input of its own. The counts are
    // those of a CV740 with twelve entries, 5 + 7, and the files are then compared with the stored
    // outputs.
    const ConversionSummary summary = test::Convert(test::ExamplePath(), out_.path(), view_);
    EXPECT_TRUE(summary.converted);
    EXPECT_EQ(summary.modelCode, "CV740");
    EXPECT_EQ(summary.adminEntries, 5);
    EXPECT_EQ(summary.ordinaryEntries, 7);
    EXPECT_EQ(view_.steps, 12);
    test::ExpectExampleOutputs(out_.path());
}

}  // namespace
}  // namespace cvr30
