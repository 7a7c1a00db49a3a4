// One class per control kind. A control owns its DOM node, applies the props the server
// sets, and reports what the user did: edited values through `dirty`/`value()`, actions as
// events.

import { h, index as toIndex, px, safeUrl, text } from './dom.js';
import { clamp, Control, cssColor } from './base.js';
import { t } from './texts.js';
import { glyph } from './icons.js';
import { GridControl } from './grid.js';
import { TreeControl } from './tree.js';
import { DateControl, UploadControl } from './inputs.js';

// ---- forms and containers ----------------------------------------------------------------

class FormControl extends Control {
  build() {
    this.titleText = h('span', { class: 'qm-form-title', id: `${this.id}-title` });
    this.closeButton = h('button', {
      class: 'qm-form-close',
      type: 'button',
      'aria-label': t('close'),
      title: t('close'),
      text: '×',
      onclick: () => this.app.send(this.id, 'close', {}),
    });
    this.head = h('div', { class: 'qm-form-head' }, this.titleText, this.closeButton);
    this.content = h('div', { class: 'qm-form-body' });
    const el = h('section', { class: 'qm-window', hidden: true, 'aria-labelledby': `${this.id}-title` }, this.head, this.content);
    this.overlay = h('div', { class: 'qm-overlay', hidden: true });
    // A click beside a modal form keeps the focus where it was.
    this.overlay.addEventListener('mousedown', (e) => e.preventDefault());
    this.enableDrag();
    return el;
  }

  update(props) {
    const p = this.props;
    if ('caption' in props) this.titleText.textContent = text(p.caption);
    if ('closable' in props) this.closeButton.hidden = p.closable === false;
    if ('position' in props || 'align' in props) this.el.classList.toggle('qm-window-full', p.position === 'full' || p.align === 'client');
  }

  // Forms are hidden until shown; `visible` does not show them on its own.
  set(props) {
    const { visible, ...rest } = props;
    super.set(rest);
  }

  showForm(modal) {
    this.modal = modal;
    this.el.hidden = false;
    this.el.setAttribute('role', modal ? 'dialog' : 'region');
    if (modal) this.el.setAttribute('aria-modal', 'true');
    else this.el.removeAttribute('aria-modal');
    if (!this.overlay.isConnected) this.el.before(this.overlay);
    this.overlay.hidden = !modal;
    this.returnFocus = document.activeElement;
    this.app.pushForm(this);
    this.layoutTree();
    requestAnimationFrame(() => {
      if (modal && !this.el.contains(document.activeElement)) {
        const first = this.firstFocusable();
        first?.focus();
      }
    });
  }

  closeForm() {
    this.el.hidden = true;
    this.overlay.hidden = true;
    this.app.removeForm(this);
    this.restoreFocus();
  }

  bringToFront() {
    if (!this.el.hidden) this.app.pushForm(this);
  }

  setZ(z) {
    this.overlay.style.zIndex = String(z);
    this.el.style.zIndex = String(z + 1);
  }

  destroy() {
    const shown = this.app.stack.includes(this);
    this.overlay.remove();
    super.destroy();
    if (shown) this.restoreFocus();
  }

  restoreFocus() {
    const back = this.returnFocus;
    if (back && back.isConnected && !back.closest('[inert]')) back.focus();
  }

  firstFocusable() {
    const candidates = this.content.querySelectorAll(
      'input:not([disabled]):not([type=hidden]), select:not([disabled]), textarea:not([disabled]), button:not([disabled]), [tabindex="0"]',
    );
    for (const node of candidates) if (node.offsetParent !== null && !node.closest('[inert]')) return node;
    return null;
  }

