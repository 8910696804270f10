// The done signal and the wait for it without a window. On Windows the signal is also an event,
// which a window's message loop waits on beside its messages.
#ifdef _WIN32
#include "platform/win32.h"
#endif

#include "platform/donesignal.h"
#include "platform/signals.h"

namespace cvr30 {

DoneSignal::DoneSignal() {
#ifdef _WIN32
    event_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);  // stays signalled once set
#endif
}

DoneSignal::~DoneSignal() {
#ifdef _WIN32
    if (event_ != nullptr) {
        ::CloseHandle(event_);
    }
#endif
}

void DoneSignal::Set() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
    }
    changed_.notify_all();
#ifdef _WIN32
    if (event_ != nullptr) {
        ::SetEvent(event_);
    }
#endif
}

bool DoneSignal::IsSet() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return set_;
}

bool DoneSignal::WaitFor(std::chrono::milliseconds most) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, most, [this] { return set_; });
}

bool BlockingSignalWaiter::Wait(const DoneSignal& signal) {
    while (StopSignalReceived() == 0) {
        // A stop signal taken by the working thread may end its work early (a system call that
        // returns early fails): the stop comes first.
        if (signal.WaitFor(std::chrono::milliseconds(StopCheckIntervalMs))) {
            return StopSignalReceived() == 0;
        }
    }
    return false;
}

}  // namespace cvr30
