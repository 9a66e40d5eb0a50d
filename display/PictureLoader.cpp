/*
 * Runs queued decoding work on a private thread pool and hands results back on the loader's thread
 * through Loaded. All state sits in Shared behind one mutex; the loader and each worker task hold
 * it by shared_ptr, so workers outlive a destroyed loader and find owner null. A job goes from
 * queue to running while a worker runs it, then into done, and one queued Deliver call per batch
 * drains done. Forgetting removes queued work at once but only marks running work, whose worker
 * then drops the result; Finish runs wanted queued work itself and waits on ended for the rest.
 */
#include "display/PictureLoader.h"

#include "characters/work/ProcessorCount.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

// After construction every field is read and written only with mutex held.
struct CPictureLoader::Shared {
    struct Job {
        quint64 key;
        Work work;
    };
    // One entry for each job a worker runs; Finish's own runs are not listed. A set forgotten
    // makes the worker drop the result.
    struct Running {
        quint64 key;
        bool forgotten;
    };

    std::mutex mutex;
    // Signalled whenever running work ends.
    std::condition_variable ended;
    std::deque<Job> queue;
    std::vector<Running> running;
    // Results waiting for Deliver, in the order they finished.
    std::deque<std::pair<quint64, LoadedPicture>> done;
    // Worker tasks started and not yet ended; Queue starts one more only while this is below
    // maxWorkers.
    int workers = 0;
    int maxWorkers = 1;
    // Null once the loader has gone: nothing is delivered any more.
    CPictureLoader* owner = nullptr;
    // True while a queued Deliver call is on its way, so a burst of results posts only one;
    // Deliver clears it each time it takes the lock.
    bool deliveryPosted = false;
};

namespace {

// As many workers as the processors the process may use, as for the save.
int Processors() {
    // The clamp keeps the unsigned count within int before the cast, and caps a loader at 256
    // workers.
    return static_cast<int>(std::min(characters::UsableProcessors(), 256u));
}

// The loaders' own threads. Qt draws and scales large images on its global pool, waiting for it
// on the window's thread; decodes queued there would make the window wait for them.
QThreadPool& PicturePool() {
    static QPointer<QThreadPool> pool;
    // The QPointer goes null if the pool is deleted with the application object that parents it,
    // and the next call then makes a new pool.
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setObjectName(QStringLiteral("pictures"));
        // This cap holds for all loaders together; each loader's maxWorkers limits only its own
        // share of it.
        pool->setMaxThreadCount(Processors());
    }
    return *pool;
}

// An empty Work throws std::bad_function_call when called, which is caught here like any other
// exception.
LoadedPicture RunWork(const CPictureLoader::Work& work) {
    try {
        return work();
    } catch (...) {
        // Nothing may leave a worker thread: the failure travels with the result instead.
        return {.image = QImage(),
                .trouble = LoadedPicture::Trouble::unusable,
                .drawn = QImage(),
                .failure = std::current_exception()};
    }
}

} // namespace

CPictureLoader::CPictureLoader(QObject* parent, int maxWorkers)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
    // Zero or any negative count falls back to the usable processors.
    shared_->maxWorkers = maxWorkers > 0 ? maxWorkers : Processors();
}

CPictureLoader::~CPictureLoader() {
    std::deque<Shared::Job> dropped;
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        // With owner null, no worker posts a Deliver to this object any more; running work cannot
        // be stopped, only marked, so its workers drop the results.
        shared_->owner = nullptr;
        dropped.swap(shared_->queue);
        for (Shared::Running& job : shared_->running)
            job.forgotten = true;
        shared_->done.clear();
    }
    // The dropped work, and whatever it holds, goes outside the lock.
}

void CPictureLoader::Queue(quint64 key, Work work, bool first) {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    Shared::Job job{key, std::move(work)};
    if (first)
        shared_->queue.push_front(std::move(job));
    else
        shared_->queue.push_back(std::move(job));
    // Past the cap no worker starts, yet the job is still reached: each running worker loops until
    // the queue is empty.
    if (shared_->workers < shared_->maxWorkers) {
        ++shared_->workers;
        // The task holds its own shared_ptr copy, so Shared stays alive while the task runs even
        // after the loader is gone.
        PicturePool().start([shared = shared_] { WorkOn(shared); });
    }
}

// Each found job is rotated to the front position and front moves on, so keys keep the order
// given. Queue [a, b, c, d] with keys [c, a]: c moves to give [c, a, b, d], then a is already at
// front, leaving [c, a, b, d].
void CPictureLoader::PutFirst(const std::vector<quint64>& keys) {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    std::deque<Shared::Job>& queue = shared_->queue;
    auto front = queue.begin();
    for (quint64 key : keys) {
        // The search starts at front, so a key given twice does not move the job it has already
        // moved.
        const auto found = std::find_if(front, queue.end(),
                                        [key](const Shared::Job& job) { return job.key == key; });
        if (found == queue.end())
            continue;
        std::rotate(front, found, found + 1);
        ++front;
    }
}

