#include "wheel_focus.h"

#include <QEvent>
#include <QWidget>

namespace wheel_focus {
namespace {

class WheelNeedsFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel || static_cast<QWidget*>(watched)->hasFocus()) return false;
        // Taken from the control but left ignored: the application then
        // offers it to the control's parent.
        event->ignore();
        return true;
    }
};

}  // namespace

void requireFocus(QWidget* control) {
    // Qt's lists and spin boxes take the focus by the wheel (Qt::WheelFocus).
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(new WheelNeedsFocus(control));
}

}  // namespace wheel_focus
