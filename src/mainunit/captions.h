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

}  // namespace cvr30