  layoutTree() {
    if (this.el.hidden) return;
    const p = this.props;
    const s = this.el.style;
    if (p.position === 'full' || p.align === 'client') {
      s.left = s.top = s.right = s.bottom = '0';
      s.width = s.height = '';
    } else {
      const vw = window.innerWidth;
      const vh = window.innerHeight;
      const w = Math.min(Number(p.width) || 480, vw - 16);
      s.width = px(w);
      const fit = p.autoSize ? this.fitHeight(vh) : 0;
      const hgt = fit || Math.min(Number(p.height) || 320, vh - 16);
      s.height = px(hgt);
      s.right = s.bottom = '';
      if (this.moved) {
        s.left = px(clamp(this.moved.x, 0, vw - 60));
        s.top = px(clamp(this.moved.y, 0, vh - 40));
      } else if (p.position === 'none' || (p.position !== 'center' && ('left' in p || 'top' in p))) {
        s.left = px(Number(p.left) || 0);
        s.top = px(Number(p.top) || 0);
      } else {
        s.left = px(Math.max(8, Math.round((vw - w) / 2)));
        s.top = px(Math.max(8, Math.round((vh - hgt) / 2.4)));
      }
    }
    super.layoutTree();
  }

  // The height of an autoSize form: title bar, its top and bottom parts and its flowing
  // content as high as they are, at most 90% of the viewport (the content then scrolls).
  // 0 when the content does not flow (a grid, a tree, tabs): the designed height stands.
  fitHeight(vh) {
    const shown = this.children.filter((c) => c.props.visible !== false && !c.floating);
    const client = shown.filter((c) => c.props.align === 'client');
    if (!client.length || client.some((c) => !c.layoutMode)) {
      delete this.el.dataset.fit;
      return 0;
    }
    this.el.dataset.fit = 'content';
    const width = this.content.clientWidth;
    let total = this.head.offsetHeight + (this.el.offsetHeight - this.el.clientHeight);
    for (const c of shown) {
      const align = c.props.align || 'none';
      if (align === 'top' || align === 'bottom') total += c.naturalHeight(width);
      else if (align === 'client') {
        c.el.style.width = px(width);
        c.el.style.height = '';
        c.layoutChildren();
        total += c.el.scrollHeight;
      }
    }
    const max = Math.min(Math.round(vh * 0.9), vh - 16);
    for (const c of client) c.el.classList.toggle('qm-fit-scroll', total > max);
    return Math.min(Math.ceil(total), max);
  }

  enableDrag() {
    this.head.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || e.target === this.closeButton || this.el.classList.contains('qm-window-full')) return;
      const start = { x: e.clientX, y: e.clientY, left: this.el.offsetLeft, top: this.el.offsetTop };
      this.head.setPointerCapture(e.pointerId);
      const move = (ev) => {
        this.moved = { x: start.left + ev.clientX - start.x, y: start.top + ev.clientY - start.y };
        this.layoutTree();
      };
      const up = () => {
        this.head.removeEventListener('pointermove', move);
        this.head.removeEventListener('pointerup', up);
      };
      this.head.addEventListener('pointermove', move);
      this.head.addEventListener('pointerup', up);
    });
  }
}

class PanelControl extends Control {
  build() {
    return h('div', { role: this.kind === 'group' ? 'group' : null });
  }

  update(props) {
    if ('border' in props) this.el.classList.toggle('qm-bordered', !!this.props.border);
    // Scroll position 0 is the start edge in either direction (negative offsets run leftwards
    // in a right-to-left box).
    if ('scrollHome' in props) this.el.scrollTo(0, 0);
    // A panel along a window's bottom edge is its button bar: drawn apart from the content.
    if ('align' in props && this.kind === 'panel') {
      this.el.classList.toggle('qm-form-bar', this.props.align === 'bottom' && this.parent?.kind === 'form');
    }
  }
}

class GroupControl extends PanelControl {
  build() {
    this.legend = h('div', { class: 'qm-group-caption', id: `${this.id}-caption` });
    this.content = h('div', { class: 'qm-group-body' });
    return h('div', { role: 'group', 'aria-labelledby': `${this.id}-caption` }, this.legend, this.content);
  }

  update(props) {
    super.update(props);
    if ('caption' in props) {
      this.legend.textContent = text(this.props.caption);
      this.legend.hidden = !text(this.props.caption);
    }
  }
}

class PagesControl extends Control {
  build() {
    this.tabs = h('div', { class: 'qm-tabs', role: 'tablist' });
    this.content = h('div', { class: 'qm-pages-body' });
    this.tabs.addEventListener('keydown', (e) => this.onTabKey(e));
    return h('div', null, this.tabs, this.content);
  }

  pages() {
    return this.children.filter((c) => c.kind === 'page');
  }

