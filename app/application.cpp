#include "application.h"

#include <QMessageBox>

namespace {
void showBox(ServoApplication::MessageKind kind, const QString& title, const QString& message) {
    ServoApplication::messageBox(kind, title, message)->exec();
}
}  // namespace

ServoApplication::ServoApplication(int& argc, char** argv) : QApplication(argc, argv), presenter_(showBox) {
    setApplicationName("servoprog");
    // No display name: the platform would add it to every window title
    // ("servoprog — Program Software"); kTitle titles the error box alone.
    setOrganizationName("servoprog");
}

ServoApplication* ServoApplication::instance() {
    return qobject_cast<ServoApplication*>(QCoreApplication::instance());
}

std::unique_ptr<QMessageBox> ServoApplication::messageBox(MessageKind kind, const QString& title,
                                                          const QString& message) {
    const bool error = kind == MessageKind::Exception;
    return std::make_unique<QMessageBox>(error ? QMessageBox::Critical : QMessageBox::NoIcon, title, message,
                                         QMessageBox::Ok, error ? QApplication::activeWindow() : nullptr);
}

bool ServoApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showException(std::current_exception());
        return false;
    }
}

namespace {
QString messageOf(std::exception_ptr error) {
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        // Anything that is not a standard exception carries no message.
    }
    return message;
}
}  // namespace

void ServoApplication::showException(std::exception_ptr error) {
    presenter_(MessageKind::Exception, kTitle, messageOf(error));
}

void ServoApplication::reportException(std::exception_ptr error) {
    present(MessageKind::Exception, kTitle, messageOf(error));
}

void ServoApplication::showMessage(const QString& title, const QString& message) {
    present(MessageKind::Notice, title, message);
}

void ServoApplication::present(MessageKind kind, const QString& title, const QString& message) {
    if (ServoApplication* app = instance()) {
        app->presenter_(kind, title, message);
        return;
    }
    showBox(kind, title, message);
}
