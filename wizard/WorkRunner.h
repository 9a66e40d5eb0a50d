#pragma once

#include "app/DocumentOperation.h"
#include "characters/work/CancelFlag.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class QThread;
class QWidget;

// Runs one operation at a time on a thread of its own, so that the window goes on repainting and
// answering while a package is written or read. The work is given a cancel flag and somewhere to
// report its progress; what it reports arrives here as signals on the window thread, and so does
// its end, which the operation reports to the user there. Whatever the work touches must be left
// alone by the window until Finished.
class CWorkRunner : public QObject {
    Q_OBJECT

public:
    // What the operations tell is owned by `owner`, which also parents the runner.
    explicit CWorkRunner(QWidget* owner);
    // Cancels work still running and waits for it; Finished is not emitted then.
    ~CWorkRunner() override;
    CWorkRunner(const CWorkRunner&) = delete;
    CWorkRunner& operator=(const CWorkRunner&) = delete;

    bool IsRunning() const { return thread_ != nullptr; }

    // Starts the work of `operation` on a worker thread; only while none runs. Once it ends, the
    // operation tells the user how it went (CDocumentOperation::Report), then Finished follows.
    void Start(CDocumentOperation operation);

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
    void Run(std::uint64_t serial);
    void Complete(std::uint64_t serial, bool notify);

    QWidget* owner_;
    QThread* thread_ = nullptr;
    // Counts the works started, so that a late report of an earlier one is not taken for the
    // current one's.
    std::uint64_t serial_ = 0;
    // Run by the worker, read on the window thread only after the worker has ended.
    std::optional<CDocumentOperation> operation_;
    // A fresh one for each work: a cancel must not outlive the work it was meant for.
    std::unique_ptr<characters::CCancelFlag> cancel_;
};
