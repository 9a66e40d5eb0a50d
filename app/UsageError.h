#pragma once

#include <stdexcept>

// A command line that cannot mean anything. Nothing has been done when it is thrown, and the
// process ends with exit code 2, apart from the other failures' 1.
class CUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
