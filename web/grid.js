// A grid that holds only the rows around the view: the server says how many rows there
// are, and the grid asks for windows of them as the user scrolls.

import { h, index as toIndex, px, text } from './dom.js';
import { t } from './texts.js';
import { Control, cssColor } from './base.js';

const BLOCK = 100; // rows per request
const KEEP = 3000; // rows kept around the view before older ones are dropped
const FETCH_DELAY_MS = 60;
// Browsers cannot lay out elements much taller than 30 million pixels; past this height the
// scroll bar maps onto the rows proportionally instead of one pixel per pixel.
const MAX_CANVAS = 8000000;

export class GridControl extends Control {
  build() {
    this.rowHeight = 30;
    this.cache = new Map();
    this.pending = new Set();
    this.generation = 0;
    this.selected = new Set();
    this.anchor = -1;
    this.head = h('div', { class: 'qm-grid-head', role: 'row' });
    this.canvas = h('div', { class: 'qm-grid-canvas', role: 'rowgroup' });
    this.scroller = h('div', { class: 'qm-grid-scroll', tabindex: '0', role: 'grid' }, this.head, this.canvas);
    this.emptyNote = h('div', { class: 'qm-grid-empty', role: 'status', hidden: true });
    this.scroller.addEventListener('scroll', () => this.scheduleRender(), { passive: true });
    this.scroller.addEventListener('keydown', (e) => this.onNavKey(e));
    this.canvas.addEventListener('click', (e) => this.onClick(e));
    this.canvas.addEventListener('dblclick', (e) => {
      const row = this.rowOf(e.target);
      if (row >= 0 && !e.target.closest('input')) this.app.sendIfHandled(this, 'dblclick', { row });
    });
    this.head.addEventListener('click', (e) => {
      const cell = e.target.closest('[data-field]');
      if (cell && this.isEnabled()) this.app.sendIfHandled(this, 'sort', { field: cell.dataset.field });
    });
    if ('ResizeObserver' in window) {
      this.resizeObserver = new ResizeObserver(() => this.scheduleRender());
      this.resizeObserver.observe(this.scroller);
    }
    return h('div', null, this.scroller, this.emptyNote);
  }

  update(props) {
    const p = this.props;
    if ('columns' in props || 'checkColumn' in props || 'sortField' in props || 'sortDesc' in props) this.renderHead();
    // `counting`: the total is the rows known so far; once the first rows are drawn the grid
    // asks for the exact one, which then only lengthens the list (the drawn rows stay).
    const counted = this.counting && 'counting' in props && !p.counting;
    if ('counting' in props) this.counting = !!p.counting;
    const reordered = 'columns' in props || 'sortField' in props || 'sortDesc' in props;
    if (reordered || ('total' in props && !counted)) this.dropRows();
    if ('total' in props) this.setTotal(p.total);
    if (this.counting && 'counting' in props) {
      requestAnimationFrame(() => {
        if (!this.disposed && this.counting) this.app.sendIfHandled(this, 'count');
      });
    }
    if ('emptyText' in props) this.showEmpty();
    if ('selected' in props) {
      this.selected = new Set((p.selected || []).map(Number));
      this.dirty = false;
    }
    if ('rowIndex' in props) {
      this.dirty = false;
      if (!('selected' in props) && !p.multiSelect) this.selected = new Set(toIndex(p.rowIndex) >= 0 ? [toIndex(p.rowIndex)] : []);
      this.scrollToRow(toIndex(p.rowIndex));
    }
    if ('caption' in props || 'hint' in props) this.scroller.setAttribute('aria-label', text(p.caption || p.hint));
    if ('multiSelect' in props) this.scroller.setAttribute('aria-multiselectable', p.multiSelect ? 'true' : 'false');
    this.scheduleRender();
  }

  inputs() {
    return [];
  }

  focusTarget() {
    return this.scroller;
  }

  destroy() {
    this.resizeObserver?.disconnect();
    clearTimeout(this.fetchTimer);
    super.destroy();
  }

  columns() {
    return this.props.columns || [];
  }

  total() {
    return Math.max(0, Number(this.props.total) || 0);
  }

  rowIndex() {
    return toIndex(this.props.rowIndex);
  }

  value() {
    return { row: this.rowIndex(), selected: [...this.selected].sort((a, b) => a - b) };
  }

  // ---- rows ------------------------------------------------------------------------------

  dropRows() {
    this.generation++;
    for (const { el } of this.drawn?.values() || []) el.remove();
    this.drawn = new Map();
    this.cache.clear();
    this.pending.clear();
  }

