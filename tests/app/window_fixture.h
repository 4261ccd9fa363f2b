// What every window test shares: the main window driven the way a user drives
// it (clicks on its buttons and check boxes, edits in its fields) against the
// virtual adapter and servo, with file dialogs, message boxes and the browser
// replaced by recorders.
#pragma once

#include "Unit1.h"
#include "log_pane.h"
#include "ports.h"
#include "application.h"
#include "settings.h"
#include "startup.h"
#include "theme.h"

#include "cipher/Xaes.h"
#include "cipher/package_key.h"
#include "emulator/emulator.h"
#include "params/conversions.h"
#include "params/parameter_image.h"
#include "device/clock.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <qpa/qwindowsysteminterface.h>

#include <cmath>
#include <deque>
#include <fstream>

#include <sys/stat.h>

using namespace servoprog;

// The poll timer's timeout, come now rather than after its 300 ms.
inline void pollOnce(QWidget& form) {
    auto* timer = form.findChild<QTimer*>("tmr1");
    QVERIFY(timer != nullptr);
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
}

// The update started as its button's shortcut starts it: a click of the button.
inline void startUpdate(QWidget& form) {
    auto* button = form.findChild<QAbstractButton*>("vgbtnUPF");
    QVERIFY(button != nullptr);
    button->click();
}

struct Box {
    QString title, message;
    bool operator==(const Box&) const = default;
};

// One window on one virtual adapter, with everything that would wait for a
// person answered from queues instead.
struct Rig {
    ManualClock clock;
    Emulator emulator{clock};
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>(emulator.controller(), clock);
    std::deque<std::optional<QString>> answers;
    std::vector<TForm1::FileDialog> asked;
    std::vector<QUrl> opened;
    int moves = 0;
    std::function<void()> duringDialog;
    std::deque<bool> replies;  // to questions; No when none is left
    std::vector<std::pair<Question, QString>> questions;
    QTemporaryDir dir;

    // Without `answerDialogs` the window shows its real dialogs.
    explicit Rig(bool answerDialogs = true) {
        if (answerDialogs) form->setFileChooser([this](TForm1::FileDialog dialog) -> std::optional<QString> {
            asked.push_back(dialog);
            if (duringDialog) duringDialog();
            if (answers.empty()) return std::nullopt;
            auto answer = answers.front();
            answers.pop_front();
            return answer;
        });
        form->setAsker([this](Question question, const QString& text) {
            questions.emplace_back(question, text);
            if (replies.empty()) return false;
            const bool reply = replies.front();
            replies.pop_front();
            return reply;
        });
        form->setUrlOpener([this](const QUrl& url) { opened.push_back(url); });
        form->setWindowMover([this] { ++moves; });
        // Every packet of an update lets events through, so that input and
        // timers reach the window in the shortest update; the pace of frames
        // is a test of its own (anUpdatePaintsAtTheScreensPace).
        form->setFramePacer(FramePacer(std::chrono::nanoseconds(0)));
        form->show();
    }
};

// Counts the paints of the widget it watches.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Records, for each paint of the widget it watches, whether it was enabled.
struct EnabledAtPaint : QObject {
    QList<bool> paints;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) paints << static_cast<QWidget*>(watched)->isEnabled();
        return false;
    }
};


class WindowFixture : public QObject {
    Q_OBJECT

protected:

    static constexpr QRect kScreen{0, 0, 1280, 1024};

    std::unique_ptr<Rig> rig;
    std::vector<Box> boxes;

