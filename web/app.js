// The page's session: starts it, posts events in order, applies the operations of every
// answer, and keeps nothing of the business it draws.

import { h, keyArgs, safeUrl, text } from './dom.js';
import { setLanguage, t } from './texts.js';
import { createControl } from './controls.js';
import { showDialog, closeAllDialogs, topDialog, trapTab } from './dialogs.js';

const BUSY_DELAY_MS = 300;

class App {
  constructor(root) {
    this.root = root;
    this.controls = new Map();
    this.stack = []; // shown forms, bottom first
    this.timers = new Map();
    this.queue = [];
    this.sending = false;
    this.token = '';
    this.seq = 0;
    this.rtl = false;
    this.lang = 'en';
    this.generation = 0; // bumps on every new session; stale answers are dropped
    this.layoutPending = false;

    this.layer = h('div', { class: 'qm-layer' });
    this.busyBar = h('div', { class: 'qm-busy', role: 'progressbar', 'aria-hidden': 'true' });
    this.busyShield = h('div', { class: 'qm-busy-shield', hidden: true });
    this.busyLabel = h('div', { class: 'qm-busy-label', role: 'status', 'aria-live': 'polite' });
    this.busyShield.append(this.busyLabel);
    this.notices = h('div', { class: 'qm-notices', role: 'alert', 'aria-live': 'assertive' });
    root.append(this.layer, this.busyBar, this.busyShield, this.notices);

    // Clicks during a slow request are dropped; keys stay with the focused control.
    for (const type of ['mousedown', 'click', 'dblclick', 'contextmenu']) {
      this.busyShield.addEventListener(type, (e) => {
        e.preventDefault();
        e.stopPropagation();
      });
    }
    window.addEventListener('resize', () => this.scheduleLayout());
    document.addEventListener('keydown', (e) => this.onKeyDown(e), true);
  }

  // ---- session ---------------------------------------------------------------------------

  async start(reasonNotice) {
    this.reset();
    if (reasonNotice) this.notice(reasonNotice, 'warning', 8000);
    const generation = this.generation;
    let answer;
    try {
      answer = await this.post('/api/start', {});
    } catch (err) {
      if (generation !== this.generation) return;
      // Never loop on a refused start: say why and let the user try again.
      const message = err.network ? t('networkError') : text(err.reason).trim() || t('serverError', { status: err.status ?? '?' });
      this.notice(message, 'error', 0, () => this.start());
      return;
    }
    if (generation !== this.generation) return;
    this.token = answer.token || '';
    this.applyPage({ lang: answer.lang, rtl: answer.rtl });
    this.apply(answer.ops);
  }

  reset() {
    this.generation++;
    for (const timer of this.timers.values()) clearInterval(timer.handle);
    this.timers.clear();
    closeAllDialogs();
    for (const control of [...this.controls.values()]) if (!control.parent) control.destroy();
    this.controls.clear();
    this.stack = [];
    this.layer.replaceChildren();
    this.queue = [];
    this.sending = false;
    this.seq = 0;
    this.token = '';
    this.setBusy(false);
  }

  applyPage({ lang, rtl, title }) {
    if (lang) {
      this.lang = lang;
      setLanguage(lang);
      document.documentElement.lang = lang;
    }
    if (rtl !== undefined) {
      this.rtl = !!rtl;
      document.documentElement.dir = this.rtl ? 'rtl' : 'ltr';
      for (const c of this.controls.values()) c.applyDirection();
    }
    if (title !== undefined) document.title = text(title);
    this.busyLabel.textContent = t('busy');
    this.scheduleLayout();
  }

  // ---- requests --------------------------------------------------------------------------

