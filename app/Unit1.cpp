#include "Unit1.h"

#include "bindings.h"
#include "params/codec.h"
#include "command_column.h"
#include "log_pane.h"
#include "picture.h"
#include "settings.h"
#include "theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>

using namespace servoprog;

// The artwork is compiled into the window library; a static library's
// resources must be registered by hand before the first use.
static void registerArtwork() {
    Q_INIT_RESOURCE(art);
}

TForm1::TForm1(QWidget* parent)
    : QWidget(parent),
      familyA_(std::make_unique<FamilyAEditor>()),
      familyB_(std::make_unique<FamilyBEditor>()),
      bindings_(std::make_unique<Bindings>()),
      openUrl_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    registerArtwork();
    buildLayout();
    setStyleSheet(theme::styleSheet());

    tmr1 = new QTimer(this);
    tmr1->setObjectName("tmr1");
    tmr1->setInterval(300);

    bindEditors();
    connectHandlers();
    FormCreate();
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::bindEditors() {
    FamilyAEditor& e = *familyA_;
    for (auto [control, widget] : {std::pair{&e.rztrAngle, a.rztrAngle}, {&e.rztrNeutral, a.rztrNeutral},
                                   {&e.rztrPWM, a.rztrPWM}, {&e.rztrDamping, a.rztrDamping},
                                   {&e.rztrSensi, a.rztrSensi}, {&e.rztrPPM, a.rztrPPM}})
        bindings_->bind(*control, widget);
    for (auto [control, widget] : {std::pair{&e.ckSoftStart, a.ckSoftStart}, {&e.ckInv, a.ckInv},
                                   {&e.ckNB, a.ckNB}, {&e.ckSSR, a.ckSSR}, {&e.ckOLpro, a.ckOLpro}})
        bindings_->bind(*control, widget);
    for (auto [control, widget] : {std::pair{&e.edtL1Time, a.edtL1Time}, {&e.edtL2Time, a.edtL2Time},
                                   {&e.edtL3Time, a.edtL3Time}, {&e.edtL1PWM, a.edtL1PWM},
                                   {&e.edtL2PWM, a.edtL2PWM}, {&e.edtL3PWM, a.edtL3PWM}})
        bindings_->bind(*control, widget);
    for (auto [control, widget] : {std::pair{&e.lbl1, a.lbl1}, {&e.lbl2, a.lbl2}, {&e.lbl3, a.lbl3},
                                   {&e.lbl4, a.lbl4}, {&e.lbl5, a.lbl5}, {&e.lbl6, a.lbl6}, {&e.lbl7, a.lbl7},
                                   {&e.lbl8, a.lbl8}, {&e.lbl9, a.lbl9}, {&e.lbl10, a.lbl10}})
        bindings_->bind(*control, widget);
    bindings_->bind(e.cbbLostPPM, a.cbbLostPPM);

    FamilyBEditor& f = *familyB_;
    bindings_->bind(f.rztr2, b.rztr2);
    bindings_->bind(f.rztr3, b.rztr3);
    bindings_->bind(f.ck1, b.ck1);
    bindings_->bind(f.lbl12, b.lbl12);
    bindings_->bind(f.lbl13, b.lbl13);
}

void TForm1::connectHandlers() {
    connect(img1, &Picture::pressed, this, &TForm1::img1MouseDown);
    connect(img2, &Picture::pressed, this, &TForm1::img1MouseDown);
    connect(img2, &Picture::clicked, this, &TForm1::img2Click);
    connect(img2, &Picture::doubleClicked, this, &TForm1::img2DblClick);
    connect(img7, &Picture::clicked, this, &TForm1::img7Click);
    connect(img8, &Picture::clicked, this, &TForm1::img8Click);
    connect(vgscn1->exit, &QAbstractButton::clicked, this, &TForm1::imgExitClick);
}

void TForm1::FormCreate() {
    rzpnl1->setPalette(QPalette(theme::panel));
    for (QWidget* w : {static_cast<QWidget*>(cxm1), static_cast<QWidget*>(b.cxgrpbx3)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, theme::slate);
        p.setColor(QPalette::Window, theme::slate);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
    // The page stacks have no tabs to hide.

    familyA_->rztrPPMChange();
    familyA_->rztrAngleChange();
    familyA_->rztrPWMChange();
    familyA_->rztrDampingChange();
    familyA_->rztrSensiChange();
    familyA_->rztrNeutralChange();

    const QFont heading = a.cxlbl1->font();
    for (QWidget* w : std::initializer_list<QWidget*>{a.lbl2, a.lbl6, a.lbl3, a.lbl4, a.lbl5, a.ckOLpro, a.lbl8, a.lbl9,
                                                      a.lbl10, a.lbl7, a.edtL1Time, a.edtL2Time, a.edtL3Time,
                                                      a.edtL1PWM, a.edtL2PWM, a.edtL3PWM, a.ckSoftStart, a.ckInv,
                                                      a.ckNB, a.ckSSR})
        w->setFont(heading);
    QPalette angle = a.lbl2->palette();
    angle.setColor(QPalette::Window, theme::slateLabel);
    a.lbl2->setPalette(angle);
    for (QLabel* l : {a.lbl2, a.lbl6, a.lbl3, a.lbl4, a.lbl5, a.lbl8, a.lbl9, a.lbl10, a.lbl7}) l->adjustSize();

    QFont list = a.cbbLostPPM->font();
    list.setFamily(theme::displayFace);
    a.cbbLostPPM->setFont(list);
    QFont info = a.cxlblServoName->font();
    info.setFamily(theme::displayFace);
    for (QLabel* l : {a.cxlblServoName, a.cxlblManuf, a.cxlblFirm}) {
        l->setFont(info);
        l->adjustSize();
    }

    move(200, 200);
    ShowConnection(false);
    cxm1->clear();
}

void TForm1::FormDestroy() {
}

void TForm1::ShowConnection(bool connected) {
    Picture* shown = connected ? imgConn : imgNoConn;
    (connected ? imgNoConn : imgConn)->hide();
    shown->show();
    shown->move(8, shown->y());
}

void TForm1::img1MouseDown(Qt::MouseButton) {
    // Any button moves the window, as a caption press would; the window
    // system then follows the mouse until the button is released.
    if (QWindow* handle = window()->windowHandle()) handle->startSystemMove();
}

void TForm1::img2Click() { openLink(settings::Link::Home); }
void TForm1::img2DblClick() { openLink(settings::Link::Home); }
void TForm1::img7Click() { openLink(settings::Link::Community); }
void TForm1::img8Click() { openLink(settings::Link::Videos); }

void TForm1::openLink(settings::Link link) {
    const QUrl url = settings::linkAddress(link);
    if (!url.isEmpty()) openUrl_(url);
}

void TForm1::imgExitClick() {
    close();
}
