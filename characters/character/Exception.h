#pragma once

#include <stdexcept>
#include <string>

namespace characters {

// Raised for content that breaks the rules of a character description; failures of the
// libraries underneath travel as their own exception types.
class CException : public std::runtime_error {
public:
    explicit CException(const std::string& message) : std::runtime_error(message) {}
    explicit CException(const char* message) : std::runtime_error(message) {}
};

} // namespace characters
