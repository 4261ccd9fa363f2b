#include "picture.h"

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
    emit pressed(event->button());
}

// A click is a release over the control, as a button would take it.
void Picture::mouseReleaseEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint())) emit clicked();
}

void Picture::mouseDoubleClickEvent(QMouseEvent*) {
    emit doubleClicked();
}