  async post(url, body) {
    let response;
    try {
      response = await fetch(url, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
        credentials: 'same-origin',
        cache: 'no-store',
      });
    } catch (err) {
      throw Object.assign(new Error('network'), { network: true, cause: err });
    }
    return this.readAnswer(response.status, () => response.text());
  }

  async readAnswer(status, readBody) {
    let payload = null;
    try {
      const body = await readBody();
      payload = body ? JSON.parse(body) : {};
    } catch {
      payload = null;
    }
    if (status === 410) throw Object.assign(new Error('gone'), { gone: true, reason: payload?.text || '' });
    if (status === 403) throw Object.assign(new Error('forbidden'), { forbidden: true });
    if (status < 200 || status >= 300 || payload === null) {
      throw Object.assign(new Error('status'), { status, reason: payload?.text });
    }
    return payload;
  }

  failure(err) {
    if (err.gone) {
      const reason = text(err.reason).trim();
      this.start(reason ? t('sessionEnded', { reason }) : t('sessionEndedNoReason'));
    } else if (err.forbidden) {
      this.start(t('forbidden'));
    } else if (err.network) {
      this.notice(t('networkError'), 'error', 0);
    } else {
      const detail = text(err.reason).trim();
      const key = err.status === 413 ? 'tooLarge' : 'serverError';
      this.notice(detail || t(key, { status: err.status ?? '?' }), 'error', 0);
    }
  }

  // Events go out one at a time in the order they happened.
  send(id, type, args = {}) {
    if (!this.token) return;
    this.queue.push({ kind: 'event', id, type, args });
    this.pump();
  }

  sendIfHandled(control, type, args = {}) {
    if (control.handles(type)) this.send(control.id, type, args);
  }

  // Uploads share the queue so their answers land in order with the events' answers.
  upload(id, files, onProgress) {
    return new Promise((resolve, reject) => {
      this.queue.push({ kind: 'upload', id, files, onProgress, resolve, reject });
      this.pump();
    });
  }

  timerQueued(id) {
    return this.queue.some((item) => item.kind === 'event' && item.type === 'timer' && item.id === id);
  }

  async pump() {
    if (this.sending) return;
    const generation = this.generation;
    this.sending = true;
    while (this.queue.length && generation === this.generation) {
      const item = this.queue.shift();
      const busyTimer = setTimeout(() => this.setBusy(true), BUSY_DELAY_MS);
      try {
        let answer;
        if (item.kind === 'event') {
          const body = {
            token: this.token,
            seq: ++this.seq,
            id: item.id,
            type: item.type,
            args: item.args,
            changed: this.collectChanged(),
          };
          answer = await this.postEvent(body, generation);
        } else {
          answer = await this.sendUpload(item);
        }
        if (generation !== this.generation) break;
        this.clearNotices('error');
        this.apply(answer.ops);
        item.resolve?.();
      } catch (err) {
        item.reject?.(err);
        if (generation !== this.generation) break;
        this.failure(err);
        if (err.gone || err.forbidden) break;
      } finally {
        clearTimeout(busyTimer);
        if (generation === this.generation) this.setBusy(false);
      }
    }
    if (generation === this.generation) this.sending = false;
  }

  // A lost connection gets one retry of the same event: the server answers a repeated seq
  // with the answer it already gave, so nothing runs twice. When the retry fails too, the
  // edited values go back to waiting for the next event.
  async postEvent(body, generation) {
    try {
      return await this.post('/api/event', body);
    } catch (err) {
      if (!err.network || generation !== this.generation) throw err;
      await new Promise((r) => setTimeout(r, 700));
      try {
        return await this.post('/api/event', body);
      } catch (again) {
        for (const id of Object.keys(body.changed)) {
          const control = this.controls.get(id);
          if (control) control.dirty = true;
        }
        throw again;
      }
    }
  }

  sendUpload(item) {
    return new Promise((resolve, reject) => {
      const form = new FormData();
      for (const file of item.files) form.append('file', file, file.name);
      const xhr = new XMLHttpRequest();
      xhr.open('POST', `/api/upload/${encodeURIComponent(item.id)}?token=${encodeURIComponent(this.token)}`);
      xhr.upload.addEventListener('progress', (e) => {
        if (e.lengthComputable) item.onProgress?.(e.loaded / e.total);
      });
      xhr.addEventListener('load', () => {
        this.readAnswer(xhr.status, async () => xhr.responseText).then(resolve, reject);
      });
      xhr.addEventListener('error', () => reject(Object.assign(new Error('network'), { network: true })));
      xhr.addEventListener('abort', () => reject(Object.assign(new Error('network'), { network: true })));
      xhr.send(form);
    });
  }

  collectChanged() {
    const changed = {};
    for (const control of this.controls.values()) {
      if (!control.dirty) continue;
      changed[control.id] = control.value();
      control.dirty = false;
    }
    return changed;
  }

  // Grid rows travel outside the event queue; an answer for an older window is dropped
  // by the grid itself.
  async fetchRows(id, start, count) {
    const generation = this.generation;
    const answer = await this.post('/api/rows', { token: this.token, id, start, count });
    if (generation !== this.generation) return null;
    return answer.ops || [];
  }

  // ---- operations ------------------------------------------------------------------------

  apply(ops) {
    if (!Array.isArray(ops)) return;
    for (const op of ops) {
      try {
        this.applyOne(op);
      } catch (err) {
        console.error('operation failed', op, err);
      }
    }
    this.scheduleLayout();
  }

  applyOne(op) {
    const control = op.id !== undefined ? this.controls.get(op.id) : undefined;
    switch (op.op) {
      case 'create': {
        if (this.controls.has(op.id)) this.controls.get(op.id).destroy();
        const parent = op.parent ? this.controls.get(op.parent) : null;
        const created = createControl(this, op.id, op.kind, parent, op.props || {});
        this.controls.set(op.id, created);
        if (!parent) this.layer.append(created.el);
        break;
      }
      case 'set':
        control?.set(op.props || {});
        break;
      case 'destroy':
        control?.destroy();
        break;
      case 'show':
        control?.showForm?.(!!op.modal);
        break;
      case 'close':
        control?.closeForm?.();
        break;
      case 'front':
        control?.bringToFront?.();
        break;
      case 'dialog':
        showDialog(this, op);
        break;
      case 'rows':
        // Rows in an event's answer are a fresh first window (a new or refreshed source).
        control?.rows?.(op, true);
        break;
      case 'timer':
        this.setTimer(op.id, op.interval, op.enabled);
        break;
      case 'focus':
        requestAnimationFrame(() => this.controls.get(op.id)?.focus());
        break;
      case 'download':
        this.download(op.url, op.name);
        break;
      case 'reload': {
        const reason = text(op.reason).trim();
        queueMicrotask(() => this.start(reason ? t('sessionEnded', { reason }) : ''));
        break;
      }
      case 'page':
        this.applyPage(op);
        break;
      default:
        console.warn('unknown operation', op);
    }
  }

  setTimer(id, interval, enabled) {
    const old = this.timers.get(id);
    if (old) clearInterval(old.handle);
    this.timers.delete(id);
    const ms = Number(interval);
    if (!enabled || !(ms > 0)) return;
    const handle = setInterval(() => {
      // A slow server must not pile up ticks.
      if (!this.timerQueued(id)) this.send(id, 'timer', {});
    }, Math.max(ms, 50));
    this.timers.set(id, { handle });
  }

  download(url, name) {
    const href = safeUrl(url);
    if (!href) return;
    const a = h('a', { href, download: text(name) || true, hidden: true });
    document.body.append(a);
    a.click();
    a.remove();
  }

  // ---- forms -----------------------------------------------------------------------------

  pushForm(form) {
    this.stack = this.stack.filter((f) => f !== form);
    this.stack.push(form);
    this.restack();
  }

  removeForm(form) {
    this.stack = this.stack.filter((f) => f !== form);
    this.restack();
  }

  restack() {
    this.stack.forEach((form, i) => form.setZ(10 + i * 2));
  }

  topForm() {
    return this.stack[this.stack.length - 1] || null;
  }

  // ---- layout ----------------------------------------------------------------------------

  scheduleLayout() {
    if (this.layoutPending) return;
    this.layoutPending = true;
    requestAnimationFrame(() => {
      this.layoutPending = false;
      for (const form of this.stack) form.layoutTree();
      for (const form of this.stack) labelFields(form.el);
    });
  }

  // ---- keyboard --------------------------------------------------------------------------

  onKeyDown(e) {
    const dialog = topDialog();
    if (dialog) {
      // Keys pressed outside the dialog (focus not yet inside) still belong to it.
      if (!dialog.box.contains(e.target)) dialog.onKey(e);
      if (!dialog.box.contains(document.activeElement)) e.preventDefault();
      return;
    }
    // Keys belong to the top form when it is modal, else to the form holding the focus.
    const top = this.topForm();
    if (!top) return;
    const form = top.modal ? top : this.controlOf(document.activeElement)?.form() || top;
    const key = e.key;
    if (key === 'Tab' && form.modal) {
      trapTab(e, form.el);
      return;
    }
    if (key !== 'Enter' && key !== 'Escape' && key !== 'ArrowUp' && key !== 'ArrowDown') return;
    if (e.isComposing || e.repeat && key !== 'ArrowUp' && key !== 'ArrowDown') return;
    const focused = this.controlOf(document.activeElement);
    const target = focused && form.el.contains(focused.el) ? focused : null;
    if (target && target.kind === 'button' && key === 'Enter') return; // the button clicks itself
    if (target && target.kind === 'edit' && target.props.mode === 'memo' && key !== 'Escape') return;
    if (target) {
      if (target.onKey(e)) return; // the control used the key
    } else if (form.props.keys) {
      this.send(form.id, 'key', keyArgs(e));
      return;
    }
    if (form.props.keys || e.defaultPrevented) return; // the server presses the buttons
    if (key === 'Enter') {
      const button = form.findButton('default');
      if (button && button.isEnabled()) {
        e.preventDefault();
        target?.commit?.();
        button.click();
      }
    } else if (key === 'Escape') {
      const button = form.findButton('cancel');
      if (button && button.isEnabled()) {
        e.preventDefault();
        button.click();
      }
    }
  }

  controlOf(node) {
    while (node && node !== document.body) {
      if (node.dataset && node.dataset.qmId) return this.controls.get(node.dataset.qmId) || null;
      node = node.parentNode;
    }
    return null;
  }

  // ---- notices ---------------------------------------------------------------------------

  notice(message, level = 'info', timeoutMs = 6000, retry = null) {
    const close = h('button', { class: 'qm-notice-close', type: 'button', 'aria-label': t('dismiss'), text: '×' });
    const box = h('div', { class: `qm-notice qm-notice-${level}` }, h('span', { class: 'qm-notice-text', text: message }));
    if (retry) {
      box.append(
        h('button', {
          class: 'qm-notice-action',
          type: 'button',
          text: t('retry'),
          onclick: () => {
            box.remove();
            retry();
          },
        }),
      );
    }
    box.append(close);
    close.addEventListener('click', () => box.remove());
    box.dataset.level = level;
    this.notices.append(box);
    if (timeoutMs > 0) setTimeout(() => box.remove(), timeoutMs);
  }

  clearNotices(level) {
    for (const box of [...this.notices.children]) if (box.dataset.level === level) box.remove();
  }

  setBusy(on) {
    document.documentElement.classList.toggle('qm-is-busy', on);
    this.busyShield.hidden = !on;
    this.busyBar.setAttribute('aria-hidden', on ? 'false' : 'true');
  }
}

