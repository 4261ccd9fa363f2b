// The application object: its title, and the one place where an exception
// that escapes an event handler ends up. Such an exception is shown in the
// standard error box, titled with the application title, and the event loop
// goes on.
#pragma once

#include <QApplication>

#include <exception>
#include <functional>

class ServoApplication : public QApplication {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Program Software";

    // Shows one message; tests put a recorder here in place of the box.
    using ErrorPresenter = std::function<void(const QString& title, const QString& message)>;

    ServoApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    void setErrorPresenter(ErrorPresenter presenter) { presenter_ = std::move(presenter); }
    // Shows the message of the exception held by `error` (which must be set).
    void showException(std::exception_ptr error);

    static ServoApplication* instance();

private:
    ErrorPresenter presenter_;
};
