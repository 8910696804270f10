// The window's caption and the texts of the Open local file command's boxes.
#pragma once

#include "cvr30conv/version.h"

namespace cvr30 {

/// The window's caption, with seven blanks between "Tool." and "Vers.".
inline constexpr const char* MainCaption =
    "Corvindex R30 Series Converter Tool.       Vers. " CVR30_VERSION;

inline constexpr const char* ProcessingMessage = "Processing of your config file is beginning";
inline constexpr const char* AbortedMessage = "User aborted opening file!";

}  // namespace cvr30
