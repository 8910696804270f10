/*
 * Runs phonebook conversions on small made-up files and compares the findings they report, in
 * order and mostly word for word. The fixture tests join entry texts into a body, write it with a
 * header to a temporary file, convert that file and read the findings that a recording view
 * collected. The view keeps adding over the conversions of one test, so a test that converts in a
 * loop clears it before each round. The tests after these call the UTF-8 letter search, the
 * duplicate index, the text arena, the memory pool and the findings list directly, and compare
 * them with tables or a simple reference model.
 */
#include "conversion/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conversion/addresssanitizer.h"
#include "conversion/conversion.h"
#include "support/faultyfiles.h"
#include "support/testutil.h"

using namespace std::string_literals;

namespace cvr30 {
namespace {

using Attr = std::optional<std::string>;
// Leaves the attribute out of the entry altogether. An empty string is something else: it would be
// written as key="".
const Attr None;

// One entry over two lines, as a device writes it; an attribute without a value is left out.
std::string EntryLines(const Attr& name, const Attr& phonenumber, const Attr& email,
                       const Attr& userid, const Attr& password, const Attr& security,
                       const std::string& extension) {
    // The two lines are gathered apart because the entry breaks after emailaddress: name,
    // phonenumber and emailaddress stand on the first, the rest on the second.
    std::string first, second;
    // The value goes in as it is, with no escaping, so a test can place control bytes and high
    // bytes in the file. The blank after the closing quote parts it from the next key.
    const auto put = [](std::string& line, const char* key, const Attr& value) {
        if (value) {
            line += std::string(key) + "=\"" + *value + "\" ";
        }
    };
    put(first, "name", name);
    put(first, "phonenumber", phonenumber);
    put(first, "emailaddress", email);
    put(second, "userid", userid);
    put(second, "password", password);
    // Written without quotes, as in security=1, which is why it does not go through put.
    if (security) {
        second += "security=" + *security + " ";
    }
    // The extension comes last and is a plain string, so unlike the other attributes it cannot be
    // left out.
    return first + "\r\n" + second + "phoneextension=\"" + extension + "\"\r\n";
}

// An entry that draws no finding of its own: Person(5, "eve") has the name "Person 5", phone
// number 5550105, password pw5, security 1 and extension 205. Different values of i give different
// phone numbers, but the caller must keep the userids apart, and must not give 555010i to another
// entry unless a duplicate is wanted.
std::string Person(int i, const std::string& userid) {
    const std::string n = std::to_string(i);
    return EntryLines("Person " + n, "555010" + n, userid + "@example.com", userid, "pw" + n, "1",
                      "20" + n);
}

// GoogleTest makes a new fixture object for each TEST_F, so each test starts with its own
// directories and an empty view.
class CheckTest : public ::testing::Test {
protected:
    // Converts a phonebook of the given body. The announced count is passed apart from the body,
    // so a test can let the two disagree. The default header names a known model that takes the
    // first two entries as administrators, which is why many bodies start with two filler entries
    // and put the case under test in entry 3.
    void Convert(const std::string& body, int announced,
                 const std::string& header = "model=\"CV310\"") {
        // The closing @End line is always written here. Tests of a phonebook that breaks off must
        // therefore write their file themselves.
        test::WriteFile(in_ / "cfgtxtfile",
                        header + "\r\ncmd=\"phonebook\" nentries=" + std::to_string(announced) +
                            "\r\n" + body + "@End=\"phonebook\"\r\n");
        // The summary is replaced by each run, while the view goes on collecting.
        summary_ = test::Convert(in_ / "cfgtxtfile", out_.path(), view_);
    }

