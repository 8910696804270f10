/*
 * Two threads share a ring of slots through counters: the handing side raises published_, the
 * handler raises handled_, and both wait on one condition variable. Without a thread, HandleHere
 * works through the same counters inline. Drain comes last, as a later Commit would start no new
 * thread.
 */
#include "conversion/pipeline.h"

#include <system_error>

#include "platform/signals.h"

namespace cvr30 {

void PipelineControl::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    {
        // Set under the mutex, so that the handler cannot miss it between testing its condition
        // and going to sleep.
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void PipelineControl::HandleHere() {
    try {
        for (; handled_ < committed_; ++handled_) {
            HandleSlot(handled_ % SlotCount);
        }
    } catch (...) {
        failure_ = std::current_exception();
        throw;
    }
}

void PipelineControl::Commit() {
    ++committed_;
    if (!threadTried_) {
        threadTried_ = true;
        try {
            thread_ = StartThreadWithoutStopSignals([this] { HandleItems(); });
        } catch (const std::system_error&) {
            // No thread: this side handles each item itself.
        }
    }
    if (!thread_.joinable()) {
        HandleHere();
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // With 4 committed and 0 handled, the next slot is 4 % 4 = 0, still in use, so the wait below
    // lasts until handled_ reaches 1.
    published_ = committed_;
    changed_.notify_all();
    // The next item's slot is free once the handler is done with what was in it.
    changed_.wait(lock, [this] { return failure_ || committed_ - handled_ < SlotCount; });
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

std::exception_ptr PipelineControl::Drain() {
    ++committed_;
    if (thread_.joinable()) {
        std::unique_lock<std::mutex> lock(mutex_);
        published_ = committed_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return failure_ || handled_ == committed_; });
    }
    Stop();
    // The join has ended the handler, so its counter and failure_ can be read without the mutex.
    if (!failure_) {
        try {
            HandleHere();  // what no thread took
        } catch (...) {
            // kept in failure_
        }
    }
    return failure_;
}

void PipelineControl::HandleItems() {
    for (std::size_t next = 0;; ++next) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // HandleSlot has returned for every item below next, so their slots are cleared and
            // can be refilled.
            handled_ = next;
            changed_.notify_all();
            changed_.wait(lock, [&] { return stop_ || published_ > next; });
            if (stop_) {
                return;
            }
        }
        try {
            HandleSlot(next % SlotCount);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex_);
            failure_ = std::current_exception();
            changed_.notify_all();
            return;
        }
    }
}

}  // namespace cvr30
