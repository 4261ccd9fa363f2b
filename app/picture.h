// An image control of the window: draws one SVG resource and reports mouse
// presses that turn into drags, clicks and double clicks, so the header and
// banner can move the window and the link areas can open their pages.
//
// A press of any button becomes a drag once the mouse moves by the
// platform's drag distance with the button held; a left-button press
// released before that is a click. So the banner both moves the window and
// opens its page.
//
// The SVG is rendered at paint time, so it stays sharp at any device pixel
// ratio. `Stretch` scales it to the whole control; `Natural` draws it at its
// own size from the top-left corner and lets the control clip the rest.
//
// `Drawing::Ahead` starts drawing the picture for the first frame on the
// artwork thread as soon as the control is made, while the window thread
// goes on building the window: parsing and drawing artwork, its text above
// all, is a large part of that frame. The thread draws in the window's own
// pixel format (32-bit RGB) and at the picture's place in the window, so
// the frame gets the pixels a paint on the window thread would give; that
// holds for artwork that paints every pixel of its area opaquely (a partly
// covered pixel, blended twice, would round differently). Later paints copy
// from the same picture while the control keeps its size and place; a
// control resized or moved and screens with more than one device pixel per
// pixel draw on the window thread, as `Drawing::OnPaint` always does.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <future>

class QSvgRenderer;

class Picture : public QWidget {
    Q_OBJECT
public:
    enum class Fit { Stretch, Natural };
    enum class Drawing { Ahead, OnPaint };

    // An empty `resource` makes an invisible hit area with no picture.
    Picture(const QString& objectName, const QString& resource, Fit fit, Drawing drawing, const QRect& geometry,
            QWidget* parent);
    // Waits for a picture still being drawn ahead, so that no drawing
    // outlives its control and, with it, the application.
    ~Picture() override;

    // A picture drawn ahead: `canvas` holds it in window pixels, `shown` is
    // the part of the canvas that lies in the window.
    struct FirstFrame {
        QImage canvas;
        QRect shown;
    };

signals:
    // A press of `button` that the mouse has started to drag.
    void dragged(Qt::MouseButton button);
    // Left button only.
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString resource_;
    Fit fit_;
    // Made on the first paint that the picture drawn ahead does not serve.
    QSvgRenderer* renderer_ = nullptr;
    // What was drawn ahead, for the control's size and place in the window
    // when it was made; taken by the first paint, and kept for every later
    // paint while the control keeps that size and place: the controls on a
    // picture repaint it wherever they change (an update greys them out and
    // back), and rendering the artwork again, its text above all, costs far
    // more than copying its pixels.
    std::future<FirstFrame> firstFrame_;
    FirstFrame drawnAhead_;
    QSize firstFrameSize_;
    QPoint firstFrameOffset_;
    Qt::MouseButton pressedButton_ = Qt::NoButton;
    QPoint pressedAt_;
};