    test::TempDir in_;
    test::TempDir out_;
    // Holds the findings and log lines of all conversions since it was last cleared.
    test::RecordingView view_;
    ConversionSummary summary_;
};

// Each entry but the second is built to trip one check, so a change in any one rule shows up as
// one differing line.
TEST_F(CheckTest, EachEntryShowsItsFinding) {
    // Entry 2 differs from entry 1 in its security of 1, which is why it has no finding. Entry 8
    // repeats the userid of entry 3, and entry 9 the phone number of entry 4.
    const std::string body =
        // 1, 2: the administrator entries of a CV310
        EntryLines("Modem Admin", "5550001", "fax@example.com", "adm1", "pa", "0", "101") +
        EntryLines("Modem Admin", "5550002", "fax@example.com", "adm2", "pb", "1", "102") +
        EntryLines("Anna M\xc3\xbcller", "5550103", "abrown@example.com", "abrown", "p3", "0",
                   "203") +
        EntryLines(std::string(55, 'n'), "5550104", "b@example.com", "bcole", "p4", "0", "204") +
        EntryLines("Person 5", "5550105", "c@example.com", "cdiaz", "pw#$A5", "0", "205") +
        EntryLines("Person 6", "5550106", None, "dfox", "p6", "0", "206") +
        EntryLines("Person 7", "5550107", "e@example.com", "egray", "p7", "0", "ext7") +
        Person(8, "abrown") +
        EntryLines("Person 9", "5550104", "f@example.com", "fhill", "p9", "0", "209") +
        EntryLines("Person 10", "5550110", "fax-at-example.com", "gip", "p10", "0", "210") +
        EntryLines("Person 11", "5550111", "h@example.com", "hjones", "p\t11", "0", "211") +
        EntryLines("Person 12", "5550112", "i@example.com", None, "p12", "0", "212") +
        EntryLines("Person 13", "5550113", "j@example.com", "jkim", "p13", None, "213");
    // One more than the 13 entries of the body, which draws the count finding at the end.
    Convert(body, 14);

    // Findings come in entry order, with those about the whole file last. In entry 3 the two bytes
    // of the UTF-8 letter are both dropped, which turns the name into "Anna Mller" and also gives
    // the finding about the file. A password appears as the same eight stars on both sides, even
    // where the value changed.
    const std::vector<std::string> expected = {
        "entry 1 (userid adm1): administrator entry written with the type User",
        "entry 3 (userid abrown): name lost characters: \"Anna M\xc3\xbcller\" -> \"Anna Mller\"",
        "entry 4 (userid bcole): name cut at 50 characters",
        "entry 5 (userid cdiaz): password emptied by \"#$A\"",
        "entry 6 (userid dfox): emailaddress missing from the entry",
        "entry 7 (userid egray): phoneextension \"ext7\" replaced by \"0000\"",
        "entry 8 (userid abrown): userid also in entry 3",
        "entry 9 (userid fhill): phonenumber \"5550104\" also routed for entry 4",
        "entry 10 (userid gip): emailaddress \"fax-at-example.com\" has no \"@\"",
        "entry 11 (userid hjones): password lost characters: \"********\" -> \"********\"",
        "entry 12 (no userid): userid missing from the entry",
        "entry 13 (userid jkim): security missing from the entry",
        // The name of entry 3 is in UTF-8, as an editor re-saves a file.
        "the file seems re-encoded by an editor: \"\xc3\xbc\" (c3 bc) in entry 3's name is how "
        "UTF-8 writes \"\xfc\" (fc); convert the file as fetched from the device, not a copy "
        "that an editor saved",
        "the phonebook announces 14 entries but 13 were converted",
    };
    EXPECT_EQ(view_.FindingLines(), expected);
    // Runs parallel to the expected lines: the kind at index i belongs to the text at index i.
    const FindingKind kinds[] = {
        FindingKind::AdministratorAsUser,
        FindingKind::CharactersDropped,
        FindingKind::ValueCut,
        FindingKind::ValueEmptied,
        FindingKind::AttributeMissing,
        FindingKind::ExtensionReplaced,
        FindingKind::DuplicateUserid,
        FindingKind::DuplicatePhonenumber,
        FindingKind::EmailWithoutAt,
        FindingKind::CharactersDropped,
        FindingKind::AttributeMissing,
        FindingKind::AttributeMissing,
        FindingKind::ReencodedFile,
        FindingKind::CountMismatch,
    };
    // An ASSERT, since the loop below indexes the findings by the length of the table and would
    // run past their end if there were fewer.
    ASSERT_EQ(view_.findings.size(), std::size(kinds));
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        EXPECT_EQ(view_.findings[i].kind, kinds[i]) << expected[i];
    }
    // The passwords of entries 11 and 5, the two whose findings concern a password, must not show
    // up in any text.
    for (const Finding& finding : view_.findings) {
        EXPECT_EQ(finding.Text().find("p\t11"), std::string::npos);
        EXPECT_EQ(finding.Text().find("pw#$A5"), std::string::npos);
    }
}

// The counterpart of the test above: values close to a limit that must stay silent. Entry 3 shares
// its phone number with administrator entry 1 and is no duplicate, whereas two ordinary entries
// with one number are.
TEST_F(CheckTest, AConversionThatCarriesEverythingOverHasNoFinding) {
    // Commas, administrator entries with security 1, an ordinary one with security 1, a route
    // number that an administrator entry also has, values of exactly 50 characters, blanks.
    const std::string body =
        EntryLines("Modem Admin", "5550001", "fax@example.com", "adm1", "p,a", "1", "101") +
        EntryLines("Okafor, Kim", "5550002", "fax@example.com", "adm2", "pb", "1", "102") +
        EntryLines("Lee, Al", "5550001", "al@example.com", "al", "p,q", "1", "203") +
        EntryLines(std::string(50, 'n'), "5550104", std::string(38, 'e') + "@example.com",
                   std::string(50, 'u'), std::string(50, 'p'), "0", "204") +
        EntryLines("   ", "  5550105 ", " e@x ", " eve ", " ", "0", "205");
    // The address of entry 4 is 38 characters plus the 12 of "@example.com", so it has exactly 50
    // like the name, userid and password beside it. The limit itself is still allowed.
    Convert(body, 5);
    EXPECT_EQ(view_.FindingLines(), std::vector<std::string>{});
    // The quoted fields reach both files.
    EXPECT_NE(test::ReadFile(out_ / AdminsFileName).find(",\"p,a\",Modem Admin,"),
              std::string::npos);
    // Quotes are put around just the field that holds a comma: the password pb stays bare next to
    // the quoted name.
    EXPECT_NE(test::ReadFile(out_ / AdminsFileName).find(",pb,\"Okafor, Kim\","),
              std::string::npos);
}

// The file is written directly because Convert would add the @End line. It stops in the middle of
// an attribute of entry 4, so that entry does not count and the finding speaks of 3 entries.
TEST_F(CheckTest, AFileCutShortSaysHowMuchWasRead) {
    test::WriteFile(in_ / "cfgtxtfile", "model=\"CV310\"\r\ncmd=\"phonebook\" nentries=12\r\n" +
                                            Person(1, "a") + Person(2, "b") + Person(3, "a") +
                                            "name=\"Person 4\" phonen");
    // The findings must reach the view although the run ends in an exception. They say "read"
    // where a finished conversion says "converted".
    EXPECT_THROW(test::Convert(in_ / "cfgtxtfile", out_.path(), view_), ConversionError);
    // Nothing was converted: the run stopped, and the files were left as they were.
    EXPECT_EQ(view_.FindingLines(),
              (std::vector<std::string>{"entry 3 (userid a): userid also in entry 1",
                                        "the phonebook announces 12 entries but 3 were read"}));
}

// All entries and the @End line are read here, and the failure comes only when the output is moved
// to its final name. The wording must still be "read", as it depends on the files being in place
// and not on how far the reading got.
TEST_F(CheckTest, ARunThatReachesTheEndButCannotPutItsFilesInPlaceSaysRead) {
    test::WriteFile(in_ / "cfgtxtfile", "model=\"CV310\"\r\ncmd=\"phonebook\" nentries=4\r\n" +
                                            Person(1, "a") + Person(2, "b") + Person(3, "c") +
                                            "@End=\"phonebook\"\r\n");
    test::FaultySink sink;
    // Makes the first rename fail.
    sink.FailAt(test::SinkCall::Rename, 1);
    // Handed in by reference, so it still holds the findings after the throw. A returned summary
    // would be lost with the exception.
    ConversionSummary summary;
    EXPECT_THROW(ConvertConfigFile(in_ / "cfgtxtfile", out_.path(), view_, summary, &sink),
                 IoError);
    // An ASSERT, because the next line takes the first finding without looking at the size.
    ASSERT_EQ(summary.findings.size(), 1u);
    EXPECT_EQ(summary.findings[0].Text(), "the phonebook announces 4 entries but 3 were read");
}

// An unknown or absent model code does not stop the conversion: it goes on with two administrator
// entries and says so in a finding.
TEST_F(CheckTest, AModelCodeOutsideTheTableIsAFinding) {
    struct Case {
        std::string header;
        std::vector<std::string> findings;
    };
    // The common end of each expected text, which tells the user what was assumed in place of the
    // model's own count.
    const std::string taken = "; the first 2 entries were taken as administrators";
    // The comparison is exact and minds case: CV740 is known but cv740 is not. The known codes
    // have an empty list, so they must convert without any finding.
    const Case cases[] = {
        {"model=\"CV741\" fwversion=\"3.08\"",
         {"model code CV741 is not one this tool knows" + taken}},
        {"model=\"CVR50\"", {"model code CVR50 is not one this tool knows" + taken}},
        {"model=\"cv740\"", {"model code cv740 is not one this tool knows" + taken}},
        // The code is the five characters after the key, whatever they are: here the line's
        // end, which the finding shows by its code.
        {"model=\"CV7\"", {"model code CV7\"\\x0a is not one this tool knows" + taken}},
        {"<config rev=\"3\">", {"the first line holds no model code (no model=\")" + taken}},
        {"model=\"CV310\"", {}},
        {"model=\"CV312\"", {}},
        {"model=\"CV314\"", {}},
        {"model=\"CV520\"", {}},
        {"model=\"CV522\"", {}},
        {"model=\"CV740\"", {}},
        {"model=\"CV960\"", {}},
    };
    for (const Case& c : cases) {
        // Without this the findings of the earlier headers would be compared again.
        view_.findings.clear();
        std::string body;
        // Nine entries with security 1, so that no entry draws the administrator finding, however
        // many of them a model takes. Userids and phone numbers (551 to 559) all differ, and the
        // count matches what is announced.
        for (int i = 1; i <= 9; ++i) {
            body += EntryLines("P", "55" + std::to_string(i), "p@x", "u" + std::to_string(i), "p",
                               "1", std::to_string(i));
        }
        Convert(body, 9, c.header);
        EXPECT_EQ(view_.FindingLines(), c.findings) << c.header;
        // Known models are checked for their silence alone; the count of two is what an unknown
        // code falls back to.
        if (!c.findings.empty()) {
            EXPECT_EQ(summary_.adminEntries, 2) << c.header;
            EXPECT_EQ(view_.findings[0].kind, FindingKind::UnknownModel);
            // Entry 0 marks a finding that concerns the file and not one entry.
            EXPECT_EQ(view_.findings[0].entry, 0);
        }
    }
}

// Entry 3 carries the case and entry 4 always has a name in UTF-8. A case that must give nothing
// is thus proved by the finding moving on to entry 4, and a case that must give something by entry
// 4 staying unnamed.
TEST_F(CheckTest, ValuesThatAnEditorReencodedGiveOneFindingForTheFile) {
    struct Case {
        const char* what;
        std::string name, email, password;
        std::string finding;  // its text after the common start, empty for none
    };
    // Start and end frame each expected text, so a case spells out just the middle part.
    const std::string start = "the file seems re-encoded by an editor: ";
    const std::string end =
        "; convert the file as fetched from the device, not a copy that an editor saved";
    // A value counts only if all its high bytes form valid UTF-8 and one of the forms is a letter.
    // "M\xc3\xbcller \xfc" fails because of the lone fc, and the euro and multiplication signs are
    // no letters. A password is passed over, since the finding would quote part of it.
    const Case cases[] = {
        {"u umlaut", "Anna M\xc3\xbcller", "a@x", "p",
         "\"\xc3\xbc\" (c3 bc) in entry 3's name is how UTF-8 writes \"\xfc\" (fc)"},
        {"e acute in an address", "A", "jos\xc3\xa9@x", "p",
         "\"\xc3\xa9\" (c3 a9) in entry 3's emailaddress is how UTF-8 writes \"\xe9\" (e9)"},
        {"S caron, beyond Latin-1", "\xc5\xa0koda", "a@x", "p",
         "\"\xc5\xa0\" (c5 a0) in entry 3's name is how UTF-8 writes \"\x8a\" (8a)"},
        {"the first of several", "\xc3\x84rger \xc3\xb6", "a@x", "p",
         "\"\xc3\x84\" (c3 84) in entry 3's name is how UTF-8 writes \"\xc4\" (c4)"},
        {"a Windows-1252 letter as the device writes it", "M\xfcller", "a@x", "p", ""},
        {"a UTF-8 form beside a byte that is not UTF-8", "M\xc3\xbcller \xfc", "a@x", "p", ""},
        {"a lead byte without its continuation", "\xc3x", "a@x", "p", ""},
        {"UTF-8 of a sign, not a letter", "5 \xe2\x82\xac \xc3\x97 2", "a@x", "p", ""},
        {"a password is never quoted", "A", "a@x", "p\xc3\xbc", ""},
    };
    for (const Case& c : cases) {
        view_.findings.clear();
        Convert(Person(1, "a") + Person(2, "b") +
                    EntryLines(c.name, "5550103", c.email, "c", c.password, "0", "3") +
                    EntryLines("Zo\xc3\xab", "5550104", "d@x", "d", "p", "0", "4"),
                4);
        // Picked out by kind, because the same high bytes also draw findings about lost
        // characters.
        std::vector<std::string> reencoded;
        for (const Finding& finding : view_.findings) {
            if (finding.kind == FindingKind::ReencodedFile) {
                reencoded.push_back(finding.Text());
                // The text names an entry, yet the finding belongs to the file and so has entry 0.
                EXPECT_EQ(finding.entry, 0);
            }
        }
        // Entry 4's name is in UTF-8 too: one finding, for the first.
        const std::string expected =
            c.finding.empty()
                ? start +
                      "\"\xc3\xab\" (c3 ab) in entry 4's name is how UTF-8 writes \"\xeb\" (eb)" +
                      end
                : start + c.finding + end;
        // Compares the whole list and not its first element, so a second finding of this kind
        // fails too.
        EXPECT_EQ(reencoded, std::vector<std::string>{expected}) << c.what;
    }
}

// Checks the returned UTF-8 form and the single byte given back through the second argument. For
// c3 bc the code point is (3 << 6) + 0x3c = 0xfc, which is also the byte. For c5 93 it is 0x153,
// beyond one byte, and the answer is 9c, its place in Windows-1252.
TEST(Utf8FormOfLetterTest, FindsTheFirstLetterWhereAllHighBytesAreUtf8) {
    struct Case {
        std::string text, form;
        char letter;
    };
    // One bad byte anywhere rejects the whole text, even after a good letter, as in c3 a9 e9.
    // Valid signs and longer sequences are merely skipped, so the search goes on to a letter
    // behind them.
    const Case cases[] = {
        {"M\xc3\xbcller", "\xc3\xbc", '\xfc'},
        {"\xc3\x80", "\xc3\x80", '\xc0'},               // the first letter of Latin-1
        {"\xc3\xbf", "\xc3\xbf", '\xff'},               // the last
        {"\xc5\x93uvre", "\xc5\x93", '\x9c'},           // oe, beyond Latin-1
        {"\xc5\xbe", "\xc5\xbe", '\x9e'},               // z caron
        {"\xc3\x97\xc3\xb7", "", 0},                    // the multiplication and division signs
        {"\xc2\xa9 \xc2\xbf", "", 0},                   // signs of Latin-1, no letters
        {"\xe2\x82\xac \xc3\xa9", "\xc3\xa9", '\xe9'},  // three bytes, then a letter
        {"\xf0\x9f\x98\x80\xc3\xa9", "\xc3\xa9", '\xe9'},
        {"\xc3\xa9\xe9", "", 0},          // a byte that is no UTF-8 after it
        {"\xc0\xa9", "", 0},              // an overlong form
        {"\xed\xa0\x80\xc3\xa9", "", 0},  // a surrogate
        {"\xc3", "", 0},
        {"plain", "", 0},
    };
    for (const Case& c : cases) {
        char letter = 0;
        EXPECT_EQ(Utf8FormOfLetter(c.text, letter), c.form) << c.text;
        // Where no form is found the table's letter is a placeholder, so the output byte is not
        // compared.
        if (!c.form.empty()) {
            EXPECT_EQ(letter, c.letter) << c.text;
        }
    }
}

// Looks at the fields of each finding where the tests above look at its text, so code that reads
// the fields directly is covered as well.
TEST_F(CheckTest, EachFindingNamesItsFieldAndWhatWasReadAndWritten) {
    // Some literals are split in two because a hex escape takes in all hex digits that follow:
    // "\xfc4" in one piece would be read as a single escape and not as the byte fc and the digit
    // 4.
    const std::string body =
        EntryLines("Modem Admin", "5550001", "fax@example.com", "adm1", "Xy9Admin", "0", "101") +
        Person(2, "adm2") +
        EntryLines("Anna M\xfcller", "5550103", "a@x", "abrown", std::string(55, 'q'), "0", "203") +
        EntryLines(std::string(52, 'n'), "5550104", "b@x", "bcole",
                   "Qz\xfc"
                   "4",
                   "0", "204") +
        EntryLines(
            "P\x1f"
            "5",
            "5550105", "c@x", "cdiaz", "Wq#$A5", "0", "ext5") +
        EntryLines("P6", "5550104", "fax-x", "abrown",
                   "Vk\x7f"
                   "6",
                   "0", "206") +
        EntryLines("P7", "5550107", "g@x", "gip", "p7", "0", "207");
    // An unknown model again gives two administrators: entry 1 has security 0 and is reported,
    // entry 2 has security 1 and is not. Eight entries are announced and seven are there.
    Convert(body, 8, "model=\"CX100\"");
    // The read member is what the device's file held, written what went into the output; for a
    // duplicate both are the shared value.
    struct Expected {
        FindingKind kind;
        std::int64_t entry;
        std::string field, read, written;
    };
    // A control character that is kept appears by its code on both sides, as in "P\\x1f5".
    // Passwords are stars on both sides, except that an emptied one has an empty written value.
    // Entry 6 shows the order within an entry: findings on its values first, then the repeated
    // userid, then the repeated phone number. The model finding comes near the end, before the
    // count.
    const Expected expected[] = {
        {FindingKind::AdministratorAsUser, 1, "security", "0", "User"},
        {FindingKind::CharactersDropped, 3, "name", "Anna M\xfcller", "Anna Mller"},
        {FindingKind::ValueCut, 3, "password", "********", "********"},
        {FindingKind::ValueCut, 4, "name", std::string(52, 'n'), std::string(50, 'n')},
        {FindingKind::CharactersDropped, 4, "password", "********", "********"},
        {FindingKind::ControlCharacter, 5, "name", "P\\x1f5", "P\\x1f5"},
        {FindingKind::ValueEmptied, 5, "password", "********", ""},
        {FindingKind::ExtensionReplaced, 5, "phoneextension", "ext5", "0000"},
        {FindingKind::ControlCharacter, 6, "password", "********", "********"},
        {FindingKind::EmailWithoutAt, 6, "emailaddress", "fax-x", "fax-x"},
        {FindingKind::DuplicateUserid, 6, "userid", "abrown", "abrown"},
        {FindingKind::DuplicatePhonenumber, 6, "phonenumber", "5550104", "5550104"},
        {FindingKind::UnknownModel, 0, "model", "CX100", ""},
        {FindingKind::CountMismatch, 0, "nentries", "8", "7"},
    };
    // Stops before the loop could index past the findings, and prints the lines actually found.
    ASSERT_EQ(view_.findings.size(), std::size(expected))
        << testing::PrintToString(view_.FindingLines());
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Finding& finding = view_.findings[i];
        const Expected& e = expected[i];
        EXPECT_EQ(finding.kind, e.kind) << finding.Text();
        EXPECT_EQ(finding.entry, e.entry) << finding.Text();
        EXPECT_EQ(finding.field, e.field) << finding.Text();
        EXPECT_EQ(finding.read, e.read) << finding.Text();
        EXPECT_EQ(finding.written, e.written) << finding.Text();
    }
    // No password is anywhere in a finding.
    for (const Finding& finding : view_.findings) {
        // The userid is searched too, as it is stored in each finding apart from the text.
        for (const std::string& text :
             {finding.Text(), finding.read, finding.written, finding.userid}) {
            // Mostly beginnings of the passwords, since dropped or escaped bytes would hide a
            // match on the whole value. "Qz" is found whether or not the fc after it was dropped,
            // and a run of 50 q's is part of both the 55 read and the 50 written.
            for (const std::string& password :
                 {std::string(50, 'q'), std::string("Qz"), std::string("Wq"), std::string("Vk"),
                  std::string("Xy9Admin")}) {
                EXPECT_EQ(text.find(password), std::string::npos) << text;
            }
        }
    }
}

