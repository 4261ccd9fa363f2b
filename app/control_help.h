// What each control of the window tells a user who points at it (its
// tooltip: one plain sentence on what it does to the servo, with range and
// unit, which the settings registry gives) and a screen reader (its
// accessible name).
#pragma once

class QWidget;

namespace control_help {

// Gives every control under `window` its tooltip and accessible name.
void describe(QWidget& window);

}  // namespace control_help
