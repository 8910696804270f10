// The window's caption and the texts of the Open local file command's boxes.
#pragma once

#include "cvr30conv/version.h"

namespace cvr30 {

/// The window's caption, with seven blanks between "Tool." and "Vers.".
inline constexpr const char* MainCaption =
    "Corvindex R30 Series Converter Tool.       Vers. " CVR30_VERSION;

inline constexpr const char* ProcessingMessage = "Processing of your config file is beginning";
inline constexpr const char* AbortedMessage = "User aborted opening file!";

/// The log's line after a good fetch, before the conversion: where the fetched file is.
inline constexpr const char* FetchedLine = "Fetched cfgtxtfile into ";

/// The log's lines after the end line of a run: where the files went, and what the check found.
inline constexpr const char* FilesWrittenLine = "Files written to ";
inline constexpr const char* CheckLinePrefix = "Check: ";
inline constexpr const char* NothingToCheckLine = "Check: every entry was carried over as read";

}  // namespace cvr30
