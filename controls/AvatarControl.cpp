#include "controls/AvatarControl.h"

#include "display/FitAndCentre.h"

#include <QColor>
#include <QPainter>
#include <QPen>

namespace {

const QColor frameColour(171, 173, 179);

} // namespace

CAvatarControl::CAvatarControl(QWidget* parent) : QWidget(parent) {}

void CAvatarControl::SetImage(const QImage* picture) {
    picture_ = picture;
    update();
}

void CAvatarControl::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, Qt::white);
    painter.setPen(QPen(frameColour, 1));
    painter.setBrush(Qt::NoBrush);
    // An outline drawn with a 1-pixel pen covers one pixel more than the rectangle's size.
    painter.drawRect(area.adjusted(0, 0, -1, -1));

    if (picture_ == nullptr)
        return;
    const QRect target = FitAndCentre(picture_->size(), area.adjusted(1, 1, -1, -1));
    if (target.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    painter.drawImage(target.topLeft(), Scaled((QSizeF(target.size()) * ratio).toSize()));
}

const QImage& CAvatarControl::Scaled(const QSize& deviceSize) {
    // Qt's smooth drawing only interpolates between neighbouring pixels, which turns a large photo
    // shrunk into a small frame grainy; scaling the picture itself averages every pixel it covers.
    if (scaled_.size() != deviceSize || scaledFrom_ != picture_->cacheKey()) {
        scaled_ =
            picture_->size() == deviceSize
                ? *picture_
                : picture_->scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled_.setDevicePixelRatio(devicePixelRatioF());
        scaledFrom_ = picture_->cacheKey();
    }
    return scaled_;
}
