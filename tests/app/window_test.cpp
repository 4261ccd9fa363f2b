// The main window driven the way a user drives it: clicks on its buttons and
// check boxes, edits in its fields, against the virtual adapter and servo.
// File dialogs, message boxes and the browser are replaced by recorders.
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

namespace {

// The poll timer's timeout, come now rather than after its 300 ms.
void pollOnce(QWidget& form) {
    auto* timer = form.findChild<QTimer*>("tmr1");
    QVERIFY(timer != nullptr);
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
}

// The update started as its button's shortcut starts it: a click of the button.
void startUpdate(QWidget& form) {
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

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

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

private slots:
    void initTestCase() {
        // A desktop screen on which the window opens where it was designed to.
        setScreen(
kScreen, kScreen);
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

    void startUpState_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("angle") << "lbl2" << "Servo Angle: 22" << true;
        QTest::newRow("neutral") << "lbl6" << "Servo Neutral: 0" << true;
        QTest::newRow("power") << "lbl3" << "PWM Power: 39.2 %" << true;
        QTest::newRow("damping") << "lbl4" << "Damping Factor: 50" << true;
        QTest::newRow("sensitivity") << "lbl5" << "Sensitivity: High" << true;
        QTest::newRow("L1 time") << "edtL1Time" << "1.5 S" << false;
        QTest::newRow("L1 power") << "edtL1PWM" << "60.0 %" << false;
        QTest::newRow("L2 time") << "edtL2Time" << "5.0 S" << false;
        QTest::newRow("L2 power") << "edtL2PWM" << "40.0 %" << false;
        QTest::newRow("L3 time") << "edtL3Time" << "10.5 S" << false;
        QTest::newRow("L3 power") << "edtL3PWM" << "29.0 %" << false;
        QTest::newRow("soft start") << "ckSoftStart" << "Soft Start" << true;
        QTest::newRow("inversion") << "ckInv" << "Inversion" << true;
        QTest::newRow("narrow band") << "ckNB" << "Narrow Band" << true;
        QTest::newRow("SSR") << "ckSSR" << "SANWA SSR" << true;
        QTest::newRow("overload") << "ckOLpro" << "Over Load Protect" << true;
        QTest::newRow("lost signal") << "cbbLostPPM" << "Release" << true;
        QTest::newRow("lost signal label") << "lbl7" << "Lose PPM Protect" << true;
        QTest::newRow("level 1") << "lbl8" << "Level 1: " << true;
        QTest::newRow("title") << "cxlbl3" << "Programming Software V1.0" << true;
        QTest::newRow("servo name") << "cxlblServoName" << "Servo Name:" << true;
        QTest::newRow("manufacture") << "cxlblManuf" << "Manufacture:" << true;
        QTest::newRow("firmware") << "cxlblFirm" << "Firmware:" << true;
    }
    void startUpState() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(bool, enabled);
        QWidget* widget = child<QWidget>(qPrintable(name));
        QString text;
        if (const auto* edit = qobject_cast<QAbstractSpinBox*>(widget)) {
            text = edit->text();
        } else if (const auto* box = qobject_cast<QCheckBox*>(widget)) {
            QVERIFY(!box->isChecked());
            text = box->text();
        } else if (const auto* list = qobject_cast<QComboBox*>(widget)) {
            text = list->currentText();
        } else {
            text = qobject_cast<QLabel*>(widget)->text();
        }
        QCOMPARE(text, shown);
        QVERIFY(widget->isVisible());
        QCOMPARE(widget->isEnabled(), enabled);

        TForm1& form = *rig->form;
        QVERIFY(log().isEmpty());
        QVERIFY(form.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(form.geometry(), QRect(200, 200, 652, 577));
        QVERIFY(child<QWidget>("imgNoConn")->isVisible());
        QVERIFY(!child<QWidget>("imgConn")->isVisible());
        QCOMPARE(child<QWidget>("imgNoConn")->geometry(), QRect(8, 548, 25, 25));
        QCOMPARE(child<QStackedWidget>("cxpgcntrl1")->currentWidget(), child<QWidget>("tsFamilyA"));
        QVERIFY(!child<QTimer>("tmr1")->isActive());
        QVERIFY(!child<QWidget>("rztrPPM")->isVisible());
        QVERIFY(!child<QWidget>("lbl1")->isVisible());
        QVERIFY(!child<QWidget>("cxlbl1")->isVisible());
    }

    // The faces asked for by name (the setup maps them to stand-ins).
    void fonts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        const auto row = [](const char* name, const char* family, int size, bool bold) {
            QTest::newRow(name) << QString(name) << QString(family) << size << bold;
        };
        row("Form1", "MS Sans Serif", 11, false);
        row("cxm1", "微软雅黑", 11, false);
        row("cxlbl3", "Agency FB", 13, true);
        row("cxlbl1", "Agency FB", 17, true);
        // What the heading lends at creation.
        for (const char* name : {"lbl2", "lbl6", "lbl3", "lbl4", "lbl5", "ckOLpro", "lbl8", "lbl9", "lbl10", "lbl7",
                                 "edtL1Time", "edtL2Time", "edtL3Time", "edtL1PWM", "edtL2PWM", "edtL3PWM",
                                 "ckSoftStart", "ckInv", "ckNB", "ckSSR"})
            row(name, "Agency FB", 17, true);
        row("cbbLostPPM", "Agency FB", 13, true);
        row("cxlblServoName", "Agency FB", 14, true);
        row("cxlblManuf", "Agency FB", 14, true);
        row("cxlblFirm", "Agency FB", 14, true);
        row("vgbtnRead", "Agency FB", 19, true);
        for (const char* name : {"vgbtnWrite", "vgbtnOpen", "vgbtnSave", "vgbtnUPF", "vgbtnExit"})
            row(name, "Agency FB", 16, true);
    }
    void fonts() {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        const QFont font = name == "Form1" ? rig->form->font() : child<QWidget>(qPrintable(name))->font();
        QCOMPARE(font.family(), family);
        QCOMPARE(font.pixelSize(), pixelSize);
        QCOMPARE(font.bold(), bold);
    }

