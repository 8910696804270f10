// A stand-in for the system's resolver that holds every lookup until the test releases it, as a
// name server that does not answer, and a wait for the lookup as a window's: the fake surface's
// events are handled meanwhile.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "devicefetch/hostlookup.h"
#include "mainunit/windowsurface.h"
#include "platform/donesignal.h"

namespace cvr30::test {

/// Records each name it is asked about and answers `known` once released; until then every
/// lookup waits. Safe to call from any thread; the lookup's thread holds a share of it.
class StandInResolver final : public HostResolver {
public:
    explicit StandInResolver(bool known = true) : known_(known) {}

    bool Resolves(const std::string& name) override {
        std::unique_lock<std::mutex> lock(mutex_);
        asked_.push_back(name);
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        return known_;
    }

    /// From now on every lookup answers, also those that wait.
    void Release() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

    std::vector<std::string> Asked() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }

    /// Waits 20 s at most until a lookup has begun; true when one has.
    bool AwaitLookup() const {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20),
                                 [this] { return !asked_.empty(); });
    }

private:
    const bool known_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool released_ = false;
    std::vector<std::string> asked_;
};

/// Waits 20 s at most until only `others` shares of resolver are left besides the caller's: the
/// lookup's thread has ended and let go of its own. True when it has.
inline bool AwaitLookupThreadEnd(const std::shared_ptr<StandInResolver>& resolver, long others) {
    for (int i = 0; i < 20000 && resolver.use_count() > others + 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return resolver.use_count() == others + 1;
}

/// Waits for a done signal as a window's waiter does: the surface's pending events are handled
/// between short waits, and the wait is given up as soon as stopRequested says so.
class SurfaceWaiter final : public SignalWaiter {
public:
    SurfaceWaiter(WindowSurface& surface, std::function<bool()> stopRequested)
        : surface_(surface), stopRequested_(std::move(stopRequested)) {}

    bool Wait(const DoneSignal& signal) override {
        for (;;) {
            if (signal.WaitFor(std::chrono::milliseconds(1))) {
                return true;
            }
            surface_.HandlePendingEvents();
            if (stopRequested_()) {
                return false;
            }
        }
    }

private:
    WindowSurface& surface_;
    std::function<bool()> stopRequested_;
};

}  // namespace cvr30::test
