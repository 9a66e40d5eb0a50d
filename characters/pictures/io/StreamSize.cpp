/*
 * Counts a stream's unread bytes by asking its buffer for the put and get positions, each with a
 * zero-length seek from the current position, and subtracting them.
 */
#include "characters/pictures/io/StreamSize.h"

#include <stdexcept>

namespace characters {

namespace {

// Asked of the buffer, so measuring never changes the stream's state flags.
std::int64_t BufferPosition(std::iostream& stream, std::ios_base::openmode which) {
    std::streambuf* buffer = stream.rdbuf();
    if (stream.fail() || buffer == nullptr)
        return -1;
    return static_cast<std::int64_t>(
        static_cast<std::streamoff>(buffer->pubseekoff(0, std::ios_base::cur, which)));
}

} // namespace

std::uint64_t GetStreamSize(std::iostream& stream) {
    const std::int64_t put = BufferPosition(stream, std::ios_base::out);
    const std::int64_t get = BufferPosition(stream, std::ios_base::in);
    // A failed seek returns -1, which is caught here along with a get position past the put
    // position.
    if (put < 0 || get < 0 || put < get)
        throw std::runtime_error("get stream size");
    return static_cast<std::uint64_t>(put - get);
}

} // namespace characters