    void colours_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPalette::ColorRole>("role");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("lower panel") << "rzpnl1" << QPalette::Window << QColor("#231815");
        QTest::newRow("log") << "cxm1" << QPalette::Base << QColor("#485157");
        QTest::newRow("log text") << "cxm1" << QPalette::Text << QColor(Qt::white);
        QTest::newRow("family-B group") << "cxgrpbx3" << QPalette::Window << QColor("#485157");
        QTest::newRow("angle label") << "lbl2" << QPalette::Window << QColor("#475056");
        QTest::newRow("title") << "cxlbl3" << QPalette::WindowText << QColor(Qt::white);
        QTest::newRow("value label") << "lbl6" << QPalette::WindowText << QColor(Qt::white);
        QTest::newRow("servo name") << "cxlblServoName" << QPalette::WindowText << QColor(Qt::black);
        QTest::newRow("lost signal") << "cbbLostPPM" << QPalette::Text << QColor(Qt::black);
    }
    void colours() {
        QFETCH(QString, name);
        QFETCH(QPalette::ColorRole, role);
        QFETCH(QColor, colour);
        QCOMPARE(child<QWidget>(qPrintable(name))->palette().color(role), colour);
    }
    // The command column is drawn, not filled from a palette.
    void commandColumnIsFilledWithThePanelColour() {
        auto* column = child<QWidget>("vgscn1");
        const QImage image = column->grab().toImage();
        QCOMPARE(image.pixelColor(2, 2), QColor("#231815"));
        QCOMPARE(image.pixelColor(column->width() - 3, column->height() - 3), QColor("#231815"));
    }

    // Where each control sits within its parent, as the form places it; -1
    // for a size the form leaves to the control (labels fit their text).
    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        const auto row = [](const char* name, int x, int y, int w = -1, int h = -1) {
            QTest::newRow(name) << QString(name) << QRect(x, y, w, h);
        };
        row("cxpgcntrl2", -8, 0, 753, 585);
        row("img2", 0, 544, 753, 41);
        row("img1", 0, 0, 681, 185);
        row("img7", 408, 16, 41, 33);
        row("img8", 456, 16, 41, 33);
        row("rzpnl1", 0, 185, 681, 360);
        row("imgNoConn", 8, 548, 25, 25);
        row("imgConn", 8, 548, 25, 25);
        row("cxm1", 440, 64, 241, 121);
        row("cxlbl3", 516, 40);
        row("cxpgcntrl1", -8, 8, 673, 353);
        row("imgFamilyABack", 0, 0, 673, 353);
        row("rztrAngle", 208, 56, 100, 25);
        row("rztrNeutral", 208, 81, 100, 25);
        row("rztrPWM", 208, 105, 100, 25);
        row("rztrDamping", 208, 130, 100, 25);
        row("rztrSensi", 208, 155, 100, 25);
        row("rztrPPM", 352, 4, 100, 25);
        row("lbl2", 48, 56);
        row("lbl6", 48, 83);
        row("lbl3", 48, 109);
        row("lbl4", 48, 134);
        row("lbl5", 48, 157);
        row("lbl1", 280, 8);
        // Check boxes: the stand-in face needs more room than the design
        // face, so only their places are the form's.
        row("ckSoftStart", 368, 56);
        row("ckInv", 368, 80);
        row("ckNB", 368, 104);
        row("ckSSR", 368, 128);
        row("ckOLpro", 48, 216);
        row("ck1", 24, 88);
        row("cbbLostPPM", 368, 176, 113);
        row("lbl7", 368, 152);
        row("lbl8", 48, 248);
        row("lbl9", 48, 272);
        row("lbl10", 48, 296);
        row("edtL1Time", 120, 244, 81);
        row("edtL2Time", 120, 268, 81);
        row("edtL3Time", 120, 292, 81);
        row("edtL1PWM", 216, 244, 81);
        row("edtL2PWM", 216, 268, 81);
        row("edtL3PWM", 216, 292, 81);
        row("cxgrpbx2", 312, 248, 201, 81);
        row("cxlblServoName", 8, 16);
        row("cxlblManuf", 8, 36);
        row("cxlblFirm", 8, 56);
        row("lbl12", 24, 16);
        row("lbl13", 24, 53);
        row("rztr2", 184, 16, 100, 25);
        row("rztr3", 184, 49, 100, 25);
        row("vgscn1", 544, 40, 105, 313);
        row("vgbtnRead", 10, 7, 80, 31);
        row("vgbtnWrite", 10, 57, 80, 31);
        row("vgbtnOpen", 10, 110, 80, 31);
        row("vgbtnSave", 10, 164, 80, 31);
        row("vgbtnUPF", 10, 213, 80, 31);
        row("vgbtnExit", 10, 265, 80, 31);
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        const QRect actual = child<QWidget>(qPrintable(name))->geometry();
        QCOMPARE(actual.topLeft(), geometry.topLeft());
        if (geometry.width() >= 0) QCOMPARE(actual.width(), geometry.width());
        if (geometry.height() >= 0) QCOMPARE(actual.height(), geometry.height());
    }

    void adapterThenServo() {
        QCoreApplication::processEvents();
        QCOMPARE(log(), QStringList({"Adapter plug-in!", "Info:Virtual Servo Adapter"}));
        QVERIFY(child<QWidget>("imgConn")->isVisible());
        QVERIFY(!child<QWidget>("imgNoConn")->isVisible());
        QCOMPARE(child<QWidget>("imgConn")->x(), 8);
        auto* timer = child<QTimer>("tmr1");
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 300);

        pollOnce(*rig->form);
        QCOMPARE(log().last(), "Servo plug-in!");
        QCOMPARE(text("cxlblFirm"), "Firmware: V010A03");
        QCOMPARE(text("cxlblServoName"), "Servo Name: QEN VSERVO01");
        QCOMPARE(text("cxlblManuf"), "Manufacture: 2020/3/15");
        QCOMPARE(angle(), 120);
        QCOMPARE(text("lbl2"), "Servo Angle: 120");

        rig->emulator.servo().setServoPresent(false);
        pollOnce(*rig->form);
        QCOMPARE(log().last(), "Servo remove!");
        QCOMPARE(text("lbl2"), "Servo Angle: 120");
    }

    // Later plugs reach the window through the controller's descriptor.
    void unplugAndReplugThroughTheEventLoop() {
        plugInServo();
        VirtualController& controller = rig->emulator.controller();
        const auto adapter = rig->emulator.adapterDevice();
        controller.unplug(adapter->path());
        QCoreApplication::processEvents();
        QCOMPARE(log().last(), "Adapter remove!");
        QVERIFY(child<QWidget>("imgNoConn")->isVisible());
        QVERIFY(!child<QTimer>("tmr1")->isActive());

        controller.plug(adapter);
        QCoreApplication::processEvents();
        QCOMPARE(log(), QStringList({"Adapter plug-in!", "Info:Virtual Servo Adapter"}));
        QVERIFY(child<QTimer>("tmr1")->isActive());
        pollOnce(*rig->form);
        QCOMPARE(log().last(), "Servo plug-in!");
    }

    void readAfterAnEditShowsTheServoAgain() {
        plugInServo();
        child<QSlider>("rztrAngle")->setValue(44);
        QCOMPARE(text("lbl2"), "Servo Angle: 44");
        click("vgbtnRead");
        QCOMPARE(log().last(), "Success read parameter!");
        QCOMPARE(angle(), 120);
    }

    void writeSendsTheEditorsValues() {
        plugInServo();
        child<QSlider>("rztrAngle")->setValue(150);
        child<QSlider>("rztrDamping")->setValue(321);
        click("vgbtnWrite");
        QCOMPARE(log().last(), "Success write parameter!");
        const auto& memory = rig->emulator.servo().state().memory;
        QCOMPARE(memory[4], 150);
        QCOMPARE(memory[10] * 256 + memory[11], 321);
    }

    // The backup is of what the servo held before the Write; the log says
    // nothing new, the banner names it.
    void writeKeepsABackupAndNamesItInTheBanner() {
        const DataHome home(path("data"));
        plugInServo();
        child<QSlider>("rztrAngle")->setValue(150);
        click("vgbtnWrite");
        QCOMPARE(log().last(), "Success write parameter!");
        const QDir folder(path("data/servoprog/backups"));
        const QStringList backups = folder.entryList(QDir::Files);
        QCOMPARE(backups.size(), 1);
        QVERIFY(backups[0].endsWith("_A_V010A03_QEN-VSERVO01.svo"));
        // Its name may be cut short to fit; the tooltip holds it whole.
        QVERIFY(text("lblHint").startsWith("Backup: 20"));
        QCOMPARE(child<QLabel>("lblHint")->toolTip(), folder.filePath(backups[0]));
        std::ifstream in(folder.filePath(backups[0]).toStdString(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        QCOMPARE(bytes.size(), std::size_t{95});
        QCOMPARE(static_cast<unsigned char>(bytes[4]), 120);
        QCOMPARE(rig->emulator.servo().state().memory[4], 150);
    }

    // An error after the backup was kept (here the virtual servo failing as
    // the image goes out) reaches the error box; the banner still names the
    // backup, the way back, and the next Write keeps a backup of its own.
    void aWriteThatFailsAfterItsBackupStillNamesIt() {
        const DataHome home(path("data"));
        plugInServo();
        const QDir folder(path("data/servoprog/backups"));
        rig->emulator.servo().setOnCommand([](const servoprog::Report& command) {
            if (command[servoprog::CommandReport::kCommand] == servoprog::CMD_WRITE_MEMORY)
                throw servoprog::StateFileError("the servo stopped answering");
        });
        child<QSlider>("rztrAngle")->setValue(150);
        click("vgbtnWrite");
        QCOMPARE(boxes.size(), std::size_t{1});
        QCOMPARE(boxes[0].message, "the servo stopped answering");
        QCOMPARE(folder.entryList(QDir::Files).size(), 1);
        const QString first = folder.filePath(folder.entryList(QDir::Files)[0]);
        QCOMPARE(child<QLabel>("lblHint")->toolTip(), first);

        rig->emulator.servo().setOnCommand(nullptr);
        click("vgbtnWrite");
        QCOMPARE(log().last(), "Success write parameter!");
        QCOMPARE(folder.entryList(QDir::Files).size(), 2);
        const QString second = child<QLabel>("lblHint")->toolTip();
        QVERIFY(second != first);
        QVERIFY(QFileInfo::exists(second));
        QCOMPARE(rig->emulator.servo().state().memory[4], 150);
    }

    void aBackupThatCannotBeKeptStopsTheWrite() {
        const DataHome home(path("data"));
        {
            // A file where the folder would be.
            QFile inTheWay(path("data"));
            QVERIFY(inTheWay.open(QIODevice::WriteOnly));
        }
        plugInServo();
        const QStringList before = log();
        child<QSlider>("rztrAngle")->setValue(150);
        click("vgbtnWrite");
        QCOMPARE(log(), before);
        QCOMPARE(text("lblHint"), "Nothing written: no backup could be kept");
        QVERIFY(!child<QLabel>("lblHint")->toolTip().isEmpty());
        QCOMPARE(rig->emulator.servo().state().memory[4], 120);
    }

    // The banner's backup note offers the way back: a question naming the
    // backup's servo and time, then its bytes written back exactly.
    void restoreThisBackupAsksThenWritesItBack() {
        const DataHome home(path("data"));
        plugInServo();
        auto* restore = child<QLabel>("lblHint")->findChild<QAction*>("actRestoreBackup");
        QVERIFY(restore != nullptr);
        QCOMPARE(child<QLabel>("lblHint")->contextMenuPolicy(), Qt::DefaultContextMenu);
        child<QSlider>("rztrAngle")->setValue(150);
        click("vgbtnWrite");
        QCOMPARE(rig->emulator.servo().state().memory[4], 150);
        QCOMPARE(child<QLabel>("lblHint")->contextMenuPolicy(), Qt::ActionsContextMenu);
        const QString backup = child<QLabel>("lblHint")->toolTip();
        const auto before = rig->emulator.servo().state().memory;

        restore->trigger();  // answered No
        QCOMPARE(rig->questions.size(), std::size_t{1});
        QCOMPARE(rig->questions[0].first, Question::RestoreBackup);
        QVERIFY2(rig->questions[0].second.contains("servo QEN VSERVO01 kept on "), qPrintable(rig->questions[0].second));
        QVERIFY(rig->emulator.servo().state().memory == before);

        rig->replies.push_back(true);
        restore->trigger();
        QCOMPARE(boxes.size(), std::size_t{0});
        QCOMPARE(log().last(), "Success write parameter!");
        QCOMPARE(rig->emulator.servo().state().memory[4], 120);
        QCOMPARE(angle(), 120);
        // What the servo held before the restore is kept too, and named.
        QVERIFY(child<QLabel>("lblHint")->toolTip() != backup);
        QCOMPARE(QDir(path("data/servoprog/backups")).entryList(QDir::Files).size(), 2);
    }

    void restoreThisBackupRefusesAnotherServo() {
        const DataHome home(path("data"));
        plugInServo();
        click("vgbtnWrite");
        auto state = rig->emulator.servo().state();
        state.memory[71] = '2';
        rig->emulator.servo().setState(state);
        rig->replies.push_back(true);
        child<QLabel>("lblHint")->findChild<QAction*>("actRestoreBackup")->trigger();
        QCOMPARE(boxes.size(), std::size_t{1});
        QVERIFY2(boxes[0].message.contains("The backup is of servo QEN VSERVO01 (made 2020/3/15); the servo on the "
                                           "adapter is QEN VSERVO02 (made 2020/3/15). Nothing was written."),
                 qPrintable(boxes[0].message));
        QVERIFY(rig->emulator.servo().state().memory == state.memory);
    }

    // What the banner line names it holds whole in a tooltip (the backup's
    // and the file's path, why no backup could be kept), and the tooltip
    // shows where the pointer rests on the name; the banner under the line
    // still takes the click. Delivered through the window, as the pointer
    // would be.
    void theBannerLinesTooltipsShow_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("label");
        QTest::newRow("backup kept") << "write" << "lblHint";
        QTest::newRow("no backup kept") << "write, no backup" << "lblHint";
        QTest::newRow("file saved") << "save" << "lblFile";
        QTest::newRow("at rest: the banner's own") << "" << "lblHint";
    }
    void theBannerLinesTooltipsShow() {
        QFETCH(QString, action);
        QFETCH(QString, label);
        const DataHome home(path("data"));
        if (action == "write, no backup") {
            QFile inTheWay(path("data"));
            QVERIFY(inTheWay.open(QIODevice::WriteOnly));
        }
        QSettings().setValue("links/home", "https://example.net/home");
        plugInServo();
        if (action.startsWith("write")) click("vgbtnWrite");
        if (action == "save") saveFile("kept.svo");
        QWidget* banner = child<QWidget>("img2");
        const QString expected = action.isEmpty() ? banner->toolTip() : child<QLabel>(qPrintable(label))->toolTip();
        QVERIFY(!expected.isEmpty());

        TForm1& form = *rig->form;
        const QPoint at = child<QLabel>(qPrintable(label))->mapTo(&form, QPoint(20, 12));
        QWidget* under = form.childAt(at);
        QVERIFY(under != nullptr);
        QHelpEvent help(QEvent::ToolTip, under->mapFrom(&form, at), form.mapToGlobal(at));
        QApplication::sendEvent(under, &help);
        QCOMPARE(QToolTip::text(), expected);
        QToolTip::hideText();

        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(rig->opened, std::vector{QUrl("https://example.net/home")});
        QCOMPARE(rig->moves, 0);
        QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseMove(form.windowHandle(), at + QPoint(30, 0));
        QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, at + QPoint(30, 0));
        QCOMPARE(rig->moves, 1);
    }

    void saveThenOpenThroughTheDialogs() {
        plugInServo();
        child<QSlider>("rztrAngle")->setValue(77);
        rig->answers = {path("a.svo")};
        click("vgbtnSave");
        std::ifstream in(path("a.svo").toStdString(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        QCOMPARE(bytes.size(), std::size_t{95});
        QCOMPARE(static_cast<unsigned char>(bytes[4]), 77);

        child<QSlider>("rztrAngle")->setValue(10);
        rig->answers = {path("a.svo")};
        click("vgbtnOpen");
        QCOMPARE(angle(), 77);
        QCOMPARE(rig->asked, (std::vector{TForm1::FileDialog::SaveConfig, TForm1::FileDialog::OpenConfig}));
        QVERIFY(boxes.empty());
    }

    // The real dialogs, answered by cancelling them.
    void fileDialogs_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("selected");
        const QString svo = "Servo config file(*.svo)", sfw = "Servo firewire file(*.sfw)";
        QTest::newRow("open") << "vgbtnOpen" << "dlgOpen1" << QStringList{svo, sfw} << svo;
        QTest::newRow("save") << "vgbtnSave" << "dlgSave1" << QStringList{svo} << svo;
        QTest::newRow("update") << "vgbtnUPF" << "dlgOpen1" << QStringList{svo, sfw} << sfw;
    }
    void fileDialogs() {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        QFETCH(QStringList, filters);
        QFETCH(QString, selected);
        rig.reset();
        ManualClock clock;
        Emulator emulator{clock};
        TForm1 form(emulator.controller(), clock);
        form.show();
        QCoreApplication::processEvents();
        pollOnce(form);

        QString name, chosenFilter;
        QStringList offered;
        bool saving = false;
        QTimer::singleShot(0, &form, [&] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            name = box->objectName();
            offered = box->nameFilters();
            chosenFilter = box->selectedNameFilter();
            saving = box->acceptMode() == QFileDialog::AcceptSave;
            box->reject();
        });
        QTest::mouseClick(form.findChild<QAbstractButton*>(button), Qt::LeftButton);

        QCOMPARE(name, dialog);
        QCOMPARE(offered, filters);
        QCOMPARE(chosenFilter, selected);
        QCOMPARE(saving, dialog == "dlgSave1");
        QVERIFY(boxes.empty());
    }

    void cancelledDialogsChangeNothing() {
        plugInServo();
        child<QSlider>("rztrAngle")->setValue(33);
        const QStringList before = log();
        click("vgbtnSave");
        click("vgbtnOpen");
        QCOMPARE(rig->asked.size(), std::size_t{2});
        QCOMPARE(angle(), 33);
        QCOMPARE(log(), before);
        QVERIFY(!QFile::exists(path("a.svo")));
    }

    void openOfAMissingFileShowsTheErrorBox() {
        plugInServo();
        rig->answers = {path("missing.svo")};
        click("vgbtnOpen");
        QCOMPARE(boxes,
                 (std::vector<Box>{{"Program Software", "Cannot open file " + path("missing.svo")}}));
        QCOMPARE(angle(), 120);
        // The window carries on after the box.
        click("vgbtnRead");
        QCOMPARE(log().last(), "Success read parameter!");
    }

    void modeInterlock_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("other");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("checked");
        QTest::addColumn<int>("unchecked");
        QTest::addColumn<QString>("range");
        QTest::newRow("narrow band 201") << "ckNB" << "ckSSR" << 201 << 100 << 200 << "PPM Range: 450~1050 us";
        QTest::newRow("narrow band 255") << "ckNB" << "ckSSR" << 255 << 127 << 254 << "PPM Range: 450~1050 us";
        QTest::newRow("SSR 22") << "ckSSR" << "ckNB" << 22 << 8 << 19 << "PPM Range: 130~470 us";
        QTest::newRow("SSR 255") << "ckSSR" << "ckNB" << 255 << 103 << 254 << "PPM Range: 130~470 us";
    }
    void modeInterlock() {
        QFETCH(QString, box);
        QFETCH(QString, other);
        QFETCH(int, start);
        QFETCH(int, checked);
        QFETCH(int, unchecked);
        QFETCH(QString, range);
        child<QSlider>("rztrAngle")->setValue(start);

        clickBox(qPrintable(box));
        QVERIFY(child<QCheckBox>(qPrintable(box))->isChecked());
        QCOMPARE(angle(), checked);
        QCOMPARE(text("lbl2"), QString("Servo Angle: %1").arg(checked));
        QCOMPARE(text("lbl1"), range);
        QVERIFY(!child<QCheckBox>(qPrintable(other))->isEnabled());

        // The other mode cannot be switched on meanwhile.
        clickBox(qPrintable(other));
        QVERIFY(!child<QCheckBox>(qPrintable(other))->isChecked());
        QCOMPARE(angle(), checked);

        clickBox(qPrintable(box));
        QVERIFY(!child<QCheckBox>(qPrintable(box))->isChecked());
        QCOMPARE(angle(), unchecked);
        QVERIFY(child<QCheckBox>(qPrintable(other))->isEnabled());
        QCOMPARE(text("lbl1"), "PPM Range: 500~2500 us");
    }

    void overloadSwitchAndSpinEdits() {
        const char* edits[] = {"edtL1Time", "edtL1PWM", "edtL2Time", "edtL2PWM", "edtL3Time", "edtL3PWM"};
        clickBox("ckOLpro");
        for (const char* edit : edits) QVERIFY2(child<QWidget>(edit)->isEnabled(), edit);

        // A value from the core shows rounded while the setting keeps it exactly.
        rig->form->programmer().changeSetting(SettingId::L1Power, 59.96);
        rig->form->showSettings();
        QCOMPARE(child<QDoubleSpinBox>("edtL1PWM")->text(), "60.0 %");
        QCOMPARE(rig->form->programmer().settings()[SettingId::L1Power], 59.96);

        // A user edit within range sets the control, to what the servo keeps.
        auto* time = child<QDoubleSpinBox>("edtL2Time");
        type(time, "7.3");
        QCOMPARE(rig->form->programmer().settings()[SettingId::L2Time], timeAsStored(7.3));
        QCOMPARE(time->text(), "7.2 S");

        // A value from a servo below what a user may enter shows as it is,
        // and a user edit still has to stay within the range.
        rig->form->programmer().changeSetting(SettingId::L1Power, 5);
        rig->form->showSettings();
        auto* powerEdit = child<QDoubleSpinBox>("edtL1PWM");
        QCOMPARE(powerEdit->text(), "5.0 %");
        type(powerEdit, "10");
        QCOMPARE(rig->form->programmer().settings()[SettingId::L1Power], 5.0);
        QCOMPARE(powerEdit->text(), "5.0 %");
        type(powerEdit, "45.5");
        QCOMPARE(rig->form->programmer().settings()[SettingId::L1Power], powerAsStored(45.5));

        clickBox("ckOLpro");
        for (const char* edit : edits) QVERIFY2(!child<QWidget>(edit)->isEnabled(), edit);
        QCOMPARE(time->text(), "7.2 S");
    }

    void lostSignalListBothWays() {
        auto* list = child<QComboBox>("cbbLostPPM");
        QCOMPARE(list->currentText(), "Release");
        QVERIFY(!list->isEditable());
        list->setCurrentIndex(2);
        QCOMPARE(rig->form->programmer().settings()[SettingId::LostSignal], 2);
        rig->form->programmer().changeSetting(SettingId::LostSignal, 1);
        rig->form->showSettings();
        QCOMPARE(list->currentText(), "Keep Position");
    }

    void linkAreasOpenTheirAddresses_data() {
        QTest::addColumn<QString>("area");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opened");
        const QString home = "https://example.net/home";
        QTest::newRow("banner") << "img2" << Qt::LeftButton << false << "links/home" << home << home;
        QTest::newRow("banner, double") << "img2" << Qt::LeftButton << true << "links/home" << home << home;
        QTest::newRow("community") << "img7" << Qt::LeftButton << false << "links/community" << "http://example.net/c"
                                   << "http://example.net/c";
        QTest::newRow("videos") << "img8" << Qt::LeftButton << false << "links/videos" << "https://example.net/v"
                                << "https://example.net/v";
        QTest::newRow("not a web page") << "img7" << Qt::LeftButton << false << "links/community" << "file:///bin/sh"
                                        << "";
        // Only the left button clicks; the others merely drag.
        QTest::newRow("banner, right") << "img2" << Qt::RightButton << false << "links/home" << home << "";
        QTest::newRow("banner, right double") << "img2" << Qt::RightButton << true << "links/home" << home << "";
        QTest::newRow("videos, middle") << "img8" << Qt::MiddleButton << false << "links/videos"
                                        << "https://example.net/v" << "";
    }
    void linkAreasOpenTheirAddresses() {
        QFETCH(QString, area);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, doubleClick);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        QSettings().setValue(key, stored);
        QWidget* widget = child<QWidget>(qPrintable(area));
        if (doubleClick) {
            QTest::mouseDClick(widget, button);
        } else {
            QTest::mouseClick(widget, button);
        }
        QCOMPARE(rig->opened.empty() ? QString() : rig->opened.front().toString(), opened);
        QCOMPARE(rig->moves, 0);
    }

    // A package of one erase line and one data record, under the usual key.
    QString makePackage() {
        const QString listing = path("listing.txt"), package = path("package.sfw");
        std::ofstream(listing.toStdString(), std::ios::binary) << "@1A2B\r\n$0000\r\n:02001000AA55EF\r\n";
        cipher::TXAes xs;
        if (!xs.AESEncFile(listing.toStdString(), package.toStdString(), cipher::kFirmwarePackageKey.data()))
            qFatal("cannot make a package");
        return package;
    }

    void updateThroughTheButtonKeepsTheWindowOpen() {
        plugInServo();
        rig->answers = {makePackage()};
        bool closedMidUpdate = true;
        rig->duringDialog = [&] { closedMidUpdate = rig->form->close(); };
        click("vgbtnUPF");

        QVERIFY(!closedMidUpdate);
        QVERIFY(rig->form->isVisible());
        QCOMPARE(rig->asked, std::vector{TForm1::FileDialog::OpenPackage});
        QCOMPARE(log().mid(log().size() - 3), QStringList({"Boot Version:V103", "66%", "Success Update!"}));
        QCOMPARE(rig->emulator.bootloader().state().flash,
                 (std::map<std::uint16_t, std::uint8_t>{{0x10, 0xAA}, {0x11, 0x55}}));
        QVERIFY(child<QTimer>("tmr1")->isActive());
        QVERIFY(rig->form->close());
    }

    // Between packets the window paints and runs its timers while the log
    // shows the progress, and a request to close it is refused.
    void updateKeepsTheWindowAliveBetweenPackets() {
        plugInServo();
        rig->answers = {makePackage()};
        QStringList seen;
        bool closed = true;
        QTimer::singleShot(0, rig->form.get(), [&] {
            seen = log();
            closed = rig->form->close();
        });
        click("vgbtnUPF");

        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last(), "0%");
        QVERIFY(!closed);
        QVERIFY(rig->form->isVisible());
        QCOMPARE(log().last(), "Success Update!");
    }

    // Every kind of input a user can make on the window: clicks on each
    // command, the editor, the header and the links, keys and shortcuts, and
    // a click and a shortcut queued by the window system as a real mouse and
    // keyboard queue them.
    void sendAllKindsOfInput() {
        TForm1& form = *rig->form;
        for (const char* button : {"vgbtnWrite", "vgbtnRead", "vgbtnOpen", "vgbtnSave", "vgbtnUPF", "vgbtnExit"})
            click(button);
        clickBox("ckInv");
        QTest::keyClick(child<QSlider>("rztrAngle"), Qt::Key_End);
        QTest::keyClicks(child<QPlainTextEdit>("cxm1"), "typed");
        for (Qt::Key key : {Qt::Key_R, Qt::Key_W, Qt::Key_O, Qt::Key_S, Qt::Key_U, Qt::Key_Q})
            QTest::keyClick(&form, key, Qt::ControlModifier);
        QTest::keyClick(&form, Qt::Key_Return);
        QTest::keyClick(&form, Qt::Key_Space);
        QTest::mouseClick(child<QWidget>("img7"), Qt::LeftButton);
        QWidget* header = child<QWidget>("img1");
        QTest::mousePress(header, Qt::LeftButton, {}, {20, 10});
        QMouseEvent move(QEvent::MouseMove, QPointF(70, 12), header->mapToGlobal(QPointF(70, 12)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header, &move);
        QTest::mouseRelease(header, Qt::LeftButton, {}, {70, 12});

        using Queued = QWindowSystemInterface::AsynchronousDelivery;
        QWindow* window = form.windowHandle();
        const QPointF write = child<QWidget>("vgbtnWrite")->mapTo(&form, QPointF(40, 15));
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QWindowSystemInterface::handleMouseEvent<Queued>(
                window, write, window->mapToGlobal(write),
                type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton, Qt::LeftButton,
                type);
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<Queued>(window, type, Qt::Key_Q, Qt::ControlModifier);
    }

    // While an update runs the window takes no input, and what was made
    // then is dropped: after the update nothing of it runs.
    void inputDuringAnUpdateIsDropped_data() {
        QTest::addColumn<bool>("whileChoosing");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QString>("end");
        QTest::newRow("while the package is chosen") << true << true << "Success Update!";
        QTest::newRow("between packets") << false << true << "Success Update!";
        // No packet is sent: nothing lets events through before the end.
        QTest::newRow("while choosing, then cancelled") << true << false << "Error Update,please check connect.";
    }
    void inputDuringAnUpdateIsDropped() {
        QFETCH(bool, whileChoosing);
        QFETCH(bool, choose);
        QFETCH(QString, end);
        plugInServo();
        activate();
        QSettings().setValue("links/community", "https://example.net/c");
        const int angleBefore = angle();
        if (choose) rig->answers = {makePackage()};
        QStringList seen;
        const auto during = [&] {
            rig->duringDialog = nullptr;  // once, even where a click reopens the chooser
            sendAllKindsOfInput();
            seen = log();
        };
        if (whileChoosing) {
            rig->duringDialog = during;
        } else {
            QTimer::singleShot(0, rig->form.get(), during);
        }
        click("vgbtnUPF");
        QVERIFY(!seen.isEmpty());
        // What the window system still holds would be delivered now.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        QCOMPARE(log().last(), end);
        QVERIFY(!log().join('\n').contains("typed"));
        QCOMPARE(rig->asked, std::vector{TForm1::FileDialog::OpenPackage});
        QVERIFY(rig->form->isVisible());
        QCOMPARE(angle(), angleBefore);
        QVERIFY(!child<QCheckBox>("ckInv")->isChecked());
        QVERIFY(rig->opened.empty());
        QCOMPARE(rig->moves, 0);

        // Input made after the update runs as usual.
        click("vgbtnRead");
        QCOMPARE(log().last(), "Success read parameter!");
    }

    // A shortcut presses its button at once and clicks it a moment later.
    // When the update begins in that moment (a click on UPF), the command
    // must not run inside the update, where it would talk to the bootloader
    // between two packets, nor after it.
    void aShortcutClickDueDuringAnUpdateIsDropped_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QString>("button");
        QTest::newRow("Ctrl+R") << Qt::Key_R << "vgbtnRead";
        QTest::newRow("Ctrl+W") << Qt::Key_W << "vgbtnWrite";
        QTest::newRow("Ctrl+O") << Qt::Key_O << "vgbtnOpen";
        QTest::newRow("Ctrl+S") << Qt::Key_S << "vgbtnSave";
        QTest::newRow("Ctrl+Q") << Qt::Key_Q << "vgbtnExit";
    }
    void aShortcutClickDueDuringAnUpdateIsDropped() {
        QFETCH(Qt::Key, key);
        QFETCH(QString, button);
        plugInServo();
        activate();
        child<QSlider>("rztrAngle")->setValue(150);
        rig->replies = {true};  // should Exit ask about that edit
        rig->answers = {makePackage()};
        auto* pressed = child<QAbstractButton>(qPrintable(button));
        QSignalSpy clicks(pressed, &QAbstractButton::clicked);
        // Waits for the click, not for a time: the package's dialog is open
        // until it came (and a dialog the command opens answers at once).
        rig->duringDialog = [&] {
            if (rig->asked.size() == 1) QTRY_VERIFY_WITH_TIMEOUT(!clicks.isEmpty(), 60000);
        };
        QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
        QVERIFY(pressed->isDown());
        click("vgbtnUPF");
        QCoreApplication::processEvents();

        QCOMPARE(clicks.size(), 1);
        QCOMPARE(log().last(), "Success Update!");
        QVERIFY(rig->emulator.bootloader().violations().empty());
        QCOMPARE(rig->asked, std::vector{TForm1::FileDialog::OpenPackage});
        QVERIFY(rig->questions.empty());
        QVERIFY(rig->form->isVisible());
        QCOMPARE(rig->emulator.servo().state().memory[4], 120);
    }

    // The banner line says what the update does: while its dialog is open,
    // that a package is being chosen; then the progress bar and the note;
    // on success the bar ends at 100 % and stays with the closing line.
    void updateShowsItsProgressInTheBanner_data() {
        QTest::addColumn<bool>("choose");
        QTest::addColumn<int>("failingPacket");  // -1: none
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("noteAfter");  // empty: the hint is back
        QTest::newRow("success") << true << -1 << QList<int>{0, 33, 66, 100} << "Success Update!"
                                 << "Success Update!";
        QTest::newRow("record refused") << true << 1 << QList<int>{0, 33} << "Error Update,please check connect."
                                        << "";
        QTest::newRow("cancelled") << false << -1 << QList<int>{0} << "Error Update,please check connect." << "";
    }
    void updateShowsItsProgressInTheBanner() {
        QFETCH(bool, choose);
        QFETCH(int, failingPacket);
        QFETCH(QList<int>, shown);
        QFETCH(QString, end);
        QFETCH(QString, noteAfter);
        plugInServo();
        activate();
        if (failingPacket >= 0) rig->emulator.bootloader().overrideAnswer(std::size_t(failingPacket), 0x3E);
        if (choose) rig->answers = {makePackage()};
        auto* bar = child<QProgressBar>("pbUpdate");
        auto* note = child<QLabel>("lblUpdateNote");
        QList<int> values;
        connect(bar, &QProgressBar::valueChanged, this, [&](int value) { values.append(value); });
        bool barShown = true, hintShown = true, commandsEnabled = true;
        QString noteDuring;
        QWidget* focusDuring = nullptr;
        rig->duringDialog = [&] {
            focusDuring = QApplication::focusWidget();
            barShown = bar->isVisible();
            noteDuring = note->isVisible() ? note->text() : QString();
            hintShown = child<QLabel>("lblHint")->isVisible();
            commandsEnabled = child<QWidget>("vgbtnWrite")->isEnabled();
        };
        QStringList noteSending;
        QTimer::singleShot(0, rig->form.get(), [&] {
            noteSending << note->text() << QString::number(bar->isVisible());
        });
        click("vgbtnUPF");

        QCOMPARE(values, shown);
        QCOMPARE(log().last(), end);
        QVERIFY(!barShown);
        QCOMPARE(noteDuring, "Choosing the firmware package to flash...");
        QVERIFY(!hintShown);
        QVERIFY(!commandsEnabled);
        if (choose)
            QCOMPARE(noteSending,
                     QStringList({"Updating the firmware: do not unplug the adapter or the servo.", "1"}));
        // Not the log, which would show a text cursor.
        QCOMPARE(focusDuring, rig->form.get());
        const bool updated = !noteAfter.isEmpty();
        QCOMPARE(bar->isVisible(), updated);
        if (updated) QCOMPARE(bar->value(), 100);
        QCOMPARE(note->isVisible() ? note->text() : QString(), noteAfter);
        QCOMPARE(child<QLabel>("lblHint")->isVisible(), !updated);
        QVERIFY(child<QWidget>("vgbtnWrite")->isEnabled());
        // The focus is back on the button, not on the log it moved to.
        QCOMPARE(QApplication::focusWidget(), child<QWidget>("vgbtnUPF"));
    }

    // A package longer than a hundred lines: the log's percentage line goes
    // through every value as the update writes it, and so does the bar,
    // which ends at 100 %.
    void aLongUpdateShowsEveryPercentage() {
        plugInServo();
        const QString listing = path("listing.txt"), package = path("package.sfw");
        {
            std::ofstream out(listing.toStdString(), std::ios::binary);
            out << "@1A2B\r\n$0000\r\n";
            // Two bytes a record, each at an address of its own.
            for (int i = 0; i < 298; ++i) {
                const int address = 0x10 + 2 * i;
                const int sum = 2 + (address >> 8) + (address & 0xFF) + 0xAA + 0x55;
                out << QString::asprintf(":02%04X00AA55%02X\r\n", address, (0x100 - (sum & 0xFF)) & 0xFF).toStdString();
            }
        }
        cipher::TXAes xs;
        QVERIFY(xs.AESEncFile(listing.toStdString(), package.toStdString(), cipher::kFirmwarePackageKey.data()));
        rig->answers = {package};
        QList<int> bar;
        connect(child<QProgressBar>("pbUpdate"), &QProgressBar::valueChanged, this,
                [&](int value) { bar.append(value); });
        QStringList percentages;
        connect(child<QPlainTextEdit>("cxm1")->document(), &QTextDocument::contentsChanged, this, [&] {
            const QString last = log().isEmpty() ? QString() : log().last();
            if (last.endsWith('%') && (percentages.isEmpty() || percentages.last() != last)) percentages << last;
        });
        click("vgbtnUPF");

        QCOMPARE(log().mid(log().size() - 3), QStringList({"Boot Version:V103", "99%", "Success Update!"}));
        QList<int> everyValue;
        QStringList everyLine;
        for (int percent = 0; percent <= 99; ++percent) {
            everyValue << percent;
            everyLine << QString::number(percent) + "%";
        }
        QCOMPARE(percentages, everyLine);
        QCOMPARE(bar, everyValue << 100);
    }

    void tabGoesThroughTheWindowInReadingOrder_data() {
        QTest::addColumn<bool>("overload");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QStringList>("order");
        const QStringList column = {"vgbtnWrite", "vgbtnOpen", "vgbtnSave", "vgbtnUPF", "vgbtnExit"};
        const QStringList basic = {"rztrAngle", "rztrNeutral", "rztrPWM", "rztrDamping", "rztrSensi",
                                   "ckSoftStart", "ckInv", "ckNB", "ckSSR", "cbbLostPPM", "ckOLpro"};
        const QStringList levels = {"edtL1Time", "edtL1PWM", "edtL2Time", "edtL2PWM", "edtL3Time", "edtL3PWM"};
        const QStringList off = column + basic + QStringList{"cxm1", "vgbtnRead"};
        const QStringList on = column + basic + levels + QStringList{"cxm1", "vgbtnRead"};
        const auto backwards = [](QStringList order) {
            order.removeLast();
            std::reverse(order.begin(), order.end());
            return order << "vgbtnRead";
        };
        // The overload levels take part only while the protection is on.
        QTest::newRow("Tab, protection off") << false << Qt::KeyboardModifiers() << off;
        QTest::newRow("Tab, protection on") << true << Qt::KeyboardModifiers() << on;
        QTest::newRow("Shift+Tab, protection off")
            << false << Qt::KeyboardModifiers(Qt::ShiftModifier) << backwards(off);
        QTest::newRow("Shift+Tab, protection on") << true << Qt::KeyboardModifiers(Qt::ShiftModifier) << backwards(on);
    }
    void tabGoesThroughTheWindowInReadingOrder() {
        QFETCH(bool, overload);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QStringList, order);
        activate();
        QCOMPARE(focused(), "vgbtnRead");
        if (overload) child<QCheckBox>("ckOLpro")->setChecked(true);
        QStringList visited;
        for (qsizetype i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            visited << focused();
        }
        QCOMPARE(visited, order);
        QVERIFY(!child<QPlainTextEdit>("cxm1")->toPlainText().contains('\t'));
    }

    void enterAndSpacePressTheFocusedButton_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Return") << Qt::Key_Return;
        QTest::newRow("Enter") << Qt::Key_Enter;
        QTest::newRow("Space") << Qt::Key_Space;
    }
    void enterAndSpacePressTheFocusedButton() {
        QFETCH(Qt::Key, key);
        plugInServo();
        activate();
        QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(log().last(), "Success read parameter!");
        // Held down, the key repeats; the command does not.
        const qsizetype lines = log().size();
        QTest::keyPress(QApplication::focusWidget(), key);
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(QApplication::focusWidget(), &repeat);
        QTest::keyRelease(QApplication::focusWidget(), key);
        QCOMPARE(log().size(), lines + 1);
    }

    // Each shortcut works wherever the focus is, a text field included.
    void shortcutsRunTheirCommands_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QString>("line");  // the log's last line afterwards, if any
        QTest::addColumn<int>("dialog");    // the file chooser asked, -1 none
        QTest::addColumn<bool>("closes");
        QTest::newRow("Ctrl+R") << Qt::Key_R << "Success read parameter!" << -1 << false;
        QTest::newRow("Ctrl+W") << Qt::Key_W << "Success write parameter!" << -1 << false;
        QTest::newRow("Ctrl+O") << Qt::Key_O << "" << int(TForm1::FileDialog::OpenConfig) << false;
        QTest::newRow("Ctrl+S") << Qt::Key_S << "" << int(TForm1::FileDialog::SaveConfig) << false;
        QTest::newRow("Ctrl+U") << Qt::Key_U << "Error Update,please check connect."
                                << int(TForm1::FileDialog::OpenPackage) << false;
        QTest::newRow("Ctrl+Q") << Qt::Key_Q << "" << -1 << true;
    }
    void shortcutsRunTheirCommands() {
        QFETCH(Qt::Key, key);
        QFETCH(QString, line);
        QFETCH(int, dialog);
        QFETCH(bool, closes);
        plugInServo();
        child<QCheckBox>("ckOLpro")->setChecked(true);
        // That switch is an edit kept nowhere: Exit asks, and is told Yes.
        if (closes) rig->replies.assign(5, true);
        for (const char* holder : {"vgbtnExit", "rztrAngle", "cbbLostPPM", "edtL2Time", "cxm1"}) {
            if (!rig->form->isVisible()) rig->form->show();
            activate();
            child<QWidget>(holder)->setFocus();
            rig->asked.clear();
            child<QPlainTextEdit>("cxm1")->appendPlainText("before");
            QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
            if (closes) {
                QTRY_VERIFY2(!rig->form->isVisible(), holder);
                continue;
            }
            if (!line.isEmpty()) QTRY_COMPARE(log().last(), line);
            if (dialog >= 0) {
                QTRY_COMPARE(rig->asked.size(), std::size_t{1});
                QCOMPARE(int(rig->asked.front()), dialog);
            }
            QVERIFY2(rig->form->isVisible(), holder);
        }
    }

    // An edit still being typed is taken before the command runs, whether
    // the command comes from a click or its shortcut.
    void saveTakesAnEditStillBeingTyped_data() {
        QTest::addColumn<bool>("shortcut");
        QTest::newRow("click") << false;
        QTest::newRow("Ctrl+S") << true;
    }
    void saveTakesAnEditStillBeingTyped() {
        QFETCH(bool, shortcut);
        plugInServo();
        activate();
        clickBox("ckOLpro");
        auto* time = child<QDoubleSpinBox>("edtL2Time");
        time->setFocus();
        time->selectAll();
        QTest::keyClicks(time, "7.3");
        rig->answers = {path("typed.svo")};
        if (shortcut) {
            QTest::keyClick(time, Qt::Key_S, Qt::ControlModifier);
        } else {
            click("vgbtnSave");
        }
        QTRY_COMPARE(rig->asked.size(), std::size_t{1});
        QCOMPARE(rig->form->programmer().settings()[SettingId::L2Time], timeAsStored(7.3));
        QVERIFY(QFile::exists(path("typed.svo")));
    }

    // A new line scrolls into sight even after the user has clicked into
    // the log and scrolled it back.
    void theLogScrollsToEachNewLine() {
        plugInServo();
        auto* pane = child<QPlainTextEdit>("cxm1");
        auto* log = rig->form->findChild<LogPane*>("cxm1");
        for (int i = 0; i < 40; ++i) log->appendLine(QString("line %1").arg(i));
        pane->setTextCursor(QTextCursor(pane->document()));
        pane->verticalScrollBar()->setValue(0);
        for (const char* line : {"Boot Version:V103", "Update....Don't Remove device!"}) {
            log->appendLine(line);
            QCoreApplication::processEvents();
            QCOMPARE(pane->verticalScrollBar()->value(), pane->verticalScrollBar()->maximum());
            QVERIFY(pane->viewport()->rect().contains(pane->cursorRect(QTextCursor(pane->document()->lastBlock()))));
        }
    }

    // Every control a user can reach says what it does, and has a name for
    // a screen reader.
    void everyControlHasATooltipAndAnAccessibleName() {
        int controls = 0;
        for (QWidget* widget : rig->form->findChildren<QWidget*>()) {
            // Qt's own inner parts ("qt_spinbox_lineedit") speak through their control.
            const bool focusable = widget->focusPolicy() != Qt::NoFocus && !widget->isHidden() &&
                                   !widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_");
            const bool picture = QStringList{"img1", "img2", "img7", "img8"}.contains(widget->objectName());
            if (!focusable && !picture) continue;
            ++controls;
            QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
            const QString tip = tipText(widget);
            QVERIFY2(tip.endsWith('.') && tip.count(". ") == 0, qPrintable(widget->objectName() + ": " + tip));
            QCOMPARE(widget->accessibleDescription(), tip);
            if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->shortcut().isEmpty())
                QVERIFY2(tip.contains(button->shortcut().toString(QKeySequence::NativeText)), qPrintable(tip));
        }
        QCOMPARE(controls, 6 + 11 + 6 + 3 + 1 + 4);
    }

    // The range and unit a setting takes, in its tooltip.
    void tooltipsGiveRangeAndUnit_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("range");
        const auto row = [](const char* name, const char* range) { QTest::newRow(name) << QString(name) << range; };
        row("rztrAngle", "0 to 255");
        row("rztrNeutral", "-128 to 127");
        row("rztrPWM", "39.2 % to 100 %");
        row("rztrDamping", "50 to 600");
        row("rztrSensi", "Ultra High to Low");
        row("ckNB", "450 to 1050 µs");
        row("ckSSR", "130 to 470 µs");
        row("cbbLostPPM", "Go Neutral Position");
        for (const char* time : {"edtL1Time", "edtL2Time", "edtL3Time"}) row(time, "0 s to 10.5 s");
        for (const char* power : {"edtL1PWM", "edtL2PWM", "edtL3PWM"}) row(power, "29 % to 100 %");
        row("rztr2", "0 s to 25.5 s");
        row("rztr3", "39.2 % to 100 %");
    }
    void tooltipsGiveRangeAndUnit() {
        QFETCH(QString, name);
        QFETCH(QString, range);
        const QString tip = tipText(child<QWidget>(qPrintable(name)));
        QVERIFY2(tip.contains(range), qPrintable(tip));
    }

    // Focus shows as a mark along the control's edge in the accent colour.
    void focusShowsOnEveryKindOfControl_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"vgbtnRead", "rztrAngle", "ckInv", "cbbLostPPM", "edtL1Time", "cxm1"})
            QTest::newRow(name) << QString(name);
    }
    void focusShowsOnEveryKindOfControl() {
        QFETCH(QString, name);
        activate();
        child<QCheckBox>("ckOLpro")->setChecked(true);
        QWidget* control = child<QWidget>(qPrintable(name));
        // The edge only: a text cursor blinking inside is no focus mark.
        const auto edge = [control] {
            const QImage image = control->grab().toImage();
            QList<QRgb> pixels;
            for (int x = 0; x < image.width(); ++x)
                for (int y : {0, 1, image.height() - 2, image.height() - 1}) pixels << image.pixel(x, y);
            for (int y = 0; y < image.height(); ++y)
                for (int x : {0, 1, image.width() - 2, image.width() - 1}) pixels << image.pixel(x, y);
            return pixels;
        };
        child<QWidget>(name == "vgbtnRead" ? "vgbtnWrite" : "vgbtnRead")->setFocus();
        const QList<QRgb> unfocused = edge();
        control->setFocus();
        QVERIFY(control->hasFocus() || control->focusProxy()->hasFocus());
        const QList<QRgb> focusedEdge = edge();
        QVERIFY(unfocused != focusedEdge);
        const QColor accent("#e08a2e");
        QVERIFY(std::any_of(focusedEdge.begin(), focusedEdge.end(), [&](QRgb pixel) {
            const QColor c(pixel);
            return std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                       std::abs(c.blue() - accent.blue()) < 40;
        }));
    }

    // WCAG contrast ratio of two colours.
    static double contrast(const QColor& a, const QColor& b) {
        const auto luminance = [](const QColor& c) {
            const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }
    // Every label of `box` stands out from the box's background.
    static void verifyReadable(QWidget* box) {
        const QColor background = box->palette().color(box->backgroundRole());
        int labels = 0;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty()) continue;
            ++labels;
            const QColor text = label->palette().color(label->foregroundRole());
            QVERIFY2(contrast(text, background) >= 4.5,
                     qPrintable(QString("%1 \"%2\": %3 on %4").arg(label->objectName(), label->text(), text.name(),
                                                                 background.name())));
        }
        QVERIFY(labels > 0);
    }

    // The window's dark look stays inside the window: its dialogs keep
    // dark text on their light background.
    void dialogsAreReadable_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("save") << "vgbtnSave";
        QTest::newRow("open") << "vgbtnOpen";
    }
    void dialogsAreReadable() {
        QFETCH(QString, button);
        rig = std::make_unique<Rig>(false);
        bool checked = false;
        QTimer::singleShot(0, rig->form.get(), [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (box == nullptr) return;
            verifyReadable(box);
            checked = true;
            box->close();
        });
        click(qPrintable(button));
        QVERIFY(checked);
    }
    void errorBoxAndTooltipsAreReadable() {
        activate();
        const auto box = ServoApplication::messageBox("Program Software", "Cannot open file /x.svo");
        QCOMPARE(box->parentWidget(), rig->form.get());
        box->show();
        verifyReadable(box.get());

        QWidget* slider = child<QWidget>("rztrAngle");
        QToolTip::showText(slider->mapToGlobal(QPoint(5, 5)), slider->toolTip(), slider);
        QTRY_VERIFY(QToolTip::isVisible());
        QLabel* tip = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel")) tip = qobject_cast<QLabel*>(top);
        QVERIFY(tip != nullptr);
        QVERIFY(contrast(tip->palette().color(tip->foregroundRole()), tip->palette().color(tip->backgroundRole())) >=
                4.5);
        QToolTip::hideText();
    }

    // A name typed without an extension gets ".svo"; any other is kept.
    void saveAddsTheExtension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "servo" << "servo.svo";
        QTest::newRow("svo") << "servo.svo" << "servo.svo";
        QTest::newRow("other extension") << "servo.bin" << "servo.bin";
        QTest::newRow("dotted name") << "setup.v2" << "setup.v2";
        QTest::newRow("dotted folder") << "old.d/servo" << "old.d/servo.svo";
    }
    void saveAddsTheExtension() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QVERIFY(QDir(rig->dir.path()).mkpath("old.d"));
        rig->answers = {path(qPrintable(typed))};
        click("vgbtnSave");
        QCOMPARE(QFileInfo(path(qPrintable(written))).size(), 95);
        if (typed != written) QVERIFY(!QFile::exists(path(qPrintable(typed))));
        QVERIFY(rig->questions.empty());
        QVERIFY(boxes.empty());
    }

    // An existing file is replaced only on Yes; No goes back to the choice.
    void saveAsksBeforeReplacingAFile_data() {
        QTest::addColumn<QStringList>("typed");  // the answers to the chooser
        QTest::addColumn<QList<bool>>("replies");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("other");  // a new file written instead, if any
        QTest::newRow("yes") << QStringList{"kept"} << QList<bool>{true} << true << "";
        QTest::newRow("no, then cancel") << QStringList{"kept.svo"} << QList<bool>{false} << false << "";
        QTest::newRow("no, then another name") << QStringList{"kept", "new"} << QList<bool>{false} << false
                                               << "new.svo";
    }
    void saveAsksBeforeReplacingAFile() {
        QFETCH(QStringList, typed);
        QFETCH(QList<bool>, replies);
        QFETCH(bool, replaced);
        QFETCH(QString, other);
        const QByteArray old(95, 'k');
        {
            QFile file(path("kept.svo"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        for (const QString& name : typed) rig->answers.push_back(path(qPrintable(name)));
        rig->replies.assign(replies.begin(), replies.end());
        click("vgbtnSave");

        QCOMPARE(rig->questions.size(), std::size_t{1});
        QCOMPARE(rig->questions.front().first, Question::ReplaceFile);
        QVERIFY(rig->questions.front().second.contains("kept.svo"));
        QCOMPARE(rig->asked.size(), std::size_t(replies.front() ? 1 : 2));
        QFile file(path("kept.svo"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll() != old, replaced);
        if (!other.isEmpty()) QCOMPARE(QFileInfo(path(qPrintable(other))).size(), 95);
    }

    // Open and Save start where the last .svo file was chosen, the update
    // where the last package was, and both survive a restart.
    void dialogsStartInTheFolderLastUsed() {
        rig = std::make_unique<Rig>(false);
        plugInServo();
        const QString home = QDir::homePath();
        QTemporaryDir kept;  // outlives the first window
        const QString configs = kept.filePath("configs");
        QVERIFY(QDir().mkpath(configs));
        QString shown;
        // Answers the next dialog: chooses `file`, or cancels without one.
        const auto answerDialog = [&](const QString& file) {
            QTimer::singleShot(0, rig->form.get(), [&shown, file] {
                auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (box == nullptr) return;
                shown = box->directory().absolutePath();
                if (file.isEmpty()) {
                    box->reject();
                } else {
                    box->selectFile(file);
                    static_cast<QDialog*>(box)->accept();
                }
            });
        };

        answerDialog(configs + "/first");
        click("vgbtnSave");
        QCOMPARE(shown, home);
        QVERIFY(QFile::exists(configs + "/first.svo"));
        answerDialog({});
        click("vgbtnOpen");
        QCOMPARE(shown, configs);
        answerDialog({});
        click("vgbtnUPF");
        QCOMPARE(shown, home);

        rig = std::make_unique<Rig>(false);
        plugInServo();
        answerDialog({});
        click("vgbtnOpen");
        QCOMPARE(shown, configs);
        // A folder that is gone is no place to start.
        QVERIFY(QDir(configs).removeRecursively());
        answerDialog({});
        click("vgbtnSave");
        QCOMPARE(shown, home);
    }

    // A choice in the folder kept already leaves the settings file as it is
    // (replacing it would sync it to disk); a choice elsewhere keeps the new
    // folder, in a new file.
    void aChoiceInTheKeptFolderLeavesTheSettingsFileAlone() {
        plugInServo();
        const QString sub = path("sub");
        QVERIFY(QDir().mkpath(sub));
        rig->answers = {path("first.svo"), path("second.svo"), sub + "/third.svo"};
        // The settings file's identity: replacing it makes a new one.
        const auto settingsFile = [] {
            struct stat status {};
            return ::stat(QFile::encodeName(QSettings().fileName()).constData(), &status) == 0 ? status.st_ino : 0;
        };
        click("vgbtnSave");
        const auto kept = settingsFile();
        QVERIFY(kept != 0);
        click("vgbtnSave");
        QCOMPARE(settingsFile(), kept);
        QCOMPARE(settings::lastFolder(settings::Folder::Config), rig->dir.path());
        click("vgbtnSave");
        QVERIFY(settingsFile() != kept);
        QCOMPARE(settings::lastFolder(settings::Folder::Config), sub);
    }

    // The desktop (taskbar, task switcher) shows "servoprog": the title,
    // with nothing that the platform would add after it. The form keeps its
    // name and the title line drawn inside the window.
    void theDesktopShowsTheProgramsName() {
        TForm1& form = *rig->form;
        QCOMPARE(form.windowTitle(), "servoprog");
        QVERIFY(form.windowTitle().endsWith(QGuiApplication::applicationDisplayName()));
        QCOMPARE(form.windowHandle()->title(), "servoprog");
        QCOMPARE(form.objectName(), "Form1");
        QCOMPARE(text("cxlbl3"), "Programming Software V1.0");
    }

    // The open list shows its longest item whole; the closed box keeps its
    // place and size.
    void lostSignalListShowsItsItemsWhole() {
        activate();
        auto* list = child<QComboBox>("cbbLostPPM");
        list->showPopup();
        QAbstractItemView* view = list->view();
        QTRY_VERIFY(view->isVisible());
        for (int row = 0; row < list->count(); ++row) {
            const QModelIndex item = list->model()->index(row, 0);
            const int needed = QFontMetrics(view->font()).horizontalAdvance(item.data().toString());
            const QRect shown = view->visualRect(item).intersected(view->viewport()->rect());
            QVERIFY2(shown.width() >= needed + 4, qPrintable(item.data().toString()));
        }
        QVERIFY(view->window()->width() > list->width());
        list->hidePopup();
        QCOMPARE(list->geometry(), QRect(368, 176, 113, 23));
    }

    // A tooltip as its reader sees it: the text, on one line.
    static QString tipText(QWidget* widget) {
        QString text = QTextDocumentFragment::fromHtml(widget->toolTip()).toPlainText();
        text.replace(QChar::LineSeparator, ' ').replace('\n', ' ');
        return text;
    }
    bool markShown() { return child<QLabel>("lblPending")->isVisible(); }
    void editAngle() { child<QSlider>("rztrAngle")->setValue(angle() == 200 ? 201 : 200); }
    void saveFile(const char* name) {
        rig->answers = {path(name)};
        click("vgbtnSave");
    }

    // The banner line names the .svo file last opened or saved, and marks
    // an edit until the editor is filled again from the servo or a file, or
    // saved with its values.
    void theBannerNamesTheFileAndMarksUnkeptEdits_data() {
        QTest::addColumn<bool>("servo");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("marked");
        QTest::newRow("save") << true << "save" << "b.svo" << false;
        QTest::newRow("open") << true << "open" << "a.svo" << false;
        QTest::newRow("read") << true << "read" << "" << false;
        QTest::newRow("servo plugged in") << true << "replug" << "" << false;
        QTest::newRow("write") << true << "write" << "" << false;
        // A Write that never reached the servo keeps the mark.
        QTest::newRow("write refused") << true << "write refused" << "" << true;
        // Without a servo, Save writes the bytes last loaded, not the editor.
        QTest::newRow("save, no servo") << false << "save" << "b.svo" << true;
        QTest::newRow("open, no servo") << false << "open" << "a.svo" << true;
        QTest::newRow("save cancelled") << true << "cancel" << "" << true;
        QTest::newRow("open of a missing file") << true << "missing" << "" << true;
    }
    void theBannerNamesTheFileAndMarksUnkeptEdits() {
        QFETCH(bool, servo);
        QFETCH(QString, action);
        QFETCH(QString, file);
        QFETCH(bool, marked);
        rig->emulator.servo().setServoPresent(servo);
        plugInServo();
        QVERIFY(!markShown());
        QCOMPARE(text("lblFile"), "");
        if (action == "open") {
            {
                QFile a(path("a.svo"));
                QVERIFY(a.open(QIODevice::WriteOnly));
                a.write(QByteArray(95, '\x40'));
            }
        }
        editAngle();
        QVERIFY(markShown());

        if (action == "save") {
            saveFile("b");
        } else if (action == "open" || action == "missing") {
            rig->answers = {path(action == "open" ? "a.svo" : "missing.svo")};
            click("vgbtnOpen");
        } else if (action == "read") {
            click("vgbtnRead");
        } else if (action == "replug") {
            rig->emulator.servo().setServoPresent(false);
            pollOnce(*rig->form);
            rig->emulator.servo().setServoPresent(true);
            pollOnce(*rig->form);
            QCOMPARE(log().last(), "Servo plug-in!");
        } else if (action == "write") {
            click("vgbtnWrite");
            QCOMPARE(log().last(), "Success write parameter!");
        } else if (action == "write refused") {
            rig->emulator.adapter().injectFault(rig->emulator.adapter().exchanges(), Fault::Refuse);
            click("vgbtnWrite");
            QCOMPARE(log().last(), "Error 04:Can't read parameter!");
        } else if (action == "cancel") {
            click("vgbtnSave");
        }
        QCOMPARE(text("lblFile"), file);
        QCOMPARE(markShown(), marked);
        QCOMPARE(boxes.size(), std::size_t(action == "missing" ? 1 : 0));
    }

    // Exit with edits kept nowhere asks once whether to leave without them.
    void exitAsksBeforeLeavingUnkeptEdits_data() {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("byButton");  // or the desktop's close request
        QTest::addColumn<bool>("reply");
        QTest::addColumn<bool>("leaves");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("typed");  // then a time typed into its field and not yet entered
        QTest::newRow("nothing edited") << false << false << true << false << true << 0 << false;
        QTest::newRow("edited, Yes") << true << false << true << true << true << 1 << false;
        QTest::newRow("edited, No") << true << false << true << false << false << 1 << false;
        QTest::newRow("edited, closed by the desktop, Yes") << true << false << false << true << true << 1 << false;
        QTest::newRow("edited, closed by the desktop, No") << true << false << false << false << false << 1 << false;
        QTest::newRow("edited and saved") << true << true << true << false << true << 0 << false;
        QTest::newRow("saved, then typed, No") << true << true << true << false << false << 1 << true;
        QTest::newRow("saved, then typed, closed by the desktop, Yes") << true << true << false << true << true << 1 << true;
        QTest::newRow("saved, then typed, closed by the desktop, No") << true << true << false << false << false << 1 << true;
    }
    void exitAsksBeforeLeavingUnkeptEdits() {
        QFETCH(bool, edit);
        QFETCH(bool, save);
        QFETCH(bool, byButton);
        QFETCH(bool, reply);
        QFETCH(bool, leaves);
        QFETCH(int, questions);
        QFETCH(bool, typed);
        plugInServo();
        if (edit) editAngle();
        // The overload levels take typing only while the protection is on.
        if (typed) clickBox("ckOLpro");
        if (save) saveFile("kept.svo");
        if (typed) {
            activate();
            auto* time = child<QDoubleSpinBox>("edtL2Time");
            time->setFocus();
            time->selectAll();
            QTest::keyClicks(time, "7.3");
            QVERIFY(!markShown());
        }
        rig->replies = {reply};
        if (byButton) {
            click("vgbtnExit");
        } else {
            QCloseEvent request;
            QApplication::sendEvent(rig->form.get(), &request);
            if (request.isAccepted()) rig->form->hide();
        }
        QCOMPARE(rig->form->isVisible(), !leaves);
        QCOMPARE(int(rig->questions.size()), questions);
        if (questions > 0) QCOMPARE(rig->questions.front().first, Question::LeaveWithoutSaving);
        if (!leaves) {
            // The window carries on, the edit still marked.
            QVERIFY(markShown());
            QCOMPARE(angle(), 200);
            if (typed) QCOMPARE(rig->form->programmer().settings()[SettingId::L2Time], timeAsStored(7.3));
        }
    }

    // A key the package-key parser refuses says why, a wrong length as such,
    // and nothing is sent.
    void packageKeySetting_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        const QString setting = "The firmware package key setting update/packageKey ";
        QTest::newRow("8 digits") << "5a5a5a5a" << setting + "must be 32, 48 or 64 hexadecimal digits, not 8.";
        QTest::newRow("33 digits") << QString(33, 'a') << setting + "must be 32, 48 or 64 hexadecimal digits, not 33.";
        QTest::newRow("not hexadecimal") << QString(32, 'z') << setting + "is not hexadecimal.";
    }
    void packageKeySetting() {
        QFETCH(QString, key);
        QFETCH(QString, message);
        plugInServo();
        QSettings().setValue("update/packageKey", key);
        const QStringList before = log();
        const int sent = int(rig->emulator.adapterDevice()->commands().size());
        click("vgbtnUPF");
        QCOMPARE(boxes, (std::vector<Box>{{"Program Software", message}}));
        QCOMPARE(int(rig->emulator.adapterDevice()->commands().size()), sent);
        QVERIFY(rig->asked.empty());
        QCOMPARE(log(), before);
        QVERIFY(child<QTimer>("tmr1")->isActive());
    }

    // What the presenter shows: the stop box over the active window.
    void messageBoxes() {
        QApplication::setActiveWindow(rig->form.get());
        QVERIFY(QTest::qWaitForWindowActive(rig->form.get()));
        const auto box = ServoApplication::messageBox("Program Software", "Cannot create file /x.svo");
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->parentWidget(), rig->form.get());
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box->windowTitle(), "Program Software");
        QCOMPARE(box->text(), "Cannot create file /x.svo");
    }

    void dragWithAnyButtonMovesTheWindow_data() {
        QTest::addColumn<QString>("area");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("header, left") << "img1" << Qt::LeftButton;
        QTest::newRow("header, right") << "img1" << Qt::RightButton;
        QTest::newRow("banner, middle") << "img2" << Qt::MiddleButton;
    }
    void dragWithAnyButtonMovesTheWindow() {
        QFETCH(QString, area);
        QFETCH(Qt::MouseButton, button);
        QWidget* picture = child<QWidget>(qPrintable(area));
        const QPoint from(20, 10), to(60, 12);
        QTest::mousePress(picture, button, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, picture->mapToGlobal(to), Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(picture, &move);
        QTest::mouseRelease(picture, button, {}, to);
        QCOMPARE(rig->moves, 1);
        QVERIFY(rig->opened.empty());  // a drag on the banner is not a click
    }

    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("emulate");  // "-" for none
        QTest::newRow("none") << QStringList{} << true << "-";
        QTest::newRow("in memory") << QStringList{"--emulate"} << true << "";
        QTest::newRow("state file") << QStringList{"--emulate=/tmp/s.json"} << true << "/tmp/s.json";
        QTest::newRow("empty file name") << QStringList{"--emulate="} << false << "-";
        QTest::newRow("unknown") << QStringList{"--emulate", "--fast"} << false << "-";
    }
    void options() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);
        QFETCH(QString, emulate);
        QString error;
        const auto parsed = parseOptions(arguments, error);
        QCOMPARE(parsed.has_value(), valid);
        QCOMPARE(error.isEmpty(), valid);
        if (parsed) QCOMPARE(parsed->emulate ? QString::fromStdString(*parsed->emulate) : QString("-"), emulate);
    }

    // The wheel over a control without the focus changes nothing and takes
    // no focus; once a click or Tab gave the control the focus, it moves it.
    void theWheelMovesOnlyTheControlWithTheFocus() {
        plugInServoWithOverload();
        activate();
        QWidget* read = child<QWidget>("vgbtnRead");
        read->setFocus(Qt::OtherFocusReason);
        const QStringList before = editorValues();
        for (const QString& name : wheelControls()) {
            QWidget* control = child<QWidget>(qPrintable(name));
            showPageOf(control);
            QVERIFY2(control->isVisible() && control->isEnabled(), qPrintable(name));
            for (int notches : {1, -1, 3, -3}) wheel(control, notches);
            QCOMPARE(editorValues(), before);
            QVERIFY2(!markShown(), qPrintable(name));
            QCOMPARE(QApplication::focusWidget(), read);
        }

        for (const QString& name : wheelControls()) {
            if (name.startsWith("ck")) continue;  // check boxes ignore the wheel
            QWidget* control = child<QWidget>(qPrintable(name));
            showPageOf(control);
            const QStringList unmoved = editorValues();
            control->setFocus(name == "cbbLostPPM" ? Qt::TabFocusReason : Qt::MouseFocusReason);
            bool moved = false;
            for (int notches : {1, -1, -1}) {
                wheel(control, notches);
                moved = moved || editorValues() != unmoved;
            }
            QVERIFY2(moved, qPrintable(name));
        }
        QVERIFY(markShown());
    }

    // An overload value the servo cannot hold shows, once entered, as the
    // servo keeps it; the Write stores the byte the typed value stored.
    void overloadEntriesShowWhatTheServoKeeps() {
        auto* time = child<QDoubleSpinBox>("edtL3Time");
        auto* power = child<QDoubleSpinBox>("edtL3PWM");
        // The design values, typed again as they show.
        activate();
        clickBox("ckOLpro");
        type(time, "10.5");
        type(power, "29.0");
        QCOMPARE(time->text(), "10.4 S");
        QCOMPARE(power->text(), "28.6 %");
        // Leaving a field without typing keeps its value.
        power->setFocus();
        child<QWidget>("vgbtnRead")->setFocus();
        QCOMPARE(power->text(), "28.6 %");
        QCOMPARE(rig->form->programmer().settings()[SettingId::L3Power], powerAsStored(29.0));

        plugInServoWithOverload();
        type(time, "10.5");
        type(power, "29.0");
        QCOMPARE(time->text(), "10.4 S");
        QCOMPARE(power->text(), "28.6 %");
        // Entered again as shown, they stay.
        type(time, "10.4");
        QCOMPARE(time->text(), "10.4 S");

        // The arrows go on to the next value the servo keeps.
        auto* level1 = child<QDoubleSpinBox>("edtL1PWM");
        type(level1, "60.0");
        QTest::keyClick(level1, Qt::Key_Up);
        QCOMPARE(level1->text(), "60.4 %");
        QTest::keyClick(level1, Qt::Key_Down);
        QTest::keyClick(level1, Qt::Key_Down);
        QCOMPARE(level1->text(), "59.6 %");

        click("vgbtnWrite");
        QCOMPARE(log().last(), "Success write parameter!");
        const auto& memory = rig->emulator.servo().state().memory;
        QCOMPARE(memory[offset::kOverloadTime1 + 4], timeToStore(10.5));
        QCOMPARE(memory[offset::kOverloadPower1 + 4], powerToStore(29.0));
        QCOMPARE(memory[offset::kOverloadTime1 + 4], 102);
        QCOMPARE(memory[offset::kOverloadPower1 + 4], 73);
        QCOMPARE(memory[offset::kOverloadPower1], 152);  // two steps below 60.0 % (153)
    }

    // The window opens at (200, 200) where it fits on the screen, and
    // otherwise wholly inside the screen's available area.
    void theWindowOpensInsideTheScreen_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("1280x1024") << QRect(0, 0, 1280, 1024) << QPoint(200, 200);
        QTest::newRow("1024x768") << QRect(0, 0, 1024, 768) << QPoint(200, 191);
        QTest::newRow("1024x768, panel at the bottom") << QRect(0, 0, 1024, 740) << QPoint(200, 163);
        QTest::newRow("800x600, panel at the left") << QRect(60, 0, 740, 600) << QPoint(148, 23);
        QTest::newRow("smaller than the window") << QRect(0, 24, 640, 456) << QPoint(0, 24);
    }
    void theWindowOpensInsideTheScreen() {
        QFETCH(QRect, available);
        QFETCH(QPoint, position);
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect full(0, 0, available.right() + 1, available.bottom() + 1);
        setScreen(full, available);
        QCOMPARE(screen->availableGeometry(), available);
        rig = std::make_unique<Rig>();
        const QPoint opened = rig->form->pos();
        rig.reset();
        setScreen(kScreen, kScreen);
        QCOMPARE(opened, position);
    }

    // A list opened before the update began takes no click during it: the
    // setting stays, and the editor holds no edit. (Disabling the editor
    // closes the list; the input block drops a click into one still open.)
    void aClickIntoAListOpenAsAnUpdateBeginsChangesNothing() {
        plugInServo();
        activate();
        auto* list = child<QComboBox>("cbbLostPPM");
        const int before = list->currentIndex();
        list->showPopup();
        QAbstractItemView* view = list->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        const QPointF at = view->viewport()->mapTo(view->window(),
                                                   QPointF(view->visualRect(view->model()->index(2, 0)).center()));
        QWindow* popup = view->window()->windowHandle();
        rig->answers = {makePackage()};
        rig->duringDialog = [&] {
            // Through the window system, as a mouse clicks: where the list is
            // no longer open, the click reaches nothing; where it is, the
            // update's input block must drop it.
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
                    popup, at, popup->mapToGlobal(at),
                    type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton,
                    Qt::LeftButton, type);
        };
        // As a shortcut would start it, with the list still open.
        startUpdate(*rig->form);
        QCoreApplication::processEvents();

        QCOMPARE(log().last(), "Success Update!");
        QCOMPARE(list->currentIndex(), before);
        QCOMPARE(rig->form->programmer().settings()[SettingId::LostSignal], before);
        QVERIFY(!markShown());
    }

    // The log paints nothing at once, however often it is written to and
    // asked to repaint: the window's next frame paints it, once, with the
    // text as it then stands.
    void theLogPaintsWithTheWindowsNextFrame() {
        QVERIFY(QTest::qWaitForWindowExposed(rig->form.get()));
        auto* pane = rig->form->findChild<LogPane*>("cxm1");
        LogPanePort port(*pane);
        PaintCounter counter;
        pane->viewport()->installEventFilter(&counter);
        QCoreApplication::processEvents();
        counter.paints = 0;

        for (const char* line : {"first", "second", "third"}) {
            port.append(line);
            port.repaint();
        }
        port.deleteLast();
        port.append("last");
        port.repaint();
        QCOMPARE(counter.paints, 0);
        QCOMPARE(pane->lines().mid(pane->lines().size() - 3), QStringList({"first", "second", "last"}));
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 1);
    }

    // An update's percentage goes through ProgressLogPort, which replaces
    // the last line where the update deletes it and appends: whatever is
    // written to it, the log ends as the window's own log port leaves it.
    void theProgressLogWritesWhatTheLogPortWrites_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("writes");  // "-" deletes the last line, "!" clears, others are appended
        QTest::newRow("a percentage after a line") << QStringList{"Boot Version:V103", "12%"} << QStringList{"-", "13%"};
        QTest::newRow("the only line") << QStringList{"Update....Don't Remove device!"} << QStringList{"-", "0%"};
        QTest::newRow("an empty log") << QStringList{} << QStringList{"-", "0%"};
        QTest::newRow("a deletion alone") << QStringList{"a", "b"} << QStringList{"-"};
        QTest::newRow("two deletions, then a line") << QStringList{"a", "b", "c"} << QStringList{"-", "-", "x"};
        QTest::newRow("a line, then a deletion") << QStringList{"a"} << QStringList{"x", "-"};
        QTest::newRow("a deletion, a clear, a line") << QStringList{"a", "b"} << QStringList{"-", "!", "x"};
    }
    void theProgressLogWritesWhatTheLogPortWrites() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, writes);
        LogPane expected("expected", nullptr), progress("progress", nullptr);
        for (LogPane* pane : {&expected, &progress})
            for (const QString& line : before) pane->appendLine(line);
        const auto write = [&writes](MessageLog& log) {
            for (const QString& step : writes) {
                if (step == "-") {
                    log.deleteLast();
                } else if (step == "!") {
                    log.clear();
                } else {
                    log.append(step.toStdString());
                }
            }
        };
        LogPanePort port(expected);
        write(port);
        {
            ProgressLogPort progressPort(progress);
            write(progressPort);
        }
        QCOMPARE(progress.toPlainText(), expected.toPlainText());
    }

    // The window paints an update at the screen's pace, counted from the
    // click. An update whose packets all come within its first frame is
    // painted once, at its end, with the controls as they stay: neither the
    // bar nor the log paints itself for each percentage, and the controls
    // greyed out and back are not painted in between. Frames that come due
    // meanwhile show the update: its controls out of use, its progress.
    void anUpdatePaintsAtTheScreensPace_data() {
        QTest::addColumn<int>("stepMs");  // how far the clock moves each time the window reads it
        QTest::addColumn<QList<bool>>("writeButton");  // its paints in the click, enabled or not
        QTest::addColumn<int>("barPaints");
        QTest::addColumn<QString>("seenByATimer");  // the log's last line when a timer due at once ran
        QTest::newRow("within one frame") << 0 << QList<bool>{true} << 1 << "Success Update!";
        QTest::newRow("a frame each packet") << 16 << QList<bool>{false, true} << 4 << "0%";
    }
    void anUpdatePaintsAtTheScreensPace() {
        QFETCH(int, stepMs);
        QFETCH(QList<bool>, writeButton);
        QFETCH(int, barPaints);
        QFETCH(QString, seenByATimer);
        plugInServo();
        QVERIFY(QTest::qWaitForWindowExposed(rig->form.get()));
        const auto now = std::make_shared<std::chrono::steady_clock::time_point>();
        rig->form->setFramePacer(FramePacer(std::chrono::milliseconds(16), [now, stepMs] {
            return *now += std::chrono::milliseconds(stepMs);
        }));
        rig->answers = {makePackage()};
        QCoreApplication::processEvents();
        // The window stood idle for a while before the click.
        *now += std::chrono::seconds(1);
        EnabledAtPaint write;
        child<QWidget>("vgbtnWrite")->installEventFilter(&write);
        PaintCounter bar;
        child<QWidget>("pbUpdate")->installEventFilter(&bar);
        QString seen;
        QTimer::singleShot(0, rig->form.get(), [&] { seen = log().last(); });
        startUpdate(*rig->form);

        QCOMPARE(log().last(), "Success Update!");
        QCOMPARE(write.paints, writeButton);
        QCOMPARE(bar.paints, barPaints);
        QCOMPARE(seen, seenByATimer);
    }

    void exitClosesAndReleasesTheAdapter() {
        plugInServo();
        const auto adapter = rig->emulator.adapterDevice();
        QVERIFY(rig->emulator.controller().isClaimed(*adapter));
        click("vgbtnExit");
        QVERIFY(!rig->form->isVisible());
        rig->form.reset();
        QVERIFY(!rig->emulator.controller().isClaimed(*adapter));
        // Given back, it can be claimed again.
        QCOMPARE(rig->emulator.controller().CheckOutByID(0x0471, 0x13AA), adapter);
    }
};

int main(int argc, char** argv) {
    ServoApplication app(argc, argv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
