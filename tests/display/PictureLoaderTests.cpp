// The loader that decodes pictures on worker threads: the order work runs in, work forgotten,
// work finished on the spot, and a loader that goes while its work still runs.
#include "display/PictureLoader.h"

#include <QPointer>
#include <QtTest>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// Work that waits until opened; opens by itself when it goes, so that no worker stays stuck.
class Gate {
public:
    Gate() = default;
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    // Opening in the destructor releases any worker still waiting, so a test that fails early
    // cannot leave the pool stuck.
    ~Gate() { Open(); }

    // Each call returns work that counts its entry, blocks until Open and counts its end. It then
    // returns a picture that many pixels wide, so its result can be told apart from the others.
    CPictureLoader::Work Held(int width) {
        // The lambda holds its own share of the state, so work still running after the Gate is
        // destroyed keeps that state alive.
        return [state = state_, width] {
            std::unique_lock<std::mutex> lock(state->mutex);
            ++state->entered;
            // The predicate covers spurious wake-ups and an Open that ran before the wait began.
            state->changed.wait(lock, [&] { return state->open; });
            ++state->ended;
            return LoadedPicture{.image = QImage(width, 1, QImage::Format_RGB32),
                                 .trouble = LoadedPicture::Trouble::none,
                                 .drawn = QImage()};
        };
    }
    void Open() {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }
    int Entered() const {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->entered;
    }
    int Ended() const {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->ended;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        int entered = 0;
        int ended = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Work that is done at once; the picture's width tells which it was.
CPictureLoader::Work Quick(int width) {
    // Returns at once with a picture width pixels wide, so the width tells which work it was.
    return [width] {
        return LoadedPicture{.image = QImage(width, 1, QImage::Format_RGB32),
                             .trouble = LoadedPicture::Trouble::none,
                             .drawn = QImage()};
    };
}

// What the loader delivered, in order: each key with its picture's width.
struct Delivered {
    // Appends the key, width and trouble of each delivery to the three vectors, which stay aligned
    // index for index.
    explicit Delivered(CPictureLoader& loader) {
        QObject::connect(&loader, &CPictureLoader::Loaded,
                         [this](quint64 key, const LoadedPicture& picture) {
                             keys.push_back(key);
                             widths.push_back(picture.image.width());
                             troubles.push_back(picture.trouble);
                         });
    }
    std::vector<quint64> keys;
    std::vector<int> widths;
    std::vector<LoadedPicture::Trouble> troubles;
};

} // namespace

class PictureLoaderTests : public QObject {
    Q_OBJECT

private slots:
    void workRunsInQueueOrderWithTheChosenFirst();
    void resultsComeBackUnderTheirOwnKeys();
    void forgottenWorkIsNeverDelivered_data();
    void forgottenWorkIsNeverDelivered();
    void finishRunsQueuedWorkOnTheSpot();
    void workThatThrowsIsUnusable();
    void aLoaderGoneBeforeItsWorkEndsIsLeftAlone();
};

void PictureLoaderTests::workRunsInQueueOrderWithTheChosenFirst() {
    Gate gate;
    // With a single worker, all later work queues up behind the held picture.
    CPictureLoader loader(nullptr, 1);
    Delivered delivered(loader);
    loader.Queue(100, gate.Held(100));
    QTRY_COMPARE(gate.Entered(), 1); // the only worker is busy: the rest waits in the queue
    for (quint64 key = 1; key <= 5; ++key)
        loader.Queue(key, Quick(static_cast<int>(key)));
    // The true flag puts 6 ahead of 1 to 5, and PutFirst then puts 4 and 2 ahead of it in the
    // order given. Key 99 has no work and changes nothing, so the result is 100, 4, 2, 6, 1, 3, 5.
    loader.Queue(6, Quick(6), true);
    loader.PutFirst({4, 2, 99});

    gate.Open();
    QTRY_COMPARE(delivered.keys.size(), std::size_t{7});
    QCOMPARE(delivered.keys, (std::vector<quint64>{100, 4, 2, 6, 1, 3, 5}));
}

void PictureLoaderTests::resultsComeBackUnderTheirOwnKeys() {
    // The default loader may deliver in any order, so each width is checked only against its own
    // key.
    CPictureLoader loader;
    Delivered delivered(loader);
    for (int key = 1; key <= 40; ++key)
        loader.Queue(static_cast<quint64>(key), Quick(key));
    QTRY_COMPARE(delivered.keys.size(), std::size_t{40});
    for (std::size_t i = 0; i < delivered.keys.size(); ++i)
        QCOMPARE(static_cast<quint64>(delivered.widths[i]), delivered.keys[i]);
    // Work that has been delivered is no longer pending.
    QVERIFY(!loader.Pending(1));
}

void PictureLoaderTests::forgottenWorkIsNeverDelivered_data() {
    QTest::addColumn<QString>("forget");
    QTest::addColumn<std::vector<quint64>>("kept");
    QTest::newRow("queued") << "2" << std::vector<quint64>{1, 3};
    // Key 1 is forgotten while its worker is held, so its result must be dropped when it ends.
    QTest::newRow("running") << "1" << std::vector<quint64>{2, 3};
    QTest::newRow("all") << "all" << std::vector<quint64>{};
    // Forgetting a key that was never queued removes nothing.
    QTest::newRow("unknown") << "7" << std::vector<quint64>{1, 2, 3};
}

void PictureLoaderTests::forgottenWorkIsNeverDelivered() {
    QFETCH(QString, forget);
    QFETCH(std::vector<quint64>, kept);
    Gate gate;
    CPictureLoader loader(nullptr, 1);
    Delivered delivered(loader);
    loader.Queue(1, gate.Held(1));
    loader.Queue(2, Quick(2));
    loader.Queue(3, Quick(3));
    QTRY_COMPARE(gate.Entered(), 1);
    if (forget == "all") {
        loader.ForgetAll();
    } else {
        loader.Forget(forget.toULongLong());
        QVERIFY(!loader.Pending(forget.toULongLong()));
    }

    // One worker, results in order: once this last one is in, all before it are.
    loader.Queue(9, Quick(9));

    gate.Open();
    QTRY_VERIFY(!delivered.keys.empty() && delivered.keys.back() == 9);
    delivered.keys.pop_back();
    QCOMPARE(delivered.keys, kept);
}

void PictureLoaderTests::finishRunsQueuedWorkOnTheSpot() {
    Gate gate;
    CPictureLoader loader(nullptr, 1);
    Delivered delivered(loader);
    loader.Queue(1, gate.Held(1));
    loader.Queue(2, Quick(2));
    loader.Queue(3, Quick(3));
    QTRY_COMPARE(gate.Entered(), 1);

    // Delivered before Finish returns, with the worker still held.
    loader.Finish({3});
    // Only key 3 has arrived; key 2 still waits behind the held work, which has not ended.
    QCOMPARE(delivered.keys, std::vector<quint64>{3});
    QVERIFY(loader.Pending(2));
    QCOMPARE(gate.Ended(), 0);

    gate.Open();
    // With the gate open, the order of 1 and 2 is not fixed; only 3 is known to come first.
    loader.Finish({1});
    QCOMPARE(delivered.keys.front(), quint64{3});
    QVERIFY(std::find(delivered.keys.begin(), delivered.keys.end(), 1) != delivered.keys.end());
    QTRY_COMPARE(delivered.keys.size(), std::size_t{3});
}

void PictureLoaderTests::workThatThrowsIsUnusable() {
    CPictureLoader loader;
    Delivered delivered(loader);
    // A throwing work is delivered as unusable with a null image, while a returned notAPicture is
    // passed on unchanged.
    loader.Queue(1, []() -> LoadedPicture { throw std::runtime_error("mask size"); });
    loader.Queue(2, [] {
        return LoadedPicture{
            .image = QImage(), .trouble = LoadedPicture::Trouble::notAPicture, .drawn = QImage()};
    });
    QTRY_COMPARE(delivered.keys.size(), std::size_t{2});
    for (std::size_t i = 0; i < 2; ++i) {
        QCOMPARE(delivered.troubles[i], delivered.keys[i] == 1
                                            ? LoadedPicture::Trouble::unusable
                                            : LoadedPicture::Trouble::notAPicture);
        QCOMPARE(delivered.widths[i], 0);
    }
}

void PictureLoaderTests::aLoaderGoneBeforeItsWorkEndsIsLeftAlone() {
    Gate gate;
    int delivered = 0;
    {
        // Two workers take keys 1 and 2, and key 3 waits in the queue.
        CPictureLoader loader(nullptr, 2);
        connect(&loader, &CPictureLoader::Loaded, [&delivered] { ++delivered; });
        loader.Queue(1, gate.Held(1));
        loader.Queue(2, gate.Held(2));
        loader.Queue(3, gate.Held(3));
        QTRY_COMPARE(gate.Entered(), 2);
    }
    // The gate opens after the loader is gone: both running works end, yet nothing is delivered
    // and the queued third never starts.
    gate.Open();
    QTRY_COMPARE(gate.Ended(), 2); // the third never started
    // Flushes pending events, so any delivery posted to this thread would have been counted.
    QCoreApplication::processEvents();
    QCOMPARE(delivered, 0);
    QCOMPARE(gate.Entered(), 2);
}

QTEST_MAIN(PictureLoaderTests)
#include "PictureLoaderTests.moc"
