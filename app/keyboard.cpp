#include "keyboard.h"

#include <QWidget>

namespace keyboard {

void setTabOrder(QWidget& window) {
    static constexpr const char* kOrder[] = {
        "vgbtnRead", "vgbtnWrite", "vgbtnOpen", "vgbtnSave", "vgbtnUPF", "vgbtnExit",
        "rztrAngle", "rztrNeutral", "rztrPWM", "rztrDamping", "rztrSensi",
        "ckSoftStart", "ckInv", "ckNB", "ckSSR", "cbbLostPPM",
        "ckOLpro", "edtL1Time", "edtL1PWM", "edtL2Time", "edtL2PWM", "edtL3Time", "edtL3PWM",
        "rztr2", "rztr3", "ck1",
        "cxm1",
    };
    QWidget* previous = nullptr;
    QWidget* first = nullptr;
    for (const char* name : kOrder) {
        auto* widget = window.findChild<QWidget*>(name);
        if (widget == nullptr) {
            qWarning("keyboard: the window has no control %s", name);
            continue;
        }
        if (previous != nullptr) QWidget::setTabOrder(previous, widget);
        if (first == nullptr) first = widget;
        previous = widget;
    }
    if (previous != nullptr && first != nullptr) QWidget::setTabOrder(previous, first);
}

}  // namespace keyboard
