// The window's side of a firmware update, from the click to the end: the
// window takes no input (InputBlock), its controls show that they are out of
// use, the status line shows the progress, and a request to close the
// window is refused. When the session ends the controls and the keyboard
// focus are back as they were and the status line shows its hint again.
#pragma once

#include "input_block.h"

#include "firmware/update_progress.h"

#include <QPointer>

#include <optional>

class LogPane;
class StatusLine;
class QWidget;

class UpdateSession {
public:
    // `controls` is disabled for the session.
    UpdateSession(QWidget& window, QWidget& controls, StatusLine& status);
    ~UpdateSession();
    UpdateSession(const UpdateSession&) = delete;
    UpdateSession& operator=(const UpdateSession&) = delete;

private:
    QWidget& controls_;
    StatusLine& status_;
    QPointer<QWidget> focus_;
    std::optional<InputBlock> block_;
};

// The window's progress port: the log's last line as the system shows it,
// and the status line's bar, which ends full when all is sent. Most packets
// leave the percentage as it is; the line and the bar then show it already
// and are left alone.
class UpdateProgressView final : public servoprog::ProgressPort {
public:
    UpdateProgressView(LogPane& log, StatusLine& status) : log_(log), status_(status) {}
    void progress(const servoprog::UpdateProgress& event) override;

private:
    LogPane& log_;
    StatusLine& status_;
    std::optional<int> shown_;  // the percentage shown this run
};
