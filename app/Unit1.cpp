#include "Unit1.h"

#include "application.h"
#include "bindings.h"
#include "command_column.h"
#include "control_help.h"
#include "first_paint.h"
#include "log_pane.h"
#include "picture.h"
#include "ports.h"
#include "spin_edit_box.h"
#include "status_line.h"
#include "theme.h"
#include "unsaved_edits.h"
#include "update_session.h"

#include "backups/backup_store.h"
#include "cipher/package_key.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QLocale>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>

#include <chrono>

using namespace servoprog;

// The artwork is compiled into the window library; a static library's
// resources must be registered by hand before the first use.
static void registerArtwork() {
    Q_INIT_RESOURCE(art);
}

TForm1::TForm1(HidController& controller, Clock& clock, QWidget* parent)
    : QWidget(parent),
      jv1(controller),
      openUrl_([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      startMove_([this] {
          if (QWindow* handle = windowHandle()) handle->startSystemMove();
      }),
      frames_(FramePacer::framePeriod(*this)) {
    registerArtwork();
    setFileChooser({});
    setAsker({});
    // The installed icon when there is one, so the taskbar matches the menu.
    // Looking it up reads the whole icon theme index: after the first frame.
    first_paint::after(*this, [this] { setWindowIcon(QIcon::fromTheme("servoprog", QIcon(":/art/icon.svg"))); });
    buildLayout();

    tmr1 = new QTimer(this);
    tmr1->setObjectName("tmr1");
    tmr1->setInterval(300);
    log_ = std::make_unique<LogPanePort>(*cxm1);
    pollTimer_ = std::make_unique<TimerPort>(*tmr1);
    programmer_ = std::make_unique<Programmer>(controller, *this, *log_, *pollTimer_, clock);
    progress_ = std::make_unique<UpdateProgressView>(*cxm1, *status_);
    update_ = std::make_unique<FirmwareUpdate>(
        programmer_->updateLink(), *log_, *pollTimer_, *this, *progress_,
        std::vector<std::uint8_t>(cipher::kFirmwarePackageKey.begin(), cipher::kFirmwarePackageKey.end()));

    edits_ = std::make_unique<UnsavedEdits>(programmer_->settings(),
                                            [this](bool pending) { status_->showPending(pending); });
    bindings_ = std::make_unique<Bindings>(*this, programmer_->settings(), [this](SettingId id, double value) {
        edits_->whileEditing([&] { programmer_->changeSetting(id, value); });
    });
    connectHandlers();
    control_help::describe(*this);
    FormCreate();
    vgscn1->read->setFocus();
    watchController();
}

void TForm1::setFileChooser(FileChooser chooser) {
    if (!chooser) chooser = [this](FileDialog dialog) { return runFileDialog(this, dialog); };
    chooseFile_ = std::move(chooser);
}

void TForm1::setAsker(Asker asker) {
    if (!asker) asker = [this](Question question, const QString& text) { return askInBox(this, question, text); };
    ask_ = std::move(asker);
}

TForm1::~TForm1() {
    FormDestroy();
}

namespace {
// A core error ends the handler that met it, in the error box; Qt's frames
// are not built to be unwound through.
void runGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const Error& e) {
        ServoApplication::showError(QString::fromUtf8(e.what()));
    }
}
}  // namespace

template <class Sender, class Signal>
void TForm1::route(Sender* sender, Signal signal, void (TForm1::*handler)()) {
    connect(sender, signal, this, [this, handler] {
        // A shortcut presses its button at once and clicks it a moment
        // later, by a timer that no input block stops: a click that comes
        // due while an update runs is input made during it, and is dropped
        // rather than sent to the bootloader between two packets.
        if (updateRunning()) return;
        runGuarded([this, handler] { (this->*handler)(); });
    });
}

