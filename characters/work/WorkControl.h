#pragma once

namespace characters {

class CCancelFlag;
class CMemoryBudget;
class IProgress;

// How a caller steers long work: a flag that cancels it, where it reports progress (both may be
// null) and how many threads may work on it at once (0: one per processor the process may use;
// 1: all of it on the calling thread, as before there were more). The pictures it decodes take
// their room from `budget`, the process's (CMemoryBudget::Process) when it is null.
struct WorkControl {
    const CCancelFlag* cancel = nullptr;
    IProgress* progress = nullptr;
    unsigned workers = 0;
    CMemoryBudget* budget = nullptr;
};

} // namespace characters
