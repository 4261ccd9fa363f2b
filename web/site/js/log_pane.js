// The message log `cxm1`: one line per message, the newest last. It stays an
// ordinary editable pane, as in the window; the core's lines are appended.
export class LogPane {
  constructor(pane) {
    this.pane = pane;
    pane.value = '';
  }

  lines() { return this.pane.value === '' ? [] : this.pane.value.split('\n'); }
  lastLine() { return this.lines().at(-1) ?? ''; }

  append(line) {
    this.pane.value += (this.pane.value === '' ? '' : '\n') + line;
    this.pane.scrollTop = this.pane.scrollHeight;
  }

  clear() { this.pane.value = ''; }

  deleteLast() {
    const lines = this.lines();
    lines.pop();
    this.pane.value = lines.join('\n');
  }
}
