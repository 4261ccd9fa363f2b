// The overload spin edits. Their steps (arrows, Up and Down, Page keys, the
// wheel) go to the headless control as requests: the control knows the
// values the servo keeps and where a step lands among them. An entry the
// user typed is announced when editing ends even where it equals the value
// shown, as that value may be one the servo cannot keep.
#pragma once

#include <QDoubleSpinBox>

class SpinEditBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit SpinEditBox(QWidget* parent = nullptr);

    void stepBy(int steps) override;

signals:
    void stepRequested(int steps);
    // Editing ended (Enter, the focus leaving) with text the user typed
    // that gave the value already shown (no valueChanged came).
    void entered(double value);

private:
    bool typed_ = false;
};