  setTotal(total) {
    this.props.total = Math.max(0, Number(total) || 0);
    this.canvas.style.height = px(Math.min(this.total() * this.rowHeight, MAX_CANVAS));
    this.scroller.setAttribute('aria-rowcount', String(this.total() + 1));
    this.showEmpty();
  }

  // `emptyText`: what an empty grid says, under its column titles (the renderer's own words
  // when the server gives none).
  showEmpty() {
    const note = text(this.props.emptyText) || t('noRecords');
    this.emptyNote.textContent = note;
    this.emptyNote.hidden = !note || this.total() > 0;
  }

  rows(op, fresh = false) {
    const start = Number(op.start) || 0;
    if (fresh && start === 0) this.dropRows();
    if (op.total !== undefined && Number(op.total) !== this.total()) this.setTotal(op.total);
    (op.rows || []).forEach((row, i) => this.cache.set(start + i, row));
    this.pending.delete(Math.floor(start / BLOCK));
    this.scheduleRender();
  }

  fetchMissing() {
    this.fetchTimer = null;
    if (this.disposed || !this.el.isConnected) return;
    const [first, last] = this.visibleRange();
    if (last < first) return;
    const total = this.total();
    for (let b = Math.floor(first / BLOCK); b <= Math.floor(last / BLOCK); b++) {
      const start = b * BLOCK;
      const end = Math.min(start + BLOCK, total) - 1;
      if (this.pending.has(b) || (this.cache.has(start) && this.cache.has(end))) continue;
      this.pending.add(b);
      const generation = this.generation;
      this.app
        .fetchRows(this.id, start, BLOCK)
        .then((ops) => {
          if (!ops || generation !== this.generation || this.disposed) return;
          for (const op of ops) if (op.op === 'rows' && op.id === this.id) this.rows(op);
        })
        .catch((err) => {
          this.pending.delete(b);
          this.app.failure(err);
        });
    }
    this.trimCache(first, last);
  }

  trimCache(first, last) {
    if (this.cache.size <= KEEP) return;
    for (const index of this.cache.keys()) {
      if (index < first - KEEP / 2 || index > last + KEEP / 2) this.cache.delete(index);
    }
  }

  // ---- drawing ---------------------------------------------------------------------------

  // Heights in pixels: `full` is what all rows would need, `canvas` what the page holds.
  metrics() {
    const view = Math.max(this.scroller.clientHeight - this.head.offsetHeight, this.rowHeight);
    const full = this.total() * this.rowHeight;
    const canvas = Math.min(full, MAX_CANVAS);
    return { view, full, canvas, scaled: full > canvas };
  }

  // The offset into all rows that the top of the view shows.
  viewTop() {
    const m = this.metrics();
    const top = this.scroller.scrollTop;
    if (!m.scaled) return top;
    const range = Math.max(m.canvas - m.view, 1);
    return (Math.min(top, range) / range) * Math.max(m.full - m.view, 0);
  }

  // Where row r sits in the canvas.
  rowTop(r) {
    const m = this.metrics();
    if (!m.scaled) return r * this.rowHeight;
    return this.scroller.scrollTop + r * this.rowHeight - this.viewTop();
  }

  visibleRange() {
    const total = this.total();
    const { view } = this.metrics();
    const top = this.viewTop();
    const first = Math.max(0, Math.floor(top / this.rowHeight) - 2);
    const last = Math.min(total - 1, Math.ceil((top + view) / this.rowHeight) + 2);
    return [first, last];
  }

  scheduleRender() {
    if (this.renderPending) return;
    this.renderPending = true;
    requestAnimationFrame(() => {
      this.renderPending = false;
      if (this.disposed) return;
      this.renderRows();
      if (!this.fetchTimer) this.fetchTimer = setTimeout(() => this.fetchMissing(), FETCH_DELAY_MS);
    });
  }

  afterLayout() {
    this.scheduleRender();
  }

  // A column is at least as wide as its title (plus room for the sort mark), so no title is
  // cut whatever width the server chose.
  columnWidth(col) {
    const given = Number(col.width) || 120;
    const title = text(col.title);
    if (!title) return given;
    if (!GridControl.measure) GridControl.measure = document.createElement('canvas').getContext('2d');
    const m = GridControl.measure;
    const cs = getComputedStyle(this.el);
    m.font = `600 ${cs.fontSize || '14px'} ${cs.fontFamily || 'sans-serif'}`;
    return Math.max(given, Math.ceil(m.measureText(title).width) + 36);
  }

