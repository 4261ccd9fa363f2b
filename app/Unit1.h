// TForm1: the main window. It places every control under its form name,
// binds the editor's headless controls to their widgets, and forwards each
// event handler to the core in a line or two.
#pragma once

#include "settings.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QSlider;
class QStackedWidget;
class QTimer;
class CommandColumn;
class LogPane;
class Picture;
class Bindings;

namespace servoprog {
class FamilyAEditor;
class FamilyBEditor;
}  // namespace servoprog

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Family-A editor widgets, by form name.
    struct FamilyAWidgets {
        QSlider *rztrAngle, *rztrNeutral, *rztrPWM, *rztrDamping, *rztrSensi, *rztrPPM;
        QCheckBox *ckSoftStart, *ckInv, *ckNB, *ckSSR, *ckOLpro;
        QComboBox* cbbLostPPM;
        QDoubleSpinBox *edtL1Time, *edtL1PWM, *edtL2Time, *edtL2PWM, *edtL3Time, *edtL3PWM;
        QLabel *lbl1, *lbl2, *lbl3, *lbl4, *lbl5, *lbl6, *lbl7, *lbl8, *lbl9, *lbl10, *cxlbl1;
        QGroupBox* cxgrpbx2;
        QLabel *cxlblServoName, *cxlblManuf, *cxlblFirm;
    };
    struct FamilyBWidgets {
        QLabel* cxlbl4;
        QGroupBox *cxgrpbx3, *cxgrpbx4;
        QLabel *lbl12, *lbl13, *cxlbl5, *cxlbl6, *cxlbl7;
        QSlider *rztr2, *rztr3;
        QCheckBox* ck1;
    };

    // Opens web addresses; tests record them instead.
    void setUrlOpener(std::function<void(const QUrl&)> opener) { openUrl_ = std::move(opener); }

    void FormCreate();
    void FormDestroy();
    void ShowConnection(bool connected);

    void img1MouseDown(Qt::MouseButton button);
    void img2Click();
    void img2DblClick();
    void img7Click();
    void img8Click();
    void imgExitClick();

protected:
    void bindEditors();
    void connectHandlers();
    void openLink(settings::Link link);

    // The window's layout, built once by the constructor.
    void buildLayout();
    void buildFamilyAPage(QWidget* page);
    void buildFamilyBPage(QWidget* page);

    QStackedWidget* cxpgcntrl2 = nullptr;
    QStackedWidget* cxpgcntrl1 = nullptr;
    QWidget* tsMain = nullptr;
    QWidget* tsFamilyA = nullptr;
    QWidget* tsFamilyB = nullptr;
    Picture* img1 = nullptr;
    Picture* img2 = nullptr;
    Picture* img7 = nullptr;
    Picture* img8 = nullptr;
    Picture* imgFamilyABack = nullptr;
    Picture* imgNoConn = nullptr;
    Picture* imgConn = nullptr;
    QWidget* rzpnl1 = nullptr;
    LogPane* cxm1 = nullptr;
    QLabel* cxlbl3 = nullptr;
    CommandColumn* vgscn1 = nullptr;
    QTimer* tmr1 = nullptr;
    FamilyAWidgets a{};
    FamilyBWidgets b{};

    std::unique_ptr<servoprog::FamilyAEditor> familyA_;
    std::unique_ptr<servoprog::FamilyBEditor> familyB_;
    // Declared after the editors: it lets go of them first.
    std::unique_ptr<Bindings> bindings_;
    std::function<void(const QUrl&)> openUrl_;
};