TEST_F(CheckTest, DuplicatesStandAtTheirEntrysPlace) {
    // An administrator whose userid an earlier one has, and an entry whose userid and phone
    // number earlier entries have, among other findings.
    const std::string body = EntryLines("Admin", "5550001", "a@x", "adm", "p", "1", "1") +
                             EntryLines("Admin", "5550002", "a@x", "adm", "p", "0", "2") +
                             EntryLines("Ann", "5550103", "ann@x", "ann", "p", "0", "3") +
                             EntryLines("Ann", "5550103", "ann-x", "ann", "p", "0", "x4") +
                             Person(5, "eve");
    Convert(body, 5);
    // In entry 2 the repeated userid stands before the administrator finding, while in entry 4
    // both duplicates follow the findings on its extension and address. No repeated userid is held
    // back to the end of the list.
    EXPECT_EQ(view_.FindingLines(),
              (std::vector<std::string>{
                  "entry 2 (userid adm): userid also in entry 1",
                  "entry 2 (userid adm): administrator entry written with the type User",
                  "entry 4 (userid ann): phoneextension \"x4\" replaced by \"0000\"",
                  "entry 4 (userid ann): emailaddress \"ann-x\" has no \"@\"",
                  "entry 4 (userid ann): userid also in entry 3",
                  "entry 4 (userid ann): phonenumber \"5550103\" also routed for entry 3",
              }));
}

