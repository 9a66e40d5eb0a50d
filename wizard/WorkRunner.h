#pragma once

#include "characters/CancelFlag.h"
#include "characters/WorkControl.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

class QThread;
class QWidget;

// Runs one long piece of work at a time on a thread of its own, so that the window goes on
// repainting and answering while a package is written or read. The work is given a cancel flag
// and somewhere to report its progress; what it reports arrives here as signals on the window
// thread. Whatever the work touches must be left alone by the window until Finished.
class CWorkRunner : public QObject {
    Q_OBJECT

public:
    using Work = std::function<void(const characters::WorkControl& control)>;

    // Failures are reported in a message owned by `owner`, which also parents the runner.
    explicit CWorkRunner(QWidget* owner);
    // Cancels work still running and waits for it; Finished is not emitted then.
    ~CWorkRunner() override;
    CWorkRunner(const CWorkRunner&) = delete;
    CWorkRunner& operator=(const CWorkRunner&) = delete;

    bool IsRunning() const { return thread_ != nullptr; }

    // Starts `work` on a worker thread; only while none runs. Should the work fail,
    // `failureMessage` is shown through the dialogs with the failure's cause on a second line; a
    // cancelled work shows nothing.
    void Start(Work work, std::wstring failureMessage);

    // Asks the running work to stop; it ends soon after with Finished(false).
    void Cancel();
    // Cancels the running work and returns only once its thread has ended, Finished emitted.
    void CancelAndWait();
    // The same without Finished, for an owner that is going away.
    void Abandon();

signals:
    void Started();
    // `done` of `total` steps, `current` naming the item being worked on; `done` only grows.
    void Progressed(qulonglong done, qulonglong total, const QString& current);
    // True when the work was done; false when it was cancelled or failed (the user was told).
    void Finished(bool done);

private:
    enum class Outcome { Done, Cancelled, Failed };

    void Run(std::uint64_t serial);
    void Complete(std::uint64_t serial, bool notify);

    QWidget* owner_;
    QThread* thread_ = nullptr;
    // Counts the works started, so that a late report of an earlier one is not taken for the
    // current one's.
    std::uint64_t serial_ = 0;
    Work work_;
    std::wstring failureMessage_;
    // A fresh one for each work: a cancel must not outlive the work it was meant for.
    std::unique_ptr<characters::CCancelFlag> cancel_;
    // Written by the worker, read on the window thread only after the worker has ended.
    Outcome outcome_ = Outcome::Done;
    std::exception_ptr failure_;
};
