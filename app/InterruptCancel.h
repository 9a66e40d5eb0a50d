#pragma once

#include "characters/CancelFlag.h"

#include <csignal>

// While it lives, SIGINT and SIGTERM no longer end the process: they set Flag(), so the work
// under way stops cleanly (no half-written file). Afterwards the process should still end the
// way the user asked, by that very signal: EndIfInterrupted does so. One object at a time.
class CInterruptCancel {
public:
    CInterruptCancel();
    // Puts the previous actions back.
    ~CInterruptCancel();
    CInterruptCancel(const CInterruptCancel&) = delete;
    CInterruptCancel& operator=(const CInterruptCancel&) = delete;

    const characters::CCancelFlag& Flag() const noexcept;
    // When a signal arrived: restores its default action and raises it again, which ends the
    // process; otherwise returns.
    void EndIfInterrupted();

private:
    struct sigaction previousInterrupt_ {};
    struct sigaction previousTerminate_ {};
};
