// The overload spin edits. Their steps (arrows, Up and Down, Page keys, the
// wheel) go to the headless control as requests: the control knows the
// values the servo keeps and where a step lands among them.
#pragma once

#include <QDoubleSpinBox>

class SpinEditBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    void stepBy(int steps) override;

signals:
    void stepRequested(int steps);
};