  addChild(child) {
    super.addChild(child);
    if (child.kind === 'page') {
      child.tab = h('button', {
        class: 'qm-tab',
        type: 'button',
        role: 'tab',
        id: `${child.id}-tab`,
        'aria-controls': child.id,
        onclick: () => this.choose(this.pages().indexOf(child)),
      });
      child.tab.textContent = text(child.props.caption);
      child.el.id = child.id;
      child.el.setAttribute('role', 'tabpanel');
      child.el.setAttribute('aria-labelledby', child.tab.id);
      this.tabs.append(child.tab);
      this.showActive();
    }
  }

  removeChild(child) {
    super.removeChild(child);
    child.tab?.remove();
    this.showActive();
  }

  update(props) {
    if ('activePage' in props) this.showActive();
  }

  choose(index) {
    if (index === this.active() || index < 0) return;
    this.props.activePage = index;
    this.showActive();
    this.dirty = true;
    this.app.sendIfHandled(this, 'tab', { index });
  }

  value() {
    return this.active();
  }

  active() {
    const n = this.pages().length;
    return Math.min(Math.max(Number(this.props.activePage) || 0, 0), Math.max(n - 1, 0));
  }

  showActive() {
    const active = this.active();
    this.pages().forEach((page, i) => {
      const on = i === active;
      page.el.hidden = !on || page.props.visible === false;
      if (page.tab) {
        page.tab.hidden = page.props.visible === false;
        page.tab.setAttribute('aria-selected', on ? 'true' : 'false');
        page.tab.tabIndex = on ? 0 : -1;
        page.tab.classList.toggle('qm-tab-active', on);
      }
    });
    this.app.scheduleLayout();
  }

  onTabKey(e) {
    const keys = this.isRtl() ? { ArrowLeft: 1, ArrowRight: -1 } : { ArrowLeft: -1, ArrowRight: 1 };
    const step = keys[e.key];
    if (!step) return;
    e.preventDefault();
    const n = this.pages().length;
    const next = (this.active() + step + n) % n;
    this.choose(next);
    this.pages()[next]?.tab?.focus();
  }

  layoutChildren() {
    for (const page of this.pages()) {
      const s = page.el.style;
      s.left = s.top = '0';
      s.right = s.bottom = '';
      s.width = px(this.content.clientWidth);
      s.height = px(this.content.clientHeight);
      if (!page.el.hidden) page.layoutTree();
    }
  }
}

class PageControl extends Control {
  update(props) {
    if ('caption' in props && this.tab) this.tab.textContent = text(this.props.caption);
    if ('visible' in props) this.parent?.showActive?.();
  }
}

class ToolbarControl extends Control {
  build() {
    this.flow = true;
    return h('div', { role: 'toolbar' });
  }
}

class StatusControl extends Control {
  build() {
    return h('div', { role: 'status' });
  }

  update(props) {
    if (!('panels' in props)) return;
    this.el.replaceChildren(
      ...(this.props.panels || []).map((panel) =>
        h('span', { class: 'qm-status-panel', style: panel.width ? { flex: `0 0 ${px(panel.width)}` } : { flex: '1 1 auto' }, text: text(panel.text) }),
      ),
    );
  }
}

// ---- simple controls ---------------------------------------------------------------------

class LabelControl extends Control {
  build() {
    const el = h('div');
    el.addEventListener('click', () => this.app.sendIfHandled(this, 'click', {}));
    return el;
  }

  update(props) {
    const p = this.props;
    if ('caption' in props) this.el.textContent = text(p.caption);
    if ('alignment' in props) {
      const map = { left: 'start', right: 'end', center: 'center' };
      this.el.style.textAlign = map[p.alignment] || '';
    }
    if ('wordWrap' in props) this.el.classList.toggle('qm-wrap', !!p.wordWrap);
    if ('events' in props) this.el.classList.toggle('qm-clickable', this.handlesClick());
  }

  handlesClick() {
    return this.handles('click');
  }
}

class ButtonControl extends Control {
  build() {
    this.icon = h('span', { class: 'qm-glyph', 'aria-hidden': 'true', hidden: true });
    this.caption = h('span', { class: 'qm-button-caption' });
    this.button = h('button', { type: 'button', class: 'qm-btn' }, this.icon, this.caption);
    this.button.addEventListener('click', () => this.click());
    return h('div', null, this.button);
  }

