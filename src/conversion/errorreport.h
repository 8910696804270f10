// The report of an error that stopped a run, composed in one place for every front end: the
// error's own text, its detail, and where the output files stand.
#pragma once

#include <exception>
#include <string>

#include "conversion/outputfiles.h"

namespace cvr30 {

/// What a front end tells the user about a run that an error stopped.
struct ErrorReport {
    std::string text;    ///< the error's own text: "Range check error", "I/O error 103"
    std::string detail;  ///< where and what: "line 27 is longer than 255 characters"; or empty
    std::string files;   ///< where the files stand: "the files in out were left as they were"

    /// The report as one line: "TEXT (DETAIL); FILES", each part only where it says something.
    std::string Line() const;
};

/// The report of error, which stopped a run whose output names stand as files says. An
/// allocation that failed is told as "Out of memory".
ErrorReport ReportOf(const std::exception& error, const FilesState& files);

/// Where the output names stand, as a report says it: "the files in DIR were left as they
/// were" when every name keeps what it had, otherwise what became of each.
std::string FilesStateText(const FilesState& files);

}  // namespace cvr30
