#pragma once

#include <QImage>
#include <QObject>
#include <QtGlobal>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

// What decoding one picture came to.
struct LoadedPicture {
    enum class Trouble {
        none,
        // The file is no picture the program reads: the user is told.
        notAPicture,
        // The picture cannot be used as it is (its mask does not fit it, say).
        unusable,
    };
    QImage image;
    Trouble trouble = Trouble::none;
    // The image made ready to draw where it goes, when the work did that too.
    QImage drawn;
    // What an unusable picture failed with, when the work failed.
    std::exception_ptr failure{};
    // The frames of an animation, when the work counted them; 1 for a still picture.
    std::uint32_t frames = 1;
};

// Decodes pictures on worker threads while the window's thread goes on answering the user. Each
// piece of work carries a key of its owner's choosing, and its result comes back under that key
// on the thread that owns the loader, never under another: the owner looks the key up again when
// the result lands, so rows moved or removed meanwhile cannot receive a picture not theirs.
// Work still queued can be put first or dropped; the result of work forgotten while it ran is
// dropped. A loader that goes away leaves its running work to finish unseen.
class CPictureLoader : public QObject {
    Q_OBJECT

public:
    // Runs on a worker thread. An exception it lets out counts as an unusable picture, and is
    // handed over with it.
    using Work = std::function<LoadedPicture()>;

    // At most `maxWorkers` pieces of work run at once; 0 for as many as the processors the
    // process may use (characters::UsableProcessors).
    explicit CPictureLoader(QObject* parent = nullptr, int maxWorkers = 0);
    ~CPictureLoader() override;

    // Queues `work` under `key` behind what is queued already, or ahead of it when `first`.
    void Queue(quint64 key, Work work, bool first = false);
    // Moves the queued work of `keys` to the front, in the order given; other keys are ignored.
    void PutFirst(const std::vector<quint64>& keys);
    // Drops the work of `key`, queued or running, and any result of it not yet delivered.
    void Forget(quint64 key);
    void ForgetAll();
    // Queued, running or done but not yet delivered.
    bool Pending(quint64 key) const;
    // Delivers the results of `keys` before returning: queued work runs on the calling thread,
    // running work is waited for. Results of other keys that are ready go out with them.
    void Finish(const std::vector<quint64>& keys);

signals:
    // The result of the work queued under `key`.
    void Loaded(quint64 key, const LoadedPicture& picture);

private:
    struct Shared;
    // A worker's loop: takes queued work until there is none.
    static void WorkOn(const std::shared_ptr<Shared>& shared);
    void Deliver();

    std::shared_ptr<Shared> shared_;
};