  inputs() {
    return [this.button];
  }

  // Not `inert` like other kinds: the hint of a disabled button still shows on hover (CSS
  // lets the pointer through to the holder, which carries the title).
  applyEnabled(enabled) {
    this.el.classList.toggle('qm-disabled', !enabled);
    this.el.setAttribute('aria-disabled', enabled ? 'false' : 'true');
    this.button.disabled = !enabled;
  }

  click() {
    if (!this.isEnabled()) return;
    this.app.sendIfHandled(this, 'click', {});
  }

  update(props) {
    const p = this.props;
    if ('caption' in props) {
      this.caption.textContent = text(p.caption);
      this.button.setAttribute('aria-label', text(p.caption) || text(p.hint));
    }
    if ('default' in props) this.button.classList.toggle('qm-btn-primary', !!p.default);
    if ('width' in props || 'height' in props) {
      const small = (typeof p.width === 'number' && p.width < 56) || (typeof p.height === 'number' && p.height < 24);
      this.button.classList.toggle('qm-btn-compact', small);
    }
    if ('color' in props || 'fontColor' in props) {
      // A button's colours are its face's (the holder around it stays clear).
      const back = cssColor(p.color);
      this.el.style.backgroundColor = this.el.style.color = '';
      this.button.style.backgroundColor = this.button.style.borderColor = back;
      this.button.style.color = cssColor(p.fontColor);
    }
    if ('flat' in props) this.button.classList.toggle('qm-btn-flat', !!p.flat);
    if ('glyph' in props) {
      // A name the renderer draws, else an image URL.
      const name = text(p.glyph);
      const icon = glyph(name);
      const url = icon || !/^(\/|https?:|data:image\/)/i.test(name) ? '' : safeUrl(name);
      this.icon.replaceChildren();
      if (icon) this.icon.append(icon);
      else if (url) this.icon.append(h('img', { src: url, alt: '' }));
      this.icon.hidden = !icon && !url;
    }
    // A button that shows and says nothing (a calendar's blank day) is left out for assistive
    // technology and the keyboard.
    const blank = !text(p.caption) && !text(p.hint) && this.icon.hidden;
    if (blank) {
      this.button.setAttribute('aria-hidden', 'true');
      this.button.tabIndex = -1;
    } else {
      this.button.removeAttribute('aria-hidden');
      this.button.removeAttribute('tabindex');
    }
  }
}

class EditControl extends Control {
  build() {
    return h('div');
  }

  update(props) {
    const p = this.props;
    if ('mode' in props || !this.input) this.makeInput();
    const input = this.input;
    if ('value' in props) {
      input.value = text(p.value);
      this.sent = input.value;
      this.dirty = false;
    }
    if ('maxLength' in props) {
      if (Number(p.maxLength) > 0) input.maxLength = Number(p.maxLength);
      else input.removeAttribute('maxlength');
    }
    if ('readOnly' in props) input.readOnly = !!p.readOnly;
    if ('placeholder' in props) input.placeholder = text(p.placeholder);
    if ('caption' in props || 'hint' in props) input.setAttribute('aria-label', text(p.caption) || text(p.hint) || text(p.placeholder));
  }

  makeInput() {
    const mode = this.props.mode || 'text';
    const old = this.input;
    const input =
      mode === 'memo'
        ? h('textarea', { class: 'qm-input qm-memo', spellcheck: 'false' })
        : h('input', {
            class: 'qm-input',
            type: mode === 'password' ? 'password' : 'text',
            inputmode: mode === 'number' ? 'decimal' : mode === 'digits' ? 'numeric' : null,
            autocomplete: mode === 'password' ? 'current-password' : 'off',
          });
    if (old) {
      input.value = old.value;
      old.replaceWith(input);
    } else {
      this.el.append(input);
    }
    input.addEventListener('input', () => {
      if (mode === 'digits' || mode === 'number') this.filterNumber(input, mode);
      this.dirty = input.value !== this.sent;
    });
    input.addEventListener('change', () => this.commit());
    this.input = input;
    if (this.props.enabled === false) input.disabled = true;
  }

