// The report of a run's check: its findings as a CSV file, to keep beside the migration's
// notes or to hand to a colleague. The window's "Save report..." and the converter's --report
// write the same report.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/check.h"
#include "platform/files.h"

namespace cvr30 {

/// What the first rows of a report say about its run.
struct ReportHeading {
    std::string model;  ///< the model code as the file holds it (the device's bytes)
    std::string input;  ///< the input as the front end names it (UTF-8): a path, or "-"
    std::string date;   ///< when the run ended (ReportDate)
    std::string run;    ///< how the run ended (UTF-8): "finished", "dry run", "stopped: ..."
};

/// The fields of every row of a report.
inline constexpr std::size_t ReportColumns = 7;
/// The header row's fields, above the findings' rows.
inline constexpr std::string_view ReportHeader[ReportColumns] = {
    "Entry", "Userid", "Field", "Kind", "What was read", "What was written", "Finding"};

/// Hands the report to write, in blocks of at most 64 KiB (a row longer than that in a block of
/// its own): CSV as RFC 4180 has it, UTF-8 without a byte order mark, CR LF after every row,
/// every row of ReportColumns fields. The first rows name the run, each a name and its value:
/// Model, Input, Date, Run and Findings (Findings::CountText). Then the header row and one row
/// per finding, in the order of the phonebook: its entry (empty for the file as a whole), userid,
/// field, kind (KindName), the value as read and as written, and its text. The device's bytes
/// are Windows-1252, shown as their characters; no password is ever in a finding. A field that
/// holds a comma, a double quote or a line break is quoted; one that begins with "=", "+", "-"
/// or "@" gets an apostrophe in front, so that no spreadsheet takes the device's text for a
/// formula.
void WriteFindingsReport(const Findings& findings, const ReportHeading& heading,
                         const std::function<void(std::string_view block)>& write);

/// The same report as one text.
std::string FindingsReport(const Findings& findings, const ReportHeading& heading);

/// The local time now as a report names it: "2024-05-18 10:22:31 +02:00".
std::string ReportDate();

/// Whether a report may not take the file name name: that of one of the three output files or
/// of "cfgtxtfile", which a run writes or reads (a report there would replace it).
bool IsReservedReportName(std::string_view name);

/// Writes the report into the file at path as the output files are written: into a new file of
/// its own in the path's folder (mode 0600 on POSIX), which no link, FIFO or device at the name
/// can redirect, put in place whole once it is written and on disk; until then the name keeps
/// what it had. The new file's hidden names are a report's (outputsets::HiddenKind::Report),
/// and what earlier reports left of their own in the folder, killed while they wrote, goes
/// first (OutputSink::TidyReports). Throws IoError, with the path in its detail, when the file
/// cannot be made or written (another run writing into the folder counts as a file that cannot
/// be made).
/// Once the report stands, what the folder needs a look for, one line each: an earlier file at
/// the name that could not be removed, which stays under its hidden name; empty when nothing
/// does. sink: where the file is made; the system's folder (of the report's kind) when null.
std::vector<std::string> WriteReportFile(const std::string& path, const Findings& findings,
                                         const ReportHeading& heading, OutputSink* sink = nullptr);

}  // namespace cvr30
