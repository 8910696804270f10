// The hand-over of a run's items (blocks of entries) to the thread that works on them.
#include "conversion/pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace cvr30 {
namespace {

struct Item {
    std::string text;
    long number = -1;
    void Clear() {
        text.clear();
        number = -1;
    }
};
using ItemPipeline = Pipeline<Item>;

// Fills the current item with n (the text only for an even n) and hands it over.
void FillAndCommit(ItemPipeline& pipeline, std::size_t n) {
    Item& item = pipeline.Current();
    item.number = static_cast<long>(n);
    if (n % 2 == 0) {
        item.text = "even " + std::to_string(n);
    }
    pipeline.Commit();
}

TEST(PipelineTest, EveryItemReachesTheHandlerOnceInOrderAndNothingCarriesOver) {
    // None handed over (Finish takes the current one, still empty), one, and the slots filled
    // many times over; Finish hands over the last one filled.
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, 25 * ItemPipeline::SlotCount + 3}) {
        std::vector<long> seen;
        std::size_t carriedOver = 0;  // an odd item with the text of one before it in its slot
        ItemPipeline pipeline([&](Item& item) {
            if (item.text.empty() == (item.number % 2 == 0)) {
                ++carriedOver;
            }
            seen.push_back(item.number);
        });
        for (std::size_t n = 0; n < count; ++n) {
            FillAndCommit(pipeline, n);
        }
        pipeline.Current().number = static_cast<long>(count);  // filled, not handed over
        pipeline.Current().text = count % 2 == 0 ? "even" : "";
        EXPECT_EQ(pipeline.Finish(), nullptr);
        ASSERT_EQ(seen.size(), count + 1);
        for (std::size_t n = 0; n <= count; ++n) {
            ASSERT_EQ(seen[n], static_cast<long>(n)) << count;
        }
        EXPECT_EQ(carriedOver, 0u) << count;
    }
}

TEST(PipelineTest, TheHandlersFirstExceptionStopsItAndReachesTheHandingSide) {
    constexpr std::size_t Failing = 15;
    std::size_t handled = 0;
    ItemPipeline pipeline([&](Item&) {
        if (handled == Failing) {
            throw std::runtime_error("disk full at " + std::to_string(handled));
        }
        ++handled;
    });
    // Commit goes on until it hands back the handler's exception, which it does before the
    // slots come round again.
    std::string thrown;
    std::size_t committed = 0;
    try {
        for (; committed < 100 * ItemPipeline::SlotCount; ++committed) {
            FillAndCommit(pipeline, committed);
        }
    } catch (const std::runtime_error& error) {
        thrown = error.what();
    }
    EXPECT_EQ(thrown, "disk full at 15");
    EXPECT_LE(committed, Failing + ItemPipeline::SlotCount);
    const std::exception_ptr failure = pipeline.Finish();
    ASSERT_NE(failure, nullptr);
    EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
    EXPECT_EQ(handled, Failing);  // nothing after the item that failed
}

TEST(PipelineTest, FinishReturnsAFailureOfTheLastItem) {
    // A run that fills one item only hands it over at Finish, where it fails.
    ItemPipeline pipeline([](Item& item) {
        if (item.number == 7) {
            throw std::runtime_error("no room");
        }
    });
    pipeline.Current().number = 7;
    const std::exception_ptr failure = pipeline.Finish();
    ASSERT_NE(failure, nullptr);
    EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
}

TEST(PipelineTest, ALeftPipelineEndsItsThreadWithoutHandlingTheRest) {
    // A run that stops leaves the pipeline with items in flight: its end waits for the item in
    // hand only, and the handler's data may go right after.
    std::atomic<std::size_t> handled{0};
    {
        ItemPipeline pipeline([&](Item&) { ++handled; });
        for (std::size_t n = 0; n < 10 * ItemPipeline::SlotCount; ++n) {
            FillAndCommit(pipeline, n);
        }
    }
    const std::size_t afterEnd = handled;
    EXPECT_LE(afterEnd, 10 * ItemPipeline::SlotCount);
    EXPECT_EQ(handled, afterEnd);  // the thread is gone: nothing more comes
}

}  // namespace
}  // namespace cvr30
