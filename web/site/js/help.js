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

const powerTip =
  "Sets the motor's drive power from 39.2 % to 100 %: more power gives more torque and speed and draws more current.";
const inversionTip = "Reverses the servo's direction of rotation for the same signal.";

// Form name: [accessible name, tooltip]. A command's shortcut is added to
// its tooltip.
export const help = {
  vgbtnRead: ['Read', 'Reads the parameters of the servo on the adapter into the editor.'],
  vgbtnWrite: ['Write', "Writes the editor's values to the servo on the adapter."],
  vgbtnOpen: ['Open', 'Loads parameters from a .svo servo configuration file into the editor.'],
  vgbtnSave: ['Save', "Saves the editor's values to a .svo servo configuration file."],
  vgbtnUPF: ['Firmware update',
    "Updates the servo's firmware from an encrypted .sfw package; keep the adapter and the servo plugged in until it ends."],
  vgbtnExit: ['Exit', 'Closes servoprog and lets go of the adapter.'],

  rztrAngle: ['Servo angle',
    'Sets how far the servo turns from one end of the stick travel to the other, from 0 to 255 (no unit).'],
  rztrNeutral: ['Servo neutral', "Shifts the servo's centre position by -128 to 127 steps, 0 being the factory centre."],
  rztrPWM: ['PWM power', powerTip],
  rztrDamping: ['Damping factor',
    'Sets how strongly the servo brakes as it reaches its position, from 50 to 600 (no unit): more damping, less overshoot.'],
  rztrSensi: ['Sensitivity', 'Sets how small a change of the signal the servo follows, in four steps from Ultra High to Low.'],
  ckSoftStart: ['Soft start', 'Makes the servo move slowly to its first position after power-up instead of jumping there.'],
  ckInv: ['Inversion', inversionTip],
  ckNB: ['Narrow band',
    'Makes the servo take narrow-band signals of 450 to 1050 µs instead of the standard range, and halves the angle to match.'],
  ckSSR: ['SANWA SSR',
    'Makes the servo take SANWA SSR signals of 130 to 470 µs instead of the standard range, and divides the angle by 2.47 to match.'],
  cbbLostPPM: ['Lose PPM protect',
    'Chooses what the servo does when its signal is lost: go limp (Release), hold its position (Keep Position) or return to the centre (Go Neutral Position).'],
  ckOLpro: ['Over load protect', 'Lets a stalled servo lower its power in the three levels below, to spare its motor.'],
  edtL1Time: ['Level 1 time', 'Sets how long, from 0 to 10.5 s, the servo may stall before it drops to the level 1 power.'],
  edtL1PWM: ['Level 1 power', 'Sets the power the servo keeps at overload level 1, from 29 % to 100 %.'],
  edtL2Time: ['Level 2 time', 'Sets how long, from 0 to 10.5 s, the servo may stall before it drops to the level 2 power.'],
  edtL2PWM: ['Level 2 power', 'Sets the power the servo keeps at overload level 2, from 29 % to 100 %.'],
  edtL3Time: ['Level 3 time', 'Sets how long, from 0 to 10.5 s, the servo may stall before it drops to the level 3 power.'],
  edtL3PWM: ['Level 3 power', 'Sets the power the servo keeps at overload level 3, from 29 % to 100 %.'],

  rztr2: ['ProPTL', "Sets the servo's protection time (ProPTL), from 0.0 to 25.5 s."],
  rztr3: ['PWM power', powerTip],
  ck1: ['Inversion', inversionTip],

  cxm1: ['Message log', 'Shows what the adapter, the servo and each command report, the newest line last.'],
  img2: ['Home page', 'Opens the servoprog home page in a new tab.'],
  img7: ['Community page', 'Opens the servoprog community page in a new tab.'],
  img8: ['Video channel', 'Opens the servoprog video channel in a new tab.'],
};

// Gives every control its accessible name and tooltip.
export function describe(root) {
  for (const [id, [name, tip]] of Object.entries(help)) {
    const control = root.querySelector('#' + id);
    if (!control) continue;
    const key = shortcuts[id];
    control.setAttribute('aria-label', name);
    control.title = key ? `${tip} (${shortcutText(key)})` : tip;
    if (key) control.setAttribute('aria-keyshortcuts', shortcutText(key).replace('Cmd', 'Meta'));
  }
}
