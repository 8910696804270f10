// How a menu command ends: an error that stops it is shown in the application error box, and
// the window goes on taking commands.
#pragma once

#include <functional>
#include <string>

#include "platform/desktop.h"

namespace cvr30 {

/// The text of the application error box for an error's message: the message with a period
/// added when it is not empty and the code of its last character is above that of the period
/// (46). So "Range check error." but "Aborted!" and "ends in a blank ".
std::string ApplicationErrorText(std::string message);

/// Runs one menu command. An exception that ends it (a ConversionError or any other
/// std::exception) ends only the command: nothing is undone, and its message is shown with
/// ShowApplicationError.
void RunMenuCommand(Desktop& desktop, const std::function<void()>& command);

}  // namespace cvr30
