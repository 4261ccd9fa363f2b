// TForm1: the main window. It places every control under its form name,
// binds the settings to their widgets, shows what the core
// tells it (its log pane and timer as the core's ports, ProgrammerView,
// UpdateHost, the update's progress) and forwards each event handler to the
// core in a line or two; a core error (servoprog::Error) a handler meets
// shows in the error box.
//
// Ownership: TForm1 owns the Programmer and the firmware update; it borrows
// the HID controller and the clock, which must outlive it.
#pragma once

#include "file_picker.h"
#include "frame_pacer.h"
#include "questions.h"
#include "settings.h"

#include "firmware/firmware_update.h"
#include "link/programmer.h"
#include "link/safe_write.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QSlider;
class QSocketNotifier;
class QStackedWidget;
class QTimer;
class Bindings;
class CommandColumn;
class LogPane;
class LogPanePort;
class Picture;
class SpinEditBox;
class StatusLine;
class TimerPort;
class UnsavedEdits;
class UpdateProgressView;

class TForm1 : public QWidget, public servoprog::ProgrammerView, public servoprog::UpdateHost {
    Q_OBJECT
public:
    using FileDialog = ::FileDialog;
    using FileChooser = ::FileChooser;

    TForm1(servoprog::HidController& jv1, servoprog::Clock& clock, QWidget* parent = nullptr);
    ~TForm1() override;

    // An empty chooser or asker brings the real dialogs back.
    void setFileChooser(FileChooser chooser);
    void setAsker(Asker asker);
    // Opens web addresses; tests record them instead.
    void setUrlOpener(std::function<void(const QUrl&)> opener) { openUrl_ = std::move(opener); }
    // Hands the window to the window system's move; tests count the calls.
    void setWindowMover(std::function<void()> mover) { startMove_ = std::move(mover); }
    // Paces the frames an update lets through; tests give it a clock of their own.
    void setFramePacer(FramePacer pacer) { frames_ = std::move(pacer); }
    servoprog::Programmer& programmer() { return *programmer_; }
    bool updateRunning() const { return update_->running(); }

    // ProgrammerView
    void showConnection(bool connected) override;
    void showFamilyAPage() override;
    void showSettings() override;

    // UpdateHost
    std::optional<servoprog::PackageChoice> choosePackage() override;
    void betweenPackets() override;

    // Family-A editor widgets, by form name.
    struct FamilyAWidgets {
        QSlider *rztrAngle, *rztrNeutral, *rztrPWM, *rztrDamping, *rztrSensi, *rztrPPM;
        QCheckBox *ckSoftStart, *ckInv, *ckNB, *ckSSR, *ckOLpro;
        QComboBox* cbbLostPPM;
        SpinEditBox *edtL1Time, *edtL1PWM, *edtL2Time, *edtL2PWM, *edtL3Time, *edtL3PWM;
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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Handlers, named after their control and event; each forwards to the core.
    void FormCreate();
    void FormDestroy();
    void img1MouseDown(Qt::MouseButton button);
    void img2Click();
    void img7Click();
    void img8Click();
    void imgReadClick();
    void img5Click();
    void imgOpenClick();
    void imgSaveClick();
    void imgUPFClick();
    void imgExitClick();
    void tmr1Timer();
    // "Restore this backup" on the banner's backup note: asks first, then
    // writes the backup's bytes back exactly and verifies them.
    void restoreBackup(const QString& path);

    void buildLayout();
    void buildFamilyAPage(QWidget* page);
    void buildFamilyBPage(QWidget* page);
    void connectHandlers();
    // Connects `signal` to a handler whose exceptions go to the error box.
    template <class Sender, class Signal>
    void route(Sender* sender, Signal signal, void (TForm1::*handler)());
    void watchController();
    void openLink(settings::Link link);
    // Where a window of `size` opens: at (200, 200) where it fits on the
    // screen there, otherwise wholly inside the screen's available area.
    static QPoint openingPosition(QSize size);
    // The package key from the settings; throws servoprog::Error
    // (ErrorKind::PackageKey) saying what is wrong with it.
    std::vector<std::uint8_t> packageKey();
    // The safe Write with backups in the user's folder; the banner names the
    // backup kept, or why none could be. None when the folder is unknown.
    std::optional<servoprog::SafeWriteResult> safeWriteNoted(const servoprog::SafeWriteRequest& request);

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
    StatusLine* status_ = nullptr;
    QTimer* tmr1 = nullptr;
    QSocketNotifier* hotPlug_ = nullptr;
    FamilyAWidgets a{};
    FamilyBWidgets b{};

    servoprog::HidController& jv1;
    std::unique_ptr<LogPanePort> log_;
    std::unique_ptr<TimerPort> pollTimer_;
    std::unique_ptr<servoprog::Programmer> programmer_;
    // The controller's arrivals and unplugs go to the Programmer while the window lives.
    std::unique_ptr<servoprog::AdapterEvents> adapterEvents_;
    std::unique_ptr<UpdateProgressView> progress_;
    std::unique_ptr<servoprog::FirmwareUpdate> update_;
    // Declared after the Programmer: they read its settings.
    std::unique_ptr<UnsavedEdits> edits_;
    std::unique_ptr<Bindings> bindings_;
    FileChooser chooseFile_;
    Asker ask_;
    FilePicker files_{chooseFile_, ask_};
    std::function<void(const QUrl&)> openUrl_;
    std::function<void()> startMove_;
    // The frames the update lets events through.
    FramePacer frames_;
};
