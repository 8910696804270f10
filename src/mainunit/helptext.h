// The help text of the start-up box and the Help command.
#pragma once

#include <string>

namespace cvr30 {

/// 22 lines, each pair separated by a single carriage return, with no line break after the last.
const std::string& HelpText();

}  // namespace cvr30