  filterNumber(input, mode) {
    const allowed = mode === 'digits' ? /[^0-9]/g : /[^0-9.\-]/g;
    const digits = input.value
      .replace(/[٠-٩]/g, (d) => String(d.charCodeAt(0) - 0x660))
      .replace(/[۰-۹]/g, (d) => String(d.charCodeAt(0) - 0x6f0));
    const clean = digits.replace(allowed, '');
    if (clean !== input.value) input.value = clean;
  }

  inputs() {
    return this.input ? [this.input] : [];
  }

  value() {
    return this.input.value;
  }

  // The edit's value reaches the server with the next event; `change` goes out on its own
  // when the server handles it, once the user leaves the field or presses Enter.
  commit() {
    if (this.input.value === this.sent) return;
    this.sent = this.input.value;
    if (this.handles('change')) {
      this.dirty = false;
      this.app.send(this.id, 'change', { value: this.input.value });
    } else {
      this.dirty = true;
    }
  }

  onKey(e) {
    if (e.key === 'Enter' && this.props.mode === 'memo') return true;
    if (e.key === 'Enter') this.commit();
    super.onKey(e);
    if (e.key === 'Enter' && this.handles('enter')) {
      e.preventDefault();
      this.app.send(this.id, 'enter', {});
      return true;
    }
    return false;
  }
}

class TimeControl extends EditControl {
  makeInput() {
    const input = h('input', { class: 'qm-input', type: 'time' });
    input.addEventListener('input', () => {
      this.dirty = input.value !== this.sent;
    });
    input.addEventListener('change', () => this.commit());
    this.el.append(input);
    this.input = input;
  }
}

class CheckControl extends Control {
  build() {
    this.box = h('input', { type: 'checkbox', class: 'qm-checkbox', id: `${this.id}-box` });
    this.caption = h('label', { for: `${this.id}-box` });
    this.box.addEventListener('change', () => {
      this.dirty = true;
      if (this.handles('change')) {
        this.dirty = false;
        this.app.send(this.id, 'change', { value: this.box.checked });
      }
    });
    this.box.addEventListener('click', (e) => {
      if (this.props.readOnly) e.preventDefault();
    });
    return h('div', null, this.box, this.caption);
  }

  inputs() {
    return [this.box];
  }

  update(props) {
    const p = this.props;
    if ('caption' in props) this.caption.textContent = text(p.caption);
    if ('checked' in props) {
      this.box.checked = !!p.checked;
      this.dirty = false;
    }
    if ('readOnly' in props) this.box.setAttribute('aria-readonly', p.readOnly ? 'true' : 'false');
  }

  value() {
    return this.box.checked;
  }
}

class RadioControl extends Control {
  build() {
    this.legend = h('div', { class: 'qm-group-caption', id: `${this.id}-caption`, hidden: true });
    this.list = h('div', { class: 'qm-radio-items', role: 'radiogroup', 'aria-labelledby': `${this.id}-caption` });
    return h('div', null, this.legend, this.list);
  }

  update(props) {
    const p = this.props;
    if ('caption' in props) {
      this.legend.textContent = text(p.caption);
      this.legend.hidden = !text(p.caption);
      this.el.classList.toggle('qm-bordered', !!text(p.caption));
    }
    if ('items' in props || 'columns' in props) this.renderItems();
    if ('itemIndex' in props) {
      this.boxes.forEach((box, i) => (box.checked = i === toIndex(p.itemIndex)));
      this.dirty = false;
    }
  }

  renderItems() {
    const p = this.props;
    this.list.style.gridTemplateColumns = `repeat(${Math.max(1, Number(p.columns) || 1)}, minmax(0, 1fr))`;
    this.boxes = (p.items || []).map((item, i) => {
      const box = h('input', { type: 'radio', name: `${this.id}-radio`, id: `${this.id}-r${i}`, value: String(i) });
      box.checked = i === toIndex(p.itemIndex);
      box.disabled = p.enabled === false;
      box.addEventListener('change', () => {
        if (!box.checked) return;
        this.dirty = true;
        if (this.handles('change')) {
          this.dirty = false;
          this.app.send(this.id, 'change', { value: i });
        }
      });
      return box;
    });
    this.list.replaceChildren(
      ...this.boxes.map((box, i) => h('div', { class: 'qm-radio-item' }, box, h('label', { for: box.id, text: text(p.items[i]) }))),
    );
  }

