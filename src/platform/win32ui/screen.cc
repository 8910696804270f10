#include "platform/win32ui/screen.h"

namespace cvr30 {

namespace {

// The DPI calls of Windows 10, looked up where they exist.
template <typename Call>
Call User32Call(const char* name) {
    return reinterpret_cast<Call>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

UINT DpiOf(HWND window) {
    static const auto dpiForWindow = User32Call<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    if (dpiForWindow != nullptr && window != nullptr) {
        return dpiForWindow(window);
    }
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

namespace {

RECT WorkAreaOfMonitor(HMONITOR screen) {
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (::GetMonitorInfoW(screen, &monitor)) {
        return monitor.rcWork;
    }
    RECT free = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &free, 0);
    return free;
}

}  // namespace

RECT WorkAreaOf(HWND window) {
    return WorkAreaOfMonitor(window != nullptr
                                 ? ::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY)
                                 : ::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

RECT WorkAreaOf(const RECT& place) {
    return WorkAreaOfMonitor(::MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST));
}

int Scaled(int pixels, UINT dpi) {
    return ::MulDiv(pixels, static_cast<int>(dpi), 96);
}

RECT FrameFor(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, bool menu, UINT dpi) {
    static const auto adjustForDpi =
        User32Call<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    RECT frame = {0, 0, clientWidth, clientHeight};
    if (adjustForDpi == nullptr || !adjustForDpi(&frame, style, menu, exStyle, dpi)) {
        ::AdjustWindowRectEx(&frame, style, menu, exStyle);
    }
    return frame;
}

int SystemMetric(int index, UINT dpi) {
    static const auto metricForDpi = User32Call<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
    return metricForDpi != nullptr ? metricForDpi(index, dpi) : ::GetSystemMetrics(index);
}

}  // namespace cvr30
