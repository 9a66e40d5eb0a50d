/*
 * Shows a chosen pose picture two ways: as a save with the given settings would store it, and as
 * the file it comes from. Follow records the wanted choice, and Start, run from Follow and on
 * showing, drops earlier work, gives both outcomes fresh keys and queues one job for each on the
 * loader, each job filling a shared PreviewPicture on the worker. OnLoaded finds an outcome by its
 * key and marks it landed, and ShowOutcome draws whichever one the button and the hold select.
 * Hiding stops pending work, and the chosen ground is kept in settings as a combo index.
 */
#include "wizard/poses/PosePreview.h"

#include "app/CharacterDocument.h"
#include "app/MessageText.h"
#include "characters/work/CancelFlag.h"
#include "controls/PreviewArea.h"
#include "display/PictureLoader.h"
#include "wizard/DialogUnits.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QVBoxLayout>

namespace {

// Holds the combo's index, not the Ground value, so reordering the items changes what a stored
// number means.
const QString groundKey = QStringLiteral("preview/ground");

// The most pixels a picture is held at: the screen the pane is on, which it can never exceed.
QSize Cap(const QWidget& widget) {
    // With no screen the cap falls back to 1920 × 1080. It is scaled to device pixels, so at a
    // ratio of 1.5 it becomes 2880 × 1620, and it is kept at least 1 × 1.
    const QScreen* screen = widget.screen();
    const QSize available = screen ? screen->availableSize() : QSize(1920, 1080);
    return (QSizeF(available) * widget.devicePixelRatioF()).toSize().expandedTo(QSize(1, 1));
}

} // namespace

