/*
 * Builds the status line from labels and a progress bar placed by fixed pixel geometry in a 552 by
 * 25 strip, and switches which of them show. An update runs beginUpdate, showProgress any number
 * of times, endUpdate and optionally showUpdated; updating_ keeps the pending mark hidden
 * meanwhile. placeFile lays out the file name and the mark from the right edge whenever the path,
 * the mark or the update state changes. showBackup and showBackupFailed end any update view and
 * rewrite the hint.
 */
#include "status_line.h"

#include "theme.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

namespace {
// The file name and the mark share the line's right part; the hint ends before it.
constexpr int kFileLeft = 312;
constexpr int kRightMargin = 14;
// Right of the progress bar.
constexpr int kNoteLeft = 168;
const char* const kChoosing = "Choosing the firmware package to flash...";
const char* const kUpdating = "Updating the firmware: do not unplug the adapter or the servo.";

// Each label spans from x to the parent's right edge at full height, so the parent's geometry must
// be set first; callers narrow it afterwards.
QLabel* line(QWidget* parent, const char* name, const QString& text, int x) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(theme::displayFont(13, false));
    l->setGeometry(x, 0, parent->width() - x, parent->height());
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}
}  // namespace

StatusLine::StatusLine(QWidget* banner) : QWidget(banner) {
    setObjectName("bannerStatus");
    // Its place on the page, which the banner's top left corner is not.
    setGeometry(QRect(40, 548, 552, 25).translated(-banner->pos()));

    hint_ = line(this, "lblHint", "Plug the adapter in, then the servo. Read, edit, Write.", 8);
    // 304 pixels (312 less 8), so the hint stops where the file name starts.
    hint_->resize(kFileLeft - 8, hint_->height());
    file_ = line(this, "lblFile", QString(), kFileLeft);
    file_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    file_->setAccessibleName("Servo configuration file");
    pending_ = line(this, "lblPending", "\u25CF not written or saved", kFileLeft);
    pending_->setFont(theme::displayFont(13));
    pending_->setAccessibleName("The editor holds values that are neither written to the servo nor saved");
    progress_ = new QProgressBar(this);
    progress_->setObjectName("pbUpdate");
    progress_->setGeometry(8, 5, 150, 15);
    progress_->setRange(0, 100);
    progress_->setFont(theme::displayFont(12));
    progress_->setAccessibleName("Firmware update progress");
    note_ = line(this, "lblUpdateNote", kUpdating, kNoteLeft);
    note_->setFont(theme::displayFont(13));
    pending_->hide();
    restore_ = new QAction("Restore this backup", hint_);
    restore_->setObjectName("actRestoreBackup");
    hint_->addAction(restore_);
    // Reads backupPath_ when triggered, so it emits the backup shown last.
    connect(restore_, &QAction::triggered, this, [this] { emit restoreRequested(backupPath_); });
    // Sets the resting state: bar and note hidden, hint and file name shown and placed.
    endUpdate();
}

void StatusLine::beginUpdate() {
    updating_ = true;
    progressShown_ = false;
    progress_->setValue(0);
    for (QWidget* w : {static_cast<QWidget*>(hint_), static_cast<QWidget*>(file_), static_cast<QWidget*>(pending_),
                       static_cast<QWidget*>(progress_)})
        w->setVisible(false);
    // The note spans from the hint's left edge, 8, to the full width, over the file name's place.
    showNote(kChoosing, hint_->x(), width());
}

void StatusLine::showProgress(int percent) {
    // Only the first call after beginUpdate swaps the note and shows the bar; later ones only move
    // the value.
    if (!progressShown_) {
        progressShown_ = true;
        showNote(kUpdating, kNoteLeft, width());
        progress_->show();
    }
    // Painted with the window's next frame: a bar whose text changes would
    // otherwise repaint itself and the banner under it at once, each percent.
    progress_->setUpdatesEnabled(false);
    progress_->setValue(percent);
    progress_->setUpdatesEnabled(true);
}

void StatusLine::endUpdate() {
    updating_ = false;
    progress_->hide();
    note_->hide();
    hint_->show();
    file_->show();
    // The hint keeps its last text; placeFile shows the mark again if one is pending, now that
    // updating_ is false.
    placeFile();
}

void StatusLine::showUpdated(const QString& closingLine) {
    hint_->hide();
    progress_->setValue(100);
    progress_->show();
    // The note runs from 168 to 312, ending where the file name, shown again by endUpdate, starts.
    showNote(closingLine, kNoteLeft, kFileLeft);
}

void StatusLine::showNote(const QString& text, int left, int right) {
    note_->setText(text);
    note_->setGeometry(left, 0, right - left, height());
    note_->show();
}

void StatusLine::showFile(const QString& path) {
    filePath_ = path;
    placeFile();
}

void StatusLine::showPending(bool pending) {
    pendingShown_ = pending;
    placeFile();
}

void StatusLine::showBackup(const QString& path) {
    endUpdate();
    hint_->setText(hint_->fontMetrics().elidedText("Backup: " + QFileInfo(path).fileName(), Qt::ElideMiddle,
                                                   hint_->width()));
    hint_->setToolTip(QDir::toNativeSeparators(path));
    backupPath_ = path;
    // The restore action shows as the hint's context menu only while a backup is shown.
    hint_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void StatusLine::showBackupFailed(const QString& reason) {
    endUpdate();
    hint_->setText("Nothing written: no backup could be kept");
    hint_->setToolTip(reason);
    backupPath_.clear();
    hint_->setContextMenuPolicy(Qt::DefaultContextMenu);
}

// The mark at the right end, the name before it, shortened in the middle
// when it does not fit.
void StatusLine::placeFile() {
    const bool pending = pendingShown_;
    // With the line's 552 pixel width, right is 538; a mark 120 wide then sits from 418 to 538,
    // and the name ends at 410, getting 98 pixels from 312.
    const int right = width() - kRightMargin;
    int nameRight = right;
    if (pending) {
        const int markWidth = pending_->sizeHint().width();
        pending_->setGeometry(right - markWidth, 0, markWidth, height());
        nameRight = right - markWidth - 8;
    }
    pending_->setVisible(pending && !updating_);
    file_->setGeometry(kFileLeft, 0, nameRight - kFileLeft, height());
    const QString name = QFileInfo(filePath_).fileName();
    file_->setText(file_->fontMetrics().elidedText(name, Qt::ElideMiddle, file_->width()));
    file_->setToolTip(QDir::toNativeSeparators(filePath_));
}
