#include "input_block.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::Gesture:
        case QEvent::GestureOverride:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

}  // namespace

InputBlock::InputBlock(QWidget* window) : window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
}

InputBlock::~InputBlock() {
    try {
        // Sockets wait: a hot-plug event is not input, and is handled once
        // the caller has finished.
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    } catch (...) {
        // A destructor must not throw; the handlers show core errors themselves.
    }
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputBlock::eventFilter(QObject* watched, QEvent* event) {
    return isUserInput(event->type()) && meantForWindow(watched);
}

// The window's own widgets and the popups they open (the list of a combo
// box), but no window of its own, such as a dialog parented to it.
bool InputBlock::meantForWindow(QObject* receiver) const {
    if (window_ == nullptr) return false;
    if (receiver->isWindowType()) return receiver == window_->windowHandle();
    for (auto* widget = qobject_cast<QWidget*>(receiver); widget != nullptr; widget = widget->parentWidget()) {
        if (widget == window_) return true;
        if (widget->isWindow() && widget->windowType() != Qt::Popup) return false;
    }
    return false;
}
