// The window's look: what it shows at start, faces, colours, places, tooltips,
// focus marks, readable dialogs and where it opens.
#include "window_fixture.h"

// Data-driven Qt Test slots that check the window's look against the WindowFixture rig: each
// `_data` slot builds a table of rows, and its partner slot is run once per row with the values
// fetched by QFETCH.
class LayoutWindowTest : public WindowFixture {
    Q_OBJECT

private slots:
    // Each row names a control, the text it shows at start, and whether it starts enabled; the six
    // level edits are the only rows expected disabled.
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
    // The control's kind decides where its text is read from: a spin box's text, a check box's
    // caption, a combo box's current item, and otherwise a label's text.
    void startUpState() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(bool, enabled);
        QWidget* widget = child<QWidget>(qPrintable(name));
        QString text;
        // `qobject_cast` gives null for any other kind, so each branch is taken only for its own
        // widget kind.
        if (const auto* edit = qobject_cast<QAbstractSpinBox*>(widget)) {
            text = edit->text();
        } else if (const auto* box = qobject_cast<QCheckBox*>(widget)) {
            // Check boxes must also start unchecked, besides showing their caption.
            QVERIFY(!box->isChecked());
            text = box->text();
        } else if (const auto* list = qobject_cast<QComboBox*>(widget)) {
            text = list->currentText();
        } else {
            // Any row that is not a spin box, check box or combo box must be a `QLabel`; another
            // kind would make this cast null.
            text = qobject_cast<QLabel*>(widget)->text();
        }
        QCOMPARE(text, shown);
        QVERIFY(widget->isVisible());
        QCOMPARE(widget->isEnabled(), enabled);

        // The whole-window checks from here on repeat for every row, so each row also confirms the
        // frameless 652x577 window at (200, 200) with no adapter shown.
        TForm1& form = *rig->form;
        // The log is checked without first spinning the event loop, so it holds nothing yet.
        QVERIFY(log().isEmpty());
        QVERIFY(form.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(form.geometry(), QRect(200, 200, 652, 577));
        QVERIFY(child<QWidget>("imgNoConn")->isVisible());
        QVERIFY(!child<QWidget>("imgConn")->isVisible());
        QCOMPARE(child<QWidget>("imgNoConn")->geometry(), QRect(8, 548, 25, 25));
        // The page shown at start is the family-A page.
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
        // The row's tag and its name column are the same string, so a failing row names the
        // control it checked.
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
        // `child<>` looks among the form's children, so the form's own font needs its own branch.
        const QFont font = name == "Form1" ? rig->form->font() : child<QWidget>(qPrintable(name))->font();
        QCOMPARE(font.family(), family);
        QCOMPARE(font.pixelSize(), pixelSize);
        QCOMPARE(font.bold(), bold);
    }

