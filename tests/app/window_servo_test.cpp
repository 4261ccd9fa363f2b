// The adapter and the servo through the window: plug-in, read, write, the
// backups a Write keeps and their restore, the adapter given back on exit.
#include "window_fixture.h"

class ServoWindowTest : public WindowFixture {
    Q_OBJECT

private slots:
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

    // The information labels keep their captions until a step writes them: a
    // family-B servo's Read writes only the firmware, one of no known family
    // blanks both pages' labels.
    void informationLabelsShowWhatWasIdentified() {
        plugInServo();
        VirtualServoState servo = rig->emulator.servo().state();
        servo.identity = {4, 0x01, 0x0A, 0x07};
        rig->emulator.servo().setState(servo);
        click("vgbtnRead");
        QCOMPARE(text("cxlblFirm"), "Firmware: V010A07");
        QCOMPARE(text("cxlblServoName"), "Servo Name: QEN VSERVO01");
        QCOMPARE(text("cxlbl5"), "Servo Name:");
        QCOMPARE(text("cxlbl7"), "Firmware:");

        servo.identity = {9, 0x01, 0x0A, 0x07};
        rig->emulator.servo().setState(servo);
        click("vgbtnRead");
        QCOMPARE(log().last(), "Error 02:Please check connect of module!");
        for (const char* label : {"cxlblServoName", "cxlbl5"}) QCOMPARE(text(label), "Servo Name: ");
        for (const char* label : {"cxlblManuf", "cxlbl6"}) QCOMPARE(text(label), "Manufacture: ");
        for (const char* label : {"cxlblFirm", "cxlbl7"}) QCOMPARE(text(label), "Firmware: ");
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

int main(int argc, char** argv) { return runWindowTest<ServoWindowTest>(argc, argv); }

#include "window_servo_test.moc"
