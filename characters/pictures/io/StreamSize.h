#pragma once

#include <cstdint>
#include <iostream>

namespace characters {

// The number of bytes written to `stream` and not yet read from it (put position minus get
// position), e.g. the size of a picture an encoder has just written into a std::stringstream.
// Raises std::runtime_error "get stream size" when the stream is failed or bad, a position is
// unavailable, or the get position is ahead of the put position.
std::uint64_t GetStreamSize(std::iostream& stream);

} // namespace characters
