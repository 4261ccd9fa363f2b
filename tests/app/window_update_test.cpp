// The firmware update through the window: its progress, the input it drops
// while it runs and the frames it lets through.
#include "window_fixture.h"

class UpdateWindowTest : public WindowFixture {
    Q_OBJECT

private slots:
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
};

int main(int argc, char** argv) { return runWindowTest<UpdateWindowTest>(argc, argv); }

#include "window_update_test.moc"
