/*
 * Turns the exception that stopped a run, and the state of its output names, into text for the
 * user. ReportOf fills the three parts and Line joins them, leaving out an empty detail or files
 * part. FilesStateText picks one sentence when all names share a plain outcome, and otherwise
 * builds a clause by clause account.
 */
#include "conversion/errorreport.h"

#include <algorithm>
#include <new>
#include <vector>

#include "conversion/errors.h"

namespace cvr30 {

std::string ErrorReport::Line() const {
    std::string line = text;
    if (!detail.empty()) {
        line += " (" + detail + ")";
    }
    if (!files.empty()) {
        line += "; " + files;
    }
    return line;
}

ErrorReport ReportOf(const std::exception& error, const FilesState& files) {
    ErrorReport report;
    // The what() of std::bad_alloc is implementation-defined, so a fixed text replaces it.
    report.text =
        dynamic_cast<const std::bad_alloc*>(&error) != nullptr ? "Out of memory" : error.what();
    report.detail = ErrorDetail(error);
    report.files = FilesStateText(files);
    return report;
}

namespace {

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The test for i == 0 comes first because a single name is also the last one and must get
        // no " and ".
        list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return list;
}

}  // namespace

std::string FilesStateText(const FilesState& files) {
    const std::string in = files.folder.empty() ? "" : " in " + files.folder;
    const auto untouched = [](const FilesState::Name& name) {
        return !name.replaced && name.keptAs.empty();
    };
    if (std::all_of(files.names.begin(), files.names.end(), untouched)) {
        return "the files" + in + " were left as they were";
    }
    // A replaced name whose earlier file is still kept needs the longer account below, which tells
    // where that file is.
    if (files.AllReplaced() && std::all_of(files.names.begin(), files.names.end(),
                                           [](const auto& name) { return name.keptAs.empty(); })) {
        return "the files" + in + " were replaced by the new ones";
    }
    std::vector<std::string> parts;
    std::vector<std::string> left;
    for (const FilesState::Name& name : files.names) {
        if (untouched(name)) {
            left.push_back(name.name);
        } else if (!name.replaced) {
            // Not untouched and not replaced means keptAs is set, so there is a name to give.
            parts.push_back(name.name + " holds neither file, the earlier one is kept as " +
                            name.keptAs);
        } else if (name.keptAs.empty()) {
            parts.push_back(name.name + " was replaced by the new one");
        } else {
            parts.push_back(name.name +
                            " was replaced by the new one, the earlier one is kept as " +
                            name.keptAs);
        }
    }
    if (!left.empty()) {
        parts.push_back(Listed(left) +
                        (left.size() == 1 ? " was left as it was" : " were left as they were"));
    }
    // With folder "out", a replaced and b and c untouched: "in out, a was replaced by the new one;
    // b and c were left as they were".
    std::string text = files.folder.empty() ? "of the files, " : "in " + files.folder + ", ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i == 0 ? "" : "; ") + parts[i];
    }
    return text;
}

}  // namespace cvr30
