// Message boxes and text prompts. Showing one returns at once; the answer goes back to the
// server as the event `dialog {result, value?}` on the dialog's id.

import { h, text } from './dom.js';
import { glyph } from './icons.js';

const OPEN = [];
const ICONS = { error: 'cancel', warning: 'warning', info: 'info', confirm: 'help', prompt: 'edit' };
const CANCEL = 2;
const NO = 7;

export function topDialog() {
  return OPEN[OPEN.length - 1] || null;
}

export function closeAllDialogs() {
  for (const dialog of [...OPEN]) dialog.remove();
}

export function showDialog(app, op) {
  const kind = ICONS[op.kind] ? op.kind : 'info';
  const buttons = Array.isArray(op.buttons) && op.buttons.length ? op.buttons : [{ result: 1, caption: 'OK' }];
  const titleId = `qm-dlg-${op.id}-title`;
  const textId = `qm-dlg-${op.id}-text`;
  const overlay = h('div', { class: 'qm-overlay qm-dialog-overlay' });
  overlay.addEventListener('mousedown', (e) => e.preventDefault());
  const box = h('div', {
    class: `qm-dialog qm-dialog-${kind}`,
    role: kind === 'prompt' ? 'dialog' : 'alertdialog',
    'aria-modal': 'true',
    'aria-labelledby': titleId,
    'aria-describedby': textId,
    dir: app.rtl ? 'rtl' : 'ltr',
    'data-qm-dialog': text(op.id),
  });
  const input =
    kind === 'prompt' ? h('input', { class: 'qm-input qm-dialog-input', type: 'text', 'aria-labelledby': textId }) : null;
  if (input) input.value = text(op.value);

  const dialog = {
    id: op.id,
    box,
    remove() {
      overlay.remove();
      box.remove();
      const i = OPEN.indexOf(dialog);
      if (i >= 0) OPEN.splice(i, 1);
    },
  };
  const returnFocus = document.activeElement;
  const answer = (result) => {
    if (!OPEN.includes(dialog)) return;
    dialog.remove();
    const args = { result };
    if (input) args.value = input.value;
    if (returnFocus && returnFocus.isConnected && !returnFocus.closest('[inert]')) returnFocus.focus();
    app.send(op.id, 'dialog', args);
  };

  const defaultResult = op.default ?? buttons[0].result;
  const buttonNodes = buttons.map((b) =>
    h('button', {
      type: 'button',
      class: `qm-btn${b.result === defaultResult ? ' qm-btn-primary' : ''}`,
      'data-result': String(b.result),
      text: text(b.caption),
      onclick: () => answer(b.result),
    }),
  );
  const textNode = h('p', { class: 'qm-dialog-text', id: textId, text: text(op.text) });
  box.append(
    h(
      'div',
      { class: 'qm-dialog-main' },
      h('div', { class: 'qm-dialog-icon', 'aria-hidden': 'true' }, glyph(ICONS[kind])),
      h(
        'div',
        { class: 'qm-dialog-content' },
        h('h2', { class: 'qm-dialog-title', id: titleId, text: text(op.title) }),
        textNode,
        input,
      ),
    ),
    h('div', { class: 'qm-dialog-buttons' }, ...buttonNodes),
  );

  const escapeResult = () => {
    const results = buttons.map((b) => b.result);
    if (results.includes(CANCEL)) return CANCEL;
    if (results.includes(NO)) return NO;
    return results.length === 1 ? results[0] : null;
  };
  dialog.onKey = (e) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      const result = escapeResult();
      if (result !== null) answer(result);
    } else if (e.key === 'Enter' && !(e.target instanceof HTMLButtonElement)) {
      e.preventDefault();
      e.stopPropagation();
      answer(defaultResult);
    } else if (e.key === 'Tab') {
      trapTab(e, box);
    } else if ((e.key === 'ArrowLeft' || e.key === 'ArrowRight') && e.target instanceof HTMLButtonElement) {
      const i = buttonNodes.indexOf(e.target);
      const step = (e.key === 'ArrowRight') !== (box.dir === 'rtl') ? 1 : -1;
      buttonNodes[(i + step + buttonNodes.length) % buttonNodes.length]?.focus();
      e.preventDefault();
    }
  };
  box.addEventListener('keydown', dialog.onKey);

  const z = 1000 + OPEN.length * 2;
  overlay.style.zIndex = String(z);
  box.style.zIndex = String(z + 1);
  app.root.append(overlay, box);
  OPEN.push(dialog);
  // A long text scrolls; then the keyboard must reach it too (Arabic glyphs can overflow a
  // line box by a pixel, which is enough to make the text scroll), also after a resize.
  const reachable = () => {
    if (textNode.scrollHeight > textNode.clientHeight) textNode.tabIndex = 0;
    else textNode.removeAttribute('tabindex');
  };
  reachable();
  if (typeof ResizeObserver === 'function') new ResizeObserver(reachable).observe(textNode);
  if (input) {
    input.focus();
    input.select();
  } else {
    (buttonNodes.find((b) => b.dataset.result === String(defaultResult)) || buttonNodes[0]).focus();
  }
}

export function trapTab(e, container) {
  const nodes = [...container.querySelectorAll('input:not([disabled]), select:not([disabled]), textarea:not([disabled]), button:not([disabled]), [tabindex="0"]')].filter(
    (n) => n.offsetParent !== null && !n.closest('[inert]') && n.tabIndex >= 0,
  );
  if (!nodes.length) return;
  const first = nodes[0];
  const last = nodes[nodes.length - 1];
  if (e.shiftKey && (document.activeElement === first || !container.contains(document.activeElement))) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && (document.activeElement === last || !container.contains(document.activeElement))) {
    e.preventDefault();
    first.focus();
  }
}
