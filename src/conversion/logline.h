// The log's copy of a phonebook line: what the window's log, and the converter with --verbose,
// show of each line of the phonebook. It never shows a password.
#pragma once

#include <string>
#include <string_view>

namespace cvr30 {

/// The line as the log shows it, written to logged. stored: the line's bytes, its line end
/// included. First every password value is masked: from the end of its key up to the next
/// double quote, over any NUL byte (up to the end of the line where no quote follows), the
/// value becomes the mask. Then the copy is shown up to its first NUL byte, without its line
/// end. So `password="ab<NUL>cd"name="x"` shows as `password="********"name="x"`: a NUL byte
/// inside a password value hides neither the rest of the line nor the quote that ends the value.
const std::string& LogLine(std::string_view stored, std::string& logged);

}  // namespace cvr30
