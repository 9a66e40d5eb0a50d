/*
 * Tests ProcessInOrder, which prepares count items on a number of worker threads and hands each
 * result to a consumer in item order. Prepare callbacks mark themselves in an Occupancy, so the
 * tests can check how many ran at once and that none still runs after the call returns. Cases
 * cover uneven work, failures in prepare and in consume, and a cancel set from the consumer.
 */
#include "characters/work/Cancelled.h"
#include "characters/work/InOrder.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using characters::CCancelFlag;
using characters::ProcessInOrder;

namespace {

// Counts the items being prepared at once and the most there ever were, and which are still
// being prepared when the run has returned.
struct Occupancy {
    std::atomic<int> now{0};
    std::atomic<int> most{0};

    void Enter() {
        const int count = ++now;
        // Raises most to count with compare_exchange_weak. A failed exchange reloads seen, and the
        // loop stops once seen is at least count, so concurrent Enters never lower it.
        for (int seen = most.load(); count > seen && !most.compare_exchange_weak(seen, count);) {
        }
    }
    void Leave() { --now; }
};

// Busy work that takes longer for lower items, so later ones tend to finish first.
unsigned Spin(std::size_t item, std::size_t count) {
    unsigned value = 0;
    // With 40 items, item 0 loops 800000 times and item 39 only 20000.
    for (std::size_t i = 0; i < (count - item) * 20000; ++i)
        value = value * 31 + static_cast<unsigned>(i);
    return value;
}

struct OrderCase {
    const char* label;
    unsigned workers;
};

class InOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(InOrder, ConsumesEveryResultInOrderWithOneItemPerThreadAtATime) {
    constexpr std::size_t count = 40;
    Occupancy occupancy;
    std::vector<std::size_t> consumed;
    ProcessInOrder<std::size_t>(
        count, GetParam().workers, nullptr,
        [&](std::size_t i, const CCancelFlag*) {
            occupancy.Enter();
            // volatile keeps the busy work from being dropped as unused.
            volatile unsigned sink = Spin(i, count);
            (void)sink;
            occupancy.Leave();
            return i;
        },
        [&](std::size_t i, std::size_t result) {
            EXPECT_EQ(result, i);
            consumed.push_back(i);
        });
    ASSERT_EQ(consumed.size(), count);
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(consumed[i], i);
    // No more prepares ever ran at once than there are workers.
    EXPECT_LE(occupancy.most.load(), static_cast<int>(GetParam().workers));
}

INSTANTIATE_TEST_SUITE_P(Workers, InOrder,
                         testing::Values(OrderCase{"One", 1}, OrderCase{"Two", 2},
                                         OrderCase{"Four", 4}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

// A failure is raised as it was thrown, and the first in order wins even when a later item
// failed sooner; no thread is still preparing once the run has returned.
struct FailureCase {
    const char* label;
    unsigned workers;
    std::size_t failingPrepare; // count: none
    std::size_t failingConsume; // count: none
};

class InOrderFails : public testing::TestWithParam<FailureCase> {};

TEST_P(InOrderFails, WithTheFirstFailureInOrderAfterEveryThreadHasStopped) {
    constexpr std::size_t count = 12;
    const FailureCase& failure = GetParam();
    Occupancy occupancy;
    std::vector<std::size_t> consumed;
    // Wrapped in a lambda so it can be run under EXPECT_THROW.
    const auto run = [&] {
        ProcessInOrder<std::size_t>(
            count, failure.workers, nullptr,
            [&](std::size_t i, const CCancelFlag* cancel) {
                occupancy.Enter();
                // Leave's destructor also runs when the item throws, so now falls back even for
                // failing items.
                struct Leave {
                    Occupancy& o;
                    ~Leave() { o.Leave(); }
                } leave{occupancy};
                if (i == failure.failingPrepare)
                    throw std::out_of_range("prepare " + std::to_string(i));
                // Items after a failure fail too, and sooner: they must not be the one raised.
                if (i > failure.failingPrepare)
                    throw std::logic_error("later");
                // An item that does not fail only checks the flag it was given, 200 times, and
                // returns.
                for (int spin = 0; spin < 200; ++spin)
                    characters::ThrowIfCancelled(cancel);
                return i;
            },
            [&](std::size_t i, std::size_t) {
                if (i == failure.failingConsume)
                    throw std::length_error("consume " + std::to_string(i));
                consumed.push_back(i);
            });
    };
    // The lower index wins. In PrepareMiddleTwoThreads, item 5 fails in prepare, so items 0 to 4
    // are consumed and out_of_range is raised; in ConsumeMiddleFourThreads, consume fails at 6
    // after items 0 to 5.
    if (failure.failingPrepare < failure.failingConsume) {
        EXPECT_THROW(run(), std::out_of_range);
        EXPECT_EQ(consumed.size(), failure.failingPrepare);
    } else {
        EXPECT_THROW(run(), std::length_error);
        EXPECT_EQ(consumed.size(), failure.failingConsume);
    }
    EXPECT_EQ(occupancy.now.load(), 0) << "a thread still runs";
}

// 12 means nothing fails there, since the items run from 0 to 11.
INSTANTIATE_TEST_SUITE_P(Failures, InOrderFails,
                         testing::Values(FailureCase{"PrepareFirstOneThread", 1, 0, 12},
                                         FailureCase{"PrepareMiddleTwoThreads", 2, 5, 12},
                                         FailureCase{"PrepareLastFourThreads", 4, 11, 12},
                                         FailureCase{"ConsumeMiddleFourThreads", 4, 12, 6}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

TEST(InOrderCancel, StopsBeforeTheNextItemAndTheThreadsGiveUp) {
    for (const unsigned workers : {1u, 3u}) {
        CCancelFlag flag;
        std::atomic<std::size_t> prepared{0};
        std::vector<std::size_t> consumed;
        EXPECT_THROW(ProcessInOrder<int>(
                         100, workers, &flag,
                         [&](std::size_t, const CCancelFlag* cancel) {
                             characters::ThrowIfCancelled(cancel);
                             ++prepared;
                             return 0;
                         },
                         [&](std::size_t i, int) {
                             consumed.push_back(i);
                             // Cancelling after item 3 means items 0 to 3 are consumed and the
                             // next one is never handed over.
                             if (i == 3)
                                 flag.Cancel();
                         }),
                     characters::CCancelled);
        EXPECT_EQ(consumed.size(), 4u) << workers;
        // Besides the 4 consumed, each worker may prepare at most itemsAheadPerThread items ahead
        // of the consumer.
        EXPECT_LE(prepared.load(), 4u + characters::in_order::itemsAheadPerThread * workers)
            << "threads stay close to the consumer";
    }
}

} // namespace
