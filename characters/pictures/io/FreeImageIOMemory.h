#pragma once

#include "characters/pictures/io/FreeImageIO.h"

#include <cstddef>
#include <span>

namespace characters {

class CCancelFlag;

// Lets the codec library decode bytes already in memory through our own reads, so that a cancel
// still reaches a decoder in the middle of a large picture: every read first checks the flag
// and throws CCancelled once it is set, which the bridge keeps and the decoder sees as the end of
// the data. Read-only: writing raises. The bytes and `cancel` (may be null) must outlive it.
class CFreeImageIOMemory final : public IFreeImageIO {
public:
    CFreeImageIOMemory(std::span<const unsigned char> bytes, const CCancelFlag* cancel) noexcept
        : bytes_(bytes), cancel_(cancel) {}

    unsigned Read(void* buffer, unsigned size, unsigned count) override;
    unsigned Write(const void* buffer, unsigned size, unsigned count) override;
    int Seek(long offset, int origin) override;
    long Tell() override;

private:
    std::span<const unsigned char> bytes_;
    std::size_t position_ = 0;
    const CCancelFlag* cancel_;
};

} // namespace characters