CPosePreview::CPosePreview(CCharacterDocument& document, QWidget* parent)
    : QWidget(parent), document_(document), loader_(new CPictureLoader(this, 1)),
      area_(new CPreviewArea(this)), description_(new QLabel(this)), size_(new QLabel(this)) {
    area_->setObjectName(QStringLiteral("previewPicture"));
    description_->setObjectName(QStringLiteral("previewDescription"));
    description_->setWordWrap(true);
    size_->setObjectName(QStringLiteral("previewSize"));
    size_->setWordWrap(true);

    auto* groundLabel = new QLabel(tr("Back&ground:"), this);
    groundLabel->setObjectName(QStringLiteral("previewGroundLabel"));
    ground_ = new QComboBox(this);
    ground_->setObjectName(QStringLiteral("previewGround"));
    //: The ground a picture's transparency is shown over: squares of two greys.
    ground_->addItem(tr("Checkerboard"), int(CPreviewArea::Ground::checkerboard));
    ground_->addItem(tr("Light"), int(CPreviewArea::Ground::light));
    ground_->addItem(tr("Dark"), int(CPreviewArea::Ground::dark));
    groundLabel->setBuddy(ground_);
    original_ = new QPushButton(tr("Show &original"), this);
    original_->setObjectName(QStringLiteral("previewOriginal"));
    original_->setCheckable(true);
    original_->setToolTip(tr("Shows the picture file as it is; holding Space or the mouse button "
                             "on the picture flips to it for as long as it is held."));

    const CDialogUnits units(font());
    // Stacked, so that the pane stays narrow beside the list.
    auto* grounds = new QHBoxLayout;
    grounds->setSpacing(units.X(4));
    grounds->addWidget(groundLabel);
    grounds->addWidget(ground_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(units.Y(3));
    layout->addWidget(area_, 1);
    layout->addWidget(description_);
    layout->addWidget(size_);
    layout->addLayout(grounds);
    layout->addWidget(original_, 0, Qt::AlignLeft);

    // A stored index outside the items, such as -1 or 5, falls back to 0, the checkerboard. The
    // signal is connected only after this, so restoring the index does not write it back.
    const int ground = QSettings().value(groundKey, 0).toInt();
    ground_->setCurrentIndex(ground >= 0 && ground < ground_->count() ? ground : 0);
    area_->SetGround(static_cast<CPreviewArea::Ground>(ground_->currentData().toInt()));
    connect(ground_, &QComboBox::currentIndexChanged, this, [this](int index) {
        area_->SetGround(static_cast<CPreviewArea::Ground>(ground_->itemData(index).toInt()));
        QSettings().setValue(groundKey, index);
    });
    connect(original_, &QPushButton::toggled, this, &CPosePreview::ShowOutcome);
    connect(area_, &CPreviewArea::Held, this, [this](bool held) {
        held_ = held;
        ShowOutcome();
    });
    connect(loader_, &CPictureLoader::Loaded, this, &CPosePreview::OnLoaded);
    setTabOrder(area_, ground_);
    setTabOrder(ground_, original_);
    // No choice is made yet, so this shows the prompt to select a pose.
    ShowOutcome();
}

QWidget* CPosePreview::FirstField() const {
    return area_;
}

CPosePreview::~CPosePreview() {
    // Work still running stops soon and finishes unseen.
    if (cancel_)
        cancel_->Cancel();
    // Deleted here, while the members its signals reach still exist, rather than later with the
    // other children in QWidget's destructor.
    delete loader_;
    loader_ = nullptr;
}

void CPosePreview::Follow(const std::wstring& path, const characters::ExportSettings& settings) {
    wanted_ = Choice{.path = path, .settings = settings};
    // Start does nothing while hidden or when the choice equals made_, so following the same
    // choice again queues no work.
    Start();
}

void CPosePreview::Stop() {
    // With nothing pending, the outcomes and made_ are kept, so showing the pane again with the
    // same choice reuses them.
    if (!Pending())
        return;
    cancel_->Cancel();
    loader_->Forget(stored_.key);
    loader_->Forget(originalFile_.key);
    stored_ = Outcome{};
    originalFile_ = Outcome{};
    // Clearing made_ makes the next Start rebuild, even for the same choice.
    made_.reset();
}

bool CPosePreview::Pending() const {
    const auto waiting = [](const Outcome& outcome) {
        // A key of 0 means nothing was queued, so an empty path is never pending.
        return outcome.key != 0 && !outcome.failure.has_value();
    };
    return waiting(stored_) || waiting(originalFile_);
}

bool CPosePreview::ShowsOriginal() const {
    // The button and the hold cancel each other out: with the button checked, holding shows the
    // stored picture.
    return original_->isChecked() != held_;
}

QImage CPosePreview::StoredImage() const {
    // Equal only when the outcome has landed with a null exception. Before landing the optional is
    // empty, so the result is a null image.
    return stored_.failure == std::exception_ptr() ? stored_.picture->image : QImage();
}

QImage CPosePreview::OriginalImage() const {
    return originalFile_.failure == std::exception_ptr() ? originalFile_.picture->image : QImage();
}

void CPosePreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Start();
}

void CPosePreview::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Stop();
}

void CPosePreview::Start() {
    if (!isVisible() || !wanted_ || wanted_ == made_)
        return;
    // Stop may return early, so the outcomes are reset again below. made_ is set after Stop
    // because Stop clears it.
    Stop();
    made_ = wanted_;
    stored_ = Outcome{};
    originalFile_ = Outcome{};
    // With an empty path, no work is queued and both keys stay 0.
    if (!made_->path.empty()) {
        cancel_ = std::make_shared<characters::CCancelFlag>();
        const QSize cap = Cap(*this);
        // Fresh keys make a late Loaded signal for earlier work match no outcome.
        stored_.key = nextKey_++;
        stored_.picture = std::make_shared<PreviewPicture>();
        try {
            // Where the entries are put to be read back: a folder of this document's own.
            const std::wstring scratch = GetWorkingFolder(document_);
            // The picture and the cancel flag are shared pointers captured by value, so the worker
            // writes into storage that outlives any later reset of stored_.
            loader_->Queue(stored_.key, [picture = stored_.picture, choice = *made_, scratch, cap,
                                         cancel = cancel_] {
                *picture = PreviewStored(choice.path, choice.settings, scratch, cap, cancel.get());
                return LoadedPicture{};
            });
        } catch (const std::exception&) {
            // If the working folder or the queueing throws, the stored outcome lands at once with
            // that failure. The original is still queued.
            stored_.failure = std::current_exception();
        }
        // Behind the stored picture, which is what the pane is for.
        originalFile_.key = nextKey_++;
        originalFile_.picture = std::make_shared<PreviewPicture>();
        loader_->Queue(originalFile_.key, [picture = originalFile_.picture, path = made_->path, cap,
                                           cancel = cancel_] {
            *picture = PreviewOriginal(path, cap, cancel.get());
            return LoadedPicture{};
        });
    }
    ShowOutcome();
}