TEST_F(CheckTest, ValuesOfEqualHashAreNoDuplicates) {
    // Pairs of a userid and of a phone number that share their hash (and pairs that an earlier
    // hash took for equal values), each in two ordinary entries.
    Convert(Person(1, "a") + Person(2, "b") +
                EntryLines("A", "0142907797", "a@x", "alice.brown.2024", "p", "0", "3") +
                EntryLines("B", "4116127513", "b@x", "eiv6456xyNHZ'5a;", "p", "0", "4") +
                EntryLines("C", "0090894282", "c@x", "user.96489", "p", "0", "5") +
                EntryLines("D", "0207351096", "d@x", "user.112287", "p", "0", "6"),
            6);
    // An index that trusted the hash alone would report entry 6 as a repeat of entry 5, in its
    // userid and in its phone number.
    EXPECT_EQ(view_.FindingLines(), std::vector<std::string>{});
}

TEST_F(CheckTest, TheAnnouncedCountIsReadWhole) {
    // A count of six digits or more, which the log line reads from five characters only.
    Convert(Person(1, "a"), 123456);
    // The finding must name all six digits, and says "was" for the single entry.
    EXPECT_EQ(
        view_.FindingLines(),
        std::vector<std::string>{"the phonebook announces 123456 entries but 1 was converted"});
    // Findings and log are both cleared, since the check below takes the first log line and would
    // otherwise see that of the run before.
    view_.findings.clear();
    view_.log.clear();
    std::string body;
    // Userid and phone number carry the running number, so among 100000 entries there is no
    // duplicate. The extension is the same in all of them, and that is no finding.
    for (int i = 1; i <= 100000; ++i) {
        const std::string n = std::to_string(i);
        body += "name=\"N\" phonenumber=\"" + n + "\" emailaddress=\"e@x\" userid=\"u" + n +
                "\" password=\"p\" security=1 phoneextension=\"1\"\r\n";
    }
    Convert(body, 100000);
    EXPECT_EQ(view_.FindingLines(), std::vector<std::string>{});
    // Five characters of "100000" give 10000. The count finding must not be worked out from this
    // shortened number, or it would report a mismatch here.
    EXPECT_EQ(view_.log.front(), "Total Records To Process: 10000");  // the log keeps its rule
}

