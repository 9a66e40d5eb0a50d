/*
 * Lets the codec write an encoded picture into a std::ostream: writes go to the stream after a
 * cancel check and report the whole items its put position advanced by, while seeks and tells work
 * on the put position. Reading raises, and a stream that fails makes the adapter throw, which the
 * bridge keeps.
 */
#include "characters/pictures/io/FreeImageIOOstream.h"

#include "characters/work/CancelFlag.h"

#include <boost/numeric/conversion/cast.hpp>
#include <cstdint>
#include <stdexcept>

namespace characters {

namespace {

// A failed or bad stream has no position.
std::int64_t PutPosition(std::ostream& stream) {
    if (!stream)
        return -1;
    return static_cast<std::int64_t>(static_cast<std::streamoff>(stream.tellp()));
}

} // namespace

unsigned CFreeImageIOOstream::Read(void*, unsigned, unsigned) {
    throw std::logic_error("can't read ostream");
}

unsigned CFreeImageIOOstream::Write(const void* buffer, unsigned size, unsigned count) {
    ThrowIfCancelled(cancel_);
    const std::int64_t before = PutPosition(*stream_);
    if (before == -1)
        throw std::runtime_error("get before write position");
    // The byte count wraps like the codec's own 32-bit arithmetic would.
    const std::uint32_t bytes =
        static_cast<std::uint32_t>(size) * static_cast<std::uint32_t>(count);
    stream_->write(static_cast<const char*>(buffer), static_cast<std::streamsize>(bytes));
    const std::int64_t after = PutPosition(*stream_);
    if (after == -1)
        throw std::runtime_error("get after write position");
    if (size == 0)
        return 0;
    // Items come from how far the put position moved, not from the request: a stream that takes 10
    // of 12 bytes with size 4 reports 2.
    return boost::numeric_cast<unsigned>((after - before) / static_cast<std::int64_t>(size));
}

int CFreeImageIOOstream::Seek(long offset, int origin) {
    std::ios_base::seekdir direction = std::ios_base::beg;
    switch (origin) {
    case 0:
        direction = std::ios_base::beg;
        break;
    case 1:
        direction = std::ios_base::cur;
        break;
    case 2:
        direction = std::ios_base::end;
        break;
    default:
        throw std::runtime_error("invalid seek origin");
    }
    stream_->seekp(static_cast<std::streamoff>(static_cast<std::int64_t>(offset)), direction);
    // A failed seek raises instead of returning -1, so the bridge keeps the exception for the
    // caller.
    if (stream_->fail())
        throw std::runtime_error("stream seek");
    return 0;
}

long CFreeImageIOOstream::Tell() {
    const std::int64_t position = PutPosition(*stream_);
    if (position == -1)
        throw std::runtime_error("get stream position");
    // numeric_cast throws where the position does not fit a long.
    return boost::numeric_cast<long>(position);
}

} // namespace characters
