/*
 * Checks the steps Advance recorded, once the work has run, against the rules the header states.
 */
#include "support/ProgressRecorder.h"

#include <gtest/gtest.h>

namespace testing_support {

void ProgressRecorder::ExpectWellFormed() const {
    // ASSERT returns at once when nothing was recorded, so front() and back() below never read an
    // empty vector.
    ASSERT_FALSE(steps.empty());
    const std::size_t total = steps.front().total;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].total, total) << "step " << i;
        if (i > 0) {
            EXPECT_GE(steps[i].done, steps[i - 1].done) << "step " << i;
        }
    }
    EXPECT_EQ(steps.back().done, total);
    EXPECT_TRUE(steps.back().current.empty());
}

} // namespace testing_support
