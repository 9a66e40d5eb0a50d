#pragma once

#include <string>

namespace characters {

struct CPose {
    std::wstring picture;     // path of the picture file, or its entry name inside a package
    std::wstring description; // may be empty

    bool operator==(const CPose&) const = default;
};

} // namespace characters
