// The wait for a child process while the window keeps handling its events.
#pragma once

#include <functional>
#include <utility>

#include "platform/process.h"

namespace cvr30 {

/// Runs a local event loop until the child ends, the application is told to quit, or the
/// window asks for the wait to stop (File, Stop; a close); the child is then ended. The loop
/// sleeps between short timer ticks, at each of which it looks whether the child has ended and
/// whether a stop was asked for, so the wait costs next to no processor time.
class EventLoopWaiter final : public ProcessWaiter {
public:
    /// How often the loop looks at the child, in milliseconds.
    static constexpr int PollIntervalMs = 50;

    std::optional<int> Wait(ChildProcess child) override;

    /// What the loop asks at each tick: true ends the wait, and the child with it.
    void SetStopCheck(std::function<bool()> stopRequested) {
        stopRequested_ = std::move(stopRequested);
    }

private:
    std::function<bool()> stopRequested_;
};

}  // namespace cvr30
