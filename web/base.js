// The base of every control: props common to all kinds, direction, tab order and the
// layout of children.

import { h, keyArgs, px, SERVER_KEYS, text } from './dom.js';

const GEOMETRY = ['left', 'top', 'width', 'height', 'align', 'visible', 'layout', 'gap'];

export class Control {
  constructor(app, id, kind, parent, props) {
    this.app = app;
    this.id = id;
    this.kind = kind;
    this.parent = parent;
    this.props = {};
    this.children = [];
    this.dirty = false;
    this.el = this.build();
    this.content = this.content || this.el;
    this.el.classList.add('qm-c', `qm-${kind}`);
    this.el.dataset.qmId = id;
    this.el.dataset.kind = kind;
    if (parent) parent.addChild(this);
    this.set(props);
    this.applyDirection();
  }

  build() {
    return h('div');
  }

  // ---- props -----------------------------------------------------------------------------

  set(props) {
    Object.assign(this.props, props);
    const p = this.props;
    if ('visible' in props) this.el.hidden = p.visible === false;
    if ('enabled' in props) this.applyEnabled(p.enabled !== false);
    if ('hint' in props) {
      if (text(p.hint)) this.el.title = text(p.hint);
      else this.el.removeAttribute('title');
    }
    if ('color' in props) this.el.style.backgroundColor = cssColor(p.color);
    if ('fontColor' in props) this.el.style.color = cssColor(p.fontColor);
    if ('fontBold' in props) this.el.style.fontWeight = p.fontBold ? '600' : '';
    if ('name' in props && p.name) this.el.dataset.name = text(p.name);
    if ('rtl' in props) this.applyDirection();
    if ('layout' in props || 'gap' in props) this.applyChildLayout();
    if ('tabIndex' in props && this.parent) this.parent.reorder();
    if ('popup' in props) this.bindPopup();
    this.update(props);
    // A new text can change the height of a window sized to its content.
    if (GEOMETRY.some((k) => k in props) || ('caption' in props && this.form()?.props.autoSize)) this.app.scheduleLayout();
  }

  update() {}

  handles(type) {
    const events = this.props.events;
    return Array.isArray(events) && events.includes(type);
  }

  isEnabled() {
    for (let c = this; c; c = c.parent) if (c.props.enabled === false) return false;
    return this.props.visible !== false;
  }

  applyEnabled(enabled) {
    this.el.classList.toggle('qm-disabled', !enabled);
    this.el.toggleAttribute('inert', !enabled);
    this.el.setAttribute('aria-disabled', enabled ? 'false' : 'true');
    for (const input of this.inputs()) input.disabled = !enabled;
  }

  inputs() {
    return [];
  }

  isRtl() {
    if (typeof this.props.rtl === 'boolean') return this.props.rtl;
    return this.parent ? this.parent.isRtl() : this.app.rtl;
  }

  applyDirection() {
    this.el.dir = this.isRtl() ? 'rtl' : 'ltr';
    for (const child of this.children) child.applyDirection();
  }

  bindPopup() {
    if (this.popupBound) return;
    this.popupBound = true;
    this.el.addEventListener('contextmenu', (e) => {
      const menu = this.app.controls.get(this.props.popup);
      if (!menu || !menu.popupAt) return;
      e.preventDefault();
      e.stopPropagation();
      menu.popupAt(e.clientX, e.clientY);
    });
  }

  // ---- tree of controls ------------------------------------------------------------------

  addChild(child) {
    this.children.push(child);
    this.content.append(child.el);
    this.reorder();
    child.applyDirection();
  }

  removeChild(child) {
    this.children = this.children.filter((c) => c !== child);
  }

  // Tab order follows the DOM order, so children are kept sorted by tabIndex; their
  // positions are absolute and do not depend on it.
  reorder() {
    if (!this.children.some((c) => typeof c.props.tabIndex === 'number')) return;
    const ordered = [...this.children].sort((a, b) => tabKey(a) - tabKey(b));
    for (const child of ordered) if (child.el.parentNode === this.content) this.content.append(child.el);
  }

