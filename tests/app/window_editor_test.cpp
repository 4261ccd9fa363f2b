// The editor's controls: the mode interlock, the overload levels, the
// lost-signal list and the wheel.
#include "window_fixture.h"

class EditorWindowTest : public WindowFixture {
    Q_OBJECT

private slots:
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
};

int main(int argc, char** argv) { return runWindowTest<EditorWindowTest>(argc, argv); }

#include "window_editor_test.moc"
