// The log's copy of a phonebook line: what the window's log, and the converter with --verbose,
// show of each line of the phonebook. It never shows a password.
#pragma once

#include <string>
#include <string_view>

namespace cvr30 {

/// The line as the log shows it, written to logged: the stored bytes (the line's bytes, its line
/// end included) up to the first NUL byte, without the line end, every password value (from its
/// key up to the next double quote, or to the end of the line) replaced by the mask.
/// hasPassword: the line holds the password key somewhere.
const std::string& LogText(std::string_view stored, bool hasPassword, std::string& logged);

}  // namespace cvr30
