// The findings' table of the window: its cells, its sort by every column and its filter by kind.
#include "mainunit/findingstable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace cvr30::test {
namespace {

using Column = FindingsTable::Column;

// Same order as ReportHeader and as the expected rows of the first test, which index all three
// with one counter; moving a column here breaks those comparisons.
constexpr Column Columns[] = {Column::Entry, Column::Userid,  Column::Field,  Column::Kind,
                              Column::Read,  Column::Written, Column::Finding};

// A few findings whose texts sort differently in each column.
Findings FewFindings() {
    // The tests name these findings by their position, 0 to 5 in the order of the Add calls, so a
    // new one belongs at the end. Entry 3 has two findings and "adam" and the missing "@" occur
    // twice each, which gives the sorts equal keys to keep in order.
    Findings findings;
    findings.Add(FindingKind::CharactersDropped, 3, "Zoe", Attribute::Name, "Zo\xebl", "Zol");
    findings.Add(FindingKind::EmailWithoutAt, 3, "Zoe", Attribute::Emailaddress, "b-x");
    findings.Add(FindingKind::ValueCut, 7, "adam", Attribute::Name, std::string(52, 'n'),
                 std::string(50, 'n'));
    findings.Add(FindingKind::EmailWithoutAt, 12, "Bert", Attribute::Emailaddress, "a-x");
    findings.Add(FindingKind::DuplicateUserid, 20, "adam", Attribute::Userid, {}, {}, 7);
    // Entry 0 marks a finding about the whole file: its Entry and Userid cells are empty, its
    // field reads "nentries" in spite of Attribute::Name, and the last argument, 21, appears as
    // the written value.
    findings.Add(FindingKind::CountMismatch, 0, {}, Attribute::Name, "30", {}, 21);
    return findings;
}

std::vector<std::string> ColumnOf(const FindingsTable& table, Column column) {
    std::vector<std::string> cells;
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        cells.push_back(table.Cell(row, column));
    }
    return cells;
}

// Gives the finding's index for each visible row, so an expected order can be written as positions
// in FewFindings whatever the cells contain.
std::vector<std::size_t> Order(const FindingsTable& table) {
    std::vector<std::size_t> order;
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        order.push_back(table.FindingAt(row));
    }
    return order;
}

TEST(FindingsTableTest, CellsAreTheReportsFields) {
    FindingsTable table;
    EXPECT_FALSE(table.HasRun());
    EXPECT_EQ(table.RowCount(), 0u);
    table.Reset(FewFindings(), {"CV310", "in", "date", "finished"});
    EXPECT_TRUE(table.HasRun());
    ASSERT_EQ(table.RowCount(), 6u);
    // Rows 0 and 5 of the unsorted table. The name was added with the single byte EB and is
    // expected back as a two-byte UTF-8 character.
    const std::vector<std::vector<std::string>> expected = {
        {"3", "Zoe", "name", "lost characters", "Zo\u00ebl", "Zol",
         "name lost characters: \"Zo\u00ebl\" -> \"Zol\""},
        {"", "", "nentries", "count mismatch", "30", "21",
         "the phonebook announces 30 entries but 21 were converted"},
    };
    for (std::size_t c = 0; c < std::size(Columns); ++c) {
        EXPECT_EQ(FindingsTable::Title(Columns[c]), ReportHeader[c]);
        EXPECT_EQ(table.Cell(0, Columns[c]), expected[0][c]);
        EXPECT_EQ(table.Cell(5, Columns[c]), expected[1][c]);
    }
}

