#include "mainunit/findingstable.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

#include "conversion/text.h"

namespace cvr30 {

namespace {

// A text as the sort compares it: capitals as small letters.
std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

// The text of a column of a finding, as the device has it (the kind and the field are ASCII).
std::string_view ColumnText(const Finding& finding, FindingsTable::Column column) {
    switch (column) {
        case FindingsTable::Column::Userid:
            return finding.userid;
        case FindingsTable::Column::Field:
            return finding.field;
        case FindingsTable::Column::Kind:
            return KindName(finding.kind);
        case FindingsTable::Column::Read:
            return finding.read;
        case FindingsTable::Column::Written:
            return finding.written;
        case FindingsTable::Column::Entry:
        case FindingsTable::Column::Finding:
            break;
    }
    return finding.what;
}

}  // namespace

std::string_view FindingsTable::Title(Column column) {
    return ReportHeader[static_cast<std::size_t>(column)];
}

int FindingsTable::StartWidth(Column column) {
    // Room for an entry's number with the sort's arrow, a userid, a field's and a kind's name,
    // and the start of the values; the finding's text takes the rest.
    constexpr int Widths[ColumnCount] = {64, 84, 92, 120, 110, 110, 300};
    return Widths[static_cast<std::size_t>(column)];
}

void FindingsTable::Reset(Findings findings, ReportHeading heading) {
    findings_ = std::move(findings);
    heading_ = std::move(heading);
    hasRun_ = true;
    order_.resize(findings_.size());
    std::iota(order_.begin(), order_.end(), 0u);
    sortColumn_ = Column::Entry;
    ascending_ = true;

    std::size_t counts[FindingKindCount] = {};
    for (std::size_t i = 0; i < findings_.size(); ++i) {
        ++counts[static_cast<std::size_t>(findings_.KindAt(i))];
    }
    choiceKinds_.clear();
    for (std::size_t kind = 0; kind < FindingKindCount; ++kind) {
        if (counts[kind] != 0) {
            choiceKinds_.push_back(static_cast<FindingKind>(kind));
        }
    }
    std::sort(choiceKinds_.begin(), choiceKinds_.end(),
              [](FindingKind a, FindingKind b) { return KindName(a) < KindName(b); });
    choices_ = {"Every kind (" + std::to_string(findings_.size()) + ")"};
    for (const FindingKind kind : choiceKinds_) {
        choices_.push_back(std::string(KindName(kind)) + " (" +
                           std::to_string(counts[static_cast<std::size_t>(kind)]) + ")");
    }
    filter_ = 0;
    ApplyFilter();
}

std::string FindingsTable::TabTitle() const {
    return hasRun_ ? "Findings (" + std::to_string(findings_.size()) + ")" : "Findings";
}

std::string FindingsTable::Cell(std::size_t row, Column column) const {
    const Finding finding = findings_[rows_[row]];
    if (column == Column::Entry) {
        return finding.entry == 0 ? std::string() : std::to_string(finding.entry);
    }
    return DeviceTextAsUtf8(ColumnText(finding, column));
}

void FindingsTable::SortBy(Column column, bool ascending) {
    sortColumn_ = column;
    ascending_ = ascending;
    // From the phonebook's order each time, so that rows of equal texts keep it.
    std::iota(order_.begin(), order_.end(), 0u);
    const auto sort = [this, ascending](const auto& keys) {
        std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
            return ascending ? keys[a] < keys[b] : keys[b] < keys[a];
        });
    };
    if (column == Column::Entry) {
        std::vector<std::uint64_t> entries(findings_.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::int64_t entry = findings_.EntryAt(i);
            entries[i] = entry == 0 ? std::numeric_limits<std::uint64_t>::max()
                                    : static_cast<std::uint64_t>(entry);
        }
        sort(entries);
    } else if (column == Column::Kind) {
        std::vector<std::string_view> kinds(findings_.size());
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            kinds[i] = KindName(findings_.KindAt(i));
        }
        sort(kinds);
    } else {
        std::vector<std::string> texts(findings_.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            texts[i] = Folded(ColumnText(findings_[i], column));
        }
        sort(texts);
    }
    ApplyFilter();
}

void FindingsTable::SetFilter(std::size_t choice) {
    filter_ = choice < choices_.size() ? choice : 0;
    ApplyFilter();
}

void FindingsTable::ApplyFilter() {
    if (filter_ == 0) {
        rows_ = order_;
        return;
    }
    const FindingKind kind = choiceKinds_[filter_ - 1];
    rows_.clear();
    for (const std::uint32_t i : order_) {
        if (findings_.KindAt(i) == kind) {
            rows_.push_back(i);
        }
    }
}

}  // namespace cvr30
