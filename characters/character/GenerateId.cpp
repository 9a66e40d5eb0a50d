/*
 * Builds a random UUID, wraps it in braces and upper-cases it. Any failure of the generator
 * becomes std::runtime_error("generate id").
 */
#include "characters/character/GenerateId.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <stdexcept>

namespace characters {

std::wstring GenerateId() {
    std::wstring id;
    try {
        boost::uuids::random_generator generator;
        id = L"{" + boost::uuids::to_wstring(generator()) + L"}";
    } catch (...) {
        throw std::runtime_error("generate id");
    }
    // The standard UUID text has 36 characters, and the two braces make 38.
    if (id.size() != 38)
        throw std::runtime_error("generate id");
    return boost::algorithm::to_upper_copy(id);
}

} // namespace characters