    template <class T>
    T* child(const char* name) {
        T* widget = rig->form->findChild<T*>(name);
        if (widget == nullptr) qFatal("no widget %s", name);
        return widget;
    }
    QStringList log() { return child<QPlainTextEdit>("cxm1")->toPlainText().split('\n', Qt::SkipEmptyParts); }
    QString text(const char* label) { return child<QLabel>(label)->text(); }
    int angle() { return child<QSlider>("rztrAngle")->value(); }
    void click(const char* button) { QTest::mouseClick(child<QAbstractButton>(button), Qt::LeftButton); }
    // On the box itself, not the caption's far end.
    void clickBox(const char* box) {
        QTest::mouseClick(child<QCheckBox>(box), Qt::LeftButton, {}, QPoint(6, 10));
    }
    // The event loop's first turn delivers the adapter, one tick finds the servo.
    void plugInServo() {
        QCoreApplication::processEvents();
        pollOnce(*rig->form);
    }
    void type(QDoubleSpinBox* edit, const char* text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QString path(const char* name) { return rig->dir.filePath(name); }
    void activate() {
        QApplication::setActiveWindow(rig->form.get());
        if (!QTest::qWaitForWindowActive(rig->form.get())) qFatal("the window does not become active");
    }
    // The control that has the focus, by form name (a spin edit's inner
    // line edit counts as the spin edit).
    QString focused() {
        QWidget* widget = QApplication::focusWidget();
        while (widget != nullptr && widget->objectName().isEmpty()) widget = widget->parentWidget();
        return widget == nullptr ? QString() : widget->objectName();
    }

    // The backups' folder inside the test's own, for one test.
    struct DataHome {
        explicit DataHome(const QString& folder) : before(qgetenv("XDG_DATA_HOME")) {
            qputenv("XDG_DATA_HOME", folder.toUtf8());
        }
        ~DataHome() { qputenv("XDG_DATA_HOME", before); }
        QByteArray before;
    };

    // The servo on the adapter has overload protection on, so that all the
    // editor's controls take input; the editor shows it and holds no edits.
    void plugInServoWithOverload() {
        VirtualServoState servo = rig->emulator.servo().state();
        servo.memory[offset::kFlags] |= FLAG_OVERLOAD;
        rig->emulator.servo().setState(servo);
        plugInServo();
        QVERIFY(child<QCheckBox>("ckOLpro")->isChecked());
        QVERIFY(!markShown());
    }
    // What every editor control of both pages shows.
    QStringList editorValues() {
        QStringList values;
        for (QWidget* widget : rig->form->findChildren<QWidget*>()) {
            if (const auto* bar = qobject_cast<QSlider*>(widget)) {
                values << bar->objectName() + "=" + QString::number(bar->value());
            } else if (const auto* box = qobject_cast<QCheckBox*>(widget)) {
                values << box->objectName() + "=" + QString::number(box->isChecked());
            } else if (const auto* list = qobject_cast<QComboBox*>(widget)) {
                values << list->objectName() + "=" + QString::number(list->currentIndex());
            } else if (const auto* edit = qobject_cast<QDoubleSpinBox*>(widget)) {
                values << edit->objectName() + "=" + edit->text();
            }
        }
        // Showing a page raises it, which reorders the children.
        values.sort();
        return values;
    }
    static const QStringList& wheelControls() {
        static const QStringList names = {"rztrAngle",   "rztrNeutral", "rztrPWM",   "rztrDamping", "rztrSensi",
                                          "ckSoftStart", "ckInv",       "ckNB",      "ckSSR",       "cbbLostPPM",
                                          "ckOLpro",     "edtL1Time",   "edtL1PWM",  "edtL2Time",   "edtL2PWM",
                                          "edtL3Time",   "edtL3PWM",    "rztr2",     "rztr3",       "ck1"};
        return names;
    }
    // One notch of the wheel over the middle of `widget`, as the window
    // system delivers it.
    void wheel(QWidget* widget, int notches) {
        QWidget& form = *rig->form;
        const QPointF at = widget->mapTo(&form, QPointF(widget->rect().center()));
        QWindowSystemInterface::handleWheelEvent(form.windowHandle(), at, form.windowHandle()->mapToGlobal(at), QPoint(),
                                                 QPoint(0, 120 * notches));
        QWindowSystemInterface::flushWindowSystemEvents();
    }
    // The screen's size and the part of it that windows may take, at once.
    static void setScreen(const QRect& geometry, const QRect& available) {
        QWindowSystemInterface::handleScreenGeometryChange(QGuiApplication::primaryScreen(), geometry, available);
        QWindowSystemInterface::flushWindowSystemEvents();
    }
    // Shows the page that holds `widget`.
    void showPageOf(QWidget* widget) {
        auto* pages = child<QStackedWidget>("cxpgcntrl1");
        for (QWidget* page = widget; page != nullptr; page = page->parentWidget())
            if (page->parentWidget() == pages) pages->setCurrentWidget(page);
    }
    bool markShown() { return child<QLabel>("lblPending")->isVisible(); }
    void saveFile(const char* name) {
        rig->answers = {path(name)};
        click("vgbtnSave");
    }

private slots:
    void initTestCase() {
        // A desktop screen on which the window opens where it was designed to.
        setScreen(kScreen, kScreen);
        // The faces the program draws with, as servoprog sets them up.
        theme::installFontSubstitutes();
        QStandardPaths::setTestModeEnabled(true);
        QSettings().clear();
        ServoApplication::instance()->setErrorPresenter(
            [this](const QString& title, const QString& message) { boxes.push_back({title, message}); });
    }
    void init() {
        boxes.clear();
        rig = std::make_unique<Rig>();
    }
    void cleanup() {
        rig.reset();
        QSettings().clear();
    }
};

// One concern's test class run as its own program.
template <class Test>
int runWindowTest(int argc, char** argv) {
    ServoApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