// A value is reported as cut only if the limit cost it something that stripping its end would have
// left.
TEST_F(CheckTest, OnlyCharactersThatTheWrittenValueKeepsCountAsCut) {
    struct Case {
        std::string name;
        bool cut;
    };
    // 48 letters and 5 blanks are 53 characters, but the last five would be stripped anyway, so
    // nothing is lost. 48 letters, two blanks and an x are 51, and the x is lost. With 50 blanks
    // before the x, what remains within the limit is all blank and is stripped to nothing.
    const Case cases[] = {
        {std::string(48, 'n') + "     ", false},    // only blanks past the 50th
        {std::string(48, 'n') + "  \x1f ", false},  // 31 is a control byte that the strip drops
        {std::string(48, 'n') + "\t\t\t", false},   // dropped by the scan: nothing to cut
        {std::string(50, 'n'), false},
        {std::string(48, 'n') + "  x", true},
        {std::string(51, 'n'), true},
        {std::string(50, ' ') + "x", true},  // written empty, where the device held an x
        {std::string(50, 'n') + "\x7f", true},
    };
    for (const Case& c : cases) {
        view_.findings.clear();
        Convert(Person(1, "a") + Person(2, "b") +
                    EntryLines(c.name, "5550103", "c@x", "c", "p", "0", "3"),
                3);
        const std::vector<std::string> lines = view_.FindingLines();
        // Searches for the one line and does not compare the whole list, as a value with a control
        // byte may have other findings too.
        const bool cut = std::find(lines.begin(), lines.end(),
                                   "entry 3 (userid c): name cut at 50 characters") != lines.end();
        EXPECT_EQ(cut, c.cut) << "'" << c.name << "'";
    }
}

// The bytes 31 and 127 can pass into the output files, and where they do a finding must say so. It
// names the first one in a value: the password with 127 and then 31 is reported once, for 127.
TEST_F(CheckTest, ControlCharactersThatReachTheFilesAreFindings) {
    struct Case {
        std::string name, userid, password;
        std::vector<std::string> findings;
    };
    const Case cases[] = {
        {"A\x1f"
         "B",
         "c",
         "p",
         {"entry 3 (userid c): name holds a control character (31)"}},
        {"A", "c\x7f", "p", {"entry 3 (userid c\x7f): userid holds a control character (127)"}},
        {"A",
         "c",
         "p\x7fq\x1f"
         "r",
         {"entry 3 (userid c): password holds a control character (127)"}},
        // A 31 at a value's end is stripped from what is written, as a blank is.
        {"A\x1f", "c", "p", {}},
        {"A", "c", "p", {}},
    };
    for (const Case& c : cases) {
        view_.findings.clear();
        Convert(Person(1, "a") + Person(2, "b") +
                    EntryLines(c.name, "5550103", "c@x", c.userid, c.password, "0", "3"),
                3);
        EXPECT_EQ(view_.FindingLines(), c.findings) << c.name << " " << c.userid;
        // The bytes stay in both files as the conversion writes them.
        const std::string userid(StripTrailing(c.userid));
        // A row of the users file starts with type, userid, password and name. Name and userid are
        // looked up with their ends stripped, so a name of "A" followed by byte 31 must stand
        // there as "A". Entry 3 comes after the two administrators and is therefore written with
        // the type User.
        EXPECT_NE(test::ReadFile(out_ / UsersFileName)
                      .find("User," + userid + "," + c.password + "," +
                            std::string(StripTrailing(c.name)) + ","),
                  std::string::npos);
        // The route carries the same userid, control byte included, so both files still refer to
        // the same user.
        EXPECT_NE(test::ReadFile(out_ / RoutesFileName).find("5550103," + userid + ",Email,"),
                  std::string::npos);
    }
}