TEST(FindingsTableTest, SortsByEachColumnBothWaysKeepingThePhonebooksOrderAmongEquals) {
    FindingsTable table;
    table.Reset(FewFindings(), {});
    struct Case {
        Column column;
        bool ascending;
        std::vector<std::size_t> order;
    };
    // Descending is not ascending reversed: by Userid, findings 0 and 1 (both "Zoe") stay 0, 1 in
    // both directions. By Read, finding 4 was added without a read value but stands between "a-x"
    // and "b-x"; an empty cell would have come first.
    const Case cases[] = {
        {Column::Entry, true, {0, 1, 2, 3, 4, 5}},  // the file's finding after the entries
        {Column::Entry, false, {5, 4, 3, 2, 0, 1}},
        {Column::Userid, true, {5, 2, 4, 3, 0, 1}},  // capitals as small letters
        {Column::Userid, false, {0, 1, 3, 2, 4, 5}},
        {Column::Kind, true, {5, 2, 4, 1, 3, 0}},
        {Column::Read, true, {5, 3, 4, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        // The table isn't reset between cases, so ties must be settled by the finding's index, not
        // by the rows' previous order. After Entry descending (5, 4, 3, 2, 0, 1), a sort that only
        // kept the previous order would put the two "adam" rows as 4, 2 instead of 2, 4.
        table.SortBy(c.column, c.ascending);
        EXPECT_EQ(table.SortColumn(), c.column);
        EXPECT_EQ(table.SortAscending(), c.ascending);
        EXPECT_EQ(Order(table), c.order) << static_cast<int>(c.column) << c.ascending;
    }
}

// On a large run, every column both ways: each row's text is not before the one above it, and
// rows of equal texts stand in the phonebook's order.
TEST(FindingsTableTest, EveryColumnOfALargeRunSortsAndFilters) {
    TempDir dir;
    const std::string config = dir / "cfgtxtfile";
    WriteFile(config, ConfigWithFindings(40));
    TempDir out;
    RecordingView view;
    ConversionSummary summary = Convert(config, out.path(), view);
    // Taken before the findings are moved into the table, since summary.findings can't be relied
    // on afterwards.
    const std::size_t all = summary.findings.size();
    FindingsTable table;
    table.Reset(std::move(summary.findings), {});
    const auto folded = [](std::string text) {
        for (char& c : text) {
            // Folds A to Z only; the bytes of multi-byte UTF-8 characters pass through unchanged.
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return text;
    };
    for (std::size_t choice = 0; choice < table.FilterChoices().size(); ++choice) {
        table.SetFilter(choice);
        for (const Column column : Columns) {
            for (const bool ascending : {true, false}) {
                table.SortBy(column, ascending);
                // Sorting must leave the chosen filter in place.
                EXPECT_EQ(table.Filter(), choice);
                for (std::size_t row = 1; row < table.RowCount(); ++row) {
                    const std::size_t a = table.FindingAt(row - 1);
                    const std::size_t b = table.FindingAt(row);
                    int order = 0;
                    if (column == Column::Entry) {
                        const auto key = [&](std::size_t i) {
                            const std::int64_t entry = table.AllFindings().EntryAt(i);
                            // A file's finding has entry 0 but sorts after every real entry, so it
                            // gets the largest key. Entries compare as numbers, because as text
                            // "12" would come before "3".
                            return entry == 0 ? INT64_MAX : entry;
                        };
                        order = key(a) < key(b) ? -1 : key(a) > key(b) ? 1 : 0;
                    } else {
                        // The device's texts compare as the table has them in UTF-8 except
                        // for bytes above 127, which this phonebook has in few places.
                        const std::string x = folded(table.Cell(row - 1, column));
                        const std::string y = folded(table.Cell(row, column));
                        order = x < y ? -1 : x > y ? 1 : 0;
                        // C2 and C3 begin the UTF-8 characters from U+0080 to U+00FF. A pair
                        // containing one of these bytes is skipped altogether, the check of equal
                        // texts included.
                        if ((x + y).find_first_of("\x80\xc2\xc3") != std::string::npos) {
                            continue;
                        }
                    }
                    ASSERT_TRUE(ascending ? order <= 0 : order >= 0)
                        << static_cast<int>(column) << " row " << row;
                    if (order == 0) {
                        // Holds in both directions: equal rows keep ascending indices even when
                        // the column descends.
                        ASSERT_LT(a, b) << static_cast<int>(column) << " row " << row;
                    }
                }
            }
        }
        // The filter lets through the rows of its kind only, all of them.
        std::size_t rows = 0;
        for (std::size_t i = 0; i < all; ++i) {
            const std::string kind(KindName(table.AllFindings().KindAt(i)));
            // A choice reads like "cut (1)", so the kind is matched as a prefix together with "
            // (", which keeps a kind whose name merely begins another's from matching. Choice 0
            // counts every finding.
            rows += choice == 0 || table.FilterChoices()[choice].rfind(kind + " (", 0) == 0;
        }
        EXPECT_EQ(table.RowCount(), rows) << table.FilterChoices()[choice];
        // Cell(0, ...) needs a visible row, so this also relies on each listed kind having at
        // least one finding.
        EXPECT_EQ(table.FilterChoices()[choice],
                  choice == 0 ? "Every kind (" + std::to_string(all) + ")"
                              : table.Cell(0, Column::Kind) + " (" + std::to_string(rows) + ")");
    }
    // One choice for every kind plus one for each kind, so the generated phonebook has to produce
    // all kinds; a new kind needs a finding there too.
    EXPECT_EQ(table.FilterChoices().size(), 1 + FindingKindCount);
    // A new run starts in the phonebook's order, with every kind.
    table.Reset(FewFindings(), {});
    // The loops left the last kind filtered and the Finding column descending, so these checks
    // show that Reset clears both.
    EXPECT_EQ(table.Filter(), 0u);
    EXPECT_EQ(table.SortColumn(), Column::Entry);
    EXPECT_EQ(Order(table), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(table.FilterChoices(),
              (std::vector<std::string>{"Every kind (6)", "count mismatch (1)", "cut (1)",
                                        "duplicate userid (1)", "e-mail without @ (2)",
                                        "lost characters (1)"}));
    // Choice 4 is "e-mail without @ (2)", the kinds being listed by name after "Every kind". It
    // leaves findings 1 and 3, which belong to entries 3 and 12.
    table.SetFilter(4);
    EXPECT_EQ(ColumnOf(table, Column::Entry), (std::vector<std::string>{"3", "12"}));
}

}  // namespace
}  // namespace cvr30::test
