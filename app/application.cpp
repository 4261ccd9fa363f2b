#include "application.h"

#include <QMessageBox>

namespace {
void showBox(const QString& title, const QString& message) {
    QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}
}  // namespace

ServoApplication::ServoApplication(int& argc, char** argv) : QApplication(argc, argv), presenter_(showBox) {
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

void ServoApplication::showException(std::exception_ptr error) {
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        // Anything that is not a standard exception carries no message.
    }
    presenter_(kTitle, message);
}