// The two runs add to one list because the view is not cleared between them.
TEST_F(CheckTest, TheCountFindingSpeaksOfOneEntry) {
    Convert(Person(1, "a"), 2);
    // An empty phonebook is converted without an error. The singular is chosen for each number on
    // its own: "1 entry" but "0 were".
    Convert("", 1);
    EXPECT_EQ(view_.FindingLines(),
              (std::vector<std::string>{"the phonebook announces 2 entries but 1 was converted",
                                        "the phonebook announces 1 entry but 0 were converted"}));
}

// Text from the file may hold terminal sequences, such as the escape before "[2J", which clears
// the screen when printed raw. Findings therefore spell such bytes out.
TEST_F(CheckTest, ControlBytesInAFindingAreShownByTheirCode) {
    Convert(Person(1, "a") + Person(2, "b") +
                EntryLines("A\tB\x1b[2J\x7f", "5550103", "c@x", "c", "p", "0", "\x01x"),
            3);
    // The tab and the escape byte are dropped from the name and byte 127 is kept, so one name
    // gives two findings: one for what was lost and one for what stayed.
    EXPECT_EQ(view_.FindingLines(),
              (std::vector<std::string>{
                  "entry 3 (userid c): name lost characters: \"A\\tB\\x1b[2J\\x7f\" -> "
                  "\"AB[2J\\x7f\"",
                  "entry 3 (userid c): name holds a control character (127)",
                  "entry 3 (userid c): phoneextension \"\\x01x\" replaced by \"0000\""}));
}

TEST_F(CheckTest, TheExampleFileHasNoFinding) {
    const ConversionSummary summary = test::Convert(test::ExamplePath(), out_.path(), view_);
    // Without this an empty list of findings could also come from a run that converted nothing.
    ASSERT_TRUE(summary.converted);
    EXPECT_EQ(view_.FindingLines(), std::vector<std::string>{});
}

// The pairs that Duplicates should give: each entry whose value (not empty) an earlier entry
// holds, with the first such entry, found with a map of the whole texts.
std::vector<std::pair<std::uint32_t, std::uint32_t>> ExpectedDuplicates(
    const std::vector<std::string>& values) {
    // Maps each value to the first entry that held it.
    std::map<std::string, std::uint32_t> first;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
    // Entries are numbered from 1, as in the findings, hence the index of entry - 1.
    for (std::uint32_t entry = 1; entry <= values.size(); ++entry) {
        const std::string& value = values[entry - 1];
        if (!value.empty()) {
            // emplace leaves an existing key as it is, so later repeats all point to the first
            // entry. The values a, b, a, a give the pairs (3, 1) and (4, 1).
            const auto [at, added] = first.emplace(value, entry);
            if (!added) {
                expected.emplace_back(entry, at->second);
            }
        }
    }
    return expected;
}

TEST(ValueIndexTest, NamesWhatAMapOfTheTextsNames) {
    // Repeats among many values, empty values (which take no part), values that differ in
    // case, in a trailing NUL byte or only in their length, and pairs that an earlier hash took
    // for one.
    std::vector<std::string> values;
    // A fixed seed with wrapping unsigned arithmetic gives the same values in each run, so a
    // failure can be repeated.
    unsigned seed = 3;
    for (int i = 0; i < 30000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // About one value in seven is empty. The others are drawn from 18000 names for some 25000
        // places, so many repeat.
        values.push_back((seed >> 4) % 7 != 0 ? "v" + std::to_string((seed >> 8) % 18000) : "");
    }
    // The s suffix keeps the NUL byte in the string; a plain literal would end at it and become an
    // ordinary repeat of user42.
    for (const std::string& value : std::vector<std::string>{
             "alice.brown.2024", "eiv6456xyNHZ'5a;", "0142907797", "4116127513", "User42", "user42",
             "user42\0"s, "", "x", std::string(50, 'x'), std::string(49, 'x')}) {
        values.push_back(value);
    }
    // The last two repeat values from the list above: entry 30012 must be paired with 30006 and
    // entry 30013 with 30002. That makes 30013 values, which is the "as many" case below.
    values.push_back("user42");
    values.push_back("eiv6456xyNHZ'5a;");
    // Whatever count was expected: fewer, as many or far more values, or a count that no
    // phonebook has.
    for (const std::int64_t expected : {std::int64_t{0}, std::int64_t{300}, std::int64_t{30013},
                                        ValueIndex::ExpectedLimit * 4, std::int64_t{-5}}) {
        // The expected count may affect how the index sets itself up but never its answers, not
        // even when it is negative or beyond the limit.
        ValueIndex index(expected);
        for (const std::string& value : values) {
            index.Add(value);
        }
        const auto duplicates = ExpectedDuplicates(values);
        EXPECT_EQ(index.Duplicates(), duplicates) << expected;
        // The records are made anew for each call: a second one names the same.
        EXPECT_EQ(index.Duplicates(), duplicates) << expected;
        // A sample in steps of 997. ValueOf takes entry numbers that start at 1, and empty values
        // must be found at their places too, although they take no part in the comparison.
        for (std::uint32_t entry = 1; entry <= values.size(); entry += 997) {
            EXPECT_EQ(index.ValueOf(entry), values[entry - 1]) << entry;
        }
        EXPECT_EQ(index.ValueOf(static_cast<std::int64_t>(values.size())), "eiv6456xyNHZ'5a;");
    }
}

TEST(ValueIndexTest, ValuesOfEqualHashThatDifferAreNoDuplicates) {
    // Each pair shares the hash that sorts them, a userid's and a phone number's.
    for (const auto& [a, b] : {std::pair<std::string, std::string>{"user.96489", "user.112287"},
                               {"0090894282", "0207351096"}}) {
        // Guards the premise of the test: if the hash changed and the pair no longer collided, the
        // rest would pass without testing anything. New pairs must be found in that case.
        ASSERT_EQ(ValueIndex::HashOf(a), ValueIndex::HashOf(b));
        ValueIndex index;
        index.Add(a);
        index.Add(b);
        index.Add(a);
        // Entry 2 shares the hash but not the text, so it must neither be reported nor keep entry
        // 3 from being matched with entry 1.
        EXPECT_EQ(index.Duplicates(),
                  (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 1}}))
            << a << " " << b;
    }
}

