// Where each control of the editor pages sits, in the window's own pixels,
// by its form name. The settings themselves (ranges, captions, words, label
// texts) come from the core's registry; this file only places them.
//
// The controls are listed in reading order, which is their Tab order, as
// the window's are made in it.
//
// `at` is the control's top left corner within its parent, `size` its width
// and height; a setting's caption label (`caption`) and value label
// (`label`) are placed beside it. `parent` names a group box of the page.

export const pageIds = { A: 'tsFamilyA', B: 'tsFamilyB' };

// Group boxes: positions within their page.
export const groups = {
  cxgrpbx2: { page: 'A', at: [312, 248], size: [201, 81] },
  cxgrpbx3: { page: 'B', at: [40, 56], size: [320, 120] },
  cxgrpbx4: { page: 'B', at: [40, 192], size: [320, 90], title: 'Servo Information' },
};

// The servo information labels, each in its group box, with the caption it
// shows before a servo has been read.
export const infoLabels = {
  cxlblServoName: { parent: 'cxgrpbx2', at: [8, 16], text: 'Servo Name:' },
  cxlblManuf: { parent: 'cxgrpbx2', at: [8, 36], text: 'Manufacture:' },
  cxlblFirm: { parent: 'cxgrpbx2', at: [8, 56], text: 'Firmware:' },
  cxlbl5: { parent: 'cxgrpbx4', at: [8, 24], text: 'Servo Name:' },
  cxlbl6: { parent: 'cxgrpbx4', at: [8, 44], text: 'Manufacture:' },
  cxlbl7: { parent: 'cxgrpbx4', at: [8, 64], text: 'Firmware:' },
};

// Headings that belong to the page, not to a setting.
export const headings = {
  cxlbl4: { page: 'B', at: [48, 24], text: 'Basic Parameter' },
};

const trackBar = [100, 25];
const spinEdit = [81, 23];

export const controls = {
  rztrAngle: { at: [208, 56], size: trackBar, label: [48, 56] },
  rztrNeutral: { at: [208, 81], size: trackBar, label: [48, 83] },
  rztrPWM: { at: [208, 105], size: trackBar, label: [48, 109] },
  rztrDamping: { at: [208, 130], size: trackBar, label: [48, 134] },
  rztrSensi: { at: [208, 155], size: trackBar, label: [48, 157] },
  // Never shown: the standard pulse range comes from the servo or a file.
  rztrPPM: { at: [352, 4], size: trackBar, label: [280, 8], hidden: true },

  ckSoftStart: { at: [368, 56], size: [115, 21] },
  ckInv: { at: [368, 80], size: [115, 21] },
  ckNB: { at: [368, 104], size: [115, 21] },
  ckSSR: { at: [368, 128], size: [115, 21] },
  cbbLostPPM: { at: [368, 176], size: [113, 23], caption: { id: 'lbl7', at: [368, 152] } },

  ckOLpro: { at: [48, 216], size: [137, 21] },
  edtL1Time: { at: [120, 244], size: spinEdit, caption: { id: 'lbl8', at: [48, 248] } },
  edtL1PWM: { at: [216, 244], size: spinEdit },
  edtL2Time: { at: [120, 268], size: spinEdit, caption: { id: 'lbl9', at: [48, 272] } },
  edtL2PWM: { at: [216, 268], size: spinEdit },
  edtL3Time: { at: [120, 292], size: spinEdit, caption: { id: 'lbl10', at: [48, 296] } },
  edtL3PWM: { at: [216, 292], size: spinEdit },

  rztr2: { parent: 'cxgrpbx3', at: [184, 16], size: trackBar, label: [24, 16] },
  rztr3: { parent: 'cxgrpbx3', at: [184, 49], size: trackBar, label: [24, 53] },
  ck1: { parent: 'cxgrpbx3', at: [24, 88], size: [115, 21] },
};

// The Tab order of the window: the command column, the editor's controls in
// reading order, then the log.
export const tabOrder = [
  'vgbtnRead', 'vgbtnWrite', 'vgbtnOpen', 'vgbtnSave', 'vgbtnUPF', 'vgbtnExit',
  ...Object.keys(controls).filter((id) => !controls[id].hidden),
  'cxm1',
];
