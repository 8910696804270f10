// The screen that a window is on, as a layout needs it: the DPI that the window is drawn at and
// the free part of its monitor. Windows 10's per-monitor calls where they exist; on Windows 7
// and 8, and under wine, the system's DPI.
#pragma once

#include "platform/win32.h"

namespace cvr30 {

/// The DPI of the window's monitor; the system's for nullptr or where the system has no DPI per
/// monitor.
UINT DpiOf(HWND window);

/// The work area (the monitor without the taskbar) of the monitor that the window is on, the
/// primary monitor's for nullptr.
RECT WorkAreaOf(HWND window);

/// The work area of the monitor that holds the most of place.
RECT WorkAreaOf(const RECT& place);

/// A length in pixels at 96 DPI, at dpi.
int Scaled(int pixels, UINT dpi);

/// The frame of a window of that style whose client area is clientWidth by clientHeight at dpi.
RECT FrameFor(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, bool menu, UINT dpi);

/// The system's metric (GetSystemMetrics) at dpi.
int SystemMetric(int index, UINT dpi);

}  // namespace cvr30
