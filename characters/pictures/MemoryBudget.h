#pragma once

#include "characters/pictures/gate/PictureFormats.h"

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>

namespace characters {

class CCancelFlag;
class CMemoryBudget;

// Room taken from a CMemoryBudget, given back when the object goes (or on Release). Move-only.
class CMemoryReservation {
public:
    CMemoryReservation() noexcept = default;
    ~CMemoryReservation() { Release(); }
    CMemoryReservation(CMemoryReservation&& other) noexcept;
    CMemoryReservation& operator=(CMemoryReservation&& other) noexcept;
    CMemoryReservation(const CMemoryReservation&) = delete;
    CMemoryReservation& operator=(const CMemoryReservation&) = delete;

    std::uint64_t Bytes() const noexcept { return bytes_; }
    void Release() noexcept;

private:
    friend class CMemoryBudget;
    CMemoryReservation(CMemoryBudget* budget, std::uint64_t bytes) noexcept
        : budget_(budget), bytes_(bytes) {}

    CMemoryBudget* budget_ = nullptr;
    std::uint64_t bytes_ = 0;
};

// The memory the decoding of pictures may take at once, shared by every thread of the process
// that decodes: the save's workers and the window's picture loaders alike. A picture at the
// pixel limit takes several hundred megabytes while it is decoded, converted and shrunk, so a
// bound per thread would grow with the processor count; one bound for the process does not.
//
// Each decode reserves what it may take (DecodeCost) before it starts and gives it back when it
// ends, before its result waits to be written. Reservations are granted strictly in the order
// they were asked for, so a large picture is not passed over for ever by small ones; one waits
// while its room is taken by others, and a reservation larger than the whole budget is granted
// once nothing else is reserved: it runs alone rather than never. A thread must not ask for a
// second reservation while it holds one.
class CMemoryBudget {
public:
    // The process's budget: 768 MiB. With the few tens of megabytes the program takes besides,
    // no picture the gate accepts makes the process go much past 1 GiB, whatever the number of
    // processors.
    static constexpr std::uint64_t processCapacity = std::uint64_t{768} << 20;
    static CMemoryBudget& Process();

    explicit CMemoryBudget(std::uint64_t capacity) noexcept : capacity_(capacity) {}
    CMemoryBudget(const CMemoryBudget&) = delete;
    CMemoryBudget& operator=(const CMemoryBudget&) = delete;

    std::uint64_t Capacity() const noexcept { return capacity_; }
    std::uint64_t InUse() const;
    // The most that was ever reserved at once.
    std::uint64_t Highest() const;

    // Waits for room for `bytes` (none is needed for 0) and takes it. While it waits it looks at
    // `cancel` (may be null) at least every 50 ms and throws CCancelled once it is set, having
    // taken nothing.
    CMemoryReservation Reserve(std::uint64_t bytes, const CCancelFlag* cancel);

private:
    friend class CMemoryReservation;
    void Give(std::uint64_t bytes) noexcept;

    const std::uint64_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t inUse_ = 0;
    std::uint64_t highest_ = 0;
    std::list<std::uint64_t> waiting_; // the tickets of those waiting, in order of asking
    std::uint64_t nextTicket_ = 0;
};

// What decoding the picture may take at most while it is converted and shrunk: three copies of
// it at 4 bytes a pixel. Four bytes also cover rows padded to 4 bytes as the codec keeps them, the
// whole cost of a picture one pixel wide, whose palette rows take a byte each but cost four.
// A HEIF, AVIF, WebP or TIFF costs more: what their own libraries hold beside the picture while
// they decode. `scale` is the fraction a JPEG is decoded at.
std::uint64_t DecodeCost(const PictureHeader& header, unsigned scale = 1) noexcept;

} // namespace characters
