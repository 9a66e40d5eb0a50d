#include "controls/AvatarControl.h"

#include "controls/PictureMarks.h"
#include "display/FitAndCentre.h"

#include <QAccessibleWidget>
#include <QColor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPen>

namespace {

const QColor frameColour(171, 173, 179);

// Inside the 1-pixel frame.
QRect PictureArea(const QRect& control) {
    return control.adjusted(1, 1, -1, -1);
}

// Qt's smooth drawing only interpolates between neighbouring pixels, which turns a large photo
// shrunk into a small frame grainy; scaling the picture itself averages every pixel it covers.
QImage ScaledTo(const QImage& picture, const QSize& deviceSize, qreal ratio) {
    QImage scaled = picture.size() == deviceSize ? picture
                                                 : picture.scaled(deviceSize, Qt::IgnoreAspectRatio,
                                                                  Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

QSize DeviceSize(const QSize& picture, const QRect& control, qreal ratio) {
    const QRect target = FitAndCentre(picture, PictureArea(control));
    return (QSizeF(target.size()) * ratio).toSize();
}

// The one local file that `data` brings, or nothing: an avatar is one picture.
QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    return urls.first().toLocalFile();
}

// A screen reader hears of the box as a picture, under the name the page gives it, with why it
// cannot be shown as its description.
QAccessibleInterface* AccessibleAvatar(const QString& className, QObject* object) {
    if (className != QLatin1String("CAvatarControl") || !object || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
}

} // namespace

CAvatarControl::CAvatarControl(QWidget* parent) : QWidget(parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(AccessibleAvatar);
        return true;
    }();
    (void)accessible;
    setAcceptDrops(true);
}

void CAvatarControl::SetImage(const QImage* picture, const QImage& drawn) {
    if (broken_) {
        broken_ = false;
        setToolTip(QString());
        setAccessibleDescription(QString());
    }
    picture_ = picture;
    if (picture && !drawn.isNull()) {
        scaled_ = drawn;
        scaledFrom_ = picture->cacheKey();
    }
    update();
}

void CAvatarControl::SetBroken(const QString& reason) {
    picture_ = nullptr;
    broken_ = true;
    setToolTip(reason);
    setAccessibleDescription(reason);
    update();
}

QImage CAvatarControl::Drawn(const QImage& picture, const QSize& size, qreal ratio) {
    const QSize deviceSize = DeviceSize(picture.size(), QRect(QPoint(), size), ratio);
    if (deviceSize.isEmpty())
        return {};
    return ScaledTo(picture, deviceSize, ratio);
}

void CAvatarControl::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, Qt::white);
    painter.setPen(QPen(frameColour, 1));
    painter.setBrush(Qt::NoBrush);
    // An outline drawn with a 1-pixel pen covers one pixel more than the rectangle's size.
    painter.drawRect(area.adjusted(0, 0, -1, -1));

    if (broken_)
        DrawPictureMark(painter, PictureArea(area), PictureMark::broken);
    if (picture_ == nullptr)
        return;
    const QRect target = FitAndCentre(picture_->size(), PictureArea(area));
    if (target.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    painter.drawImage(target.topLeft(), Scaled((QSizeF(target.size()) * ratio).toSize()));
}

const QImage& CAvatarControl::Scaled(const QSize& deviceSize) {
    if (scaled_.size() != deviceSize || scaledFrom_ != picture_->cacheKey() ||
        scaled_.devicePixelRatio() != devicePixelRatioF()) {
        scaled_ = ScaledTo(*picture_, deviceSize, devicePixelRatioF());
        scaledFrom_ = picture_->cacheKey();
    }
    return scaled_;
}

void CAvatarControl::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void CAvatarControl::dragMoveEvent(QDragMoveEvent* event) {
    if (DroppedFile(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CAvatarControl::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit FileDropped(path);
}
