// The status line over the bottom banner. At rest it shows the hint for a
// new user and, at its right end, the name of the .svo file last opened or
// saved with a mark while the editor holds values kept nowhere. While a
// firmware update runs it says what is happening: that a package is being
// chosen while its dialog is open, then the update's progress bar (0 to
// 100 %) and a note not to unplug anything, which stay in sight when the
// log's last line has moved on; after a successful update, the full bar and
// the log's closing line.
//
// It lies on the banner as its child and takes no clicks: presses, drags
// and double clicks go on to the banner, which drags the window and opens
// the home page. Only its names show their tooltips, where the banner's
// own would show otherwise, and a backup's name offers "Restore this
// backup" in its context menu.
#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QProgressBar;

class StatusLine : public QWidget {
    Q_OBJECT
public:
    // `banner` is the bottom banner picture, laid out already.
    explicit StatusLine(QWidget* banner);

    // In place of the hint: that a package is being chosen.
    void beginUpdate();
    // The progress bar and the note not to unplug anything.
    void showProgress(int percent);
    // Back to the hint.
    void endUpdate();
    // After endUpdate, in the hint's place until the next update or backup
    // note: the bar at 100 % and `closingLine`, the update's last log line.
    void showUpdated(const QString& closingLine);

    // The file last opened or saved; its name shows, its path in the tooltip.
    void showFile(const QString& path);
    // Whether the mark shows.
    void showPending(bool pending);

    // In the hint's place after a Write: the backup it kept of what the
    // servo held (its name, its path in the tooltip), or why it wrote
    // nothing when no backup could be kept (the reason in the tooltip).
    void showBackup(const QString& path);
    void showBackupFailed(const QString& reason);

signals:
    // "Restore this backup" was chosen on the backup shown.
    void restoreRequested(const QString& path);

private:
    void placeFile();
    void showNote(const QString& text, int left, int right);

    QLabel* hint_;
    QProgressBar* progress_;
    QLabel* note_;
    QLabel* file_;
    QLabel* pending_;
    QAction* restore_;
    QString filePath_;
    QString backupPath_;
    bool pendingShown_ = false;
    bool progressShown_ = false;  // showProgress ran since beginUpdate
    bool updating_ = false;  // from beginUpdate to endUpdate
};
