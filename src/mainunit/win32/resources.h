// The resource identifiers of the Win32 window: the program's icon (the first, from the
// resources that every Windows program of the project has) and the logo.
#pragma once

namespace cvr30 {

inline constexpr int ProgramIcon = 1;
inline constexpr int LogoBitmap = 200;

}  // namespace cvr30
