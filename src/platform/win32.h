// The Win32 API for the Windows branches of the platform layer and their tests. Include this
// instead of <windows.h>: it takes back the names that windows.h turns into macros and that the
// project uses for its own functions.
#pragma once

#include <windows.h>

#undef SetCurrentDirectory  // cvr30::SetCurrentDirectory and Desktop::SetCurrentDirectory
