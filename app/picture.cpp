#include "picture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

Picture::Picture(const QString& objectName, const QString& resource, Fit fit, QWidget* parent)
    : QWidget(parent), resource_(resource), fit_(fit) {
    setObjectName(objectName);
    if (!resource.isEmpty()) renderer_ = new QSvgRenderer(resource, this);
}

void Picture::paintEvent(QPaintEvent*) {
    if (renderer_ == nullptr) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF target = fit_ == Fit::Stretch ? QRectF(rect()) : QRectF(QPointF(0, 0), renderer_->defaultSize());
    renderer_->render(&painter, target);
}

void Picture::mousePressEvent(QMouseEvent* event) {
    pressedButton_ = event->button();
    pressedAt_ = event->position().toPoint();
}

void Picture::mouseMoveEvent(QMouseEvent* event) {
    if (pressedButton_ == Qt::NoButton) return;
    if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    const Qt::MouseButton button = pressedButton_;
    pressedButton_ = Qt::NoButton;
    emit dragged(button);
}

// A click is a left-button release over the control that did not become a
// drag; any button drags, but only the left one opens a page, as a click of
// any other control of the window.
void Picture::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressedButton_ == Qt::LeftButton && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressedButton_ = Qt::NoButton;
    if (click) emit clicked();
}

void Picture::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}
