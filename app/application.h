// The application object: its title, and where an exception that escapes an
// event handler ends up. Such an exception is shown in the standard error
// box, titled with the application title, and the event loop goes on.
//
// The window's own handlers hand their exceptions to reportException before
// they reach Qt's frames (Qt's widget code is not built to be unwound
// through); notify() catches whatever else gets that far.
#pragma once

#include <QApplication>

#include <exception>
#include <functional>
#include <memory>

class QMessageBox;

class ServoApplication : public QApplication {
    Q_OBJECT
public:
    // The application's title, which titles the standard error box. Windows
    // show their own titles; the desktop shows the main window as "servoprog".
    static constexpr const char* kTitle = "Program Software";

    // An escaped exception is an error over the active window (stop icon); a
    // component's own message, such as the cipher's key length, is a plain
    // box that belongs to no window (no icon), as that component shows it.
    enum class MessageKind { Exception, Notice };

    // Shows one message; tests put a recorder here in place of the box.
    using ErrorPresenter = std::function<void(MessageKind kind, const QString& title, const QString& message)>;

    ServoApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    void setErrorPresenter(ErrorPresenter presenter) { presenter_ = std::move(presenter); }
    // Shows the message of the exception held by `error` (which must be set).
    void showException(std::exception_ptr error);
    // The same from anywhere: through the running application's presenter,
    // or straight in a box when there is no ServoApplication.
    static void reportException(std::exception_ptr error);

    static ServoApplication* instance();
    // A component's own message (the cipher's key-length message); it goes
    // through the presenter too, so tests see it.
    static void showMessage(const QString& title, const QString& message);
    // The box the presenter shows for a message of `kind`, only OK to press.
    static std::unique_ptr<QMessageBox> messageBox(MessageKind kind, const QString& title, const QString& message);

private:
    static void present(MessageKind kind, const QString& title, const QString& message);

    ErrorPresenter presenter_;
};
