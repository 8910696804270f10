// Items handed, in order, from one thread to a thread of their own that works on them, so that
// a run's steps go on side by side: reading the phonebook's lines, assembling their entries,
// and writing and checking the entries.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace cvr30 {

/// The bookkeeping of a Pipeline, the same for every kind of item: which items are handed over
/// and which are done, the handler's thread, and the exception it threw.
class PipelineControl {
public:
    static constexpr std::size_t BatchSize = 1024;
    static constexpr std::size_t BatchCount = 4;
    /// The most items in flight; a power of two, so that an item's slot costs no division.
    static constexpr std::size_t SlotCount = BatchSize * BatchCount;
    static_assert((SlotCount & (SlotCount - 1)) == 0);

protected:
    PipelineControl() = default;
    ~PipelineControl() = default;
    PipelineControl(const PipelineControl&) = delete;
    PipelineControl& operator=(const PipelineControl&) = delete;

    /// Ends the thread after the item it is at, if it still runs.
    void Stop();
    /// The slot of the item being filled.
    std::size_t CurrentSlot() const { return committed_ % SlotCount; }
    void Commit();
    std::exception_ptr Drain();

private:
    /// Hands the item in the slot to the handler and clears it; may throw.
    virtual void HandleSlot(std::size_t slot) = 0;
    void Publish();  // under the lock
    void HandleItems();
    /// Hands the items not yet handled to the handler on this thread; throws what it threw.
    void HandleHere();

    // Items handed over; only the handing side changes it, at every item. On a cache line of
    // its own, away from what the other side reads while it works.
    alignas(64) std::size_t committed_ = 0;
    alignas(64) std::mutex mutex_;
    std::condition_variable changed_;  // any of the three below changed, or stop_
    std::size_t published_ = 0;        // items the handler may take
    std::size_t handled_ = 0;          // items the handler is done with
    std::exception_ptr failure_;       // what the handler threw
    std::atomic<bool> stop_{false};
    bool threadTried_ = false;
    std::thread thread_;
};

/// Hands items to a handler that runs on a thread of its own (one that no stop signal goes to),
/// in the order they were handed over. The thread starts with the first full batch, so that a
/// run of fewer items does all on the handing side, at Finish, and starts no thread; without a
/// thread to be had (a limit on processes or on memory) the handing side does all the work
/// itself too, a batch at a time, which is slower, and the run goes on. The handing side fills
/// Current() and hands it over with Commit. The handler sees each item once, after which the item
/// is cleared (Item::Clear) for its next round; the first exception the handler throws ends its
/// work, and the handing side gets that exception at a later Commit or from Finish. Items go over
/// in batches, so that the two threads wait on each other about once per thousand items.
template <typename Item>
class Pipeline final : private PipelineControl {
public:
    using Handler = std::function<void(Item&)>;
    using PipelineControl::BatchCount;
    using PipelineControl::BatchSize;
    using PipelineControl::SlotCount;

    explicit Pipeline(Handler handler) : handler_(std::move(handler)) { MakeBatch(0); }
    /// Ends the handler's thread after the item it is at, unless Finish did; items that it has
    /// not begun are dropped.
    ~Pipeline() { Stop(); }

    /// The item being filled: cleared when it became the current one.
    Item& Current() { return At(CurrentSlot()); }

    /// Hands the current item over; the next one becomes current. Throws what the handler
    /// threw, once it is seen (at the latest at the next batch).
    void Commit() {
        PipelineControl::Commit();
        MakeBatch(CurrentSlot() / BatchSize);
    }

    /// Waits until the handler is done with every item handed over, or has failed, then ends
    /// its thread and frees the items: no Commit may follow. Returns the exception that the
    /// handler threw, or null; what the handler wrote may then be read.
    std::exception_ptr Finish() {
        std::exception_ptr failure = Drain();
        for (auto& batch : batches_) {
            batch.reset();  // a run's last step, the check's sort, takes the most memory
        }
        return failure;
    }

private:
    Item& At(std::size_t slot) { return batches_[slot / BatchSize][slot % BatchSize]; }
    // A batch's items are made when they are first filled, so that a short run takes only
    // the memory of one: fresh memory costs time.
    void MakeBatch(std::size_t batch) {
        if (!batches_[batch]) {
            batches_[batch] = std::make_unique<Item[]>(BatchSize);
        }
    }
    void HandleSlot(std::size_t slot) override {
        Item& item = At(slot);
        handler_(item);
        item.Clear();  // here, where the item is at hand, for the handing side's next round
    }

    const Handler handler_;
    std::unique_ptr<Item[]> batches_[BatchCount];
};

}  // namespace cvr30
