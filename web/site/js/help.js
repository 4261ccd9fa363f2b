// The controls' tooltips and the commands' keyboard shortcuts.
//
// The window's shortcuts Ctrl+R, Ctrl+W and Ctrl+Q belong to the browser
// (reload, close the tab, quit), and Ctrl+U shows a page's source in Chrome
// and Edge. Open and Save keep Ctrl+O and Ctrl+S (Cmd on a Mac), which a page
// may take over; Read, Write, the update and Exit use Alt+Shift (Option+Shift
// on a Mac) with their letter, which neither Chrome nor Edge uses on Windows,
// macOS or Linux. Keys are matched by their place (`code`), so a layout or
// the Option key's special characters do not change them.

const isMac = /Mac|iPhone|iPad/.test(navigator.platform || navigator.userAgent);

export const shortcuts = {
  vgbtnRead: { code: 'KeyR', alt: true, shift: true },
  vgbtnWrite: { code: 'KeyW', alt: true, shift: true },
  vgbtnOpen: { code: 'KeyO', primary: true },
  vgbtnSave: { code: 'KeyS', primary: true },
  vgbtnUPF: { code: 'KeyU', alt: true, shift: true },
  vgbtnExit: { code: 'KeyX', alt: true, shift: true },
};

export function shortcutText(key) {
  const parts = [];
  if (key.primary) parts.push(isMac ? 'Cmd' : 'Ctrl');
  if (key.alt) parts.push(isMac ? 'Option' : 'Alt');
  if (key.shift) parts.push('Shift');
  parts.push(key.code.replace('Key', ''));
  return parts.join('+');
}

export function matches(key, event) {
  const primary = isMac ? event.metaKey : event.ctrlKey;
  const other = isMac ? event.ctrlKey : event.metaKey;
  return event.code === key.code && primary === !!key.primary && event.altKey === !!key.alt &&
    event.shiftKey === !!key.shift && !other;
}

// Form name: [accessible name, tooltip] of the controls that are not
// settings (the settings' come with the core's registry). A command's
// shortcut is added to its tooltip.
export const help = {
  vgbtnRead: ['Read', 'Reads the parameters of the servo on the adapter into the editor.'],
  vgbtnWrite: ['Write', "Writes the editor's values to the servo on the adapter."],
  vgbtnOpen: ['Open', 'Loads parameters from a .svo servo configuration file into the editor.'],
  vgbtnSave: ['Save', "Saves the editor's values to a .svo servo configuration file."],
  vgbtnUPF: ['Firmware update',
    "Updates the servo's firmware from an encrypted .sfw package; keep the adapter and the servo plugged in until it ends."],
  vgbtnExit: ['Exit', 'Closes servoprog and lets go of the adapter.'],

  cxm1: ['Message log', 'Shows what the adapter, the servo and each command report, the newest line last.'],
  img2: ['Home page', 'Opens the servoprog home page in a new tab.'],
  img7: ['Community page', 'Opens the servoprog community page in a new tab.'],
  img8: ['Video channel', 'Opens the servoprog video channel in a new tab.'],
};

// Gives every control its accessible name and tooltip: the settings' from
// the core's registry, as the window gives them.
export function describe(root, registry) {
  const settings = registry.filter((entry) => entry.help).map((entry) => [entry.id, [entry.help.spoken, entry.help.tip]]);
  const all = [...Object.entries(help), ...settings];
  for (const [id, [name, tip]] of all) {
    const control = root.querySelector('#' + id);
    if (!control) continue;
    const key = shortcuts[id];
    control.setAttribute('aria-label', name);
    control.title = key ? `${tip} (${shortcutText(key)})` : tip;
    if (key) control.setAttribute('aria-keyshortcuts', shortcutText(key).replace('Cmd', 'Meta'));
  }
}
