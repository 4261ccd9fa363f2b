// The editor pages, built from the core's settings registry: each setting
// becomes the control its kind asks for, under its form name, at the place
// layout.js gives that name. What a control shows (value, label text,
// enabled) comes from the core's state; what the user does goes back to the
// core as a change, a typed text or spin steps, and the core answers with
// the state to show. The page keeps no rule of its own about any setting.
import { controls, groups, infoLabels, headings, pageIds } from './layout.js';

function place(element, [x, y], size) {
  element.style.left = x + 'px';
  element.style.top = y + 'px';
  if (size) {
    element.style.width = size[0] + 'px';
    element.style.height = size[1] + 'px';
  }
  return element;
}

function make(tag, props = {}) {
  return Object.assign(document.createElement(tag), props);
}

export class Editor {
  // `actions`: change(entry, value), enter(entry, typed), step(entry, steps);
  // each returns a promise of the state to show.
  constructor(registry, actions) {
    this.registry = registry;
    this.actions = actions;
    this.parts = new Map();  // entry -> {control, label, box}
    for (const [id, group] of Object.entries(groups)) {
      const box = place(make('div', { id, className: 'group' }), group.at, group.size);
      if (group.title) box.append(make('span', { className: 'title info', textContent: group.title }));
      this.pageOf(group.page).append(box);
    }
    for (const [id, heading] of Object.entries(headings))
      this.pageOf(heading.page).append(place(make('div', { id, className: 'heading', textContent: heading.text }), heading.at));
    for (const [id, info] of Object.entries(infoLabels))
      document.getElementById(info.parent).append(place(make('div', { id, className: 'info', textContent: info.text }), info.at));
    for (const entry of registry) this.build(entry);
  }

  pageOf(page) { return document.getElementById(pageIds[page]); }

  build(entry) {
    const where = controls[entry.control];
    if (!where) throw new Error(`the page has no place for the control ${entry.control}`);
    const parent = where.parent ? document.getElementById(where.parent) : this.pageOf(entry.page);
    const part = { entry };
    switch (entry.kind) {
      case 'range': part.control = this.trackBar(entry); break;
      case 'flag': part.control = this.checkBox(entry); break;
      case 'choice': part.control = this.comboBox(entry); break;
      default: part.control = this.spinEdit(entry); break;
    }
    part.box = entry.kind === 'flag' ? part.control.parentElement : part.control;
    parent.append(place(part.box, where.at, where.size));
    if (entry.label?.control && where.label) {
      part.label = place(make('div', { id: entry.label.control, className: 'value-label' }), where.label);
      parent.append(part.label);
    }
    if (where.caption)
      parent.append(place(make('div', { id: where.caption.id, className: 'caption', textContent: entry.caption }), where.caption.at));
    if (where.hidden) {
      part.box.hidden = true;
      if (part.label) part.label.hidden = true;
    }
    this.parts.set(entry, part);
  }

  trackBar(entry) {
    const bar = make('input', { id: entry.control, type: 'range', min: entry.min, max: entry.max, step: 1 });
    bar.addEventListener('input', () => {
      bar.style.setProperty('--fill', `${(100 * (bar.value - entry.min)) / (entry.max - entry.min)}%`);
      this.send(this.actions.change(entry, Number(bar.value)));
    });
    return bar;
  }

  checkBox(entry) {
    const box = make('input', { id: entry.control, type: 'checkbox' });
    const wrap = make('label', { className: 'check' });
    wrap.append(box, make('span', { textContent: entry.caption }));
    box.addEventListener('change', () => this.send(this.actions.change(entry, box.checked ? 1 : 0)));
    return box;
  }

  comboBox(entry) {
    const list = make('select', { id: entry.control });
    entry.words.forEach((word, index) => list.append(make('option', { value: index, textContent: word })));
    list.addEventListener('change', () => this.send(this.actions.change(entry, Number(list.value))));
    return list;
  }

  // A spin edit: typed text is taken on Enter or when the field is left,
  // the arrow keys and the wheel spin it by its step.
  spinEdit(entry) {
    const field = make('input', { id: entry.control, type: 'text', className: 'spin', inputMode: 'decimal',
      autocomplete: 'off', spellcheck: false });
    field.addEventListener('input', () => { field.dataset.typing = '1'; });
    const take = () => {
      if (!field.dataset.typing) return;
      delete field.dataset.typing;
      const typed = typedNumber(field.value);
      if (Number.isNaN(typed)) this.show(this.state);
      else this.send(this.actions.enter(entry, typed));
    };
    field.addEventListener('change', take);
    field.addEventListener('keydown', (event) => {
      const steps = { ArrowUp: 1, ArrowDown: -1, PageUp: 10, PageDown: -10 }[event.key];
      if (event.key === 'Enter') take();
      else if (event.key === 'Escape') { delete field.dataset.typing; this.show(this.state); }
      else if (steps) {
        event.preventDefault();
        take();
        this.send(this.actions.step(entry, steps));
      }
    });
    field.addEventListener('wheel', (event) => {
      if (document.activeElement !== field || field.disabled) return;
      event.preventDefault();
      this.send(this.actions.step(entry, event.deltaY < 0 ? 1 : -1));
    }, { passive: false });
    return field;
  }

  // Takes a value still being typed, as a command button's click does in
  // the window before its command runs.
  async takeTyping() {
    const field = document.activeElement;
    if (field?.classList.contains('spin') && field.dataset.typing) {
      const entry = [...this.parts.keys()].find((e) => e.control === field.id);
      delete field.dataset.typing;
      const typed = typedNumber(field.value);
      this.show(Number.isNaN(typed) ? this.state : await this.actions.enter(entry, typed));
    }
  }

  async send(pending) {
    this.show(await pending);
  }

  show(state) {
    if (!state) return;
    this.state = state;
    for (const [entry, part] of this.parts) {
      const value = state.settings[entry.id];
      const control = part.control;
      if (entry.kind === 'flag') {
        control.checked = value !== 0 && value !== false;
      } else if (entry.kind === 'range') {
        control.value = String(value);
        control.style.setProperty('--fill', `${(100 * (value - entry.min)) / (entry.max - entry.min)}%`);
      } else if (entry.kind === 'choice') {
        control.value = String(value);
      } else if (!control.dataset.typing) {
        control.value = shownText(entry, value);
      }
      const enabled = state.enabled[entry.id] !== false;
      control.disabled = !enabled;
      if (entry.kind === 'flag') part.box.classList.toggle('disabled', !enabled);
      if (part.label) part.label.textContent = state.labels[entry.label.control] ?? '';
    }
    for (const [id, text] of Object.entries(state.info ?? {})) {
      const label = document.getElementById(id);
      if (label) label.textContent = text;
    }
    document.getElementById('tsFamilyA').hidden = state.family === 'B';
    document.getElementById('tsFamilyB').hidden = state.family !== 'B';
  }
}

// A spin edit's text, as the registry's `shown` says (value * times / per
// with its decimals, then its suffix), as the window's spin edits show it.
function shownText(entry, value) {
  const { times, per, decimals, suffix } = entry.shown;
  return ((Number(value) * times) / per).toFixed(decimals) + suffix;
}

// The number in a spin edit's text, its unit left off ("2.3 S", "2.3", "2,3");
// NaN when there is none.
function typedNumber(text) {
  const number = text.trim().replace(',', '.').match(/^[-+]?(\d+\.?\d*|\.\d+)/);
  return number ? Number(number[0]) : NaN;
}
