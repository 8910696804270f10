// The hidden names that a run gives the files of its output set in the output folder, and what
// a run does with what earlier runs left there. The same on every system; files_posix.cc and
// files_win32.cc give the folder's own calls (FolderAccess).
//
// Every hidden name is ".NAME.MARK.TOKEN": the output's name, what the file is, and a token of
// ten letters and digits that the run draws once, so that the files of one set can be told from
// those of another:
//
// - "part": a new file still being written (only where the system has no unnamed files);
// - "new": a whole new file, forced to disk, that has not yet taken its name;
// - "kept": the earlier file at the name, kept by a second name of its own before the new file
//   takes the name, or moved aside where no second name can be made;
// - "swap": a new file about to exchange names with the earlier one, or the earlier one after
//   the exchange (where no second name can be made but names can be exchanged).
//
// A report of the check is written the same way, as a set of one file, with "report-" before
// each mark (".NAME.report-kept.TOKEN"): the user names a report, so that its hidden files can
// be told from everything else in a folder by that mark alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvr30::outputsets {

inline constexpr std::size_t TokenLength = 10;
inline constexpr std::string_view PartMark = "part";
inline constexpr std::string_view NewMark = "new";
inline constexpr std::string_view KeptMark = "kept";
inline constexpr std::string_view SwapMark = "swap";

/// Whose hidden names a folder's new files get: those of an output set, or of a report.
enum class HiddenKind { OutputSet, Report };
inline constexpr std::string_view ReportMarkPrefix = "report-";

/// Ten random letters and digits.
std::string RandomToken();

/// ".NAME.MARK.TOKEN"; for a report's file ".NAME.report-MARK.TOKEN".
std::string HiddenName(const std::string& name, std::string_view mark, const std::string& token,
                       HiddenKind kind = HiddenKind::OutputSet);

/// A hidden name taken apart. An earlier form without a mark (".NAME.TOKEN") has an empty mark.
struct HiddenEntry {
    std::string name;  ///< the output's name
    std::string mark;
    std::string token;
};

/// The hidden name entry taken apart when it is one for one of names, nothing otherwise.
std::optional<HiddenEntry> ParseHiddenName(const std::string& entry,
                                           const std::vector<std::string>& names);

/// The hidden name entry of a report's file taken apart (its mark without "report-"), whatever
/// the report's name; nothing for any other name.
std::optional<HiddenEntry> ParseReportHiddenName(const std::string& entry);

/// Which file a name stands for: the device and the file's number on it (POSIX: st_dev and
/// st_ino; Windows: the volume's serial number and the file's index).
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool operator==(const FileId& other) const {
        return device == other.device && index == other.index;
    }
};

/// The calls of an open output folder that the tidying needs.
class FolderAccess {
public:
    virtual ~FolderAccess() = default;
    /// The names in the folder of this user's own entries that are no folder.
    virtual std::vector<std::string> OwnEntries() = 0;
    /// What stands at name, a link not followed; nothing when nothing does.
    virtual std::optional<FileId> IdOf(const std::string& name) = 0;
    /// Renames from to to in one step, replacing what stands at to; false when the system
    /// refuses.
    virtual bool Replace(const std::string& from, const std::string& to) = 0;
    /// Removes the name; false when the system refuses.
    virtual bool Remove(const std::string& name) = 0;
};

/// What a run found of the sets that earlier runs into the folder left unfinished.
struct Leftovers {
    /// The names whose earlier files were put back, each as "NAME (from HIDDEN)".
    std::vector<std::string> putBack;
    /// The hidden files that were left as they are, each as "HIDDEN (what it holds)".
    std::vector<std::string> kept;
};

/// Tidies what earlier runs left of the sets of names in the folder (which the run holds
/// locked, so that no other run is at work there). Per set:
/// - a second name of the file that still stands at its name goes, as does a file still being
///   written;
/// - where no earlier file is hidden away, the set's new files go: they never took a name;
/// - where the set's renames did not all happen (a name kept what it had, or a new file never
///   took its name) and it is known of every name whether it was replaced, the earlier set is
///   whole: each replaced name gets its earlier file back, and the new files go;
/// - otherwise (a name of which nothing tells whether it was replaced, every name replaced, an
///   exchange that may or may not have happened, or a file put back that the system refuses)
///   every other file of the set stays as it is, and Leftovers::kept names it.
/// Nothing that may be the only copy of an earlier file is ever removed.
Leftovers TidyLeftovers(FolderAccess& folder, const std::vector<std::string>& names);

/// Removes what earlier reports into the folder (which the run holds locked) left of their own:
/// only this user's own files (FolderAccess::OwnEntries) whose names are a report's hidden
/// names (ParseReportHiddenName), never anything else. A new report still being written, or
/// whole but never at its name, goes; so does a kept or exchanged file beside a file that stands
/// at the report's name (a second name of that file, or the earlier report that it replaced).
/// One whose name holds nothing stays: it may be the only copy of an earlier report. The names
/// of the files removed.
std::vector<std::string> TidyReportLeftovers(FolderAccess& folder);

}  // namespace cvr30::outputsets
