#include "wizard/WorkRunner.h"

#include "characters/work/Progress.h"

#include <QMetaObject>
#include <QThread>
#include <QWidget>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int workNiceness = 5;

// Carries the worker's reports over to the window thread. Queued, so the worker never waits for
// the window; the events arrive in the order they were sent.
class CProgressRelay : public characters::IProgress {
public:
    CProgressRelay(QObject* receiver, std::function<void(qulonglong, qulonglong, QString)> report)
        : receiver_(receiver), report_(std::move(report)) {}

    void Advance(std::size_t done, std::size_t total, const std::wstring& current) override {
        QMetaObject::invokeMethod(
            receiver_,
            [report = report_, done, total, name = QString::fromStdWString(current)] {
                report(done, total, name);
            },
            Qt::QueuedConnection);
    }

private:
    QObject* receiver_;
    std::function<void(qulonglong, qulonglong, QString)> report_;
};

} // namespace

CWorkRunner::CWorkRunner(QWidget* owner) : QObject(owner), owner_(owner) {}

CWorkRunner::~CWorkRunner() {
    Abandon();
}

void CWorkRunner::Start(CDocumentOperation operation) {
    Q_ASSERT(!IsRunning());
    operation_.emplace(std::move(operation));
    cancel_ = std::make_unique<characters::CCancelFlag>();
    const std::uint64_t serial = ++serial_;
    thread_ = QThread::create([this, serial] { Run(serial); });
    emit Started();
    thread_->start();
}

void CWorkRunner::Run(std::uint64_t serial) {
    // A little nicer than the window's thread, as are the threads the work starts (they inherit
    // it): on a busy machine the window then still gets its turn in time to repaint, and the
    // work loses little. Failing to lower it changes nothing else.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), workNiceness);
    CProgressRelay relay(this, [this, serial](qulonglong done, qulonglong total, QString name) {
        if (serial == serial_)
            emit Progressed(done, total, name);
    });
    operation_->Run(characters::WorkControl{.cancel = cancel_.get(), .progress = &relay});
    QMetaObject::invokeMethod(
        this, [this, serial] { Complete(serial, true); }, Qt::QueuedConnection);
}

void CWorkRunner::Cancel() {
    if (IsRunning())
        cancel_->Cancel();
}

void CWorkRunner::CancelAndWait() {
    if (!IsRunning())
        return;
    cancel_->Cancel();
    thread_->wait();
    Complete(serial_, true);
}

void CWorkRunner::Abandon() {
    if (!IsRunning())
        return;
    cancel_->Cancel();
    thread_->wait();
    Complete(serial_, false);
}

void CWorkRunner::Complete(std::uint64_t serial, bool notify) {
    // The report of a work that CancelAndWait or Abandon has already completed.
    if (serial != serial_ || !thread_)
        return;
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    // The operation leaves the runner before anyone hears of its end: whoever hears may start
    // the next.
    const CDocumentOperation ended = std::move(*operation_);
    operation_.reset();
    if (!notify)
        return;
    ended.Report(owner_);
    emit Finished(ended.GetOutcome() == CDocumentOperation::Outcome::Done);
}