TEST(ValueIndexTest, SortsOneRoomAfterAnother) {
    // Two indexes sorted in one room, the larger first and then the smaller, and again: what
    // one sort left in the room changes nothing of the next one's answer.
    std::vector<std::string> large;
    std::vector<std::string> small;
    for (int i = 0; i < 5000; ++i) {
        // The large set has 3001 different values in 5000 entries, so entry 3002 is the first
        // repeat, of entry 1. The small one has 499 values in its first 700 entries and is empty
        // after that, so its sort needs far less of the shared room.
        large.push_back("u" + std::to_string(i % 3001));
        small.push_back(i < 700 ? "p" + std::to_string(i % 499) : "");
    }
    ValueIndex first;
    ValueIndex second;
    for (int i = 0; i < 5000; ++i) {
        first.Add(large[static_cast<std::size_t>(i)]);
        second.Add(small[static_cast<std::size_t>(i)]);
    }
    SortRoom room;
    // The second round also sorts the large set after the small one, and shows that Duplicates
    // leaves the indexes as they were.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(first.Duplicates(room), ExpectedDuplicates(large)) << round;
        EXPECT_EQ(second.Duplicates(room), ExpectedDuplicates(small)) << round;
    }
}

TEST(ValueIndexTest, NumbersEntriesPast24Bits) {
    // Entries that take no part in the comparison, so that the index soon counts past 2^24.
    constexpr std::uint32_t Far = (1u << 24) + 5;
    ValueIndex index;
    index.Add("first");
    // Fills entries 2 to Far - 1, so the next value added gets the number Far, which is 16777221.
    for (std::uint32_t entry = 2; entry < Far; ++entry) {
        index.Add({});
    }
    index.Add("first");  // entry Far
    index.Add("late");
    index.Add("late");
    EXPECT_EQ(index.ValueOf(Far + 1), "late");
    // A number kept in 24 bits would wrap: Far would come out as 5. The second pair has both its
    // entries past that limit.
    EXPECT_EQ(index.Duplicates(),
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{Far, 1}, {Far + 2, Far + 1}}));
}

TEST(TextArenaTest, KeepsTextsAcrossBlocks) {
    // Blocks of its own and blocks of a pool, which a copy does not share: it outlives the pool.
    for (const bool pooled : {false, true}) {
        // Declared before the arena, so that it is destroyed after it if the test returns early:
        // the arena's blocks come from the pool.
        std::optional<MemoryPool> pool;
        std::optional<TextArena> arena;
        if (pooled) {
            arena.emplace(pool.emplace());
        } else {
            arena.emplace();
        }
        // Enough texts of every length to fill several blocks, each block ending at another
        // place.
        std::vector<std::uint64_t> places;
        std::vector<std::string> texts;
        // Lengths run from 0 to 254 and start over, with the fill character changing from text to
        // text, so a wrong place or length shows in the comparison.
        for (int i = 0; i < 20000; ++i) {
            texts.push_back(std::string(static_cast<std::size_t>(i % 255), static_cast<char>(i)));
            places.push_back(arena->Add(texts.back()));
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            ASSERT_EQ(arena->At(places[i]), texts[i]) << pooled << " " << i;
            // The last text has no successor to compare with.
            if (i + 1 < texts.size()) {
                ASSERT_EQ(arena->Next(places[i]), places[i + 1]) << pooled << " " << i;
            }
        }
        // ForEach visits them in order, over every block's end.
        std::size_t visited = 0;
        arena->ForEach([&](std::string_view text) {
            // Inside the lambda an ASSERT leaves only this one visit and not the test. It keeps
            // the comparison below from indexing past the texts.
            ASSERT_LT(visited, texts.size());
            EXPECT_EQ(text, texts[visited]) << pooled << " " << visited;
            ++visited;
        });
        // Catches a walk that ends too early, which the checks within the lambda cannot notice.
        EXPECT_EQ(visited, texts.size()) << pooled;
        // A text longer than MaxText is cut to that length without an error.
        EXPECT_EQ(arena->At(arena->Add(std::string(300, 'z'))),
                  std::string(TextArena::MaxText, 'z'));
        // A copy holds the same texts at the same places, and goes on apart from the original.
        TextArena copy = *arena;
        // Both go on adding after the copy is made. If they still shared the block being filled,
        // one would overwrite the other's new text.
        const std::uint64_t added = copy.Add("only in the copy");
        EXPECT_EQ(arena->At(arena->Add("only in the original")), "only in the original");
        // The original goes first, as it uses the pool's memory, and then the pool. What is read
        // from the copy afterwards must lie in memory of its own.
        arena.reset();
        pool.reset();
        for (std::size_t i = 0; i < texts.size(); i += 97) {
            ASSERT_EQ(copy.At(places[i]), texts[i]) << pooled << " " << i;
        }
        EXPECT_EQ(copy.At(added), "only in the copy") << pooled;
    }
}

TEST(MemoryPoolTest, HandsOutPiecesThatDoNotOverlap) {
    // Small pieces from one block, pieces that fill a block up, and pieces larger than a block,
    // each written whole and read back.
    MemoryPool pool;
    std::vector<std::pair<char*, std::size_t>> pieces;
    // Sizes on either side of 64 check that the next piece still starts on a multiple of 64 after
    // an odd length. The largest does not fit in one block of LargeBlock::Alignment bytes.
    const std::size_t sizes[] = {1,
                                 64,
                                 65,
                                 4096,
                                 LargeBlock::Alignment / 2,
                                 100,
                                 LargeBlock::Alignment,
                                 3 * LargeBlock::Alignment + 1,
                                 7};
    for (int round = 0; round < 3; ++round) {
        for (const std::size_t size : sizes) {
            char* const piece = pool.Take(size);
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(piece) % 64, 0u) << size;
            // Marks run from 1 to 250, and with 27 pieces no two share one. An overlap would
            // therefore leave the mark of a later piece in an earlier one.
            std::memset(piece, static_cast<int>(pieces.size() % 250 + 1), size);
            pieces.emplace_back(piece, size);
        }
    }
    // Read back only after all pieces are written, or a later piece running into an earlier one
    // would go unseen. First and last byte are enough to notice an overlap at either end.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto [piece, size] = pieces[i];
        const auto mark = static_cast<char>(i % 250 + 1);
        ASSERT_EQ(piece[0], mark) << i;
        ASSERT_EQ(piece[size - 1], mark) << i;
    }
    // A piece larger than a block takes a block of its own: the next small piece comes right
    // after the small one before it.
    char* const before = pool.Take(64);
    // The result is not needed: the call is there to see whether it moves the place where small
    // pieces are taken from.
    pool.Take(2 * LargeBlock::Alignment);
    EXPECT_EQ(pool.Take(64), before + 64);
