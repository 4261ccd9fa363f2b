#include "picture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

namespace {

void draw(QSvgRenderer& renderer, QPainter& painter, Picture::Fit fit, QSize size) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF target = fit == Picture::Fit::Stretch ? QRectF(QPointF(0, 0), size)
                                                       : QRectF(QPointF(0, 0), renderer.defaultSize());
    renderer.render(&painter, target);
}

// Everything here is the worker's own: its renderer, its painter and its
// canvas. The canvas is in window pixels, with the picture at `offset`, its
// place in the window: gradients are computed from window coordinates, and
// drawn anywhere else some of their rows would round differently. Only the
// picture's part of the canvas is ever drawn, so only that part of its
// memory is touched; what lies left of or above the window is never shown.
Picture::FirstFrame drawOnWorker(const QString& resource, Picture::Fit fit, QSize size, QPoint offset) {
    QSvgRenderer renderer(resource);
    const QSize area = fit == Picture::Fit::Stretch ? size : renderer.defaultSize().boundedTo(size);
    QRect shown(offset, area);
    shown.setTopLeft({std::max(shown.left(), 0), std::max(shown.top(), 0)});
    if (shown.isEmpty()) return {};
    QImage canvas(shown.right() + 1, shown.bottom() + 1, QImage::Format_RGB32);
    QPainter painter(&canvas);
    painter.translate(offset);
    draw(renderer, painter, fit, size);
    return {canvas, shown};
}

}  // namespace

Picture::Picture(const QString& objectName, const QString& resource, Fit fit, Cover cover, const QRect& geometry,
                 QWidget* parent)
    : QWidget(parent), resource_(resource), fit_(fit) {
    setObjectName(objectName);
    setGeometry(geometry);
    if (!resource.isEmpty() && cover == Cover::Full && devicePixelRatioF() == 1.0) {
        firstFrameSize_ = geometry.size();
        firstFrameOffset_ = mapTo(window(), QPoint(0, 0));
        firstFrame_ = std::async(std::launch::async, drawOnWorker, resource, fit, geometry.size(), firstFrameOffset_);
    }
}

void Picture::paintEvent(QPaintEvent*) {
    if (resource_.isEmpty()) return;
    QPainter painter(this);
    if (firstFrame_.valid()) {
        const FirstFrame frame = firstFrame_.get();
        const QTransform drawnAt = QTransform::fromTranslate(firstFrameOffset_.x(), firstFrameOffset_.y());
        if (!frame.canvas.isNull() && firstFrameSize_ == size() && painter.deviceTransform() == drawnAt) {
            painter.drawImage(frame.shown.topLeft() - firstFrameOffset_, frame.canvas, frame.shown);
            return;
        }
    }
    if (renderer_ == nullptr) renderer_ = new QSvgRenderer(resource_, this);
    draw(*renderer_, painter, fit_, size());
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
