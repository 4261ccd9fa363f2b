#include "application.h"

#include <QMessageBox>

namespace {
void showBox(QWidget* owner, const QString& title, const QString& message) {
    QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::Ok, owner);
    box.exec();
}
}  // namespace

ServoApplication::ServoApplication(int& argc, char** argv) : QApplication(argc, argv),
      presenter_([](const QString& title, const QString& message) {
          showBox(QApplication::activeWindow(), title, message);
      }) {
    setApplicationName("servoprog");
    setApplicationDisplayName(kTitle);
    setOrganizationName("servoprog");
}

ServoApplication* ServoApplication::instance() {
    return qobject_cast<ServoApplication*>(QCoreApplication::instance());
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
    presenter_(kTitle, messageOf(error));
}

void ServoApplication::reportException(std::exception_ptr error) {
    showMessage(QApplication::activeWindow(), kTitle, messageOf(error));
}

void ServoApplication::showMessage(QWidget* owner, const QString& title, const QString& message) {
    if (ServoApplication* app = instance()) {
        app->presenter_(title, message);
        return;
    }
    showBox(owner, title, message);
}
