#include "bindings.h"

#include "spin_edit_box.h"
#include "wheel_focus.h"

#include "params/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

using namespace servoprog;

Bindings::~Bindings() {
    for (const auto& connection : connections_) QObject::disconnect(connection);
    for (auto [control, handle] : observers_) control->removeObserver(handle);
}

void Bindings::observe(const Observable& control, std::function<void()> refresh) {
    refresh();
    watch(control, std::move(refresh));
}

void Bindings::watch(const Observable& control, std::function<void()> onChange) {
    observers_.emplace_back(&control, control.addObserver(std::move(onChange)));
}

void Bindings::bind(TrackBar& control, QSlider* widget) {
    wheel_focus::requireFocus(widget);
    observe(control, [&control, widget] {
        const QSignalBlocker block(widget);
        widget->setRange(control.min(), control.max());
        widget->setValue(control.position());
        widget->setVisible(control.visible());
    });
    connections_.push_back(
        QObject::connect(widget, &QSlider::valueChanged, [&control](int value) { control.setPosition(value); }));
}

void Bindings::bind(CheckBox& control, QCheckBox* widget) {
    observe(control, [&control, widget] {
        const QSignalBlocker block(widget);
        widget->setChecked(control.checked());
        widget->setEnabled(control.enabled());
    });
    connections_.push_back(
        QObject::connect(widget, &QCheckBox::toggled, [&control](bool checked) { control.setChecked(checked); }));
}

void Bindings::bind(SpinEdit& control, SpinEditBox* widget) {
    wheel_focus::requireFocus(widget);
    const auto refresh = [&control, widget] {
        const QSignalBlocker block(widget);
        widget->setDecimals(control.decimals());
        widget->setSuffix(QString::fromStdString(control.suffix()));
        widget->setSingleStep(control.increment());
        // The widget clamps what it holds, so its range is widened to show a
        // value from a servo or file that lies outside what a user may enter.
        widget->setRange(std::min(control.min(), control.value()), std::max(control.max(), control.value()));
        widget->setValue(control.value());
        widget->setEnabled(control.enabled());
    };
    observe(control, refresh);
    widget->setKeyboardTracking(false);
    // The field shows what the control made of the entry or the step, also
    // where the control's value stayed the same (an entry refused, or one
    // the servo keeps as the value it has).
    const auto enter = [&control, refresh](double value) {
        control.enter(value);
        refresh();
    };
    connections_.push_back(QObject::connect(widget, &QDoubleSpinBox::valueChanged, enter));
    connections_.push_back(QObject::connect(widget, &SpinEditBox::entered, enter));
    connections_.push_back(QObject::connect(widget, &SpinEditBox::stepRequested, [&control, refresh](int steps) {
        control.step(steps);
        refresh();
    }));
}

void Bindings::bind(ComboBox& control, QComboBox* widget) {
    wheel_focus::requireFocus(widget);
    observe(control, [&control, widget] {
        const QSignalBlocker block(widget);
        if (widget->count() != static_cast<int>(control.items().size())) {
            widget->clear();
            for (const auto& item : control.items()) widget->addItem(QString::fromStdString(item));
        }
        widget->setCurrentIndex(control.itemIndex());
    });
    connections_.push_back(QObject::connect(widget, &QComboBox::currentIndexChanged,
                                            [&control](int index) { control.setItemIndex(index); }));
}

void Bindings::bind(const Label& control, QLabel* widget) {
    observe(control, [&control, widget] {
        widget->setText(QString::fromStdString(control.text()));
        widget->adjustSize();
        widget->setVisible(control.visible());
    });
}