void TForm1::connectHandlers() {
    connect(img1, &Picture::dragged, this, &TForm1::img1MouseDown);
    connect(img2, &Picture::dragged, this, &TForm1::img1MouseDown);
    route(img2, &Picture::clicked, &TForm1::img2Click);
    route(img2, &Picture::doubleClicked, &TForm1::img2Click);
    route(img7, &Picture::clicked, &TForm1::img7Click);
    route(img8, &Picture::clicked, &TForm1::img8Click);
    route(vgscn1->read, &QAbstractButton::clicked, &TForm1::imgReadClick);
    route(vgscn1->write, &QAbstractButton::clicked, &TForm1::img5Click);
    route(vgscn1->open, &QAbstractButton::clicked, &TForm1::imgOpenClick);
    route(vgscn1->save, &QAbstractButton::clicked, &TForm1::imgSaveClick);
    route(vgscn1->upf, &QAbstractButton::clicked, &TForm1::imgUPFClick);
    route(vgscn1->exit, &QAbstractButton::clicked, &TForm1::imgExitClick);
    route(tmr1, &QTimer::timeout, &TForm1::tmr1Timer);
    connect(status_, &StatusLine::restoreRequested, this, [this](const QString& path) {
        if (updateRunning()) return;
        runGuarded([this, &path] { restoreBackup(path); });
    });
}

// The controller's first enumeration waits for the event loop, so devices
// that are already plugged in arrive the way later ones do.
void TForm1::watchController() {
    adapterEvents_ = std::make_unique<AdapterEvents>(jv1, *programmer_);
    if (jv1.eventFd() >= 0) {
        hotPlug_ = new QSocketNotifier(jv1.eventFd(), QSocketNotifier::Read, this);
        connect(hotPlug_, &QSocketNotifier::activated, this, [this] { runGuarded([this] { jv1.processPendingEvents(); }); });
    }
    QTimer::singleShot(0, this, [this] { runGuarded([this] { jv1.start(); }); });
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
    // The stand-in face runs a little wider than the design face.
    for (QCheckBox* c : {a.ckOLpro, a.ckSoftStart, a.ckInv, a.ckNB, a.ckSSR})
        c->resize(std::max(c->width(), c->sizeHint().width()), c->height());

    QFont list = a.cbbLostPPM->font();
    list.setFamily(theme::displayFace);
    a.cbbLostPPM->setFont(list);
    // The open list too: Qt widens it to the longest item as measured in the
    // box's face, and the list's own wider face would cut that item short.
    a.cbbLostPPM->view()->setFont(list);
    QFont info = a.cxlblServoName->font();
    info.setFamily(theme::displayFace);
    for (QLabel* l : {a.cxlblServoName, a.cxlblManuf, a.cxlblFirm}) {
        l->setFont(info);
        l->adjustSize();
    }

    move(openingPosition(size()));
    programmer_->ShowConnection(false);
    cxm1->clear();
}

namespace {
// Along one axis: `wanted` where the window fits there, otherwise as close to
// it as keeps the window inside the area, and at the area's start where the
// window is longer than the area.
int placeWithin(int wanted, int length, int areaStart, int areaLength) {
    return std::max(areaStart, std::min(wanted, areaStart + areaLength - length));
}
}  // namespace

QPoint TForm1::openingPosition(QSize size) {
    const QPoint designed(200, 200);
    const QScreen* screen = QGuiApplication::screenAt(designed);
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return designed;
    // The available area leaves out the desktop's panels.
    const QRect area = screen->availableGeometry();
    return {placeWithin(designed.x(), size.width(), area.x(), area.width()),
            placeWithin(designed.y(), size.height(), area.y(), area.height())};
}