  renderHead() {
    const p = this.props;
    const cells = [];
    if (p.checkColumn) cells.push(h('div', { class: 'qm-grid-cell qm-grid-checkcell', role: 'columnheader' }));
    for (const col of this.columns()) {
      if (col.visible === false) continue;
      const sorted = p.sortField && col.field === p.sortField;
      const cell = h(
        'div',
        {
          class: 'qm-grid-cell qm-grid-hcell',
          role: 'columnheader',
          'data-field': text(col.field),
          'aria-sort': sorted ? (p.sortDesc ? 'descending' : 'ascending') : null,
          style: { width: px(this.columnWidth(col)) },
        },
        h('span', { class: 'qm-grid-htext', text: text(col.title) }),
      );
      if (sorted) cell.append(h('span', { class: 'qm-sort-mark', 'aria-hidden': 'true', text: p.sortDesc ? '▼' : '▲' }));
      cells.push(cell);
    }
    this.head.replaceChildren(...cells, h('div', { class: 'qm-grid-filler' }));
  }

  // Rows already drawn stay in place unless their data, selection or current state changed,
  // so scrolling and answers do not rebuild the whole view.
  renderRows() {
    const [first, last] = this.visibleRange();
    const p = this.props;
    const cols = this.columns().map((col, i) => ({ col, i })).filter(({ col }) => col.visible !== false);
    const current = this.rowIndex();
    const drawn = this.drawn || new Map();
    const next = new Map();
    for (let r = first; r <= last; r++) {
      const data = this.cache.get(r);
      const selected = this.selected.has(r);
      const state = { data, selected, current: r === current, cols: this.props.columns, check: !!p.checkColumn };
      const old = drawn.get(r);
      if (old && sameState(old.state, state)) {
        old.el.style.top = px(this.rowTop(r));
        next.set(r, old);
        drawn.delete(r);
        continue;
      }
      const row = h('div', {
        class: `qm-grid-row${r % 2 ? ' qm-odd' : ''}${selected || (r === current && p.checkColumn) ? ' qm-selected' : ''}${r === current ? ' qm-current' : ''}`,
        role: 'row',
        'aria-rowindex': String(r + 2),
        'aria-selected': selected ? 'true' : 'false',
        'data-row': String(r),
        style: { top: px(this.rowTop(r)) },
      });
      if (p.checkColumn) {
        const box = h('input', { type: 'checkbox', class: 'qm-grid-check', tabindex: '-1', 'data-role': 'select', 'aria-label': t('selectRow') });
        box.checked = selected;
        row.append(h('div', { class: 'qm-grid-cell qm-grid-checkcell', role: 'gridcell' }, box));
      }
      if (!data) {
        row.classList.add('qm-grid-loading');
        row.append(h('div', { class: 'qm-grid-cell qm-grid-placeholder', role: 'gridcell', text: t('loading') }));
      } else {
        for (const { col, i } of cols) row.append(this.cell(col, data[i], r));
      }
      if (old) old.el.replaceWith(row);
      else this.canvas.append(row);
      if (old) drawn.delete(r);
      next.set(r, { el: row, state });
    }
    for (const { el } of drawn.values()) el.remove();
    this.drawn = next;
  }

  cell(col, value, row) {
    const cell = h('div', {
      class: 'qm-grid-cell',
      role: 'gridcell',
      style: { width: px(this.columnWidth(col)) },
    });
    const color = cssColor(col.color);
    const fontColor = cssColor(col.fontColor);
    if (color) cell.style.backgroundColor = color;
    if (fontColor) cell.style.color = fontColor;
    const kind = col.kind || 'text';
    if (kind === 'bool') {
      cell.classList.add('qm-grid-bool');
      // The server may send the shown text itself ("X", "√"); true/false/1/0 become X/O.
      cell.textContent = isFlag(value) ? (truthy(value) ? text(col.trueText ?? 'X') : text(col.falseText ?? 'O')) : text(value);
    } else if (kind === 'check') {
      cell.classList.add('qm-grid-bool');
      // Named by its column's title, as a reader would say it.
      const box = h('input', { type: 'checkbox', tabindex: '-1', 'data-role': 'check', 'data-field': text(col.field), 'aria-label': text(col.title ?? col.field) });
      box.checked = truthy(value);
      box.disabled = !!this.props.readOnly || col.readOnly === true;
      box.dataset.row = String(row);
      cell.append(box);
    } else {
      cell.textContent = value === null || value === undefined ? '' : String(value);
      // Numbers line up at the end of the cell, as in the designer's numeric fields.
      if (typeof value === 'number' || (typeof value === 'string' && /^[-+]?\d[\d,]*(\.\d+)?$/.test(value))) cell.classList.add('qm-grid-num');
    }
    return cell;
  }

