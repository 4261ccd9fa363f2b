#include "spin_edit_box.h"

#include <QLineEdit>
#include <QStyle>

SpinEditBox::SpinEditBox(QWidget* parent) : QDoubleSpinBox(parent) {
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { typed_ = true; });
    // A typed value that differs from the one shown comes as valueChanged.
    connect(this, &QDoubleSpinBox::valueChanged, this, [this] { typed_ = false; });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        if (!typed_) return;
        typed_ = false;
        emit entered(value());
    });
}

void SpinEditBox::stepBy(int steps) {
    // Text typed and not yet entered is entered before the step, as a plain
    // spin box does.
    interpretText();
    emit stepRequested(steps);
    if (style()->styleHint(QStyle::SH_SpinBox_SelectOnStep, nullptr, this)) selectAll();
}