  inputs() {
    return this.boxes || [];
  }

  focusTarget() {
    return this.boxes?.find((b) => b.checked) || this.boxes?.[0];
  }

  value() {
    return this.boxes.findIndex((b) => b.checked);
  }
}

class ComboControl extends Control {
  build() {
    return h('div');
  }

  update(props) {
    const p = this.props;
    if ('style' in props || !this.input) this.makeInput();
    if ('items' in props) this.fillItems();
    if ('itemIndex' in props || 'items' in props) {
      const index = toIndex(p.itemIndex);
      if (this.isList()) this.input.value = String(Number.isInteger(index) ? index : -1);
      else this.input.value = index >= 0 ? text((p.items || [])[index]) : text(p.text);
      this.dirty = false;
    }
    if ('text' in props && !this.isList()) {
      this.input.value = text(p.text);
      this.dirty = false;
    }
    // The combo's name for assistive technology: its caption (the label beside it), else its hint.
    if ('caption' in props || 'hint' in props || 'style' in props) {
      const name = text(p.caption) || text(p.hint);
      if (name) this.input.setAttribute('aria-label', name);
      else this.input.removeAttribute('aria-label');
    }
  }

  isList() {
    return (this.props.style || 'list') === 'list';
  }

  makeInput() {
    this.el.replaceChildren();
    if (this.isList()) {
      this.input = h('select', { class: 'qm-input qm-select' });
      this.el.append(this.input);
    } else {
      this.datalist = h('datalist', { id: `${this.id}-list` });
      this.input = h('input', { class: 'qm-input', type: 'text', list: this.datalist.id, autocomplete: 'off' });
      this.el.append(this.input, this.datalist);
    }
    this.input.addEventListener('change', () => {
      this.dirty = true;
      if (this.handles('change')) {
        this.dirty = false;
        this.app.send(this.id, 'change', this.value());
      }
    });
    this.fillItems();
    if (this.props.enabled === false) this.input.disabled = true;
  }

  fillItems() {
    const items = this.props.items || [];
    if (this.isList()) {
      const blank = h('option', { value: '-1' });
      this.input.replaceChildren(blank, ...items.map((item, i) => h('option', { value: String(i), text: text(item) })));
      const index = toIndex(this.props.itemIndex);
      this.input.value = String(Number.isInteger(index) && index < items.length ? index : -1);
    } else {
      this.datalist.replaceChildren(...items.map((item) => h('option', { value: text(item) })));
    }
  }

  inputs() {
    return this.input ? [this.input] : [];
  }

  value() {
    const items = (this.props.items || []).map(text);
    if (this.isList()) {
      const index = Number(this.input.value);
      return { value: index, text: index >= 0 ? items[index] ?? '' : '' };
    }
    return { value: items.indexOf(this.input.value), text: this.input.value };
  }
}

class ImageControl extends Control {
  build() {
    this.img = h('img', { alt: '', draggable: 'false' });
    this.img.addEventListener('click', () => this.app.sendIfHandled(this, 'click', {}));
    this.img.addEventListener('dblclick', () => this.app.sendIfHandled(this, 'dblclick', {}));
    return h('div', null, this.img);
  }

  update(props) {
    const p = this.props;
    if ('url' in props) {
      const url = safeUrl(p.url);
      if (url) this.img.src = url;
      else this.img.removeAttribute('src');
      this.img.hidden = !url;
    }
    if ('stretch' in props) this.img.classList.toggle('qm-stretch', !!p.stretch);
    if ('hint' in props) this.img.alt = text(p.hint);
  }
}

class ProgressControl extends Control {
  build() {
    this.bar = h('div', { class: 'qm-progress-bar' });
    return h('div', { role: 'progressbar' }, this.bar);
  }

  update() {
    const p = this.props;
    const min = Number(p.min) || 0;
    const max = Number(p.max ?? 100);
    const pos = Number(p.position) || 0;
    const ratio = max > min ? Math.min(Math.max((pos - min) / (max - min), 0), 1) : 0;
    this.bar.style.width = `${(ratio * 100).toFixed(2)}%`;
    this.el.setAttribute('aria-valuemin', String(min));
    this.el.setAttribute('aria-valuemax', String(max));
    this.el.setAttribute('aria-valuenow', String(pos));
    const name = text(p.caption) || text(p.hint);
    if (name) this.el.setAttribute('aria-label', name);
    else this.el.removeAttribute('aria-label');
  }
}

