// The wait for a child process, or for work on another thread, while the window keeps handling
// its messages.
#pragma once

#include <functional>
#include <utility>

#include "platform/donesignal.h"
#include "platform/process.h"

struct tagMSG;

namespace cvr30 {

/// Handles the thread's window messages until the child ends (or the signal is set), the
/// application is told to quit (WM_QUIT: the main window was closed), or the window asks for the
/// wait to stop (File, Stop; a close). It sleeps in MsgWaitForMultipleObjects, woken by a message
/// or by the child's process handle (the signal's event), so the wait costs no processor time. A
/// WM_QUIT is posted again for the program's own message loop; a child is ended whenever the
/// wait ends before it.
class MessageLoopWaiter final : public ProcessWaiter, public SignalWaiter {
public:
    std::optional<int> Wait(ChildProcess child) override;
    bool Wait(const DoneSignal& signal) override;

    /// What the wait asks after each batch of messages: true ends it, and the child with it.
    void SetStopCheck(std::function<bool()> stopRequested) {
        stopRequested_ = std::move(stopRequested);
    }
    /// The window's keyboard shortcuts: true when a message was one and has been handled.
    void SetShortcuts(std::function<bool(tagMSG&)> translate) { shortcuts_ = std::move(translate); }

private:
    /// Handles messages until done() is true (true) or the wait is given up (false), sleeping
    /// until a message comes or wake (a handle; none: a short while) is signalled.
    bool HandleMessagesUntil(void* wake, const std::function<bool()>& done);

    std::function<bool()> stopRequested_;
    std::function<bool(tagMSG&)> shortcuts_;
};

}  // namespace cvr30
