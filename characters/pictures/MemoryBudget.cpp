#include "characters/pictures/MemoryBudget.h"

#include "characters/work/CancelFlag.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace characters {

CMemoryReservation::CMemoryReservation(CMemoryReservation&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

CMemoryReservation& CMemoryReservation::operator=(CMemoryReservation&& other) noexcept {
    if (this != &other) {
        Release();
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

void CMemoryReservation::Release() noexcept {
    if (budget_ != nullptr)
        budget_->Give(bytes_);
    budget_ = nullptr;
    bytes_ = 0;
}

CMemoryBudget& CMemoryBudget::Process() {
    static CMemoryBudget budget(processCapacity);
    return budget;
}

std::uint64_t CMemoryBudget::InUse() const {
    const std::lock_guard lock(mutex_);
    return inUse_;
}

std::uint64_t CMemoryBudget::Highest() const {
    const std::lock_guard lock(mutex_);
    return highest_;
}

CMemoryReservation CMemoryBudget::Reserve(std::uint64_t bytes, const CCancelFlag* cancel) {
    if (bytes == 0)
        return {};
    std::unique_lock lock(mutex_);
    const auto ticket = waiting_.insert(waiting_.end(), nextTicket_++);
    const auto granted = [&] {
        return waiting_.begin() == ticket &&
               (inUse_ == 0 || (inUse_ <= capacity_ && bytes <= capacity_ - inUse_));
    };
    while (!granted()) {
        if (cancel != nullptr && cancel->IsCancelled()) {
            const bool wasFirst = waiting_.begin() == ticket;
            waiting_.erase(ticket);
            lock.unlock();
            // The next in line may fit where this one did not.
            if (wasFirst)
                changed_.notify_all();
            cancel->ThrowIfCancelled();
        }
        changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
    waiting_.erase(ticket);
    inUse_ += bytes;
    highest_ = std::max(highest_, inUse_);
    lock.unlock();
    // The next in line may fit beside this one.
    changed_.notify_all();
    return CMemoryReservation(this, bytes);
}

void CMemoryBudget::Give(std::uint64_t bytes) noexcept {
    {
        const std::lock_guard lock(mutex_);
        inUse_ -= bytes;
    }
    changed_.notify_all();
}

namespace {

// Three copies at 4 bytes a pixel, and what the decoders of the formats a package never keeps
// hold beside them at most, per pixel of the whole picture.
std::uint64_t LibraryBytesPerPixel(PictureFormat format) noexcept {
    switch (format) {
    case PictureFormat::webp:
        // An animation's two canvases of 4 bytes a pixel, the frame decoded in between.
        return 3 * 4 + 8;
    case PictureFormat::tiff:
        // One strip of 16-bit samples with alpha (8 bytes a pixel: a picture of one strip holds
        // all of it), the band of 4-byte pixels it is converted into, the copy turned upright.
        return 3 * 4 + 16;
    case PictureFormat::heif:
    case PictureFormat::avif:
        // The decoded planes (at most 4:4:4 in 16-bit samples with alpha, 8 bytes a pixel), a
        // second set where the library turns or assembles tiles, and its 4-byte RGB conversion.
        return 3 * 4 + 20;
    case PictureFormat::jpeg:
    case PictureFormat::png:
    case PictureFormat::bmp:
    case PictureFormat::gif:
        break;
    }
    return 3 * 4;
}

} // namespace

std::uint64_t DecodeCost(const PictureHeader& header, unsigned scale) noexcept {
    scale = std::max(scale, 1u);
    const std::uint64_t width = (header.width + scale - 1) / scale;
    const std::uint64_t height = (header.height + scale - 1) / scale;
    return LibraryBytesPerPixel(header.format) * width * height;
}

} // namespace characters
