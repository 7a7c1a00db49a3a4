// Date entry and file upload: the two inputs with their own little machinery.

import { h, text } from './dom.js';
import { fileSize, t } from './texts.js';
import { Control } from './base.js';

// Reads what a user typed as a date: yyyy-mm-dd, yyyy/mm/dd, dd/mm/yyyy or dd-mm-yyyy, with
// Latin or Arabic-Indic digits. Returns `yyyy-mm-dd`, '' for an empty field, null when the
// text is not a real date.
export function parseDate(input) {
  const s = text(input)
    .trim()
    .replace(/[٠-٩]/g, (d) => String(d.charCodeAt(0) - 0x660))
    .replace(/[۰-۹]/g, (d) => String(d.charCodeAt(0) - 0x6f0));
  if (!s) return '';
  let m = /^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})$/.exec(s);
  let y, mo, d;
  if (m) [, y, mo, d] = m;
  else if ((m = /^(\d{1,2})[-/.](\d{1,2})[-/.](\d{4})$/.exec(s))) [, d, mo, y] = m;
  else return null;
  const date = new Date(Date.UTC(Number(y), Number(mo) - 1, Number(d)));
  if (date.getUTCFullYear() !== Number(y) || date.getUTCMonth() !== Number(mo) - 1 || date.getUTCDate() !== Number(d)) return null;
  return `${y.padStart(4, '0')}-${mo.padStart(2, '0')}-${d.padStart(2, '0')}`;
}

export class DateControl extends Control {
  build() {
    this.input = h('input', { class: 'qm-input qm-date-text', type: 'text', inputmode: 'numeric', autocomplete: 'off', placeholder: 'yyyy-mm-dd', dir: 'ltr' });
    this.hijri = h('span', { class: 'qm-date-hijri', hidden: true });
    this.native = h('input', { class: 'qm-date-native', type: 'date', tabindex: '-1', 'aria-hidden': 'true' });
    this.button = h('button', { class: 'qm-date-button', type: 'button', 'aria-label': t('calendar'), title: t('calendar') });
    this.button.append(calendarIcon());
    this.input.addEventListener('input', () => {
      this.input.removeAttribute('aria-invalid');
      const parsed = parseDate(this.input.value);
      this.dirty = parsed !== null && parsed !== this.sent;
    });
    this.input.addEventListener('change', () => this.commit());
    this.button.addEventListener('click', () => this.openCalendar());
    this.native.addEventListener('change', () => {
      this.input.value = this.native.value;
      this.commit();
      this.input.focus();
    });
    return h('div', null, h('div', { class: 'qm-date-field' }, this.input, this.native, this.button), this.hijri);
  }

  inputs() {
    return [this.input, this.button];
  }

  focusTarget() {
    return this.input;
  }

  update(props) {
    const p = this.props;
    if ('value' in props) {
      const value = parseDate(p.value) || '';
      this.input.value = value;
      this.native.value = value;
      this.sent = value;
      this.dirty = false;
      this.input.removeAttribute('aria-invalid');
    }
    if ('hijri' in props) {
      this.hijri.textContent = text(p.hijri);
      this.hijri.hidden = !text(p.hijri);
    }
    if ('readOnly' in props) {
      this.input.readOnly = !!p.readOnly;
      this.button.disabled = !!p.readOnly || p.enabled === false;
    }
    if ('caption' in props || 'hint' in props) this.input.setAttribute('aria-label', text(p.caption || p.hint));
  }

  value() {
    return parseDate(this.input.value) ?? this.sent ?? '';
  }

  commit() {
    const parsed = parseDate(this.input.value);
    if (parsed === null) {
      this.input.setAttribute('aria-invalid', 'true');
      this.dirty = false;
      return;
    }
    this.input.value = parsed;
    this.native.value = parsed;
    if (parsed === this.sent) return;
    this.sent = parsed;
    this.dirty = true;
    if (this.handles('change')) {
      this.dirty = false;
      this.app.send(this.id, 'change', { value: parsed });
    }
  }

  onKey(e) {
    if (e.key === 'Enter') this.commit();
    return super.onKey(e);
  }

  // The server's own calendar (Gregorian and Hijri) when it offers one, else the browser's.
  openCalendar() {
    if (this.props.readOnly || !this.isEnabled()) return;
    if (Array.isArray(this.props.events) && this.props.events.includes('pick')) {
      this.commit();
      this.app.send(this.id, 'pick', {});
      return;
    }
    try {
      this.native.showPicker();
    } catch {
      this.native.focus();
    }
  }
}

