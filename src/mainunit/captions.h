// The window's caption, the texts of the Open local file command's boxes and of what the
// window offers besides its menu of old.
#pragma once

#include "cvr30conv/version.h"

namespace cvr30 {

/// The window's caption, with seven blanks between "Tool." and "Vers.".
inline constexpr const char* MainCaption =
    "Corvindex R30 Series Converter Tool.       Vers. " CVR30_VERSION;

inline constexpr const char* ProcessingMessage = "Processing of your config file is beginning";
inline constexpr const char* AbortedMessage = "User aborted opening file!";

/// The box after a drop of several files or of a folder: the window converts one file.
inline constexpr const char* DropOneFileMessage =
    "Drop one configuration file on the window to convert it.";
/// The box (and log line) when no file manager could be started; the folder follows.
inline constexpr const char* FolderNotShownText =
    "No file manager could be started to show the folder of the files: ";

/// The log's line after a good fetch, before the conversion: where the fetched file is.
inline constexpr const char* FetchedLine = "Fetched cfgtxtfile into ";

/// The log's lines after the end line of a run: where the files went, and what the check found.
inline constexpr const char* FilesWrittenLine = "Files written to ";
inline constexpr const char* CheckLinePrefix = "Check: ";
inline constexpr const char* NothingToCheckLine = "Check: every entry was carried over as read";
/// The warning after a run whose files stand but whose folder needs a look (an earlier file that
/// could not be removed, a name that no longer holds the run's file); the log's lines with it.
inline constexpr const char* FolderNeedsALook =
    "The files are in place, but their folder needs a look. The log says why.";
inline constexpr const char* FolderWarningPrefix = "Warning: ";

/// The first line of each run's block in the log, before the file's path.
inline constexpr const char* ConvertingLine = "Converting ";

/// The log's line when the TFTP client starts, around the address; the client gives up after
/// about 25 s without an answer.
inline constexpr const char* FetchingLineStart = "Fetching cfgtxtfile from ";
inline constexpr const char* FetchingLineEnd = " (up to 25 s)...";
/// The log's line when the lookup of a host name that was typed for the device starts, around
/// the name.
inline constexpr const char* LookingUpLineStart = "Looking up ";
inline constexpr const char* LookingUpLineEnd = "...";
/// The log's line after File, Stop or Escape ended the wait for the lookup or the client, before
/// the folder.
inline constexpr const char* FetchStoppedLine = "Fetch stopped; nothing was changed in ";

/// The boxes of an Open or a Connect chosen while a run or a fetch is under way.
inline constexpr const char* BusyConvertingMessage =
    "A file is being converted. Wait until it is done, or stop it with File, Stop (Esc), "
    "then try again.";
inline constexpr const char* BusyFetchingMessage =
    "cfgtxtfile is being fetched from the device. Wait until it is done, or stop it with File, "
    "Stop (Esc), then try again.";

/// "Save report...": the box before any run, and the log's lines after a save.
inline constexpr const char* NoReportYetMessage =
    "There is no report yet: the report holds the findings of a conversion.";
inline constexpr const char* ReportWrittenLine = "Report written to ";
/// The warning after a save whose report stands but whose folder needs a look (an earlier
/// report that could not be removed); the log's lines with it.
inline constexpr const char* ReportFolderNeedsALook =
    "The report is in place, but its folder needs a look. The log says why.";
inline constexpr const char* ReportNotWrittenLine = "The report was not written: ";
inline constexpr const char* ReportNameTakenMessage = "The report cannot be named ";
inline constexpr const char* ReportNameTakenEnd =
    ": a conversion reads or writes the file of that name. Save it under another name.";

}  // namespace cvr30
