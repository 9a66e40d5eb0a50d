#include "controls/PreviewArea.h"

#include "display/FitAndCentre.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor frameColour(171, 173, 179);
const QColor lightGround(255, 255, 255);
const QColor darkGround(32, 32, 32);
const QColor lightSquare(204, 204, 204);
const QColor darkSquare(153, 153, 153);
// Squares of the checkerboard, in pixels.
constexpr int squareSize = 8;

QBrush Checkerboard() {
    QPixmap tile(2 * squareSize, 2 * squareSize);
    tile.fill(lightSquare);
    QPainter painter(&tile);
    painter.fillRect(0, 0, squareSize, squareSize, darkSquare);
    painter.fillRect(squareSize, squareSize, squareSize, squareSize, darkSquare);
    return QBrush(tile);
}

// Scaling the picture itself averages every pixel it covers, where the painter would only
// interpolate neighbours and turn a shrunk photo grainy. Premultiplied, so that the colour of
// transparent pixels does not bleed into their neighbours.
QImage ScaledTo(const QImage& picture, const QSize& deviceSize) {
    if (picture.size() == deviceSize)
        return picture;
    const QImage::Format format =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return picture.convertToFormat(format).scaled(deviceSize, Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation);
}

// A screen reader hears of the area as a picture, named by the page for what it shows.
QAccessibleInterface* AccessibleArea(const QString& className, QObject* object) {
    if (className != QLatin1String("CPreviewArea") || !object || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
}

} // namespace

CPreviewArea::CPreviewArea(QWidget* parent) : QWidget(parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(AccessibleArea);
        return true;
    }();
    (void)accessible;
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CPreviewArea::SetPicture(const QImage& picture, const QString& text) {
    picture_ = picture;
    text_ = picture.isNull() ? text : QString();
    update();
}

void CPreviewArea::SetGround(Ground ground) {
    ground_ = ground;
    update();
}

QSize CPreviewArea::sizeHint() const {
    return {240, 240};
}

QSize CPreviewArea::minimumSizeHint() const {
    return {120, 120};
}

void CPreviewArea::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect area = rect().adjusted(1, 1, -1, -1);
    switch (ground_) {
    case Ground::checkerboard:
        painter.fillRect(area, Checkerboard());
        break;
    case Ground::light:
        painter.fillRect(area, lightGround);
        break;
    case Ground::dark:
        painter.fillRect(area, darkGround);
        break;
    }
    painter.setPen(hasFocus() ? palette().color(QPalette::Highlight) : frameColour);
    painter.setBrush(Qt::NoBrush);
    // An outline drawn with a 1-pixel pen covers one pixel more than the rectangle's size.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    if (picture_.isNull()) {
        painter.setPen(ground_ == Ground::dark ? lightGround : QColor(Qt::black));
        painter.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, text_);
        return;
    }
    // Fitted in device pixels: a picture smaller than the area shows each of its pixels on one
    // of the screen's.
    const qreal ratio = devicePixelRatioF();
    const QRect deviceArea(QPoint(), (QSizeF(area.size()) * ratio).toSize());
    const QRect target = FitAndCentre(picture_.size(), deviceArea);
    if (target.isEmpty())
        return;
    const QImage& scaled = Scaled(target.size());
    painter.drawImage(QPointF(area.topLeft()) + QPointF(target.topLeft()) / ratio, scaled);
}

const QImage& CPreviewArea::Scaled(const QSize& deviceSize) {
    const qreal ratio = devicePixelRatioF();
    if (scaled_.size() != deviceSize || scaledFrom_ != picture_.cacheKey() ||
        scaled_.devicePixelRatio() != ratio) {
        scaled_ = ScaledTo(picture_, deviceSize);
        scaled_.setDevicePixelRatio(ratio);
        scaledFrom_ = picture_.cacheKey();
    }
    return scaled_;
}

void CPreviewArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        SetHeld(true);
    QWidget::mousePressEvent(event);
}

void CPreviewArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        SetHeld(false);
    QWidget::mouseReleaseEvent(event);
}

void CPreviewArea::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // A key held down repeats its press; the picture stays flipped until it is let go.
        if (!event->isAutoRepeat())
            SetHeld(true);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CPreviewArea::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat())
            SetHeld(false);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void CPreviewArea::focusInEvent(QFocusEvent* event) {
    update(); // the frame shows the focus
    QWidget::focusInEvent(event);
}

void CPreviewArea::focusOutEvent(QFocusEvent* event) {
    // A release that goes to another window would leave it held for good.
    SetHeld(false);
    update();
    QWidget::focusOutEvent(event);
}

void CPreviewArea::SetHeld(bool held) {
    if (held == held_)
        return;
    held_ = held;
    emit Held(held);
}
