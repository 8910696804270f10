// The end of work that runs on a thread of its own, as the thread that waits for it sees it: a
// window that keeps handling its events meanwhile, or a program without a window that ends the
// wait at a stop signal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace cvr30 {

/// Set once by the thread that does the work, when it is done, and read by the thread that
/// waits for it. Whoever shares it keeps it alive (a std::shared_ptr), so that a wait given up
/// early leaves the working thread nothing that may be gone.
class DoneSignal {
public:
    DoneSignal();
    ~DoneSignal();
    DoneSignal(const DoneSignal&) = delete;
    DoneSignal& operator=(const DoneSignal&) = delete;

    /// The work is done: what it wrote before is seen by whoever then finds the signal set.
    void Set();
    bool IsSet() const;
    /// Waits until the signal is set, for most at longest; true when it is.
    bool WaitFor(std::chrono::milliseconds most) const;

#ifdef _WIN32
    /// An event that Set signals, for a wait on handles (MsgWaitForMultipleObjects); null when
    /// the system could not make one.
    void* Event() const {
        return event_;
    }
#endif

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool set_ = false;
#ifdef _WIN32
    void* event_ = nullptr;
#endif
};

/// Waiting for a DoneSignal, in the way that suits the front end.
class SignalWaiter {
public:
    virtual ~SignalWaiter() = default;

    /// True once the signal is set; false when the wait was given up first: the application
    /// was told to quit, the window asked for a stop, or a stop signal arrived.
    virtual bool Wait(const DoneSignal& signal) = 0;
};

/// Blocks until the signal is set or a stop signal arrives (InstallStopSignals, also one that
/// arrived before the call), looking at the stop signals' note between short waits: a stop
/// signal may be taken by any thread of the program, so none is woken by it. A stop signal that
/// arrived by the time the signal is set ends the wait as well.
class BlockingSignalWaiter final : public SignalWaiter {
public:
    /// How long each wait on the signal is at most, in milliseconds.
    static constexpr int StopCheckIntervalMs = 50;

    bool Wait(const DoneSignal& signal) override;
};

}  // namespace cvr30