function calendarIcon() {
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('aria-hidden', 'true');
  for (const [tag, attrs] of [
    ['rect', { x: 3.5, y: 5, width: 17, height: 15.5, rx: 2 }],
    ['path', { d: 'M3.5 10h17M8 3v4M16 3v4' }],
  ]) {
    const node = document.createElementNS(ns, tag);
    for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, String(v));
    svg.append(node);
  }
  return svg;
}

export class UploadControl extends Control {
  build() {
    this.picker = h('input', { type: 'file', class: 'qm-upload-input', id: `${this.id}-file`, tabindex: '-1' });
    this.chooseButton = h('button', { type: 'button', class: 'qm-btn qm-upload-choose' });
    this.dropText = h('span', { class: 'qm-upload-drop' });
    this.bar = h('div', { class: 'qm-progress-bar' });
    this.progress = h('div', { class: 'qm-progress qm-upload-progress', role: 'progressbar', hidden: true }, this.bar);
    this.status = h('div', { class: 'qm-upload-status', role: 'status', 'aria-live': 'polite' });
    this.chooseButton.addEventListener('click', () => this.picker.click());
    this.picker.addEventListener('change', () => {
      const files = [...this.picker.files];
      this.picker.value = '';
      this.send(files);
    });
    const zone = h('div', { class: 'qm-upload-zone' }, this.chooseButton, this.dropText, this.picker);
    zone.addEventListener('dragover', (e) => {
      e.preventDefault();
      zone.classList.add('qm-drag');
    });
    zone.addEventListener('dragleave', () => zone.classList.remove('qm-drag'));
    zone.addEventListener('drop', (e) => {
      e.preventDefault();
      zone.classList.remove('qm-drag');
      this.send([...(e.dataTransfer?.files || [])]);
    });
    return h('div', null, zone, this.progress, this.status);
  }

  inputs() {
    return [this.chooseButton, this.picker];
  }

  focusTarget() {
    return this.chooseButton;
  }

  // Server texts (title, browse, uploading, tooLarge) win over the renderer's own.
  text(key, vars) {
    const server = { choose: 'browse', chooseMany: 'browse', drop: 'title', progress: 'uploading', tooLarge: 'tooLarge' };
    const own = { choose: 'uploadChoose', chooseMany: 'uploadChooseMany', drop: 'uploadDrop', progress: 'uploadProgress', done: 'uploadDone', failed: 'uploadFailed', tooLarge: 'uploadTooLarge' };
    const s = this.props.texts?.[server[key]];
    if (typeof s !== 'string' || !s) return t(own[key], vars);
    if (key === 'progress') return `${s} ${vars.percent}%`;
    if (key === 'tooLarge') return `${s}: ${vars.name} (${vars.size})`;
    return s;
  }

  update(props) {
    const p = this.props;
    if ('multiple' in props) this.picker.multiple = !!p.multiple;
    if ('accept' in props) {
      if (text(p.accept)) this.picker.accept = text(p.accept);
      else this.picker.removeAttribute('accept');
    }
    this.chooseButton.textContent = this.text(p.multiple ? 'chooseMany' : 'choose');
    this.dropText.textContent = this.text('drop');
    // The hidden picker and the bar are named for assistive technology like the button.
    this.picker.setAttribute('aria-label', this.chooseButton.textContent);
    this.progress.setAttribute('aria-label', this.text('drop'));
  }

  async send(files) {
    if (!files.length || !this.isEnabled() || this.busy) return;
    if (!this.props.multiple) files = files.slice(0, 1);
    const limit = Number(this.props.maxSize) || 0;
    const big = limit > 0 && files.find((f) => f.size > limit);
    if (big) {
      this.say(this.text('tooLarge', { name: big.name, size: fileSize(limit) }), 'error');
      return;
    }
    this.busy = true;
    this.progress.hidden = false;
    this.showProgress(0);
    try {
      await this.app.upload(this.id, files, (ratio) => this.showProgress(ratio));
      this.showProgress(1);
      this.say(this.text('done', { names: files.map((f) => f.name).join(this.isRtl() ? '، ' : ', ') }), 'ok');
    } catch {
      this.say(this.text('failed'), 'error');
    } finally {
      this.busy = false;
      setTimeout(() => {
        if (!this.busy) this.progress.hidden = true;
      }, 800);
    }
  }

  showProgress(ratio) {
    const percent = Math.round(ratio * 100);
    this.bar.style.width = `${percent}%`;
    this.progress.setAttribute('aria-valuenow', String(percent));
    if (ratio < 1) this.say(this.text('progress', { percent }), 'info');
  }

  say(message, level) {
    this.status.textContent = message;
    this.status.dataset.level = level;
  }
}
