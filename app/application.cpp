#include "application.h"

#include <QMessageBox>

namespace {
void showBox(const QString& title, const QString& message) { ServoApplication::messageBox(title, message)->exec(); }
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

std::unique_ptr<QMessageBox> ServoApplication::messageBox(const QString& title, const QString& message) {
    return std::make_unique<QMessageBox>(QMessageBox::Critical, title, message, QMessageBox::Ok,
                                         QApplication::activeWindow());
}

void ServoApplication::showError(const QString& message) {
    if (ServoApplication* app = instance()) {
        app->presenter_(kTitle, message);
        return;
    }
    showBox(kTitle, message);
}
