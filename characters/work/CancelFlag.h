#pragma once

#include <atomic>

namespace characters {

// Asks long work to stop. Set from one thread (the window's, or a signal handler's: storing a
// lock-free atomic is async-signal-safe), read by the threads doing the work, which check it
// often enough to stop within a fraction of a second and then throw CCancelled.
class CCancelFlag {
public:
    CCancelFlag() noexcept = default;
    // A flag that also counts as set once `follows` (may be null) is: work split among threads
    // stops when its caller cancels and when one of its own parts has failed.
    explicit CCancelFlag(const CCancelFlag* follows) noexcept : follows_(follows) {}
    CCancelFlag(const CCancelFlag&) = delete;
    CCancelFlag& operator=(const CCancelFlag&) = delete;

    void Cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
    bool IsCancelled() const noexcept {
        return cancelled_.load(std::memory_order_relaxed) ||
               (follows_ != nullptr && follows_->IsCancelled());
    }
    // Throws CCancelled once Cancel has been called.
    void ThrowIfCancelled() const;

private:
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::atomic<bool> cancelled_{false};
    const CCancelFlag* follows_ = nullptr;
};

// Throws CCancelled when `flag` is set; a null flag never is.
void ThrowIfCancelled(const CCancelFlag* flag);

} // namespace characters
