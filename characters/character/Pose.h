#pragma once

#include "characters/character/PictureTrouble.h"

#include <string>

namespace characters {

struct CPose {
    std::wstring picture;     // path of the picture file, or its entry name inside a package
    std::wstring description; // may be empty
    // What keeps the picture from being shown, when something does. It tells about the file and
    // changes nothing of the character, so two poses compare without it.
    PictureTrouble trouble{};

    bool operator==(const CPose& other) const {
        return picture == other.picture && description == other.description;
    }
};

} // namespace characters