  destroy() {
    for (const child of [...this.children]) child.destroy();
    this.parent?.removeChild(this);
    this.el.remove();
    this.app.controls.delete(this.id);
    this.app.setTimer(this.id, 0, false);
    if (this.app.stack.includes(this)) this.app.removeForm(this);
    this.disposed = true;
  }

  focus() {
    const target = this.focusTarget();
    target?.focus({ preventScroll: false });
  }

  focusTarget() {
    return this.inputs()[0] || this.el.querySelector('input, select, textarea, button, [tabindex]');
  }

  // Enter/Escape/Up/Down pressed while this control has the focus; true when used.
  // The server routes the form's keys itself (key preview, the control's handler, then the
  // default or cancel button) when the form asks for them with `keys`.
  onKey(e) {
    if (SERVER_KEYS.has(e.key) && (this.handles('key') || this.form()?.props.keys)) {
      this.app.send(this.id, 'key', keyArgs(e));
      this.keySent = true;
    }
    return false;
  }

  form() {
    let c = this;
    while (c.parent) c = c.parent;
    return c.kind === 'form' ? c : null;
  }

  // ---- layout ----------------------------------------------------------------------------

  // `layout` flow or grid: the browser places the children (CSS flex or grid) instead of
  // the designed left/top; see layoutFlowing.
  applyChildLayout() {
    const p = this.props;
    const mode = p.layout === 'flow' || p.layout === 'grid' ? p.layout : '';
    const box = this.content;
    const s = box.style;
    this.layoutMode = mode;
    box.classList.toggle('qm-layout-flow', mode === 'flow');
    box.classList.toggle('qm-layout-grid', mode === 'grid');
    const gap = typeof p.gap === 'number' && p.gap >= 0 ? p.gap : 8;
    s.gap = s.padding = mode ? px(gap) : '';
    if (mode !== 'grid') s.gridTemplateColumns = s.gridAutoRows = '';
  }

  // Lays out the children the way the server's designer placed them: aligned children take
  // their edge of the remaining area in turn (top, bottom, start, end, then client), the
  // others sit at left/top. In a right-to-left container `left` counts from the right and
  // start/end swap, so the whole layout mirrors.
  layoutChildren() {
    const box = this.content;
    if (this.layoutMode) {
      this.layoutFlowing();
      return;
    }
    if (this.flow) {
      for (const child of this.children) child.layoutTree();
      return;
    }
    const width = box.clientWidth;
    const height = box.clientHeight;
    const rtl = this.isRtl();
    const area = { l: 0, t: 0, r: width, b: height };
    const shown = this.children.filter((c) => c.props.visible !== false && !c.floating);
    const byAlign = (a) => shown.filter((c) => (c.props.align || 'none') === a);
    const place = (c, x, y, w, hgt) => {
      const s = c.el.style;
      c.el.classList.add('qm-aligned');
      s.left = px(x);
      s.right = '';
      s.top = px(y);
      s.width = px(Math.max(0, w));
      s.height = px(Math.max(0, hgt));
    };
    for (const c of byAlign('top')) {
      const hgt = c.naturalHeight(area.r - area.l);
      place(c, area.l, area.t, area.r - area.l, hgt);
      area.t += hgt;
    }
    for (const c of byAlign('bottom')) {
      const hgt = c.naturalHeight(area.r - area.l);
      place(c, area.l, area.b - hgt, area.r - area.l, hgt);
      area.b -= hgt;
    }
    const startSide = rtl ? 'right' : 'left';
    for (const side of ['left', 'right']) {
      for (const c of byAlign(side)) {
        const w = c.naturalWidth();
        if (side === startSide) {
          place(c, area.l, area.t, w, area.b - area.t);
          area.l += w;
        } else {
          place(c, area.r - w, area.t, w, area.b - area.t);
          area.r -= w;
        }
      }
    }
    for (const c of byAlign('client')) place(c, area.l, area.t, area.r - area.l, area.b - area.t);
    for (const c of byAlign('none')) {
      const s = c.el.style;
      c.el.classList.remove('qm-aligned');
      const x = Number(c.props.left) || 0;
      if (rtl) {
        s.left = '';
        s.right = px(x);
      } else {
        s.right = '';
        s.left = px(x);
      }
      s.top = px(Number(c.props.top) || 0);
      s.width = px(c.props.width);
      s.height = px(c.props.height);
    }
    for (const c of shown) c.layoutTree();
  }

