// Keeps a window deaf while a command holds the thread and lets events
// through between its steps (the firmware update between packets): every
// user input event meant for the window, its widgets or its popups is
// swallowed, so input made meanwhile is dropped rather than queued and
// carried out once the command ends. Other windows, such as the file dialog
// or an error box the command opens, take input as usual.
//
// The block watches the whole application (an application event filter), so
// it sees input however it arrives: from the window system, sent straight to
// a widget, or as a shortcut. Ending it first delivers the input the window
// system still holds, so that this is swallowed too.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

class InputBlock : public QObject {
    Q_OBJECT
public:
    explicit InputBlock(QWidget* window);
    ~InputBlock() override;
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool meantForWindow(QObject* receiver) const;

    QPointer<QWidget> window_;
};