const app = new App(document.getElementById('qm-root'));
window.qmApp = app; // for debugging in the browser console and for the browser tests
app.start();

// A field without a caption of its own is named by the label beside it on its line (or just
// above it), as a reader sees it: screen readers then announce it, and axe finds it labelled.
const FIELDS = 'input:not([type=checkbox]):not([type=radio]):not([type=file]):not([type=hidden]), select, textarea';

function labelFields(root) {
  for (const field of root.querySelectorAll(FIELDS)) {
    if (field.hasAttribute('aria-labelledby') || field.labels?.length || !field.checkVisibility()) continue;
    const control = field.closest('.qm-c');
    const container = control?.parentElement;
    if (!container) continue;
    const f = field.getBoundingClientRect();
    const mid = f.top + f.height / 2;
    let best = null;
    let bestDistance = Infinity;
    for (const label of container.querySelectorAll(':scope > .qm-label, :scope > * > .qm-label')) {
      if (!label.textContent.trim() || !label.checkVisibility()) continue;
      const r = label.getBoundingClientRect();
      let distance;
      if (r.top <= mid && r.bottom >= mid) distance = Math.min(Math.abs(r.right - f.left), Math.abs(f.right - r.left));
      else if (r.bottom <= f.top + 2 && f.top - r.bottom < 24 && r.left < f.right && r.right > f.left) distance = 1000 + f.top - r.bottom;
      else continue;
      if (distance < bestDistance) {
        best = label;
        bestDistance = distance;
      }
    }
    if (!best) continue;
    if (!best.id) best.id = `${best.dataset.qmId}-label`;
    field.setAttribute('aria-labelledby', best.id);
  }
}

