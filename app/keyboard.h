// The window's Tab order: the command column from Read to Exit, the settings'
// controls in the order the layout makes them (its reading order: each group
// top to bottom, left group first, each page in turn), then the log, and from
// there back to Read. Controls that are hidden or disabled (the other
// family's page, the overload levels while protection is off) are passed
// over. The commands' shortcuts belong to the command column.
#pragma once

class QWidget;

namespace keyboard {

// Call once the layout is made and before anything reorders the focus chain.
void setTabOrder(QWidget& window, QWidget& log);

}  // namespace keyboard