#ifdef CVR30_ADDRESS_SANITIZER
    // What the pool has not handed out is out of bounds for the sanitizer.
    char* const piece = pool.Take(10);
    // The bounds follow the 10 bytes asked for and not the 64 that alignment sets aside, so byte 9
    // may be used and byte 10 may not.
    EXPECT_FALSE(__asan_address_is_poisoned(piece + 9));
    EXPECT_TRUE(__asan_address_is_poisoned(piece + 10));
#endif
}

TEST(FindingsTest, SummaryCountsEachKindByItsName) {
    Findings findings;
    // Nothing found gives an empty text and not a zero count.
    EXPECT_EQ(findings.Summary(), "");
    for (int i = 0; i < 3; ++i) {
        findings.Add(FindingKind::ValueCut, 1 + i, "u");
    }
    // The last argument depends on the kind: the earlier entry for a duplicate, the number of
    // converted entries for a count mismatch, the byte's code for a control character.
    findings.Add(FindingKind::DuplicateUserid, 4, "u", Attribute::Userid, {}, {}, 1);
    for (int i = 0; i < 12; ++i) {
        findings.Add(FindingKind::EmailWithoutAt, 5 + i, "u", Attribute::Emailaddress, "x");
    }
    EXPECT_EQ(findings.Summary(), "3 cut, 1 duplicate userid, 12 e-mail without @");
    findings.Add(FindingKind::CountMismatch, 0, {}, Attribute::Name, "9", {}, 16);
    findings.Add(FindingKind::ControlCharacter, 17, "u", Attribute::Name, {}, {}, 31);
    // In both expected texts the kinds are in alphabetical order of their names, so the two added
    // last come first here. Neither the order of adding nor the counts decide it.
    EXPECT_EQ(findings.Summary(),
              "1 control character, 1 count mismatch, 3 cut, 1 duplicate userid, 12 e-mail "
              "without @");
    // 3 cut, 1 duplicate, 12 addresses and the 2 just added. The list itself keeps the order of
    // adding, so index 16 is the count mismatch and 17 the control character.
    EXPECT_EQ(findings.size(), 18u);
    EXPECT_EQ(findings[16].Text(), "the phonebook announces 9 entries but 16 were converted");
    EXPECT_EQ(findings[17].Text(), "entry 17 (userid u): name holds a control character (31)");
}

TEST(FindingsTest, CountTextSaysHowManyAndWhatNeedsALook) {
    struct Case {
        std::vector<std::int64_t> entries;  // 0 for a finding of the file
        std::string text;
    };
    // Findings are all counted, but an entry only once: 2, 7, 7, 9 are four findings in three
    // entries. The phonebook is likewise named once, however many findings it has. The verb
    // follows the whole subject, so one entry and the phonebook together "need" a look.
    const Case cases[] = {
        {{}, "0 findings"},
        {{4}, "1 finding, 1 entry needs a look"},
        {{4, 4}, "2 findings, 1 entry needs a look"},
        {{2, 7, 7, 9}, "4 findings, 3 entries need a look"},
        {{0}, "1 finding, the phonebook needs a look"},
        {{0, 0}, "2 findings, the phonebook needs a look"},
        {{3, 0}, "2 findings, 1 entry and the phonebook need a look"},
        {{2, 7, 7, 9, 0, 0}, "6 findings, 3 entries and the phonebook need a look"},
    };
    for (const Case& c : cases) {
        Findings findings;
        for (const std::int64_t entry : c.entries) {
            // The kind is chosen to fit the entry number, as a count mismatch is a finding of the
            // file and a cut value one of an entry.
            findings.Add(entry == 0 ? FindingKind::CountMismatch : FindingKind::ValueCut, entry,
                         "u");
        }
        EXPECT_EQ(findings.CountText(), c.text) << testing::PrintToString(c.entries);
    }
}

// Duplicates are added after the other findings and then moved to their entries. Within an entry
// they go behind the findings on its values but ahead of the administrator finding, as entry 2
// shows.
TEST(FindingsTest, PlaceByEntryPutsDuplicatesAfterTheEntrysOtherFindings) {
    Findings findings;
    findings.Add(FindingKind::ValueCut, 2, "b");
    findings.Add(FindingKind::AdministratorAsUser, 2, "b");
    findings.Add(FindingKind::EmailWithoutAt, 5, "e", Attribute::Emailaddress, "x");
    findings.Add(FindingKind::CountMismatch, 0, {}, Attribute::Name, "9", {}, 7);
    // Marks where the duplicates begin. It has to be taken after the last other finding and before
    // the first duplicate is added.
    const std::size_t from = findings.size();
    // The duplicates are added in ascending order of their entries, with the userid before the
    // phone number in entry 5, and that order is kept in the result.
    findings.Add(FindingKind::DuplicateUserid, 2, "b", Attribute::Userid, {}, {}, 1);
    findings.Add(FindingKind::DuplicateUserid, 3, "c", Attribute::Userid, {}, {}, 1);
    findings.Add(FindingKind::DuplicateUserid, 5, "e", Attribute::Userid, {}, {}, 1);
    findings.Add(FindingKind::DuplicatePhonenumber, 5, "e", Attribute::Phonenumber, "55", {}, 4);
    findings.Add(FindingKind::DuplicateUserid, 9, "i", Attribute::Userid, {}, {}, 1);
    // Merges the findings from this index on into those before it. Entries 3 and 9 have nothing
    // but a duplicate and must still land in their numeric place. The count finding has entry 0
    // and yet stays at the end, so placing by plain comparison of entry numbers would be wrong.
    findings.PlaceByEntry(from);
    std::vector<std::string> lines;
    for (const Finding& finding : findings) {
        lines.push_back(finding.Text());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "entry 2 (userid b): name cut at 50 characters",
                         "entry 2 (userid b): userid also in entry 1",
                         "entry 2 (userid b): administrator entry written with the type User",
                         "entry 3 (userid c): userid also in entry 1",
                         "entry 5 (userid e): emailaddress \"x\" has no \"@\"",
                         "entry 5 (userid e): userid also in entry 1",
                         "entry 5 (userid e): phonenumber \"55\" also routed for entry 4",
                         "entry 9 (userid i): userid also in entry 1",
                         "the phonebook announces 9 entries but 7 were converted",
                     }));
}

}  // namespace
}  // namespace cvr30
