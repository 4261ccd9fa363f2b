// The application object: its title, and the error box in which the window
// shows a core error (servoprog::Error) it got where it called the core. Such
// an error is shown titled with the application title, and the event loop
// goes on. Nothing else is caught on the way out of an event handler: what
// is not an Error is a fault of the program, not of the user's input.
#pragma once

#include <QApplication>

#include <functional>
#include <memory>

class QMessageBox;

class ServoApplication : public QApplication {
    Q_OBJECT
public:
    // The application's title, which titles the standard error box. Windows
    // show their own titles; the desktop shows the main window as "servoprog".
    static constexpr const char* kTitle = "Program Software";

    // Shows one error; tests put a recorder here in place of the box.
    using ErrorPresenter = std::function<void(const QString& title, const QString& message)>;

    ServoApplication(int& argc, char** argv);

    void setErrorPresenter(ErrorPresenter presenter) { presenter_ = std::move(presenter); }

    // Shows `message` in the error box: through the running application's
    // presenter, or straight in a box when there is no ServoApplication.
    static void showError(const QString& message);

    static ServoApplication* instance();
    // The error box over the active window (stop icon), only OK to press.
    static std::unique_ptr<QMessageBox> messageBox(const QString& title, const QString& message);

private:
    ErrorPresenter presenter_;
};
