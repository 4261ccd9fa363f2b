// The window's Tab order: the command column from Read to Exit, the editor's
// controls in reading order (each group top to bottom, left group first), then
// the log, and from there back to Read. Controls that are hidden or disabled
// (the other family's page, the overload levels while protection is off) are
// passed over. The commands' shortcuts belong to the command column.
#pragma once

class QWidget;

namespace keyboard {

void setTabOrder(QWidget& window);

}  // namespace keyboard
