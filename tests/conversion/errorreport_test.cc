// The one report of a stopped run: the error's text, its detail, and where the files stand.
#include "conversion/errorreport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>

#include "conversion/errors.h"

namespace cvr30 {
namespace {

FilesState Replaced(const std::string& folder,
                    std::initializer_list<std::pair<std::size_t, const char*>> which) {
    FilesState state = FilesState::LeftAsTheyWere(folder);
    for (const auto& [index, keptAs] : which) {
        state.names[index].replaced = true;
        state.names[index].keptAs = keptAs;
    }
    return state;
}

TEST(FilesStateTextTest, SaysWhatBecameOfEachName) {
    // When all three names share one fate and nothing is kept aside, a single sentence covers
    // them. Otherwise replaced names come first, each with its own clause, and the names left
    // alone are joined at the end: with only index 2 replaced, the administrators file is named
    // before the other two. An empty folder drops the "in out" wording.
    const std::pair<FilesState, std::string> cases[] = {
        {FilesState::LeftAsTheyWere("out"), "the files in out were left as they were"},
        {FilesState::LeftAsTheyWere(""), "the files were left as they were"},
        {Replaced("out", {{0, ""}, {1, ""}, {2, ""}}),
         "the files in out were replaced by the new ones"},
        {Replaced("out", {{0, ".cvr50users.csv.abcdefghij"}}),
         "in out, cvr50users.csv was replaced by the new one, the earlier one is kept as "
         ".cvr50users.csv.abcdefghij; cvr50inboundroutes.csv and cvr50Administrators.txt were "
         "left as they were"},
        {Replaced("out", {{0, ".u"}, {1, ""}}),
         "in out, cvr50users.csv was replaced by the new one, the earlier one is kept as .u; "
         "cvr50inboundroutes.csv was replaced by the new one; cvr50Administrators.txt was left "
         "as it was"},
        {Replaced("", {{2, ".a"}}),
         "of the files, cvr50Administrators.txt was replaced by the new one, the earlier one is "
         "kept as .a; cvr50users.csv and cvr50inboundroutes.csv were left as they were"},
    };
    for (const auto& [state, text] : cases) {
        EXPECT_EQ(FilesStateText(state), text);
    }
}

TEST(ErrorReportTest, TheErrorsTextItsDetailAndTheFilesInOneLine) {
    const FilesState left = FilesState::LeftAsTheyWere("out");
    const std::string files = "; the files in out were left as they were";
    // The detail goes in parentheses after the text, and an error without one gets no parentheses.
    // The bad_alloc case expects a fixed text, while the runtime_error case expects the
    // exception's own message.
    const std::pair<ErrorReport, std::string> cases[] = {
        {ReportOf(ConversionError("Range check error", "line 3 is longer than 255 characters"),
                  left),
         "Range check error (line 3 is longer than 255 characters)" + files},
        {ReportOf(IoError(101).WithDetail("writing out/cvr50users.csv"), left),
         "Disk full (writing out/cvr50users.csv)" + files},
        {ReportOf(RunInterrupted(), left), "Interrupted" + files},
        {ReportOf(std::bad_alloc(), left), "Out of memory" + files},
        {ReportOf(std::runtime_error("anything else"), left), "anything else" + files},
    };
    for (const auto& [report, line] : cases) {
        EXPECT_EQ(report.Line(), line);
    }
    // The parts are also checked before they are joined: the detail carries no parentheses and the
    // files text no leading "; ", so Line() has to add both.
    const ErrorReport parts = ReportOf(IoError(103).WithDetail("x could not be created"), left);
    EXPECT_EQ(parts.text, "I/O error 103");
    EXPECT_EQ(parts.detail, "x could not be created");
    EXPECT_EQ(parts.files, "the files in out were left as they were");
    // Empty parts must leave no stray punctuation behind.
    EXPECT_EQ((ErrorReport{"Text", "", ""}.Line()), "Text");
}

}  // namespace
}  // namespace cvr30
