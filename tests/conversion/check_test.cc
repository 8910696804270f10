#include "conversion/check.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "support/testutil.h"

namespace cvr30 {
namespace {

using Attr = std::optional<std::string>;
const Attr None;

// One entry over two lines, as a device writes it; an attribute without a value is left out.
std::string EntryLines(const Attr& name, const Attr& phonenumber, const Attr& email,
                       const Attr& userid, const Attr& password, const Attr& security,
                       const std::string& extension) {
    std::string first, second;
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
    if (security) {
        second += "security=" + *security + " ";
    }
    return first + "\r\n" + second + "phoneextension=\"" + extension + "\"\r\n";
}

std::string Person(int i, const std::string& userid) {
    const std::string n = std::to_string(i);
    return EntryLines("Person " + n, "555010" + n, userid + "@example.com", userid, "pw" + n, "1",
                      "20" + n);
}

class CheckTest : public ::testing::Test {
protected:
    void Convert(const std::string& body, int announced) {
        test::WriteFile(in_ / "cfgtxtfile", "model=\"CV310\"\r\ncmd=\"phonebook\" nentries=" +
                                                std::to_string(announced) + "\r\n" + body +
                                                "@End=\"phonebook\"\r\n");
        test::Convert(in_ / "cfgtxtfile", out_.path(), view_);
    }

    test::TempDir in_;
    test::TempDir out_;
    test::RecordingView view_;
};

TEST_F(CheckTest, EachEntryShowsItsFinding) {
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
    Convert(body, 14);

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
        "the phonebook announces 14 entries but 13 were converted",
    };
    EXPECT_EQ(view_.FindingLines(), expected);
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
        FindingKind::CountMismatch,
    };
    ASSERT_EQ(view_.findings.size(), std::size(kinds));
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        EXPECT_EQ(view_.findings[i].kind, kinds[i]) << expected[i];
    }
    for (const Finding& finding : view_.findings) {
        EXPECT_EQ(finding.Text().find("p\t11"), std::string::npos);
        EXPECT_EQ(finding.Text().find("pw#$A5"), std::string::npos);
    }
}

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
    Convert(body, 5);
    EXPECT_EQ(view_.FindingLines(), std::vector<std::string>{});
    // The quoted fields reach both files.
    EXPECT_NE(test::ReadFile(out_ / AdminsFileName).find(",\"p,a\",Modem Admin,"),
              std::string::npos);
    EXPECT_NE(test::ReadFile(out_ / AdminsFileName).find(",pb,\"Okafor, Kim\","),
              std::string::npos);
}

TEST_F(CheckTest, AFileCutShortSaysHowMuchWasConverted) {
    test::WriteFile(in_ / "cfgtxtfile", "model=\"CV310\"\r\ncmd=\"phonebook\" nentries=12\r\n" +
                                            Person(1, "a") + Person(2, "b") + Person(3, "c") +
                                            "name=\"Person 4\" phonen");
    EXPECT_THROW(test::Convert(in_ / "cfgtxtfile", out_.path(), view_), ConversionError);
    EXPECT_EQ(view_.FindingLines(),
              std::vector<std::string>{"the phonebook announces 12 entries but 3 were converted"});
}

TEST_F(CheckTest, TheCountFindingSpeaksOfOneEntry) {
    Convert(Person(1, "a"), 2);
    Convert("", 1);
    EXPECT_EQ(view_.FindingLines(),
              (std::vector<std::string>{"the phonebook announces 2 entries but 1 was converted",
                                        "the phonebook announces 1 entry but 0 were converted"}));
}

TEST_F(CheckTest, ControlBytesInAFindingAreShownByTheirCode) {
    Convert(Person(1, "a") + Person(2, "b") +
                EntryLines("A\tB\x1b[2J\x7f", "5550103", "c@x", "c", "p", "0", "\x01x"),
            3);
    EXPECT_EQ(view_.FindingLines(),
              (std::vector<std::string>{
                  "entry 3 (userid c): name lost characters: \"A\\tB\\x1b[2J\\x7f\" -> "
                  "\"AB[2J\\x7f\"",
                  "entry 3 (userid c): phoneextension \"\\x01x\" replaced by \"0000\""}));
}

TEST_F(CheckTest, TheExampleFileHasNoFinding) {
    const ConversionSummary summary = test::Convert(test::ExamplePath(), out_.path(), view_);
    ASSERT_TRUE(summary.converted);
    EXPECT_EQ(view_.FindingLines(), std::vector<std::string>{});
}

TEST(ValueIndexTest, NamesTheFirstEntryOfAValueAcrossManyValues) {
    // Enough values that the index merges its unsorted words into the sorted ones many times.
    ValueIndex index;
    constexpr long Values = 40000;
    for (long entry = 1; entry <= Values; ++entry) {
        ASSERT_EQ(index.FindOrAdd("user" + std::to_string(entry), entry), -1) << entry;
    }
    for (long entry = 1; entry <= Values; entry += 7) {
        ASSERT_EQ(index.FindOrAdd("user" + std::to_string(entry), Values + entry), entry);
    }
    // A repeat is not remembered in place of the first: the first entry stays the one named.
    EXPECT_EQ(index.FindOrAdd("user42", 99999), 42);
    EXPECT_EQ(index.FindOrAdd("", 1), -1);
    EXPECT_EQ(index.FindOrAdd("", 2), 1);
    EXPECT_EQ(index.FindOrAdd("User42", 3), -1);  // values compare exactly
}

TEST(ValueIndexTest, NamesWhatAMapOfTheTextsNamesWhateverCountWasExpected) {
    // Fewer, as many and far more values than expected, repeats among them: the table grows
    // where it must, and names the same first entries as a plain map of the whole texts.
    for (const long expected : {0L, 1L, 300L, 3000L, ValueIndex::ExpectedLimit * 4, -5L}) {
        ValueIndex index(expected);
        std::map<std::string, long> first;
        unsigned seed = 3;
        for (long entry = 1; entry <= 3000; ++entry) {
            seed = seed * 1103515245u + 12345u;
            const std::string value = "v" + std::to_string((seed >> 8) % 1800);
            const auto [at, added] = first.emplace(value, entry);
            ASSERT_EQ(index.FindOrAdd(value, entry), added ? -1 : at->second)
                << value << " expected " << expected;
        }
    }
}

TEST(ValueIndexTest, AnEntryNumberBeyondItsRoomIsNamedAsEarlier) {
    ValueIndex index;
    EXPECT_EQ(index.FindOrAdd("big", 1L << 24), -1);
    EXPECT_EQ(index.FindOrAdd("big", 5), 0);
}

}  // namespace
}  // namespace cvr30
