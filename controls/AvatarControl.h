#pragma once

#include <QImage>
#include <QWidget>

// Shows one picture shrunk to fit (never enlarged) and centred inside a 1-pixel grey frame on a
// white ground. It neither loads nor owns the picture: the page that sets one keeps it alive
// until it sets another or the control goes away. A single local file dropped on it is handed
// to the page, which decides whether it is a picture.
class CAvatarControl : public QWidget {
    Q_OBJECT

public:
    explicit CAvatarControl(QWidget* parent = nullptr);

    // Null shows the empty frame. `drawn`, when given, is the picture as Drawn() makes it for
    // this control, made beforehand (off the window's thread, say), so that the first paint does
    // not have to shrink a large photo.
    void SetImage(const QImage* picture, const QImage& drawn = QImage());
    const QImage* Image() const { return picture_; }
    // Shows the broken-picture mark in place of a picture, for an avatar the page keeps but
    // cannot show; `reason` says why when it is pointed at or read out. SetImage ends it.
    void SetBroken(const QString& reason);
    bool IsBroken() const { return broken_; }

    // `picture` as a control of `size` shows it at `ratio` device pixels per pixel. Safe on any
    // thread.
    static QImage Drawn(const QImage& picture, const QSize& size, qreal ratio);

signals:
    void FileDropped(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The picture at the size it was last drawn, made again when the picture, the size or the
    // screen's pixel ratio changes.
    const QImage& Scaled(const QSize& deviceSize);

    const QImage* picture_ = nullptr;
    bool broken_ = false;
    QImage scaled_;
    qint64 scaledFrom_ = 0;
};
