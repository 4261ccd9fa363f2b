#include "picture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QThreadPool>

#include <algorithm>
#include <memory>

#include <sys/mman.h>

namespace {

void draw(QSvgRenderer& renderer, QPainter& painter, Picture::Fit fit, QSize size) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF target = fit == Picture::Fit::Stretch ? QRectF(QPointF(0, 0), size)
                                                       : QRectF(QPointF(0, 0), renderer.defaultSize());
    renderer.render(&painter, target);
}

// A 32-bit RGB image whose memory is mapped, not allocated: pages that are
// never drawn on are never made resident, so a canvas in window pixels costs
// only the rows and columns drawn on it. (A large allocation of the heap may
// reuse memory that is already resident.)
QImage untouchedCanvas(QSize size) {
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(size.height());
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return {};
    struct Mapping {
        void* memory;
        std::size_t bytes;
    };
    return QImage(
        static_cast<uchar*>(memory), size.width(), size.height(), bytesPerLine, QImage::Format_RGB32,
        [](void* info) {
            const auto* mapping = static_cast<Mapping*>(info);
            munmap(mapping->memory, mapping->bytes);
            delete mapping;
        },
        new Mapping{memory, bytes});
}

// Everything here is the artwork thread's own: its renderer, its painter
// and its canvas. The canvas is in window pixels, with the picture at its
// place in the window, `offset`: gradients are computed from window
// coordinates, and drawn anywhere else some of their rows would round
// differently. Only the picture's part of the canvas is drawn on, so only
// that part of its memory is touched; what lies left of or above the window
// is never shown.
Picture::FirstFrame drawAhead(const QString& resource, Picture::Fit fit, QSize size, QPoint offset) {
    QSvgRenderer renderer(resource);
    const QSize area = fit == Picture::Fit::Stretch ? size : renderer.defaultSize().boundedTo(size);
    QRect shown(offset, area);
    shown.setTopLeft({std::max(shown.left(), 0), std::max(shown.top(), 0)});
    if (shown.isEmpty()) return {};
    QImage canvas = untouchedCanvas(QSize(shown.right() + 1, shown.bottom() + 1));
    if (canvas.isNull()) return {};
    {
        QPainter painter(&canvas);
        painter.translate(offset);
        draw(renderer, painter, fit, size);
    }
    // Only now: an image copied while a painter is still active on it is
    // copied whole, into memory that is all touched.
    return {std::move(canvas), shown};
}

// One thread draws every picture drawn ahead, one after the other: beside
// the window thread that keeps both cores of a small machine busy, and the
// artwork's faces are loaded once (Qt caches fonts per thread).
QThreadPool& artworkThread() {
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    // Idle, it ends at once and gives back its faces and glyph caches.
    pool.setExpiryTimeout(0);
    return pool;
}

std::future<Picture::FirstFrame> drawFirstFrame(const QString& resource, Picture::Fit fit, QSize size,
                                                QPoint offset) {
    auto promise = std::make_shared<std::promise<Picture::FirstFrame>>();
    std::future<Picture::FirstFrame> frame = promise->get_future();
    artworkThread().start([=] {
        try {
            promise->set_value(drawAhead(resource, fit, size, offset));
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    return frame;
}

}  // namespace

Picture::Picture(const QString& objectName, const QString& resource, Fit fit, Drawing drawing,
                 const QRect& geometry, QWidget* parent)
    : QWidget(parent), resource_(resource), fit_(fit) {
    setObjectName(objectName);
    setGeometry(geometry);
    if (!resource.isEmpty() && drawing == Drawing::Ahead && devicePixelRatioF() == 1.0) {
        firstFrameSize_ = geometry.size();
        firstFrameOffset_ = mapTo(window(), QPoint(0, 0));
        firstFrame_ = drawFirstFrame(resource, fit, geometry.size(), firstFrameOffset_);
    }
}

Picture::~Picture() {
    if (firstFrame_.valid()) firstFrame_.wait();
}

void Picture::paintEvent(QPaintEvent*) {
    if (resource_.isEmpty()) return;
    QPainter painter(this);
    if (firstFrame_.valid()) drawnAhead_ = firstFrame_.get();
    const QTransform drawnAt = QTransform::fromTranslate(firstFrameOffset_.x(), firstFrameOffset_.y());
    if (!drawnAhead_.canvas.isNull() && firstFrameSize_ == size() && painter.deviceTransform() == drawnAt) {
        painter.drawImage(drawnAhead_.shown.topLeft() - firstFrameOffset_, drawnAhead_.canvas, drawnAhead_.shown);
        return;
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
