// The help text of the start-up box and the Help command.
#pragma once

#include <string>

namespace cvr30 {

/// 22 lines, each pair separated by a single carriage return, with no line break after the last.
/// Note 1 names startDir, the folder that the converted files go to.
std::string HelpText(const std::string& startDir);

}  // namespace cvr30
