#include "commands/InterruptCancel.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// A signal handler may only touch lock-free atomics, sig_atomic_t and async-signal-safe calls.
characters::CCancelFlag interrupted;
volatile std::sig_atomic_t received = 0;
volatile std::sig_atomic_t noticeFd = -1;

void OnSignal(int signal) {
    const int savedErrno = errno;
    received = signal;
    interrupted.Cancel();
    const char byte = 1;
    // The pipe never blocks; once it is full, the reader has enough to wake on. (A cast to void
    // does not quiet the fortified write's unused-result warning.)
    if (noticeFd >= 0 && ::write(noticeFd, &byte, 1) < 0) {
        // Nothing to do: the flag is set, and a full pipe already wakes the reader.
    }
    errno = savedErrno;
}

} // namespace

CInterruptCancel::CInterruptCancel(std::initializer_list<int> signals) {
    if (::pipe2(noticeFds_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("create signal pipe");
    noticeFd = noticeFds_[1];
    installed_.reserve(signals.size());
    for (const int signal : signals) {
        struct sigaction action {};
        action.sa_handler = &OnSignal;
        ::sigemptyset(&action.sa_mask);
        // Files being written must not fail with EINTR: the work stops at its own next check.
        action.sa_flags = SA_RESTART;
        Installed previous{.signal = signal, .previous = {}};
        if (::sigaction(signal, &action, &previous.previous) != 0) {
            Restore();
            throw std::runtime_error("install signal handler");
        }
        installed_.push_back(previous);
    }
}

CInterruptCancel::~CInterruptCancel() {
    Restore();
}

void CInterruptCancel::Restore() noexcept {
    // Restoring an action that was in force before cannot fail in a way worth reporting.
    for (auto it = installed_.rbegin(); it != installed_.rend(); ++it)
        (void)::sigaction(it->signal, &it->previous, nullptr);
    installed_.clear();
    noticeFd = -1;
    for (int& fd : noticeFds_) {
        if (fd >= 0)
            (void)::close(fd); // a pipe only this process used; nothing is lost with it
        fd = -1;
    }
}

const characters::CCancelFlag& CInterruptCancel::Flag() const noexcept {
    return interrupted;
}

int CInterruptCancel::NoticeFd() const noexcept {
    return noticeFds_[0];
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
