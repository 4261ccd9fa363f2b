// Where every control of the main window sits, in the window's own pixels.
//
// The order the controls are made in is the window's Tab order, Qt's default:
// the settings' controls in reading order (each group top to bottom, left
// group first, each page in turn), then the log, then the command column from
// Read to Exit, and from there round to the settings. Hidden and disabled
// controls (the other family's page, the overload levels while protection is
// off) are passed over.
// Positions follow the form: the outer page stack starts 8 px left of the
// window and runs past its right and bottom edges, and the inner stack starts
// 8 px left of the lower panel, so the window clips both.
#include "Unit1.h"

#include "command_column.h"
#include "log_pane.h"
#include "picture.h"
#include "spin_edit_box.h"
#include "status_line.h"
#include "theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <QStackedWidget>

namespace {

// `font` is the face the form gives the label once it is made: laid out in
// the page's face first, the label would load that face and shape its text for
// nothing.
QLabel* label(QWidget* parent, const char* name, const QString& text, QPoint at, const QFont* font = nullptr) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    if (font) l->setFont(*font);
    l->move(at);
    l->adjustSize();
    return l;
}

// The settings' widgets get their range, caption, items and value from the
// settings registry when they are bound (bindings.h).
QSlider* trackBar(QWidget* parent, const char* name, QPoint at) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setGeometry(QRect(at, QSize(100, 25)));
    s->setTickPosition(QSlider::NoTicks);
    return s;
}

// The design height of a check box is 17 px; the 17 px display face needs a
// little more to keep its descenders.
QCheckBox* checkBox(QWidget* parent, const char* name, QPoint at, int width, const QFont* font = nullptr) {
    auto* c = new QCheckBox(parent);
    c->setObjectName(name);
    if (font) c->setFont(*font);
    c->setGeometry(QRect(at, QSize(width, 21)));
    return c;
}

SpinEditBox* spinEdit(QWidget* parent, const char* name, QPoint at, const QFont& font) {
    auto* e = new SpinEditBox(parent);
    e->setObjectName(name);
    e->setFont(font);
    e->setGeometry(QRect(at, QSize(81, 23)));
    e->setLocale(QLocale::c());
    e->setAlignment(Qt::AlignCenter);
    e->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    e->setEnabled(false);
    return e;
}

QStackedWidget* pageControl(QWidget* parent, const char* name, QRect geometry) {
    auto* p = new QStackedWidget(parent);
    p->setObjectName(name);
    p->setGeometry(geometry);
    return p;
}

QWidget* page(QStackedWidget* control, const char* name) {
    auto* w = new QWidget(control);
    w->setObjectName(name);
    control->addWidget(w);
    return w;
}

}  // namespace