void CPosePreview::OnLoaded(quint64 key, const LoadedPicture& loaded) {
    for (Outcome* outcome : {&stored_, &originalFile_}) {
        // Only the first landing is kept. A null failure from the loader marks the outcome as
        // landed with a picture.
        if (outcome->key == key && !outcome->failure)
            outcome->failure = loaded.failure;
    }
    ShowOutcome();
}

void CPosePreview::ShowOutcome() {
    const bool original = ShowsOriginal();
    area_->setAccessibleName(original ? tr("Original picture") : tr("Pose as stored"));
    const auto showText = [this](const QString& text) {
        area_->SetPicture(QImage(), text);
        area_->setAccessibleDescription(text);
        description_->clear();
        size_->clear();
    };
    if (!made_ || made_->path.empty()) {
        showText(tr("Select a pose to see it as it will be stored."));
        return;
    }
    const Outcome& outcome = original ? originalFile_ : stored_;
    // An empty optional means the work has not landed yet.
    if (!outcome.failure) {
        showText(tr("Preparing…"));
        return;
    }
    const auto reason = [this](const std::exception_ptr& failure) {
        return QString::fromStdWString(FailureReason(made_->path, failure));
    };
    // A non-null exception means the work itself failed, so there is no picture to read.
    if (*outcome.failure) {
        const QString why = reason(*outcome.failure);
        showText(original ? tr("Cannot be shown: %1").arg(why)
                          : tr("Cannot be stored: %1").arg(why));
        return;
    }
    const PreviewPicture& picture = *outcome.picture;
    QString text;
    // The work finished, yet the picture may not decode. Then the picture's own failure gives the
    // reason, if it has one.
    if (picture.image.isNull()) {
        const QString why = picture.failure ? reason(picture.failure) : QString();
        text = why.isEmpty() ? tr("Cannot be shown.") : tr("Cannot be shown: %1").arg(why);
    }
    area_->SetPicture(picture.image, text);
    description_->setText(Description(picture, original));
    size_->setText(SizeText(picture.bytes));
    // What the labels beside it say, for a screen reader on the picture.
    QStringList told{description_->text(), size_->text()};
    if (!text.isEmpty())
        told.prepend(text);
    area_->setAccessibleDescription(told.join(QLatin1Char('\n')));
}

QString CPosePreview::SizeText(std::uint64_t bytes) const {
    // Uses the default locale for both the rounded size and the grouped byte count.
    const QLocale locale;
    //: A size as people read it, then the exact number of bytes: "411.5 KB (421,337 bytes)".
    return tr("%1 (%2 bytes)")
        .arg(locale.formattedDataSize(static_cast<qint64>(bytes), 1,
                                      QLocale::DataSizeTraditionalFormat),
             locale.toString(static_cast<qulonglong>(bytes)));
}

QString CPosePreview::Description(const PreviewPicture& picture, bool original) const {
    const int width = picture.size.width();
    const int height = picture.size.height();
    // The original always gets its dimensions. For the stored picture, the kept case wins over
    // masked, and it names no size.
    if (original)
        //: The picture file itself, its width and height in pixels.
        return tr("Original file, %1 × %2").arg(width).arg(height);
    if (picture.kept)
        return tr("Kept as it is");
    if (picture.masked)
        //: Re-encoded as JPEG, its transparency in a mask beside it; width and height in pixels.
        return tr("Stored as JPEG with a mask, quality %1, %2 × %3")
            .arg(picture.quality)
            .arg(width)
            .arg(height);
    //: Re-encoded as JPEG; width and height in pixels.
    return tr("Stored as JPEG, quality %1, %2 × %3").arg(picture.quality).arg(width).arg(height);
}