void CPictureLoader::Forget(quint64 key) {
    // Declared before the lock, so it is destroyed after the lock is released and what the work
    // holds is freed outside it.
    Work dropped;
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    std::deque<Shared::Job>& queue = shared_->queue;
    const auto queued = std::find_if(queue.begin(), queue.end(),
                                     [key](const Shared::Job& job) { return job.key == key; });
    if (queued != queue.end()) {
        dropped = std::move(queued->work);
        queue.erase(queued);
    }
    // Running work cannot be stopped; the mark makes its worker drop the result.
    for (Shared::Running& job : shared_->running) {
        if (job.key == key)
            job.forgotten = true;
    }
    std::erase_if(shared_->done, [key](const auto& result) { return result.first == key; });
}

void CPictureLoader::ForgetAll() {
    // Declared before the lock for the same reason as in Forget.
    std::deque<Shared::Job> dropped;
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    dropped.swap(shared_->queue);
    for (Shared::Running& job : shared_->running)
        job.forgotten = true;
    shared_->done.clear();
}

// Forgotten running work no longer counts, though it may still be running.
bool CPictureLoader::Pending(quint64 key) const {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return std::any_of(shared_->queue.begin(), shared_->queue.end(),
                       [key](const Shared::Job& job) { return job.key == key; }) ||
           std::any_of(
               shared_->running.begin(), shared_->running.end(),
               [key](const Shared::Running& job) { return job.key == key && !job.forgotten; }) ||
           std::any_of(shared_->done.begin(), shared_->done.end(),
                       [key](const auto& result) { return result.first == key; });
}

// With no keys nothing is awaited, and the call only delivers what is done already.
void CPictureLoader::Finish(const std::vector<quint64>& keys) {
    const auto wanted = [&keys](quint64 key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    std::unique_lock<std::mutex> lock(shared_->mutex);
    for (;;) {
        std::deque<Shared::Job>& queue = shared_->queue;
        const auto queued = std::find_if(queue.begin(), queue.end(),
                                         [&](const Shared::Job& job) { return wanted(job.key); });
        if (queued != queue.end()) {
            // Quicker than waiting for a worker to come to it.
            Shared::Job job = std::move(*queued);
            queue.erase(queued);
            lock.unlock();
            LoadedPicture picture = RunWork(job.work);
            job.work = nullptr;
            lock.lock();
            shared_->done.emplace_back(job.key, std::move(picture));
            continue;
        }
        // Each pass rescans from scratch, since the lock was released while work ran. Forgotten
        // running work is not waited for, as it delivers nothing.
        const bool running = std::any_of(
            shared_->running.begin(), shared_->running.end(),
            [&](const Shared::Running& job) { return !job.forgotten && wanted(job.key); });
        if (!running)
            break;
        // WorkOn notifies after each job leaves running, waking this to scan again.
        shared_->ended.wait(lock);
    }
    lock.unlock();
    // Delivers every done result, other keys' too, on the calling thread.
    Deliver();
}

void CPictureLoader::WorkOn(const std::shared_ptr<Shared>& shared) {
    std::unique_lock<std::mutex> lock(shared->mutex);
    // The test runs under the lock, and so does the decrement after the loop.
    while (!shared->queue.empty()) {
        Shared::Job job = std::move(shared->queue.front());
        shared->queue.pop_front();
        shared->running.push_back({.key = job.key, .forgotten = false});
        lock.unlock();
        LoadedPicture picture = RunWork(job.work);
        // Dropping the work before relocking frees what it captured outside the lock.
        job.work = nullptr;
        lock.lock();
        const auto ran =
            std::find_if(shared->running.begin(), shared->running.end(),
                         [&job](const Shared::Running& running) { return running.key == job.key; });
        const bool forgotten = ran->forgotten;
        shared->running.erase(ran);
        shared->ended.notify_all();
        // Results are dropped for forgotten work, and for every job once the loader has gone.
        if (forgotten || !shared->owner)
            continue;
        shared->done.emplace_back(job.key, std::move(picture));
        if (!shared->deliveryPosted) {
            shared->deliveryPosted = true;
            // Posted under the lock, so the loader cannot go between the check and the post;
            // a loader that goes later takes its posted call with it.
            QMetaObject::invokeMethod(
                shared->owner, [owner = shared->owner] { owner->Deliver(); }, Qt::QueuedConnection);
        }
    }
    // Done under the same lock that saw the queue empty: a later Queue sees the lower count and
    // starts a worker, and an earlier one left work this loop took.
    --shared->workers;
}

void CPictureLoader::Deliver() {
    // A receiver of Loaded may delete the loader; this pointer shows whether it did.
    const QPointer<CPictureLoader> alive(this);
    for (;;) {
        std::pair<quint64, LoadedPicture> result;
        {
            const std::lock_guard<std::mutex> lock(shared_->mutex);
            shared_->deliveryPosted = false;
            if (shared_->done.empty())
                return;
            // One result is taken per locking and emitted unlocked, so receivers may call Queue,
            // Forget or Finish without deadlock.
            result = std::move(shared_->done.front());
            shared_->done.pop_front();
        }
        // The receiver may open a message box, whose own event loop delivers the next results,
        // or may even close the window.
        emit Loaded(result.first, result.second);
        // Once the loader is gone, shared_ must not be touched.
        if (!alive)
            return;
    }
}
