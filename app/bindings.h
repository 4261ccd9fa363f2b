// Ties each setting of the registry (params/setting_registry.h) to the
// widget that shows it, found under the window by the entry's control name,
// and to its value label.
//
// A user edit of a widget goes to `edit` (the Programmer's changeSetting,
// through the rules); then every bound widget and value label shows the
// settings anew with its signals blocked, so a refresh never feeds back. The
// settings keep the exact values: a spin edit shows "0.0 S" while its
// setting holds whatever double it was handed; what the user enters or spins
// to becomes the value the servo keeps (params/setting_entry.h). The wheel
// moves a bound control only while it has the focus (wheel_focus.h).
//
// Ownership: Bindings borrows the window's widgets and the settings, which
// must outlive it.
#pragma once

#include "params/settings.h"

#include <QMetaObject>

#include <functional>
#include <vector>

class QWidget;

class Bindings {
public:
    using Edit = std::function<void(servoprog::SettingId, double)>;

    // Gives each widget what the registry says of it (range, step, caption,
    // items) and shows the settings. Throws std::logic_error for a setting
    // whose widget the window lacks.
    Bindings(QWidget& window, const servoprog::Settings& settings, Edit edit);
    Bindings(const Bindings&) = delete;
    Bindings& operator=(const Bindings&) = delete;
    ~Bindings();

    // Every bound widget and value label from the settings.
    void refresh();

private:
    struct Bound {
        servoprog::SettingId id;
        QWidget* widget;
        QWidget* label;  // null where the setting has no value label
    };

    void connect(const Bound& bound);
    void show(const Bound& bound) const;

    const servoprog::Settings& settings_;
    Edit edit_;
    std::vector<Bound> bound_;
    std::vector<QMetaObject::Connection> connections_;
};
