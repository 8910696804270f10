// Items handed, in order, from one thread to a thread of their own that works on them, so that
// two steps of a run go on side by side: assembling the phonebook's entries, and writing and
// checking them.
#pragma once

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
    /// The most items in flight: one being filled, the others handed over or in hand.
    static constexpr std::size_t SlotCount = 4;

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
    /// Hands over the current item too, waits until the handler is done with all of them (or
    /// does them on this thread when no thread took them) and ends the thread.
    std::exception_ptr Drain();

private:
    /// Hands the item in the slot to the handler and clears it; may throw.
    virtual void HandleSlot(std::size_t slot) = 0;
    void HandleItems();
    /// Hands the items not yet handled to the handler on this thread; throws what it threw.
    void HandleHere();

    std::size_t committed_ = 0;  // items handed over; only the handing side changes it
    std::mutex mutex_;
    std::condition_variable changed_;  // any of the four below changed
    std::size_t published_ = 0;        // items the handler may take
    std::size_t handled_ = 0;          // items the handler is done with
    std::exception_ptr failure_;       // what the handler threw
    bool stop_ = false;
    bool threadTried_ = false;
    std::thread thread_;
};

/// Hands items to a handler that runs on a thread of its own (one that no stop signal goes to),
/// in the order they were handed over. The handing side fills Current() and hands it over with
/// Commit; the handler sees each item once, after which the item is cleared (Item::Clear) for
/// its next round. The first exception the handler throws ends its work, and the handing side
/// gets that exception at a later Commit or from Finish. The thread starts with the first
/// Commit, so that a run that fills one item only does all on the handing side, at Finish;
/// without a thread to be had (a limit on processes or on memory) the handing side does all the
/// work itself, an item at a time, which is slower, and the run goes on.
template <typename Item>
class Pipeline final : private PipelineControl {
public:
    using Handler = std::function<void(Item&)>;
    using PipelineControl::SlotCount;

    explicit Pipeline(Handler handler) : handler_(std::move(handler)) { MakeItem(0); }
    /// Ends the handler's thread after the item it is at, unless Finish did; items that it has
    /// not begun are dropped.
    ~Pipeline() { Stop(); }

    /// The item being filled: cleared when it became the current one.
    Item& Current() { return *items_[CurrentSlot()]; }

    /// Hands the current item over; the next one becomes current, once the handler is done
    /// with what it held before. Throws what the handler threw, once it is seen.
    void Commit() {
        PipelineControl::Commit();
        MakeItem(CurrentSlot());
    }

    /// Waits until the handler is done with every item handed over and the current one, or has
    /// failed, then ends its thread and frees the items: no Commit may follow. Returns the
    /// exception that the handler threw, or null; what the handler wrote may then be read.
    std::exception_ptr Finish() {
        std::exception_ptr failure = Drain();
        for (auto& item : items_) {
            item.reset();  // a run's last step, the check's sort, takes the most memory
        }
        return failure;
    }

private:
    // An item is made when it is first filled, so that a short run takes the memory of one:
    // fresh memory costs time.
    void MakeItem(std::size_t slot) {
        if (!items_[slot]) {
            items_[slot] = std::make_unique<Item>();
        }
    }
    void HandleSlot(std::size_t slot) override {
        Item& item = *items_[slot];
        handler_(item);
        item.Clear();  // here, where the item is at hand, for the handing side's next round
    }

    const Handler handler_;
    std::unique_ptr<Item> items_[SlotCount];
};

}  // namespace cvr30
