#pragma once

#include <stdexcept>

// A command line that cannot mean anything. Nothing has been done when it is thrown, and the
// process ends with exit code 2, apart from the other failures' 1.
class CUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// More paths than any way of starting takes, or no argument list at all. Its text stays
// "invalid argument count" and its exit code 1, as they always were: callers match on both.
class CArgumentCountError : public std::runtime_error {
public:
    CArgumentCountError() : std::runtime_error("invalid argument count") {}
};
