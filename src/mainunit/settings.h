// The start-up settings of the window and the application title.
#pragma once

#include <string>

#include "mainunit/appstate.h"
#include "platform/desktop.h"

namespace cvr30 {

/// The start-up settings: ConnectAllowed from the system's major version (a version above 5
/// turns the Connect command off; 0, a failed query, keeps it), StartDir the whole current
/// directory, InputFileName empty.
void InitSettings(ApplicationState& state, Desktop& desktop);

/// The application title: the executable's file name without its folder, cut before its first
/// period, every character after the first in lower case.
std::string ApplicationTitle(const std::string& executablePath);

}  // namespace cvr30
