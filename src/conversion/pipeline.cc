#include "conversion/pipeline.h"

#include <algorithm>
#include <system_error>

#include "platform/signals.h"

namespace cvr30 {

void PipelineControl::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    {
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
    if (committed_ % BatchSize != 0) {
        return;
    }
    if (!threadTried_) {
        threadTried_ = true;
        try {
            thread_ = StartThreadWithoutStopSignals([this] { HandleItems(); });
        } catch (const std::system_error&) {
            // No thread: this side handles each batch itself.
        }
    }
    if (!thread_.joinable()) {
        HandleHere();
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    Publish();
    // The next batch's slots are free once the handler is done with the items that were in
    // them: at most BatchCount - 1 batches may then still wait for it.
    changed_.wait(lock,
                  [this] { return failure_ || committed_ - handled_ <= SlotCount - BatchSize; });
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

std::exception_ptr PipelineControl::Drain() {
    if (thread_.joinable()) {
        std::unique_lock<std::mutex> lock(mutex_);
        Publish();
        changed_.wait(lock, [this] { return failure_ || handled_ == committed_; });
    }
    Stop();
    if (!failure_) {
        try {
            HandleHere();  // what no thread took: all of a short run
        } catch (...) {
            // kept in failure_
        }
    }
    return failure_;
}

void PipelineControl::Publish() {
    if (published_ != committed_) {
        published_ = committed_;
        changed_.notify_all();
    }
}

void PipelineControl::HandleItems() {
    for (std::size_t next = 0;;) {
        std::size_t end = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (handled_ != next) {
                handled_ = next;
                changed_.notify_all();
            }
            changed_.wait(lock, [&] { return stop_ || published_ > next; });
            if (stop_) {
                return;
            }
            // One batch at a time, so that the handing side learns of every batch done.
            end = std::min(published_, next + BatchSize);
        }
        try {
            for (; next < end && !stop_.load(std::memory_order_relaxed); ++next) {
                HandleSlot(next % SlotCount);
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex_);
            failure_ = std::current_exception();
            changed_.notify_all();
            return;
        }
    }
}

}  // namespace cvr30