void TForm1::buildLayout() {
    using Fit = Picture::Fit;
    using Drawing = Picture::Drawing;
    setObjectName("Form1");
    // The title bar is gone, but the taskbar and the task switcher show the
    // title: the program's name, not the form's.
    setWindowTitle("servoprog");
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(652, 577);
    setFont(theme::font(theme::defaultFace, 11));
    setAutoFillBackground(true);

    cxpgcntrl2 = pageControl(this, "cxpgcntrl2", {-8, 0, 753, 585});
    // On the page, not the form: dialogs and message boxes are the form's
    // children too, and white labels would vanish on their light background.
    // Set before the controls are made, so each is polished once, in its
    // final style.
    cxpgcntrl2->setStyleSheet(theme::styleSheet());
    tsMain = page(cxpgcntrl2, "tsMain");

    img2 = new Picture("img2", ":/art/banner.svg", Fit::Natural, Drawing::Ahead, {0, 585 - 41, 753, 41}, tsMain);
    img1 = new Picture("img1", ":/art/header.svg", Fit::Stretch, Drawing::Ahead, {0, 0, 681, 185}, tsMain);
    img7 = new Picture("img7", QString(), Fit::Stretch, Drawing::OnPaint, {408, 16, 41, 33}, tsMain);
    img8 = new Picture("img8", QString(), Fit::Stretch, Drawing::OnPaint, {456, 16, 41, 33}, tsMain);
    for (Picture* link : {img2, img7, img8}) link->setCursor(Qt::PointingHandCursor);

    rzpnl1 = new QWidget(tsMain);
    rzpnl1->setObjectName("rzpnl1");
    rzpnl1->setGeometry(0, 185, 681, 360);
    rzpnl1->setAutoFillBackground(true);

    const QRect connection(8, 548, 25, 25);
    imgNoConn = new Picture("imgNoConn", ":/art/not_connected.svg", Fit::Stretch, Drawing::OnPaint, connection, tsMain);
    imgConn = new Picture("imgConn", ":/art/connected.svg", Fit::Stretch, Drawing::OnPaint, connection, tsMain);
    for (Picture* p : {imgNoConn, imgConn}) p->setEnabled(false);
    imgConn->hide();
    status_ = new StatusLine(img2);

    const QFont caption = theme::displayFont(13);
    cxlbl3 = label(tsMain, "cxlbl3", "Programming Software V1.0", {516, 40}, &caption);

    cxpgcntrl1 = pageControl(rzpnl1, "cxpgcntrl1", {-8, 8, 673, 353});
    tsFamilyA = page(cxpgcntrl1, "tsFamilyA");
    tsFamilyB = page(cxpgcntrl1, "tsFamilyB");
    buildFamilyAPage(tsFamilyA);
    buildFamilyBPage(tsFamilyB);
    cxpgcntrl1->setCurrentWidget(tsFamilyA);

    cxm1 = new LogPane("cxm1", tsMain);
    cxm1->setGeometry(440, 64, 241, 121);
    cxm1->setFont(theme::font(theme::logFace, 11));
    // The form's design-time line "cxm1" is left out: FormCreate clears the
    // log before it could show, and laying it out loads the log's face.

    vgscn1 = new CommandColumn(rzpnl1);
    vgscn1->setGeometry(544, 40, 105, 313);
}

