#pragma once

#include <string>

namespace characters {

// A new character identifier: a random GUID in registry form, e.g.
// {0F8FAD5B-D9CB-469F-A165-70867728950E}. Throws std::runtime_error("generate id") when no
// random source is available.
std::wstring GenerateId();

} // namespace characters
