// Keyboard and mouse: links, tab order, buttons by key, shortcuts, drags,
// the log's scrolling, message boxes and the program's options.
#include "window_fixture.h"

// Each slot is a Qt Test case run against a fresh Rig that the fixture's init builds and cleanup
// destroys. Each _data slot supplies rows, and QFETCH reads that row's columns by name.
class InputWindowTest : public WindowFixture {
    Q_OBJECT

private slots:
    // Each row gives the picture to click, the button, whether it is a double click, the settings
    // key the address is read from, the value stored there, and the address the URL opener must
    // receive. An empty expected address means the opener is never called.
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
        // A file URL stored under the key must open nothing, so only web addresses reach the
        // opener.
        QTest::newRow("not a web page") << "img7" << Qt::LeftButton << false << "links/community" << "file:///bin/sh"
                                        << "";
        // Only the left button clicks; the others merely drag.
        QTest::newRow("banner, right") << "img2" << Qt::RightButton << false << "links/home" << home << "";
        // Even two quick presses of the right button count as no click.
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
        // The address is written to the settings before the click, so the window reads it at click
        // time. The fixture's cleanup clears the settings, so one row's key never reaches the
        // next.
        QSettings().setValue(key, stored);
        QWidget* widget = child<QWidget>(qPrintable(area));
        if (doubleClick) {
            QTest::mouseDClick(widget, button);
        } else {
            QTest::mouseClick(widget, button);
        }
        // Only the first recorded URL is compared. An empty recorder becomes an empty QString,
        // which matches the rows that expect nothing.
        QCOMPARE(rig->opened.empty() ? QString() : rig->opened.front().toString(), opened);
        // A click without movement must not count as a drag of the window.
        QCOMPARE(rig->moves, 0);
    }

    // familyB switches to the page holding rztr2, and overload ticks ckOLpro. order lists the
    // control focused after each key press, starting from vgbtnRead.
    void tabGoesThroughTheWindowInReadingOrder_data() {
        QTest::addColumn<bool>("familyB");
        QTest::addColumn<bool>("overload");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QStringList>("order");
        const QStringList column = {"vgbtnWrite", "vgbtnOpen", "vgbtnSave", "vgbtnUPF", "vgbtnExit"};
        const QStringList basic = {"rztrAngle", "rztrNeutral", "rztrPWM", "rztrDamping", "rztrSensi",
                                   "ckSoftStart", "ckInv", "ckNB", "ckSSR", "cbbLostPPM", "ckOLpro"};
        const QStringList levels = {"edtL1Time", "edtL1PWM", "edtL2Time", "edtL2PWM", "edtL3Time", "edtL3PWM"};
        // Each cycle runs through the button column, the editor, the log and back to vgbtnRead,
        // where the focus starts, so a full lap is checked.
        const QStringList off = column + basic + QStringList{"cxm1", "vgbtnRead"};
        const QStringList on = column + basic + levels + QStringList{"cxm1", "vgbtnRead"};
        const QStringList familyB = column + QStringList{"rztr2", "rztr3", "ck1", "cxm1", "vgbtnRead"};
        // Example: off ends with vgbtnRead. Dropping it and reversing gives cxm1, ckOLpro, …,
        // vgbtnWrite, and appending vgbtnRead closes the lap. So Shift+Tab from vgbtnRead reaches
        // cxm1 first.
        const auto backwards = [](QStringList order) {
            order.removeLast();
            std::reverse(order.begin(), order.end());
            return order << "vgbtnRead";
        };
        const Qt::KeyboardModifiers shift(Qt::ShiftModifier);
        // The overload levels take part only while the protection is on; the
        // page not shown takes no part.
        QTest::newRow("Tab, protection off") << false << false << Qt::KeyboardModifiers() << off;
        QTest::newRow("Tab, protection on") << false << true << Qt::KeyboardModifiers() << on;
        QTest::newRow("Shift+Tab, protection off") << false << false << shift << backwards(off);
        QTest::newRow("Shift+Tab, protection on") << false << true << shift << backwards(on);
        QTest::newRow("Tab, family B") << true << true << Qt::KeyboardModifiers() << familyB;
        QTest::newRow("Shift+Tab, family B") << true << true << shift << backwards(familyB);
    }
    void tabGoesThroughTheWindowInReadingOrder() {
        QFETCH(bool, familyB);
        QFETCH(bool, overload);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QStringList, order);
        activate();
        // After activation the focus rests on the Read button, which is why every expected lap
        // ends there.
        QCOMPARE(focused(), "vgbtnRead");
        if (overload) child<QCheckBox>("ckOLpro")->setChecked(true);
        if (familyB) showPageOf(child<QWidget>("rztr2"));
        QStringList visited;
        // There is exactly one key press per expected entry, so a control added to or missing from
        // the chain shows up as a mismatch in the comparison.
        for (qsizetype i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            visited << focused();
        }
        QCOMPARE(visited, order);
        // cxm1 is in the chain, so Tab must move the focus out of the log rather than type a tab
        // character into it.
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
        // The servo must be found for Read to succeed, and Read is the button that holds the focus
        // after activation.
        plugInServo();
        activate();
        QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(log().last(), "Success read parameter!");
        // Held down, the key repeats; the command does not.
        const qsizetype lines = log().size();
        // Press, then a synthetic press whose last argument marks it as an auto-repeat, then
        // release. Exactly one new log line proves that the repeat ran no second read.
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
        // The FileDialog value is stored as an int so that -1 can stand for no dialog.
        QTest::addColumn<int>("dialog");    // the file chooser asked, -1 none
        QTest::addColumn<bool>("closes");
        QTest::newRow("Ctrl+R") << Qt::Key_R << "Success read parameter!" << -1 << false;
        QTest::newRow("Ctrl+W") << Qt::Key_W << "Success write parameter!" << -1 << false;
        QTest::newRow("Ctrl+O") << Qt::Key_O << "" << int(TForm1::FileDialog::OpenConfig) << false;
        QTest::newRow("Ctrl+S") << Qt::Key_S << "" << int(TForm1::FileDialog::SaveConfig) << false;
        // The chooser has no queued answer here, so the update gets no package path. The row
        // expects the package dialog and this log line.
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
        // With protection on, all editor controls take input, so edtL2Time can hold the focus.
        child<QCheckBox>("ckOLpro")->setChecked(true);
        // That switch is an edit kept nowhere: Exit asks, and is told Yes.
        if (closes) rig->replies.assign(5, true);
        // Each focus holder gets the same shortcut. If a previous pass closed the window, it is
        // shown and activated again first.
        for (const char* holder : {"vgbtnExit", "rztrAngle", "cbbLostPPM", "edtL2Time", "cxm1"}) {
            if (!rig->form->isVisible()) rig->form->show();
            activate();
            child<QWidget>(holder)->setFocus();
            rig->asked.clear();
            // Appending "before" makes the log's last line stale. Only a line written by this key
            // press can then match the expected line.
            child<QPlainTextEdit>("cxm1")->appendPlainText("before");
            QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
            if (closes) {
                // Closing can take a turn of the event loop, so QTRY polls. The holder's name
                // identifies the failing pass.
                QTRY_VERIFY2(!rig->form->isVisible(), holder);
                continue;
            }
            if (!line.isEmpty()) QTRY_COMPARE(log().last(), line);
            if (dialog >= 0) {
                // The chooser was cleared before the press, so exactly one recorded dialog means
                // the shortcut asked once.
                QTRY_COMPARE(rig->asked.size(), std::size_t{1});
                QCOMPARE(int(rig->asked.front()), dialog);
            }
            QVERIFY2(rig->form->isVisible(), holder);
        }
    }

    // A new line scrolls into sight even after the user has clicked into
    // the log and scrolled it back.
    void theLogScrollsToEachNewLine() {
        plugInServo();
        auto* pane = child<QPlainTextEdit>("cxm1");
        auto* log = rig->form->findChild<LogPane*>("cxm1");
        // Forty lines overflow the pane. Putting the cursor at the document's start and the scroll
        // bar at zero then mimics a user who clicked in and scrolled back.
        for (int i = 0; i < 40; ++i) log->appendLine(QString("line %1").arg(i));
        pane->setTextCursor(QTextCursor(pane->document()));
        pane->verticalScrollBar()->setValue(0);
        for (const char* line : {"Boot Version:V103", "Update....Don't Remove device!"}) {
            log->appendLine(line);
            // The events are processed before the scroll position is read, so the append's layout
            // and scrolling have taken place.
            QCoreApplication::processEvents();
            QCOMPARE(pane->verticalScrollBar()->value(), pane->verticalScrollBar()->maximum());
            // The last block's cursor rectangle must lie inside the viewport, not just the bar at
            // its maximum.
            QVERIFY(pane->viewport()->rect().contains(pane->cursorRect(QTextCursor(pane->document()->lastBlock()))));
        }
    }

    // What the presenter shows: the stop box over the active window.
    void messageBoxes() {
        // The box is parented to the active window, so the form must be active before it is made.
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
        // The horizontal move of 40 pixels is made with the button held between press and release.
        const QPoint from(20, 10), to(60, 12);
        QTest::mousePress(picture, button, {}, from);
        // A move event carries no causing button, but it lists the held one in its buttons, as the
        // window system sends during a drag.
        QMouseEvent move(QEvent::MouseMove, to, picture->mapToGlobal(to), Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(picture, &move);
        QTest::mouseRelease(picture, button, {}, to);
        // One press, move and release make exactly one window move.
        QCOMPARE(rig->moves, 1);
        QVERIFY(rig->opened.empty());  // a drag on the banner is not a click
    }

    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("valid");
        // An empty value means emulation without a state file. An empty file name after = is
        // rejected, and so is an unknown option, even beside a valid one.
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
        // The error text must be empty exactly when parsing succeeds.
        QCOMPARE(error.isEmpty(), valid);
        // Only a successful parse is compared, with an absent emulate value shown as "-".
        if (parsed) QCOMPARE(parsed->emulate ? QString::fromStdString(*parsed->emulate) : QString("-"), emulate);
    }
};

// runWindowTest creates the ServoApplication before the test object, then runs every slot through
// qExec.
int main(int argc, char** argv) { return runWindowTest<InputWindowTest>(argc, argv); }

#include "window_input_test.moc"