void TForm1::FormDestroy() { programmer_->release(); }

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing mid-update would leave the servo half-flashed.
    if (updateRunning()) {
        event->ignore();
        return;
    }
    // The Exit button takes the focus and so a value still being typed in
    // its field; the desktop's close request leaves the focus where it is.
    for (QWidget* w = focusWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* typing = qobject_cast<QAbstractSpinBox*>(w)) {
            typing->interpretText();
            break;
        }
    }
    if (edits_->pending() &&
        !ask_(Question::LeaveWithoutSaving,
              "The editor holds values that are neither written to the servo nor saved to a file.\n"
              "Leave without saving them?")) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::img1MouseDown(Qt::MouseButton) {
    // Any button moves the window, as a press on a caption would; the window
    // system then follows the mouse until the button is released.
    startMove_();
}

void TForm1::img2Click() { openLink(settings::Link::Home); }
void TForm1::img7Click() { openLink(settings::Link::Community); }
void TForm1::img8Click() { openLink(settings::Link::Videos); }

void TForm1::openLink(settings::Link link) {
    const QUrl url = settings::linkAddress(link);
    if (!url.isEmpty()) openUrl_(url);
}

void TForm1::imgReadClick() {
    edits_->whileShowing([this] { programmer_->read(); });
}

namespace {

// The user's backup folder, remembering the backup it kept for the banner
// however the Write then ends.
class NotedBackups : public BackupPort {
public:
    KeptBackup keep(const ParameterImage& image, const ServoInfo& servo) override {
        kept = store_.keep(image, servo);
        return *kept;
    }
    std::optional<KeptBackup> kept;

private:
    BackupStore store_;
};

}  // namespace

void TForm1::img5Click() {
    // The backup is kept between the Write's read-back and its write, so a
    // backup that cannot be written stops it before the servo changes.
    const auto result = safeWriteNoted({std::nullopt, false, {}});
    // What the servo now holds is what the editor shows.
    if (result && result->status == SafeWriteStatus::Written &&
        programmer_->state().Family == ServoFamily::FamilyA)
        edits_->kept();
}

std::optional<SafeWriteResult> TForm1::safeWriteNoted(const SafeWriteRequest& request) {
    std::optional<NotedBackups> backups;
    SafeWriteResult result;
    try {
        backups.emplace();
        result = safeWrite(*programmer_, *backups, request);
    } catch (const BackupError& e) {
        status_->showBackupFailed(QString::fromStdString(e.what()));
        return std::nullopt;
    } catch (...) {
        // A backup kept before the Write failed is still the way back.
        if (backups && backups->kept) status_->showBackup(QString::fromStdString(backups->kept->location));
        throw;
    }
    if (result.status == SafeWriteStatus::BackupFailed) status_->showBackupFailed(QString::fromStdString(result.problem));
    if (result.backup) status_->showBackup(QString::fromStdString(result.backup->location));
    return result;
}

void TForm1::restoreBackup(const QString& path) {
    const auto entry = BackupStore::entryOf(path.toStdString());
    if (!entry) throw Error(ErrorKind::Refused, "Not a backup: " + path.toStdString(), path.toStdString());
    const ParameterImage image = BackupStore::image(*entry);
    const QDateTime made = QDateTime::fromSecsSinceEpoch(entry->time.time_since_epoch().count());
    const QString question = QString("Write the backup of servo %1 kept on %2 back to the servo?\n"
                                     "What the servo holds now is kept as a backup first.")
                                 .arg(QString::fromStdString(servoName(image)),
                                      QLocale().toString(made, QLocale::ShortFormat));
    if (!ask_(Question::RestoreBackup, question)) return;
    std::optional<SafeWriteResult> result;
    edits_->whileShowing([&] { result = safeWriteNoted({RestoreSource{image, entry->family, false}, true, {}}); });
    if (!result) return;
    const std::string backupOf = "The backup is of servo " + servoDescription(image);
    switch (result->status) {
    case SafeWriteStatus::Written:
        // The editor shows what the servo now holds.
        edits_->kept();
        return;
    case SafeWriteStatus::OtherFamily:
        throw Error(ErrorKind::Refused, backupOf + ", a servo of family " + entry->family +
                                            "; the servo on the adapter is of family " +
                                            familyName(result->servo.family) + ". Nothing was written.");
    case SafeWriteStatus::OtherServo:
        throw Error(ErrorKind::Refused, backupOf + "; the servo on the adapter is " +
                                            servoDescription(result->servoBefore) + ". Nothing was written.");
    case SafeWriteStatus::ReadBackFailed:
        throw Error(ErrorKind::Device, "The servo could not be read back to verify the restore.");
    case SafeWriteStatus::VerifyFailed:
        throw Error(ErrorKind::Device,
                    "The servo holds other bytes than the backup's. What it held before is kept in " +
                        result->backup->location + ".");
    case SafeWriteStatus::NotWritten:  // the log says why
    case SafeWriteStatus::BackupFailed: return;
    }
}

