#pragma once

#include <stdexcept>

namespace characters {

// Thrown by work that stopped because its CCancelFlag was set. Not a failure: whoever asked for
// the cancel expects it, and nothing is reported to the user.
class CCancelled : public std::runtime_error {
public:
    CCancelled() : std::runtime_error("cancelled") {}
};

} // namespace characters
