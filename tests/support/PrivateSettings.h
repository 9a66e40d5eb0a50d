#pragma once

#include "support/ScratchFolder.h"

namespace testing_support {

// While it lives, the application's settings are read from and written to a fresh folder of
// their own: a test starts with none and never touches the user's.
class PrivateSettings {
public:
    PrivateSettings();
    ~PrivateSettings();
    PrivateSettings(const PrivateSettings&) = delete;
    PrivateSettings& operator=(const PrivateSettings&) = delete;

private:
    ScratchFolder folder_;
};

} // namespace testing_support
