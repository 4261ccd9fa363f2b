// The status line over the bottom banner: at rest the hint for a new user,
// with the .svo file last opened or saved at its right end and a mark while
// the editor holds values kept nowhere; during a firmware update what is
// happening and the update's progress; after a Write the backup it kept.

const choosing = 'Choosing the firmware package to flash...';
const updating = 'Updating the firmware: do not unplug the adapter or the servo.';
const hintText = 'Plug the adapter in, then the servo. Read, edit, Write.';

const $ = (id) => document.getElementById(id);

export class StatusLine {
  constructor({ onBackup }) {
    this.hint = $('lblHint');
    this.file = $('lblFile');
    this.pending = $('lblPending');
    this.bar = $('pbUpdate');
    this.note = $('lblUpdateNote');
    this.hint.addEventListener('click', () => { if (this.backupName) onBackup(this.backupName); });
  }

  beginUpdate() {
    this.updating = true;
    this.bar.value = 0;
    for (const e of [this.hint, this.file, this.pending, this.bar]) e.hidden = true;
    this.showNote(choosing, 8);
  }

  showProgress(percent) {
    if (this.bar.hidden) {
      this.bar.hidden = false;
      this.showNote(updating, 168);
    }
    this.bar.value = percent;
  }

  endUpdate() {
    this.updating = false;
    this.bar.hidden = true;
    this.note.hidden = true;
    this.hint.hidden = false;
    this.file.hidden = false;
    this.pending.hidden = !this.pendingShown;
  }

  // The full bar and the update's closing log line, in the hint's place.
  showUpdated(closingLine) {
    this.hint.hidden = true;
    this.bar.value = 100;
    this.bar.hidden = false;
    this.showNote(closingLine, 168);
  }

  showNote(text, left) {
    this.note.textContent = text;
    this.note.style.left = left + 'px';
    this.note.hidden = false;
  }

  showFile(name) {
    this.file.textContent = name;
    this.file.title = name;
  }

  showPending(pending) {
    this.pendingShown = pending;
    this.pending.hidden = !pending || this.updating;
    this.file.classList.toggle('with-pending', pending);
  }

  // After a Write: the backup it kept (a click lists the backups), or why
  // it wrote nothing.
  showBackup(name) {
    this.endUpdate();
    this.backupName = name;
    this.hint.textContent = 'Backup: ' + name;
    this.hint.title = 'Kept in this browser before the Write: click to list the backups, download one or restore it.';
    this.hint.classList.add('backup');
  }

  showBackupFailed(reason) {
    this.endUpdate();
    this.backupName = null;
    this.hint.textContent = 'Nothing written: no backup could be kept';
    this.hint.title = reason;
    this.hint.classList.remove('backup');
  }

  reset() {
    this.backupName = null;
    this.hint.textContent = hintText;
    this.hint.title = '';
    this.hint.classList.remove('backup');
  }
}
