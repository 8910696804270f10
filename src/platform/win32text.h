// Text at the edge of the Win32 API: the project's texts are UTF-8 bytes, the wide ("W") calls
// take UTF-16. Windows only.
#pragma once

#include <string>

namespace cvr30::win32 {

/// The UTF-16 form of UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::wstring Widen(const std::string& text);

/// The UTF-8 form of UTF-16 text.
std::string Narrow(const std::wstring& text);

/// The system's text for a Win32 error code, without its line end.
std::string ErrorText(unsigned long code);

}  // namespace cvr30::win32
