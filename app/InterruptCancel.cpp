#include "app/InterruptCancel.h"

#include <cstdio>
#include <stdexcept>

namespace {

// A signal handler may only touch lock-free atomics and sig_atomic_t.
characters::CCancelFlag interrupted;
volatile std::sig_atomic_t received = 0;

void OnSignal(int signal) {
    received = signal;
    interrupted.Cancel();
}

void Install(int signal, struct sigaction& previous) {
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    ::sigemptyset(&action.sa_mask);
    // Files being written must not fail with EINTR: the work stops at its own next check.
    action.sa_flags = SA_RESTART;
    if (::sigaction(signal, &action, &previous) != 0)
        throw std::runtime_error("install signal handler");
}

} // namespace

CInterruptCancel::CInterruptCancel() {
    Install(SIGINT, previousInterrupt_);
    try {
        Install(SIGTERM, previousTerminate_);
    } catch (...) {
        (void)::sigaction(SIGINT, &previousInterrupt_, nullptr); // back as it was; nothing to add
        throw;
    }
}

CInterruptCancel::~CInterruptCancel() {
    // Restoring an action that was in force before cannot fail in a way worth reporting.
    (void)::sigaction(SIGTERM, &previousTerminate_, nullptr);
    (void)::sigaction(SIGINT, &previousInterrupt_, nullptr);
}

const characters::CCancelFlag& CInterruptCancel::Flag() const noexcept {
    return interrupted;
}

void CInterruptCancel::EndIfInterrupted() {
    const int signal = received;
    if (signal == 0)
        return;
    (void)std::fflush(nullptr); // whatever was said reaches the terminal before the end
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    (void)::sigaction(signal, &action, nullptr); // the default is always accepted
    (void)::raise(signal);
}
