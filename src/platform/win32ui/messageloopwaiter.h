// The wait for a child process while the window keeps handling its messages.
#pragma once

#include "platform/process.h"

namespace cvr30 {

/// Handles the thread's window messages until the child ends or the application is told to
/// quit (WM_QUIT: the main window was closed). It sleeps in MsgWaitForMultipleObjects, woken by
/// a message or by the child's process handle, so the wait costs no processor time. A WM_QUIT
/// is posted again for the program's own message loop, and the child is then ended.
class MessageLoopWaiter final : public ProcessWaiter {
public:
    std::optional<int> Wait(ChildProcess child) override;
};

}  // namespace cvr30
