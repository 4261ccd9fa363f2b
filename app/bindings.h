// Ties each headless editor control to the one widget that shows it.
//
// A user edit of the widget sets the control, which runs the editor's rules;
// every change of the control (a rule, the codec, the user) refreshes the
// widget with its signals blocked, so a refresh never feeds back. The
// controls keep the exact values: a spin edit shows "0.0 S" while its
// control holds whatever double it was handed; what the user enters or
// spins to, the control turns into the value the servo keeps. The wheel
// moves a bound control only while it has the focus (wheel_focus.h).
//
// Ownership: Bindings borrows both sides. It must be destroyed before the
// controls (it removes its observers then) and before the widgets.
#pragma once

#include <QObject>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class SpinEditBox;

namespace servoprog {
class CheckBox;
class ComboBox;
class Label;
class Observable;
class SpinEdit;
class TrackBar;
}  // namespace servoprog

class Bindings {
public:
    Bindings() = default;
    Bindings(const Bindings&) = delete;
    Bindings& operator=(const Bindings&) = delete;
    ~Bindings();

    void bind(servoprog::TrackBar& control, QSlider* widget);
    void bind(servoprog::CheckBox& control, QCheckBox* widget);
    void bind(servoprog::SpinEdit& control, SpinEditBox* widget);
    void bind(servoprog::ComboBox& control, QComboBox* widget);
    // Labels only show: the user cannot edit them.
    void bind(const servoprog::Label& control, QLabel* widget);
    // Calls `onChange` after every later change of `control`, with no widget.
    void watch(const servoprog::Observable& control, std::function<void()> onChange);

private:
    void observe(const servoprog::Observable& control, std::function<void()> refresh);

    std::vector<std::pair<const servoprog::Observable*, int>> observers_;
    std::vector<QMetaObject::Connection> connections_;
};
