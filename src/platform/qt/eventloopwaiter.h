// The wait for a child process while the window keeps handling its events.
#pragma once

#include "platform/process.h"

namespace cvr30 {

/// Runs a local event loop until the child ends or the application is told to quit (closing
/// the main window does that; the child is then ended). The loop sleeps between short timer ticks,
/// at each of which it looks whether the child has ended, so the wait costs next to no processor
/// time.
class EventLoopWaiter final : public ProcessWaiter {
public:
    /// How often the loop looks at the child, in milliseconds.
    static constexpr int PollIntervalMs = 50;

    std::optional<int> Wait(ChildProcess child) override;
};

}  // namespace cvr30
