// The start-up settings and the fixed texts of the window.
#pragma once

#include <string>

#include "appstate.h"
#include "platform/desktop.h"

namespace cvr30 {

/// The window's caption, with seven blanks between "Tool." and "Vers.".
inline constexpr const char* MainCaption = "Corvindex R30 Series Converter Tool.       Vers. 1.11";

/// The help text of the start-up box and the Help command: 22 lines, each pair separated by a
/// single carriage return, with no line break after the last.
const std::string& HelpText();

/// The start-up settings: ConnectAllowed from the system's major version (a version above 5
/// turns the Connect command off; 0, a failed query, keeps it), StartDir the whole current
/// directory, InputFileName empty.
void InitSettings(ApplicationState& state, Desktop& desktop);

/// The application title: the executable's file name without its folder, cut before its first
/// period, every character after the first in lower case.
std::string ApplicationTitle(const std::string& executablePath);

}  // namespace cvr30
