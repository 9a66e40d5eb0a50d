#pragma once

namespace characters {

class CCancelFlag;
class IProgress;

// How a caller steers long work: a flag that cancels it, where it reports progress (both may be
// null) and how many threads may work on it at once (0: one per processor the process may use;
// 1: all of it on the calling thread, as before there were more).
struct WorkControl {
    const CCancelFlag* cancel = nullptr;
    IProgress* progress = nullptr;
    unsigned workers = 0;
};

} // namespace characters
