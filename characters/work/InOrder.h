#pragma once

#include "characters/work/CancelFlag.h"
#include "characters/work/ProcessorCount.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace characters {

// The count of threads a WorkControl's `workers` stands for: 0 is one per processor the process
// may use (UsableProcessors).
inline unsigned ResolveWorkers(unsigned workers) {
    if (workers != 0)
        return workers;
    return UsableProcessors();
}

namespace in_order {

// How many items per thread may be prepared ahead of the consumer.
inline constexpr std::size_t itemsAheadPerThread = 4;

// The threads of one ProcessInOrder run and the results they have made. Each thread takes the
// next item only while it is less than `window` items ahead of the one consumed last, so the
// results waiting are bounded whatever the threads' speed, and item i has slot i % window of
// its own: what a run holds does not grow with the count of items.
template <class Result>
class CPipeline {
public:
    CPipeline(std::size_t count, std::size_t window, const CCancelFlag* cancel)
        : slots_(window), count_(count), stop_(cancel) {}
    // Stops the threads and waits for them, however the run ends.
    ~CPipeline() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stop_.Cancel();
        room_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    CPipeline(const CPipeline&) = delete;
    CPipeline& operator=(const CPipeline&) = delete;

    template <class Prepare>
    void Start(unsigned threads, Prepare& prepare) {
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this, &prepare] { Work(prepare); });
    }

    // Waits for item `index` and raises its failure unchanged.
    Result Take(std::size_t index) {
        Slot slot;
        {
            std::unique_lock lock(mutex_);
            Slot& held = slots_[index % slots_.size()];
            ready_.wait(lock, [&] { return held.ready; });
            slot = std::move(held);
            held = Slot(); // free for the item a window later
            consumed_ = index + 1;
        }
        room_.notify_all();
        if (slot.error)
            std::rethrow_exception(slot.error);
        return std::move(*slot.result);
    }

private:
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        bool ready = false;
    };

    template <class Prepare>
    void Work(Prepare& prepare) {
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] {
                    return stopping_ || next_ >= count_ || next_ < consumed_ + slots_.size();
                });
                if (stopping_ || next_ >= count_)
                    return;
                index = next_++;
            }
            Slot slot;
            try {
                slot.result.emplace(prepare(index, static_cast<const CCancelFlag*>(&stop_)));
            } catch (...) {
                slot.error = std::current_exception();
            }
            slot.ready = true;
            {
                const std::lock_guard lock(mutex_);
                slots_[index % slots_.size()] = std::move(slot);
            }
            ready_.notify_all();
        }
    }

    std::vector<Slot> slots_; // one per item of the window
    std::size_t count_;
    // Follows the caller's flag, and is set when the run ends early, so that threads still
    // preparing give up instead of finishing work nobody takes.
    CCancelFlag stop_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::size_t next_ = 0;
    std::size_t consumed_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_; // last: joined before anything they use goes
};

} // namespace in_order

// Runs `prepare(i, cancel)` for every i below `count` on up to `workers` threads (0: one per
// core) and hands each result to `consume(i, result)` on the calling thread, strictly in order
// of i. A thread prepares one item at a time and runs at most four times the thread count
// ahead of the consumer: room enough that a slow item at the head (a large PNG among JPEGs
// decoded at a fraction of their size) seldom leaves the other threads without work. With one
// worker (or one item) everything runs on the calling thread, each item prepared just before it is
// consumed.
//
// `cancel` (may be null) is checked before each item is consumed, raising CCancelled; the flag
// handed to `prepare` follows it and is also set once the run ends early. The first failure in
// order of i, of `prepare` or of `consume`, is raised unchanged, after every thread has been
// joined.
template <class Result, class Prepare, class Consume>
void ProcessInOrder(std::size_t count, unsigned workers, const CCancelFlag* cancel,
                    Prepare&& prepare, Consume&& consume) {
    const unsigned threads =
        static_cast<unsigned>(std::min<std::size_t>(ResolveWorkers(workers), count));
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            ThrowIfCancelled(cancel);
            Result result = prepare(i, cancel);
            consume(i, result);
        }
        return;
    }
    in_order::CPipeline<Result> pipeline(
        count, in_order::itemsAheadPerThread * std::size_t{threads}, cancel);
    pipeline.Start(threads, prepare);
    for (std::size_t i = 0; i < count; ++i) {
        ThrowIfCancelled(cancel);
        Result result = pipeline.Take(i);
        consume(i, result);
    }
}

} // namespace characters