  // Flow: children in reading order, wrapping, each at its own width and height; `client`
  // grows to fill its line, `right` keeps to the line's end (the start in right-to-left, as
  // everywhere). Grid: equal columns at least as wide as the widest child, rows as high as
  // the tallest; the children fill their cells.
  layoutFlowing() {
    const grid = this.layoutMode === 'grid';
    let tileW = 0;
    let tileH = 0;
    let endFound = false;
    for (const c of this.children) {
      const s = c.el.style;
      const align = c.props.align || 'none';
      const w = typeof c.props.width === 'number' ? c.props.width : 0;
      const hgt = typeof c.props.height === 'number' ? c.props.height : 0;
      c.el.classList.remove('qm-aligned');
      c.el.classList.toggle('qm-flow-grow', !grid && align === 'client');
      c.el.classList.toggle('qm-flow-end', !grid && align === 'right');
      s.left = s.right = s.top = s.marginInlineStart = '';
      if (grid) {
        s.width = s.height = '';
        if (c.props.visible !== false) {
          tileW = Math.max(tileW, w);
          tileH = Math.max(tileH, hgt);
        }
      } else {
        s.width = align === 'client' || !w ? '' : px(w);
        s.height = hgt ? px(hgt) : '';
        if (align === 'right' && c.props.visible !== false && !endFound) {
          s.marginInlineStart = 'auto';
          endFound = true;
        }
      }
    }
    if (grid) {
      const s = this.content.style;
      s.gridTemplateColumns = `repeat(auto-fill, minmax(min(100%, ${tileW || 200}px), 1fr))`;
      s.gridAutoRows = tileH ? px(tileH) : '';
    }
    for (const c of this.children) if (c.props.visible !== false && !c.floating) c.layoutTree();
  }

  layoutTree() {
    if (this.children.length) this.layoutChildren();
    this.afterLayout?.();
  }

  // width: the width the parent gives an aligned top or bottom child; a flowing container
  // without a height of its own is measured at it.
  naturalHeight(width) {
    if (typeof this.props.height === 'number') return this.props.height;
    if (this.layoutMode && typeof width === 'number') {
      this.el.style.width = px(Math.max(0, width));
      this.el.style.height = '';
      this.layoutChildren();
      return this.el.offsetHeight;
    }
    return this.el.offsetHeight || 32;
  }

  naturalWidth() {
    return typeof this.props.width === 'number' ? this.props.width : this.el.offsetWidth || 120;
  }

  findButton(flag) {
    for (const child of this.children) {
      if (child.props.visible === false) continue;
      if (child.kind === 'page' && child.el.hidden) continue;
      if (child.kind === 'button' && child.props[flag]) return child;
      const found = child.findButton(flag);
      if (found) return found;
    }
    return null;
  }
}

function tabKey(c) {
  return typeof c.props.tabIndex === 'number' ? c.props.tabIndex : 1e9;
}

// Colours arrive as CSS names or #rrggbb; anything else is ignored.
export function cssColor(value) {
  const s = text(value).trim();
  if (/^#[0-9a-f]{3,8}$/i.test(s) || /^[a-z]{3,30}$/i.test(s)) return s;
  if (/^rgba?\([\d\s.,%]+\)$/i.test(s)) return s;
  return '';
}

export function clamp(v, lo, hi) {
  return Math.min(Math.max(v, lo), Math.max(lo, hi));
}
