// The findings of the window's last run as a table to work through: its columns, its rows
// sorted by any column and filtered by kind. Both windows show it in a view of their own that
// asks for the cells of the rows in sight only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/check.h"
#include "conversion/report.h"

namespace cvr30 {

class FindingsTable {
public:
    /// The columns, in the order of the report's.
    enum class Column : std::uint8_t { Entry, Userid, Field, Kind, Read, Written, Finding };
    static constexpr std::size_t ColumnCount = ReportColumns;
    /// The column's title, as the report's header row has it.
    static std::string_view Title(Column column);
    /// The width that the column starts with in both windows, in pixels at 96 DPI.
    static int StartWidth(Column column);

    /// The findings of a run, in the order of the phonebook, and what the report says of the
    /// run. The rows start in that order, with every kind.
    void Reset(Findings findings, ReportHeading heading);
    /// False until the first run has given its findings.
    bool HasRun() const { return hasRun_; }
    const Findings& AllFindings() const { return findings_; }
    const ReportHeading& Heading() const { return heading_; }
    /// The title of the table's tab: "Findings", after a run with its count ("Findings (6)").
    std::string TabTitle() const;

    /// The rows that the filter lets through, in the order of the sort.
    std::size_t RowCount() const { return rows_.size(); }
    /// The text of a cell (UTF-8): an entry's number (empty for the file as a whole), or the
    /// finding's text as the report has it.
    std::string Cell(std::size_t row, Column column) const;
    /// The index among AllFindings of the finding in row.
    std::size_t FindingAt(std::size_t row) const { return rows_[row]; }

    /// Sorts the rows by the column's texts (entries by their number, the file's findings after
    /// them; other texts alphabetically, capitals and small letters alike), in reverse where
    /// ascending is false. Rows of equal texts keep the phonebook's order.
    void SortBy(Column column, bool ascending);
    Column SortColumn() const { return sortColumn_; }
    bool SortAscending() const { return ascending_; }

    /// The filter's choices: every kind ("Every kind (N)"), then each kind that the findings
    /// have, in alphabetical order, with its count ("cut (3)").
    const std::vector<std::string>& FilterChoices() const { return choices_; }
    /// What the filter's box shows in the place of the choices before the first run.
    static constexpr const char* NoRunChoice = "No run yet";
    /// Lets the rows of one choice through (0: every kind); the sort stays.
    void SetFilter(std::size_t choice);
    std::size_t Filter() const { return filter_; }

private:
    void ApplyFilter();

    Findings findings_;
    ReportHeading heading_;
    bool hasRun_ = false;
    std::vector<std::uint32_t> order_;  // every finding's index, in the order of the sort
    std::vector<std::uint32_t> rows_;   // those of order_ that the filter lets through
    Column sortColumn_ = Column::Entry;
    bool ascending_ = true;
    std::vector<std::string> choices_;
    std::vector<FindingKind> choiceKinds_;  // the kind of each choice after the first
    std::size_t filter_ = 0;
};

}  // namespace cvr30
