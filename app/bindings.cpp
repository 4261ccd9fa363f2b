/*
 * For each registry setting, the constructor finds the widget under the window by the entry's
 * control name and prepares it according to the setting's kind. It records the widget and its
 * optional value label in bound_, shows every value, and only then connects the widget's signals.
 * Each user edit passes the value to edit_ and then refreshes every bound widget with its signals
 * blocked. Every connection is kept so the destructor can cut it, because the handlers capture
 * this.
 */
#include "bindings.h"

#include "spin_edit_box.h"
#include "wheel_focus.h"

#include "params/setting_entry.h"
#include "params/setting_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <stdexcept>

using namespace servoprog;

namespace {

// findChild searches all descendants and also checks the type, so a control of that name but of
// another widget class counts as missing and throws, naming the control.
template <class Widget>
Widget* widgetNamed(QWidget& window, std::string_view name) {
    auto* widget = window.findChild<Widget*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    if (widget == nullptr) throw std::logic_error("the window has no control " + std::string(name));
    return widget;
}

QString text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What the widget shows of its setting beyond the value: range, step,
// caption, items.
QWidget* prepared(QWidget& window, const Setting& entry) {
    switch (entry.kind) {
    case SettingKind::Range: {
        auto* slider = widgetNamed<QSlider>(window, entry.control);
        const int min = static_cast<int>(entry.min), max = static_cast<int>(entry.max);
        slider->setRange(min, max);
        // The page step is a tenth of the range and at least 1: for 0..100 it is 10, while for
        // 0..5 the integer division gives 0 and it becomes 1.
        slider->setPageStep(std::max(1, (max - min) / 10));
        wheel_focus::requireFocus(slider);
        return slider;
    }
    case SettingKind::Flag: {
        auto* box = widgetNamed<QCheckBox>(window, entry.control);
        box->setText(text(entry.caption));
        return box;
    }
    case SettingKind::Choice: {
        auto* list = widgetNamed<QComboBox>(window, entry.control);
        for (std::string_view word : entry.words) list->addItem(text(word));
        wheel_focus::requireFocus(list);
        return list;
    }
    // These two kinds leave the switch and are prepared as spin edits below, like any kind not
    // returned above.
    case SettingKind::LevelTime:
    case SettingKind::LevelPower:
        break;
    }
    auto* edit = widgetNamed<SpinEditBox>(window, entry.control);
    edit->setDecimals(entry.shown.decimals);
    edit->setSuffix(text(entry.shown.suffix));
    edit->setSingleStep(entry.step);
    // Without keyboard tracking the field reports a value only when typing ends, so each keystroke
    // does not become an edit.
    edit->setKeyboardTracking(false);
    wheel_focus::requireFocus(edit);
    return edit;
}

}  // namespace

Bindings::Bindings(QWidget& window, const Settings& settings, Edit edit) : settings_(settings), edit_(std::move(edit)) {
    for (const Setting& entry : settingRegistry()) {
        // A setting with no label control gets a null label; a named label that the window lacks
        // throws.
        QWidget* label = entry.label.control.empty() ? nullptr : widgetNamed<QLabel>(window, entry.label.control);
        bound_.push_back({entry.id, prepared(window, entry), label});
    }
    // The widgets show the settings before any handler is connected.
    refresh();
    for (const Bound& bound : bound_) connect(bound);
}

Bindings::~Bindings() {
    // The handlers capture this, and the widgets may outlive Bindings, so each connection is cut
    // here.
    for (const auto& connection : connections_) QObject::disconnect(connection);
}

void Bindings::refresh() {
    for (const Bound& bound : bound_) show(bound);
}

void Bindings::show(const Bound& bound) const {
    const Setting& entry = setting(bound.id);
    const double value = settings_[bound.id];
    const bool enabled = isEnabled(settings_, bound.id);
    // While the blocker lives, the setters below emit nothing, so showing a value never calls
    // edit_.
    const QSignalBlocker block(bound.widget);
    if (auto* slider = qobject_cast<QSlider*>(bound.widget)) {
        slider->setValue(static_cast<int>(value));
    } else if (auto* box = qobject_cast<QCheckBox*>(bound.widget)) {
        box->setChecked(value != 0);
        box->setEnabled(enabled);
    } else if (auto* list = qobject_cast<QComboBox*>(bound.widget)) {
        // The value is the index of the item in the list, in the order the registry's words were
        // added.
        list->setCurrentIndex(static_cast<int>(value));
    } else if (auto* edit = qobject_cast<SpinEditBox*>(bound.widget)) {
        // The widget clamps what it holds, so its range is widened to show a
        // value from a servo or file that lies outside what a user may enter.
        edit->setRange(std::min(entry.min, value), std::max(entry.max, value));
        // For a setting of 0..10 that holds 12, the range becomes 0..12, so setValue keeps 12
        // instead of clamping it to 10.
        edit->setValue(value);
        edit->setEnabled(enabled);
    }
    if (auto* label = qobject_cast<QLabel*>(bound.label)) {
        // The label text comes from the settings as a whole, not only from this widget's value.
        label->setText(QString::fromStdString(labelText(settings_, bound.id)));
        label->adjustSize();
    }
}

void Bindings::connect(const Bound& bound) {
    const SettingId id = bound.id;
    // Each kind routes its value through here, so after the rules take it, every widget and label
    // shows the outcome, including other settings' enabled state.
    const auto edit = [this, id](double value) {
        edit_(id, value);
        refresh();
    };
    if (auto* slider = qobject_cast<QSlider*>(bound.widget)) {
        connections_.push_back(QObject::connect(slider, &QSlider::valueChanged, [edit](int value) { edit(value); }));
    } else if (auto* box = qobject_cast<QCheckBox*>(bound.widget)) {
        // The bool converts to 1.0 or 0.0.
        connections_.push_back(QObject::connect(box, &QCheckBox::toggled, [edit](bool checked) { edit(checked); }));
    } else if (auto* list = qobject_cast<QComboBox*>(bound.widget)) {
        connections_.push_back(QObject::connect(list, &QComboBox::currentIndexChanged, [edit](int index) { edit(index); }));
    } else if (auto* spin = qobject_cast<SpinEditBox*>(bound.widget)) {
        // The field shows what the setting made of the entry or the step,
        // also where its value stayed the same (an entry refused, or one the
        // servo keeps as the value it has).
        const auto enter = [this, id, edit](double typed) { edit(enteredValue(setting(id), settings_[id], typed)); };
        // Typing and confirming an entry both go to enteredValue, which gets the setting's current
        // value and the typed one.
        connections_.push_back(QObject::connect(spin, &QDoubleSpinBox::valueChanged, enter));
        connections_.push_back(QObject::connect(spin, &SpinEditBox::entered, enter));
        // A step request carries a count of steps, which steppedValue applies to the setting's
        // current value.
        connections_.push_back(QObject::connect(spin, &SpinEditBox::stepRequested, [this, id, edit](int steps) {
            edit(steppedValue(setting(id), settings_[id], steps));
        }));
    }
}
