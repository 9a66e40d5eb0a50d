#pragma once

#include "characters/work/CancelFlag.h"

#include <csignal>
#include <initializer_list>
#include <vector>

// While it lives, the signals it was made for (SIGINT and SIGTERM unless told otherwise) no
// longer end the process: they set Flag(), so the work under way stops cleanly (no half-written
// file), and make NoticeFd() readable, so an event loop hears of them. Afterwards the process
// should still end the way the user asked, by that very signal: EndIfInterrupted does so. One
// object at a time.
class CInterruptCancel {
public:
    explicit CInterruptCancel(std::initializer_list<int> signals = {SIGINT, SIGTERM});
    // Puts the previous actions back.
    ~CInterruptCancel();
    CInterruptCancel(const CInterruptCancel&) = delete;
    CInterruptCancel& operator=(const CInterruptCancel&) = delete;

    const characters::CCancelFlag& Flag() const noexcept;
    // Becomes readable once a signal has arrived, and stays so: the only way a signal handler
    // can safely wake an event loop (a QSocketNotifier on it, say).
    int NoticeFd() const noexcept;
    // When a signal arrived: restores its default action and raises it again, which ends the
    // process; otherwise returns.
    void EndIfInterrupted();

private:
    struct Installed {
        int signal;
        struct sigaction previous;
    };

    void Restore() noexcept;

    std::vector<Installed> installed_;
    int noticeFds_[2] = {-1, -1};
};
