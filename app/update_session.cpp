#include "update_session.h"

#include "status_line.h"

#include <QWidget>

UpdateSession::UpdateSession(QWidget& window, QWidget& controls, StatusLine& status)
    : controls_(controls), status_(status), focus_(window.focusWidget()) {
    block_.emplace(&window);
    // The window itself holds the focus meanwhile: disabling the controls
    // would hand it on to the log, whose text cursor then blinks as if typing
    // were possible.
    window.setFocus(Qt::OtherFocusReason);
    controls_.setEnabled(false);
    status_.beginUpdate();
}

UpdateSession::~UpdateSession() {
    // Input made until now is swallowed before anything takes input again.
    // The controls come back first (the block still swallows their input),
    // so that the frame painted meanwhile shows them as they stay.
    controls_.setEnabled(true);
    block_.reset();
    if (focus_ != nullptr && focus_->isEnabled()) focus_->setFocus(Qt::OtherFocusReason);
    status_.endUpdate();
}
