#pragma once

#include <cstddef>
#include <string>

namespace characters {

// Told how far a long piece of work has come. Called on the thread that runs the work (never
// from several at once), `done` only grows, from 0 up to `total`, which stays the same for one
// piece of work. `current` names the item being worked on (a picture's file name); it is empty
// in the last call, when done == total.
class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void Advance(std::size_t done, std::size_t total, const std::wstring& current) = 0;
};

} // namespace characters