void TForm1::imgOpenClick() {
    // The poll goes on while the dialog is open, so it is part of the show.
    edits_->whileShowing([this] {
        const auto file = files_.open(FileDialog::OpenConfig);
        if (!file) return;
        programmer_->open(file->toStdString());
        status_->showFile(*file);
    });
}

void TForm1::imgSaveClick() {
    const auto file = files_.save();
    if (!file) return;
    programmer_->save(file->toStdString());
    status_->showFile(*file);
    // Only a family-A servo's save takes the editor's values into the file.
    if (programmer_->state().Family == ServoFamily::FamilyA) edits_->kept();
}

void TForm1::tmr1Timer() {
    edits_->whileShowing([this] { programmer_->pollTick(); });
}

void TForm1::imgUPFClick() {
    update_->setPackageKey(packageKey());
    frames_.start();
    std::optional<UpdateResult> result;
    {
        const UpdateSession session(*this, *rzpnl1, *status_);
        result = update_->run();
    }
    // The line keeps the full bar and the log's closing line in sight.
    if (result->outcome == UpdateOutcome::Done)
        status_->showUpdated(QString::fromStdString(closingLines(*result).front()));
}

void TForm1::imgExitClick() {
    close();
}

std::vector<std::uint8_t> TForm1::packageKey() {
    try {
        return cipher::parsePackageKey(settings::packageKeyHex().toStdString());
    } catch (const cipher::PackageKeyError& e) {
        const std::string setting = "update/packageKey";
        throw cipher::PackageKeyError("The firmware package key setting " + setting + " " + e.what() + ".", setting);
    }
}

void TForm1::showConnection(bool connected) {
    Picture* shown = connected ? imgConn : imgNoConn;
    (connected ? imgNoConn : imgConn)->hide();
    shown->show();
    shown->move(8, shown->y());
}

void TForm1::showFamilyAPage() { cxpgcntrl1->setCurrentWidget(tsFamilyA); }

void TForm1::showSettings() {
    bindings_->refresh();
    const InfoLines lineA = infoLines(programmer_->shownServo().familyA);
    const InfoLines lineB = infoLines(programmer_->shownServo().familyB);
    // A label with no line keeps its caption.
    for (auto [label, line] : {std::pair{a.cxlblServoName, &lineA.name}, {a.cxlblManuf, &lineA.manufacture},
                               {a.cxlblFirm, &lineA.firmware}, {b.cxlbl5, &lineB.name}, {b.cxlbl6, &lineB.manufacture},
                               {b.cxlbl7, &lineB.firmware}}) {
        if (*line) label->setText(QString::fromStdString(**line));
        label->adjustSize();
    }
}

std::optional<PackageChoice> TForm1::choosePackage() {
    if (auto file = files_.open(FileDialog::OpenPackage)) return std::filesystem::path(file->toStdString());
    return std::nullopt;
}

void TForm1::betweenPackets() {
    // The desktop keeps seeing a live window, a frame at a time from the
    // click on: what the packets changed meanwhile is painted then, and an
    // update that ends within its first frame is painted once, at its end.
    // Input is taken from the window system here only to be dropped by the
    // update's InputBlock: left queued it would run once the update ends.
    // Hot-plug events wait for the end.
    if (!frames_.due()) return;
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
}

