#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// One picture shrunk to fit (never enlarged, a pixel of the picture on a pixel of the screen)
// and centred over a ground that shows its transparency, or a line of text in its place. While
// the mouse button is held on it, or Space while it has the focus, it asks for the other picture
// its page can show (Held).
class CPreviewArea : public QWidget {
    Q_OBJECT

public:
    enum class Ground { checkerboard, light, dark };

    explicit CPreviewArea(QWidget* parent = nullptr);

    // Shows `picture`, or `text` when the picture is null.
    void SetPicture(const QImage& picture, const QString& text = QString());
    const QImage& Picture() const { return picture_; }
    const QString& Text() const { return text_; }
    void SetGround(Ground ground);
    Ground GetGround() const { return ground_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void Held(bool held);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void SetHeld(bool held);
    // The picture at the size it is drawn, made again when the picture, the size or the screen's
    // pixel ratio changes.
    const QImage& Scaled(const QSize& deviceSize);

    QImage picture_;
    QString text_;
    Ground ground_ = Ground::checkerboard;
    bool held_ = false;
    QImage scaled_;
    qint64 scaledFrom_ = 0;
};
