// The wait for a child process, or for work on another thread, while the window keeps handling
// its events.
#pragma once

#include <functional>
#include <utility>

#include "platform/donesignal.h"
#include "platform/process.h"

namespace cvr30 {

/// Runs a local event loop until the child ends (or the signal is set), the application is told
/// to quit, or the window asks for the wait to stop (File, Stop; a close); a child is then ended.
/// The loop sleeps between short timer ticks, at each of which it looks whether the wait is over
/// and whether a stop was asked for, so the wait costs next to no processor time.
class EventLoopWaiter final : public ProcessWaiter, public SignalWaiter {
public:
    /// How often the loop looks at the child or the signal, in milliseconds.
    static constexpr int PollIntervalMs = 50;

    std::optional<int> Wait(ChildProcess child) override;
    bool Wait(const DoneSignal& signal) override;

    /// What the loop asks at each tick: true ends the wait, and the child with it.
    void SetStopCheck(std::function<bool()> stopRequested) {
        stopRequested_ = std::move(stopRequested);
    }

private:
    /// Handles events until done() is true (true) or the wait is given up (false).
    bool HandleEventsUntil(const std::function<bool()>& done);

    std::function<bool()> stopRequested_;
};

}  // namespace cvr30