void TForm1::buildFamilyAPage(QWidget* p) {
    using Fit = Picture::Fit;
    using Drawing = Picture::Drawing;
    // Drawn ahead, it holds most of a megabyte until the first frame, and
    // spares the window thread a twentieth of its work.
    imgFamilyABack =
        new Picture("imgFamilyABack", ":/art/page.svg", Fit::Stretch, Drawing::Ahead, {0, 0, 673, 353}, p);

    // FormCreate gives the heading's face to the page's labels, check boxes
    // and edits, and the servo name's to the servo information.
    const QFont heading = theme::displayFont(17);
    const QFont info = theme::displayFont(14);
    a.cxlbl1 = label(p, "cxlbl1", "Basic Parameter", {48, 24}, &heading);
    a.cxlbl1->hide();

    a.rztrAngle = trackBar(p, "rztrAngle", {208, 56});
    a.rztrNeutral = trackBar(p, "rztrNeutral", {208, 81});
    a.rztrPWM = trackBar(p, "rztrPWM", {208, 105});
    a.rztrDamping = trackBar(p, "rztrDamping", {208, 130});
    a.rztrSensi = trackBar(p, "rztrSensi", {208, 155});
    a.rztrPPM = trackBar(p, "rztrPPM", {352, 4});
    a.rztrPPM->hide();
    a.lbl2 = label(p, "lbl2", "lbl2", {48, 56}, &heading);
    a.lbl6 = label(p, "lbl6", "lbl6", {48, 83}, &heading);
    a.lbl3 = label(p, "lbl3", "lbl3", {48, 109}, &heading);
    a.lbl4 = label(p, "lbl4", "lbl4", {48, 134}, &heading);
    a.lbl5 = label(p, "lbl5", "lbl5", {48, 157}, &heading);
    a.lbl1 = label(p, "lbl1", "lbl1", {280, 8});
    a.lbl1->hide();

    a.ckSoftStart = checkBox(p, "ckSoftStart", {368, 56}, 115, &heading);
    a.ckInv = checkBox(p, "ckInv", {368, 80}, 115, &heading);
    a.ckNB = checkBox(p, "ckNB", {368, 104}, 115, &heading);
    a.ckSSR = checkBox(p, "ckSSR", {368, 128}, 115, &heading);

    a.lbl7 = label(p, "lbl7", "Lose PPM Protect", {368, 152}, &heading);
    a.cbbLostPPM = new QComboBox(p);
    a.cbbLostPPM->setObjectName("cbbLostPPM");
    a.cbbLostPPM->setGeometry(368, 176, 113, 23);
    // Designed 13 px bold in the default face; FormCreate names the display
    // face, which it gets here already, so that no face is loaded for nothing.
    a.cbbLostPPM->setFont(theme::displayFont(13));

    a.ckOLpro = checkBox(p, "ckOLpro", {48, 216}, 137, &heading);
    a.lbl8 = label(p, "lbl8", "Level 1: ", {48, 248}, &heading);
    a.lbl9 = label(p, "lbl9", "Level 2: ", {48, 272}, &heading);
    a.lbl10 = label(p, "lbl10", "Level 3: ", {48, 296}, &heading);
    a.edtL1Time = spinEdit(p, "edtL1Time", {120, 244}, heading);
    a.edtL1PWM = spinEdit(p, "edtL1PWM", {216, 244}, heading);
    a.edtL2Time = spinEdit(p, "edtL2Time", {120, 268}, heading);
    a.edtL2PWM = spinEdit(p, "edtL2PWM", {216, 268}, heading);
    a.edtL3Time = spinEdit(p, "edtL3Time", {120, 292}, heading);
    a.edtL3PWM = spinEdit(p, "edtL3PWM", {216, 292}, heading);

    a.cxgrpbx2 = new QGroupBox(p);
    a.cxgrpbx2->setObjectName("cxgrpbx2");
    a.cxgrpbx2->setGeometry(312, 248, 201, 81);
    a.cxlblServoName = label(a.cxgrpbx2, "cxlblServoName", "Servo Name:", {8, 16}, &info);
    a.cxlblManuf = label(a.cxgrpbx2, "cxlblManuf", "Manufacture:", {8, 36}, &info);
    a.cxlblFirm = label(a.cxgrpbx2, "cxlblFirm", "Firmware:", {8, 56}, &info);
}

void TForm1::buildFamilyBPage(QWidget* p) {
    b.cxlbl4 = label(p, "cxlbl4", "Basic Parameter", {48, 24});
    b.cxlbl4->setFont(theme::displayFont(17));
    b.cxlbl4->adjustSize();

    b.cxgrpbx3 = new QGroupBox(p);
    b.cxgrpbx3->setObjectName("cxgrpbx3");
    b.cxgrpbx3->setGeometry(40, 56, 320, 120);
    b.lbl12 = label(b.cxgrpbx3, "lbl12", "ProPTL:", {24, 16});
    b.lbl13 = label(b.cxgrpbx3, "lbl13", "PWM Power:", {24, 53});
    b.rztr2 = trackBar(b.cxgrpbx3, "rztr2", {184, 16});
    b.rztr3 = trackBar(b.cxgrpbx3, "rztr3", {184, 49});
    b.ck1 = checkBox(b.cxgrpbx3, "ck1", {24, 88}, 115);

    b.cxgrpbx4 = new QGroupBox("Servo Information", p);
    b.cxgrpbx4->setObjectName("cxgrpbx4");
    b.cxgrpbx4->setGeometry(40, 192, 320, 90);
    b.cxlbl5 = label(b.cxgrpbx4, "cxlbl5", "Servo Name:", {8, 24});
    b.cxlbl6 = label(b.cxgrpbx4, "cxlbl6", "Manufacture:", {8, 44});
    b.cxlbl7 = label(b.cxgrpbx4, "cxlbl7", "Firmware:", {8, 64});
}