  rowOf(node) {
    const row = node.closest?.('[data-row]');
    return row ? Number(row.dataset.row) : -1;
  }

  // ---- input -----------------------------------------------------------------------------

  onClick(e) {
    const row = this.rowOf(e.target);
    if (row < 0 || !this.isEnabled()) return;
    const role = e.target.dataset?.role;
    if (role === 'check') {
      const field = e.target.dataset.field;
      const index = this.columns().findIndex((c) => c.field === field);
      const data = this.cache.get(row);
      if (data && index >= 0) data[index] = e.target.checked;
      this.app.sendIfHandled(this, 'check', { row, field, value: e.target.checked });
      return;
    }
    if (role === 'select') {
      this.toggle(row, true);
      return;
    }
    this.choose(row, e.ctrlKey || e.metaKey, e.shiftKey);
  }

  // The check column ticks rows one by one: `check {row, value}`.
  toggle(row) {
    const value = !this.selected.has(row);
    if (value) this.selected.add(row);
    else this.selected.delete(row);
    this.anchor = row;
    this.scheduleRender();
    if (this.handles('check')) this.app.send(this.id, 'check', { row, value });
    else this.dirty = true;
  }

  choose(row, toggle, extend) {
    row = Math.min(Math.max(row, 0), this.total() - 1);
    if (row < 0) return;
    const multi = !!(this.props.multiSelect || this.props.checkColumn);
    if (multi && toggle) {
      if (this.selected.has(row)) this.selected.delete(row);
      else this.selected.add(row);
      this.anchor = row;
    } else if (multi && extend && this.anchor >= 0) {
      this.selected = new Set();
      const [a, b] = this.anchor < row ? [this.anchor, row] : [row, this.anchor];
      for (let i = a; i <= b; i++) this.selected.add(i);
    } else if (!this.props.checkColumn) {
      this.selected = new Set([row]);
      this.anchor = row;
    } else {
      this.anchor = row; // the ticks of the check column stay as they are
    }
    if (row === this.rowIndex() && !multi) {
      this.scheduleRender();
      return;
    }
    this.props.rowIndex = row;
    this.scrollToRow(row);
    this.selectionChanged();
  }

  selectionChanged() {
    this.dirty = true;
    this.scheduleRender();
    if (this.handles('select')) {
      this.dirty = false;
      this.app.send(this.id, 'select', this.value());
    }
  }

  scrollToRow(row) {
    if (!(row >= 0)) return;
    const top = row * this.rowHeight;
    const view = this.scroller.clientHeight - this.head.offsetHeight;
    if (view <= 0) {
      // Not laid out yet: try again once it is.
      requestAnimationFrame(() => this.el.isConnected && this.scroller.clientHeight && this.scrollToRow(row));
      return;
    }
    const m = this.metrics();
    const now = this.viewTop();
    let want = now;
    if (top < now) want = top;
    else if (top + this.rowHeight > now + view) want = top + this.rowHeight - view;
    if (want === now) return;
    if (!m.scaled) this.scroller.scrollTop = want;
    else this.scroller.scrollTop = (want / Math.max(m.full - m.view, 1)) * Math.max(m.canvas - m.view, 1);
    this.scheduleRender();
  }

  onKey(e) {
    super.onKey(e);
    return e.key === 'ArrowUp' || e.key === 'ArrowDown';
  }

  onNavKey(e) {
    const page = Math.max(1, Math.floor((this.scroller.clientHeight - this.head.offsetHeight) / this.rowHeight) - 1);
    const current = this.rowIndex();
    const moves = {
      ArrowDown: current + 1,
      ArrowUp: current - 1,
      PageDown: current + page,
      PageUp: current - page,
      Home: 0,
      End: this.total() - 1,
    };
    if (e.key in moves) {
      e.preventDefault();
      this.choose(current < 0 && e.key.startsWith('Arrow') ? 0 : moves[e.key], false, e.shiftKey);
    } else if (e.key === ' ' && current >= 0 && (this.props.checkColumn || this.props.multiSelect)) {
      e.preventDefault();
      this.toggle(current);
    }
  }
}

function sameState(a, b) {
  return a.data === b.data && a.selected === b.selected && a.current === b.current && a.cols === b.cols && a.check === b.check;
}

function isFlag(value) {
  return typeof value === 'boolean' || typeof value === 'number' || ['1', '0', 'true', 'false', 'True', 'False', ''].includes(value);
}

function truthy(value) {
  return value === true || value === 1 || value === '1' || value === 'true' || value === 'True';
}