class UrlFrameControl extends Control {
  build() {
    this.frame = h('iframe', { class: 'qm-urlframe', referrerpolicy: 'same-origin' });
    return h('div', null, this.frame);
  }

  update(props) {
    if ('url' in props) {
      const url = safeUrl(this.props.url);
      if (url) this.frame.src = url;
      else this.frame.removeAttribute('src');
    }
    if ('caption' in props || 'hint' in props) this.frame.title = text(this.props.caption || this.props.hint);
  }
}

class MenuControl extends Control {
  build() {
    this.floating = true;
    const el = h('div', { role: 'menu', hidden: true, tabindex: '-1' });
    el.addEventListener('keydown', (e) => this.onMenuKey(e));
    return el;
  }

  set(props) {
    const { visible, ...rest } = props;
    super.set(rest);
  }

  update(props) {
    if ('items' in props && !this.el.hidden) this.render();
  }

  popupAt(x, y) {
    this.render();
    document.body.append(this.el);
    this.el.hidden = false;
    this.el.dir = this.isRtl() ? 'rtl' : 'ltr';
    const r = this.el.getBoundingClientRect();
    this.el.style.left = px(clamp(this.isRtl() ? x - r.width : x, 4, window.innerWidth - r.width - 4));
    this.el.style.top = px(clamp(y, 4, window.innerHeight - r.height - 4));
    this.el.querySelector('button:not([disabled])')?.focus();
    this.dismiss = (e) => {
      if (!this.el.contains(e.target)) this.hide();
    };
    setTimeout(() => document.addEventListener('mousedown', this.dismiss, true));
  }

  hide() {
    this.el.hidden = true;
    if (this.dismiss) document.removeEventListener('mousedown', this.dismiss, true);
    this.dismiss = null;
  }

  render() {
    const build = (items, depth) =>
      (items || [])
        .filter((item) => item.visible !== false)
        .flatMap((item) => {
          if (text(item.caption) === '-') return [h('div', { class: 'qm-menu-sep', role: 'separator' })];
          const button = h('button', {
            type: 'button',
            role: 'menuitem',
            class: 'qm-menu-item',
            disabled: item.enabled === false,
            style: depth ? { paddingInlineStart: px(14 + depth * 14) } : null,
            text: text(item.caption),
          });
          if (!item.items?.length) {
            button.addEventListener('click', () => {
              this.hide();
              this.app.send(this.id, 'menu', { item: item.id });
            });
          } else {
            button.classList.add('qm-menu-parent');
          }
          return [button, ...build(item.items, depth + 1)];
        });
    this.el.replaceChildren(...build(this.props.items, 0));
  }

  onMenuKey(e) {
    const items = [...this.el.querySelectorAll('button:not([disabled])')];
    const i = items.indexOf(document.activeElement);
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      this.hide();
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      e.stopPropagation();
      const step = e.key === 'ArrowDown' ? 1 : -1;
      items[(i + step + items.length) % items.length]?.focus();
    }
  }

  destroy() {
    this.hide();
    super.destroy();
  }
}

class TimerControl extends Control {
  build() {
    this.floating = true;
    return h('div', { hidden: true });
  }
}

const KINDS = {
  form: FormControl,
  frame: PanelControl,
  panel: PanelControl,
  scroll: PanelControl,
  group: GroupControl,
  pages: PagesControl,
  page: PageControl,
  toolbar: ToolbarControl,
  status: StatusControl,
  label: LabelControl,
  button: ButtonControl,
  edit: EditControl,
  time: TimeControl,
  check: CheckControl,
  radio: RadioControl,
  combo: ComboControl,
  image: ImageControl,
  progress: ProgressControl,
  urlframe: UrlFrameControl,
  menu: MenuControl,
  timer: TimerControl,
};

const LATE_KINDS = { grid: GridControl, tree: TreeControl, date: DateControl, upload: UploadControl };

export function createControl(app, id, kind, parent, props) {
  const Kind = KINDS[kind] || LATE_KINDS[kind] || PanelControl;
  return new Kind(app, id, kind, parent, props);
}
