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
#pragma once

#include <QString>
#include <QWidget>

class QSvgRenderer;

class Picture : public QWidget {
    Q_OBJECT
public:
    enum class Fit { Stretch, Natural };

    // An empty `resource` makes an invisible hit area with no picture.
    Picture(const QString& objectName, const QString& resource, Fit fit, QWidget* parent);

    QString resource() const { return resource_; }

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
    QSvgRenderer* renderer_ = nullptr;
    Fit fit_;
    Qt::MouseButton pressedButton_ = Qt::NoButton;
    QPoint pressedAt_;
};
