/*
 * Serves a span of bytes to the codec like a file: a position moves through the span, reads copy
 * whole items from it after a cancel check, and seeks set the position by fseek's origins.
 */
#include "characters/pictures/io/FreeImageIOMemory.h"

#include "characters/work/CancelFlag.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace characters {

unsigned CFreeImageIOMemory::Read(void* buffer, unsigned size, unsigned count) {
    ThrowIfCancelled(cancel_);
    if (size == 0 || position_ >= bytes_.size())
        return 0;
    // Whole items only, as fread gives them.
    const std::size_t items = std::min<std::size_t>(count, (bytes_.size() - position_) / size);
    // With 10 bytes left and size 4, items is 2, so 8 bytes are copied and 2 stay for a later
    // read.
    std::memcpy(buffer, bytes_.data() + position_, items * size);
    position_ += items * size;
    return static_cast<unsigned>(items);
}

unsigned CFreeImageIOMemory::Write(const void*, unsigned, unsigned) {
    throw std::logic_error("can't write a picture being decoded");
}

int CFreeImageIOMemory::Seek(long offset, int origin) {
    long base = 0;
    if (origin == SEEK_CUR)
        base = static_cast<long>(position_);
    else if (origin == SEEK_END)
        base = static_cast<long>(bytes_.size());
    else if (origin != SEEK_SET)
        return -1;
    // Past the end is allowed, as for a file: reads there give nothing.
    if (offset < -base || (offset > 0 && base > LONG_MAX - offset))
        return -1;
    // The check above keeps base + offset within 0 to LONG_MAX, so the cast cannot wrap.
    position_ = static_cast<std::size_t>(base + offset);
    return 0;
}

long CFreeImageIOMemory::Tell() {
    return static_cast<long>(position_);
}

} // namespace characters
