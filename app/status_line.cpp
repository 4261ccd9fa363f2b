#include "status_line.h"

#include "theme.h"

#include <QLabel>
#include <QProgressBar>

namespace {
QLabel* line(QWidget* parent, const char* name, const QString& text, int x) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(theme::displayFont(13, false));
    l->setGeometry(x, 0, parent->width() - x, parent->height());
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}
}  // namespace

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
    setObjectName("bannerStatus");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(40, 548, 552, 25);

    hint_ = line(this, "lblHint", "Plug the adapter in, then the servo. Read, edit, Write.", 8);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("pbUpdate");
    progress_->setGeometry(8, 5, 150, 15);
    progress_->setRange(0, 100);
    progress_->setFont(theme::displayFont(12));
    progress_->setAccessibleName("Firmware update progress");
    note_ = line(this, "lblUpdateNote", "Updating the firmware: do not unplug the adapter or the servo.", 168);
    note_->setFont(theme::displayFont(13));
    endUpdate();
}

void StatusLine::beginUpdate() {
    progressShown_ = false;
    progress_->setValue(0);
    hint_->hide();
    progress_->show();
    note_->show();
}

void StatusLine::showProgress(int percent) {
    progressShown_ = true;
    progress_->setValue(percent);
    progress_->repaint();
}

void StatusLine::endUpdate() {
    progress_->hide();
    note_->hide();
    hint_->show();
}
