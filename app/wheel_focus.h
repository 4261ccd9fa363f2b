// The wheel moves an editor control only while that control has the focus,
// so a wheel turned to scroll, or over a control by chance, changes no
// setting. A control takes the focus by a click or Tab, never by the wheel;
// over a control without the focus the wheel goes on to its parent, as it
// would over a label (a page that scrolls then scrolls).
#pragma once

class QWidget;

namespace wheel_focus {

void requireFocus(QWidget* control);

}  // namespace wheel_focus
