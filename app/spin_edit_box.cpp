#include "spin_edit_box.h"

#include <QStyle>

void SpinEditBox::stepBy(int steps) {
    // Text typed and not yet entered is entered before the step, as a plain
    // spin box does.
    interpretText();
    emit stepRequested(steps);
    if (style()->styleHint(QStyle::SH_SpinBox_SelectOnStep, nullptr, this)) selectAll();
}