    void colours_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPalette::ColorRole>("role");
        QTest::addColumn<QColor>("colour");
        // Colours are compared for one palette role each. A label's background and its text are
        // separate roles, so `cxm1` appears in two rows.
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
        // `grab()` renders the widget as it paints itself, so the check sees what the drawing
        // fills and not the palette.
        auto* column = child<QWidget>("vgscn1");
        const QImage image = column->grab().toImage();
        // Both samples sit two pixels in from opposite corners, so they test the fill across the
        // whole column and not only an edge.
        QCOMPARE(image.pixelColor(2, 2), QColor("#231815"));
        QCOMPARE(image.pixelColor(column->width() - 3, column->height() - 3), QColor("#231815"));
    }

    // Where each control sits within its parent, as the form places it; -1
    // for a size the form leaves to the control (labels fit their text).
    // The frames (frames_test.cpp) show every other control's place and
    // size; these are what no frame shows: click areas with no picture,
    // hidden controls and the other family's page, edges past the window's,
    // a height the drawing centres away, and places the window moves a
    // control to whenever it shows it.
    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        // With the default -1, `QRect(x, y, -1, -1)` reports a width and height of -1, which
        // `layout()` treats as not to be checked.
        const auto row = [](const char* name, int x, int y, int w = -1, int h = -1) {
            QTest::newRow(name) << QString(name) << QRect(x, y, w, h);
        };
        // The negative x places the page control's edge outside its parent.
        row("cxpgcntrl2", -8, 0, 753, 585);
        row("img2", 0, 544, 753, 41);
        row("img7", 408, 16, 41, 33);
        row("img8", 456, 16, 41, 33);
        row("rzpnl1", 0, 185, 681, 360);
        row("imgNoConn", 8, 548, 25, 25);
        row("imgConn", 8, 548, 25, 25);
        row("cxm1", 440, 64, 241, 121);
        row("cxpgcntrl1", -8, 8, 673, 353);
        row("rztrAngle", 208, 56, 100, 25);
        row("rztrNeutral", 208, 81, 100, 25);
        row("rztrPWM", 208, 105, 100, 25);
        row("rztrDamping", 208, 130, 100, 25);
        row("rztrSensi", 208, 155, 100, 25);
        row("rztrPPM", 352, 4, 100, 25);
        row("lbl1", 280, 8);
        row("ck1", 24, 88);
        row("lbl12", 24, 16);
        row("lbl13", 24, 53);
        row("rztr2", 184, 16, 100, 25);
        row("rztr3", 184, 49, 100, 25);
        row("vgscn1", 544, 40, 105, 313);
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        // The top-left corner is always compared; width and height only where the row gave them.
        const QRect actual = child<QWidget>(qPrintable(name))->geometry();
        QCOMPARE(actual.topLeft(), geometry.topLeft());
        // A -1 in the row skips this comparison, leaving that size to the control.
        if (geometry.width() >= 0) QCOMPARE(actual.width(), geometry.width());
        if (geometry.height() >= 0) QCOMPARE(actual.height(), geometry.height());
    }

    // What the banner line names it holds whole in a tooltip (the backup's
    // and the file's path, why no backup could be kept), and the tooltip
    // shows where the pointer rests on the name; the banner under the line
    // still takes the click. Delivered through the window, as the pointer
    // would be.
    void theBannerLinesTooltipsShow_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("label");
        // The action column picks what is done before the tooltip is read, and the label column
        // names the banner line whose tooltip is expected.
        QTest::newRow("backup kept") << "write" << "lblHint";
        QTest::newRow("no backup kept") << "write, no backup" << "lblHint";
        QTest::newRow("file saved") << "save" << "lblFile";
        // With no action, no banner line has a tooltip of its own, so the text expected is the
        // banner image's.
        QTest::newRow("at rest: the banner's own") << "" << "lblHint";
    }
    void theBannerLinesTooltipsShow() {
        QFETCH(QString, action);
        QFETCH(QString, label);
        // The data home points at a scratch folder, so backups from a Write land under the test's
        // own path.
        const DataHome home(path("data"));
        if (action == "write, no backup") {
            // Creating a file at `data` puts a plain file where the backup folder would have to be
            // made. The file is closed again when `inTheWay` leaves this block.
            QFile inTheWay(path("data"));
            QVERIFY(inTheWay.open(QIODevice::WriteOnly));
        }
        // The home link is set before the servo is plugged in. The click later in this test must
        // open exactly this URL.
        QSettings().setValue("links/home", "https://example.net/home");
        plugInServo();
        if (action.startsWith("write")) click("vgbtnWrite");
        if (action == "save") saveFile("kept.svo");
        QWidget* banner = child<QWidget>("img2");
        // The expected tooltip is taken from the control that should own it. The test then checks
        // that hovering the same spot shows exactly that text.
        const QString expected = action.isEmpty() ? banner->toolTip() : child<QLabel>(qPrintable(label))->toolTip();
        QVERIFY(!expected.isEmpty());

        TForm1& form = *rig->form;
        // The point 20 px right and 12 px down inside the label is turned into form coordinates;
        // everything that follows uses that one point.
        const QPoint at = child<QLabel>(qPrintable(label))->mapTo(&form, QPoint(20, 12));
        // `childAt` returns the topmost widget at the point, which need not be the label itself.
        // The tooltip event goes to whatever is really there, as a hover would.
        QWidget* under = form.childAt(at);
        QVERIFY(under != nullptr);
        // A `QHelpEvent` needs both the local position in the receiver and the global one; both
        // are derived from the same form point.
        QHelpEvent help(QEvent::ToolTip, under->mapFrom(&form, at), form.mapToGlobal(at));
        QApplication::sendEvent(under, &help);
        QCOMPARE(QToolTip::text(), expected);
        QToolTip::hideText();

        // A click with no movement between press and release opens the home link once and leaves
        // the move count at 0.
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(rig->opened, std::vector{QUrl("https://example.net/home")});
        QCOMPARE(rig->moves, 0);
        // A press, a 30 px drag and a release at the same spot must raise `rig->moves` to exactly
        // 1, so the same area takes both click and drag.
        QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseMove(form.windowHandle(), at + QPoint(30, 0));
        QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, at + QPoint(30, 0));
        QCOMPARE(rig->moves, 1);
    }

    // Every control a user can reach says what it does, and has a name for
    // a screen reader.
    void everyControlHasATooltipAndAnAccessibleName() {
        int controls = 0;
        // Every descendant widget is walked, including hidden ones and Qt's internal children; the
        // filter below decides which ones count.
        for (QWidget* widget : rig->form->findChildren<QWidget*>()) {
            // Qt's own inner parts ("qt_spinbox_lineedit") speak through their control.
            const bool focusable = widget->focusPolicy() != Qt::NoFocus && !widget->isHidden() &&
                                   !widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_");
            // These four pictures take no focus but are still held to the same tooltip and name
            // rules.
            const bool picture = QStringList{"img1", "img2", "img7", "img8"}.contains(widget->objectName());
            if (!focusable && !picture) continue;
            ++controls;
            QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
            const QString tip = tipText(widget);
            // The tip must end with a full stop and contain no ". ", so it is a single sentence.
            QVERIFY2(tip.endsWith('.') && tip.count(". ") == 0, qPrintable(widget->objectName() + ": " + tip));
            // Screen readers get the same words as the tooltip.
            QCOMPARE(widget->accessibleDescription(), tip);
            // Where a button has a shortcut, its platform-native key text must appear in the tip.
            if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->shortcut().isEmpty())
                QVERIFY2(tip.contains(button->shortcut().toString(QKeySequence::NativeText)), qPrintable(tip));
        }
        // The sum, 31, pins the exact number of controls checked, so a control that is added or
        // dropped fails here.
        QCOMPARE(controls, 6 + 11 + 6 + 3 + 1 + 4);
    }

    // The range and unit a setting takes, in its tooltip.
    void tooltipsGiveRangeAndUnit_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("range");
        // Only a substring is required, so the tip may phrase the range inside a longer sentence.
        const auto row = [](const char* name, const char* range) { QTest::newRow(name) << QString(name) << range; };
        row("rztrAngle", "0 to 255");
        row("rztrNeutral", "-128 to 127");
        row("rztrPWM", "39.2 % to 100 %");
        row("rztrDamping", "50 to 600");
        row("rztrSensi", "Ultra High to Low");
        row("ckNB", "450 to 1050 µs");
        row("ckSSR", "130 to 470 µs");
        row("cbbLostPPM", "Go Neutral Position");
        // The three time edits share one range, as do the three power edits, so each gets a row of
        // its own with the same text.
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
        // One control of each kind: push button, slider, check box, combo box, spin box and the
        // log pane.
        for (const char* name : {"vgbtnRead", "rztrAngle", "ckInv", "cbbLostPPM", "edtL1Time", "cxm1"})
            QTest::newRow(name) << QString(name);
    }
    void focusShowsOnEveryKindOfControl() {
        QFETCH(QString, name);
        // The window is activated first, because focus changes and focus painting need an active
        // window.
        activate();
        // The level edits start disabled (see `startUpState`). `ckOLpro` is checked before any
        // control is focused, so the `edtL1Time` row has a control that can take focus.
        child<QCheckBox>("ckOLpro")->setChecked(true);
        QWidget* control = child<QWidget>(qPrintable(name));
        // The edge only: a text cursor blinking inside is no focus mark.
        const auto edge = [control] {
            // Only the outer two rows and two columns of pixels are collected; corner pixels
            // appear twice, which affects neither check below.
            const QImage image = control->grab().toImage();
            QList<QRgb> pixels;
            for (int x = 0; x < image.width(); ++x)
                for (int y : {0, 1, image.height() - 2, image.height() - 1}) pixels << image.pixel(x, y);
            for (int y = 0; y < image.height(); ++y)
                for (int x : {0, 1, image.width() - 2, image.width() - 1}) pixels << image.pixel(x, y);
            return pixels;
        };
        // Focus is first moved to another button to get an unfocused picture. The Read row uses
        // Write, because Read cannot move focus away from itself.
        child<QWidget>(name == "vgbtnRead" ? "vgbtnWrite" : "vgbtnRead")->setFocus();
        const QList<QRgb> unfocused = edge();
        control->setFocus();
        // A control may hand focus to an inner widget, so focus held by its focus proxy also
        // counts.
        QVERIFY(control->hasFocus() || control->focusProxy()->hasFocus());
        const QList<QRgb> focusedEdge = edge();
        QVERIFY(unfocused != focusedEdge);
        const QColor accent("#e08a2e");
        // At least one edge pixel must lie within a summed RGB distance of 40 from the accent. For
        // example, (224, 138, 46) off by 10 in each channel gives 30, which passes.
        QVERIFY(std::any_of(focusedEdge.begin(), focusedEdge.end(), [&](QRgb pixel) {
            const QColor c(pixel);
            return std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                       std::abs(c.blue() - accent.blue()) < 40;
        }));
    }

    // WCAG contrast ratio of two colours.
    static double contrast(const QColor& a, const QColor& b) {
        // Relative luminance: each sRGB channel is linearised, then the three are weighted for
        // green, red and blue.
        const auto luminance = [](const QColor& c) {
            const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        const double la = luminance(a), lb = luminance(b);
        // The lighter luminance goes on top, so the order of the arguments does not matter. Black
        // on white gives (1 + 0.05) / (0 + 0.05) = 21, the largest ratio possible.
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }
    // Every label of `box` stands out from the box's background.
    static void verifyReadable(QWidget* box) {
        // The background is read from the box's own background role, and each label's text from
        // its own foreground role.
        const QColor background = box->palette().color(box->backgroundRole());
        int labels = 0;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            // Hidden or empty labels are skipped, because nothing of them is read.
            if (!label->isVisible() || label->text().isEmpty()) continue;
            ++labels;
            const QColor text = label->palette().color(label->foregroundRole());
            // 4.5 is the WCAG AA minimum for normal-size text. On failure the message names the
            // label, its text and both colours.
            QVERIFY2(contrast(text, background) >= 4.5,
                     qPrintable(QString("%1 \"%2\": %3 on %4").arg(label->objectName(), label->text(), text.name(),
                                                                 background.name())));
        }
        // A box with no readable label would otherwise pass without checking anything.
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
        // A fresh rig is built for this test before the button is clicked.
        rig = std::make_unique<Rig>(false);
        bool checked = false;
        // The click blocks while the dialog runs its own event loop. This zero-time timer fires
        // inside that loop, checks the active modal dialog and closes it, so `click` can return.
        QTimer::singleShot(0, rig->form.get(), [&] {
            QWidget* box = QApplication::activeModalWidget();
            // If no modal dialog is up, `checked` stays false and the check after the click fails.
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
        // The box is owned through the returned pointer. It must be parented to the form and shown
        // before its labels count as visible.
        const auto box = ServoApplication::messageBox("Program Software", "Cannot open file /x.svo");
        QCOMPARE(box->parentWidget(), rig->form.get());
        box->show();
        verifyReadable(box.get());

        QWidget* slider = child<QWidget>("rztrAngle");
        // The tooltip is shown directly rather than by hovering, and `QTRY_VERIFY` waits until it
        // is on screen.
        QToolTip::showText(slider->mapToGlobal(QPoint(5, 5)), slider->toolTip(), slider);
        QTRY_VERIFY(QToolTip::isVisible());
        QLabel* tip = nullptr;
        // The tooltip widget's class is internal to Qt, so it is found among the top-level widgets
        // by its class name.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel")) tip = qobject_cast<QLabel*>(top);
        QVERIFY(tip != nullptr);
        QVERIFY(contrast(tip->palette().color(tip->foregroundRole()), tip->palette().color(tip->backgroundRole())) >=
                4.5);
        QToolTip::hideText();
    }

    // The desktop (taskbar, task switcher) shows "servoprog": the title,
    // with nothing that the platform would add after it. The form keeps its
    // name and the title line drawn inside the window.
    void theDesktopShowsTheProgramsName() {
        TForm1& form = *rig->form;
        QCOMPARE(form.windowTitle(), "servoprog");
        // Ending in the application display name is what lets the platform leave the title alone.
        // The window handle's title then shows that nothing was appended.
        QVERIFY(form.windowTitle().endsWith(QGuiApplication::applicationDisplayName()));
        QCOMPARE(form.windowHandle()->title(), "servoprog");
        QCOMPARE(form.objectName(), "Form1");
        // The caption drawn inside the window stays apart from the desktop title.
        QCOMPARE(text("cxlbl3"), "Programming Software V1.0");
    }

    // The open list shows its longest item whole; the closed box keeps its
    // place and size.
    void lostSignalListShowsItsItemsWhole() {
        activate();
        auto* list = child<QComboBox>("cbbLostPPM");
        // The popup opens asynchronously, so visibility is waited for.
        list->showPopup();
        QAbstractItemView* view = list->view();
        QTRY_VERIFY(view->isVisible());
        for (int row = 0; row < list->count(); ++row) {
            const QModelIndex item = list->model()->index(row, 0);
            // Each item must be shown at least 4 px wider than its text needs, measured with the
            // view's own font. The visible width is clipped to the viewport, so a cut-off item
            // fails.
            const int needed = QFontMetrics(view->font()).horizontalAdvance(item.data().toString());
            const QRect shown = view->visualRect(item).intersected(view->viewport()->rect());
            QVERIFY2(shown.width() >= needed + 4, qPrintable(item.data().toString()));
        }
        // The open popup is wider than the closed box, so the list grows without moving the box,
        // whose geometry is checked after closing.
        QVERIFY(view->window()->width() > list->width());
        list->hidePopup();
        QCOMPARE(list->geometry(), QRect(368, 176, 113, 23));
    }

    // A tooltip as its reader sees it: the text, on one line.
    static QString tipText(QWidget* widget) {
        // The tooltip may be rich text. It is reduced to plain text, and line separators from
        // breaks and newlines become spaces.
        QString text = QTextDocumentFragment::fromHtml(widget->toolTip()).toPlainText();
        text.replace(QChar::LineSeparator, ' ').replace('\n', ' ');
        return text;
    }
    // The window opens at (200, 200) where it fits on the screen, and
    // otherwise wholly inside the screen's available area.
    void theWindowOpensInsideTheScreen_data() {
        // The window is 652x577. Its position is kept at (200, 200) where it fits, otherwise moved
        // back until its far edges meet the available area.
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("1280x1024") << QRect(0, 0, 1280, 1024) << QPoint(200, 200);
        // At 768 high, 200 + 577 = 777 overruns, so y = 768 - 577 = 191; x stays at 200, since 852
        // fits in 1024.
        QTest::newRow("1024x768") << QRect(0, 0, 1024, 768) << QPoint(200, 191);
        QTest::newRow("1024x768, panel at the bottom") << QRect(0, 0, 1024, 740) << QPoint(200, 163);
        // The available area spans x from 60 to 799, so x = 800 - 652 = 148 and y = 600 - 577 =
        // 23.
        QTest::newRow("800x600, panel at the left") << QRect(60, 0, 740, 600) << QPoint(148, 23);
        // Neither side fits, so the window opens at the area's top-left, (0, 24).
        QTest::newRow("smaller than the window") << QRect(0, 24, 640, 456) << QPoint(0, 24);
    }
    void theWindowOpensInsideTheScreen() {
        QFETCH(QRect, available);
        QFETCH(QPoint, position);
        QScreen* screen = QGuiApplication::primaryScreen();
        // The full screen reaches from the origin to the available area's far edges. For (60, 0,
        // 740, 600), right is 799 and bottom 599, giving 800x600.
        const QRect full(0, 0, available.right() + 1, available.bottom() + 1);
        setScreen(full, available);
        QCOMPARE(screen->availableGeometry(), available);
        // The rig is built only after the screen is set, so the form places itself against it.
        rig = std::make_unique<Rig>();
        const QPoint opened = rig->form->pos();
        rig.reset();
        // The default screen is restored before the comparison, because a failing `QCOMPARE`
        // returns at once and would leave the test screen in place.
        setScreen(kScreen, kScreen);
        QCOMPARE(opened, position);
    }

    // The log paints nothing at once, however often it is written to and
    // asked to repaint: the window's next frame paints it, once, with the
    // text as it then stands.
    void theLogPaintsWithTheWindowsNextFrame() {
        // The window must be exposed before counting, otherwise no paint would arrive at all.
        QVERIFY(QTest::qWaitForWindowExposed(rig->form.get()));
        auto* pane = rig->form->findChild<LogPane*>("cxm1");
        LogPanePort port(*pane);
        PaintCounter counter;
        pane->viewport()->installEventFilter(&counter);
        // Paints already queued by showing the window are let through and then forgotten, so only
        // the writes below are counted.
        QCoreApplication::processEvents();
        counter.paints = 0;

        for (const char* line : {"first", "second", "third"}) {
            port.append(line);
            port.repaint();
        }
        // This removes "third", so the last three lines must be "first", "second", "last".
        port.deleteLast();
        port.append("last");
        port.repaint();
        // Neither the appends nor the repaint requests painted synchronously.
        QCOMPARE(counter.paints, 0);
        QCOMPARE(pane->lines().mid(pane->lines().size() - 3), QStringList({"first", "second", "last"}));
        QCoreApplication::processEvents();
        // A single turn of the event loop merges all the queued requests into exactly one paint.
        QCOMPARE(counter.paints, 1);
    }
};

// The test class is handed to the fixture's runner. The `.moc` include after it supplies the
// meta-object code that `Q_OBJECT` needs for a class declared in a `.cpp` file.
int main(int argc, char** argv) { return runWindowTest<LayoutWindowTest>(argc, argv); }

#include "window_layout_test.moc"
