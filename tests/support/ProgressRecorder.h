#pragma once

#include "characters/work/CancelFlag.h"
#include "characters/work/Progress.h"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace testing_support {

// Records every progress step of a piece of work, and can cancel the work from within a step:
// once `cancelAt` steps are done it sets `flag`, the way a user's click arrives between steps.
class ProgressRecorder : public characters::IProgress {
public:
    struct Step {
        std::size_t done;
        std::size_t total;
        std::wstring current;
        bool operator==(const Step&) const = default;
    };

    void Advance(std::size_t done, std::size_t total, const std::wstring& current) override {
        steps.push_back({done, total, current});
        if (done >= cancelAt)
            flag.Cancel();
    }

    // Fails the test unless `done` only grows, `total` never changes and the last step has
    // done == total with no name.
    void ExpectWellFormed() const;

    std::vector<Step> steps;
    characters::CCancelFlag flag;
    std::size_t cancelAt = std::numeric_limits<std::size_t>::max();
};

} // namespace testing_support
