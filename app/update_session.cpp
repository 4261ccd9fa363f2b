#include "update_session.h"

#include "status_line.h"

#include <QWidget>

UpdateSession::UpdateSession(QWidget& window, QWidget& controls, StatusLine& status, bool& running)
    : controls_(controls), status_(status), running_(running), focus_(window.focusWidget()) {
    block_.emplace(&window);
    running_ = true;
    // The window itself holds the focus meanwhile: disabling the controls
    // would hand it on to the log, whose text cursor then blinks as if typing
    // were possible.
    window.setFocus(Qt::OtherFocusReason);
    controls_.setEnabled(false);
    status_.beginUpdate();
}

UpdateSession::~UpdateSession() {
    // Input made until now is swallowed before anything takes input again.
    block_.reset();
    running_ = false;
    controls_.setEnabled(true);
    if (focus_ != nullptr && focus_->isEnabled()) focus_->setFocus(Qt::OtherFocusReason);
    status_.endUpdate();
}
