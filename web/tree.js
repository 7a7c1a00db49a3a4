// A tree view over the flat node list the server sends (each node names its parent).

import { h, safeUrl, text } from './dom.js';
import { Control } from './base.js';
import { t } from './texts.js';

export class TreeControl extends Control {
  build() {
    this.expanded = new Map();
    this.list = h('div', { class: 'qm-tree-list', role: 'tree', tabindex: '0' });
    this.list.addEventListener('click', (e) => this.onClick(e));
    this.list.addEventListener('dblclick', (e) => {
      const node = this.nodeOf(e.target);
      if (node !== null && !e.target.closest('.qm-tree-toggle')) this.app.sendIfHandled(this, 'dblclick', { node: this.original(node) });
    });
    this.list.addEventListener('keydown', (e) => this.onNavKey(e));
    // An empty tree says so rather than showing a bare frame.
    this.emptyNote = h('div', { class: 'qm-tree-empty', role: 'status', text: t('noRecords') });
    return h('div', null, this.list, this.emptyNote);
  }

  focusTarget() {
    return this.list;
  }

  update(props) {
    const p = this.props;
    if ('nodes' in props) {
      // The user's own expanding survives a new node list unless the server changed that
      // node's state itself.
      const before = this.serverExpanded || new Map();
      const next = new Map();
      this.serverExpanded = new Map();
      for (const n of p.nodes || []) {
        const id = String(n.id);
        const server = !!n.expanded;
        this.serverExpanded.set(id, server);
        next.set(id, before.has(id) && before.get(id) === server && this.expanded.has(id) ? this.expanded.get(id) : server);
      }
      this.expanded = next;
    }
    if ('selected' in props) {
      this.dirty = false;
      this.revealSelected();
    }
    if ('caption' in props || 'hint' in props) this.list.setAttribute('aria-label', text(p.caption || p.hint));
    this.emptyNote.hidden = (p.nodes || []).length > 0;
    this.render();
  }

  selectedId() {
    const s = this.props.selected;
    return s === undefined || s === null || s === '' ? null : String(s);
  }

  value() {
    return this.props.selected ?? null;
  }

  // The ancestors of the selected node open so that it can be seen.
  revealSelected() {
    const byId = new Map((this.props.nodes || []).map((n) => [String(n.id), n]));
    let node = byId.get(this.selectedId());
    const seen = new Set();
    while (node && node.parent !== undefined && node.parent !== null && node.parent !== '' && !seen.has(node)) {
      seen.add(node);
      this.expanded.set(String(node.parent), true);
      node = byId.get(String(node.parent));
    }
  }

  visibleNodes() {
    const nodes = this.props.nodes || [];
    const ids = new Set(nodes.map((n) => String(n.id)));
    const kids = new Map();
    const roots = [];
    for (const n of nodes) {
      const parent = n.parent === undefined || n.parent === null ? '' : String(n.parent);
      if (!parent || !ids.has(parent)) roots.push(n);
      else {
        if (!kids.has(parent)) kids.set(parent, []);
        kids.get(parent).push(n);
      }
    }
    const out = [];
    const seen = new Set();
    const walk = (list, depth) => {
      for (const n of list) {
        const id = String(n.id);
        if (seen.has(id)) continue;
        seen.add(id);
        const children = kids.get(id) || [];
        out.push({ node: n, id, depth, hasChildren: children.length > 0 });
        if (children.length && this.expanded.get(id)) walk(children, depth + 1);
      }
    };
    walk(roots, 0);
    return out;
  }

  render() {
    const selected = this.selectedId();
    this.visible = this.visibleNodes();
    const items = this.visible.map(({ node, id, depth, hasChildren }) => {
      const open = !!this.expanded.get(id);
      const item = h('div', {
        class: `qm-tree-item${id === selected ? ' qm-selected' : ''}`,
        role: 'treeitem',
        'aria-level': String(depth + 1),
        'aria-selected': id === selected ? 'true' : 'false',
        'aria-expanded': hasChildren ? (open ? 'true' : 'false') : null,
        'data-node': id,
        style: { paddingInlineStart: `${8 + depth * 18}px` },
      });
      item.append(
        h('span', { class: `qm-tree-toggle${hasChildren ? '' : ' qm-leaf'}${open ? ' qm-open' : ''}`, 'aria-hidden': 'true' }),
      );
      const image = typeof node.image === 'string' ? safeUrl(node.image) : '';
      if (image) item.append(h('img', { class: 'qm-tree-image', src: image, alt: '' }));
      item.append(h('span', { class: 'qm-tree-text', text: text(node.text) }));
      return item;
    });
    this.list.replaceChildren(...items);
  }

  nodeOf(target) {
    const item = target.closest?.('[data-node]');
    return item ? item.dataset.node : null;
  }

  // Ids go back to the server in the type it sent them.
  original(id) {
    const node = (this.props.nodes || []).find((n) => String(n.id) === id);
    return node ? node.id : id;
  }

  onClick(e) {
    const id = this.nodeOf(e.target);
    if (id === null || !this.isEnabled()) return;
    if (e.target.closest('.qm-tree-toggle')) this.toggle(id);
    else this.select(id);
  }

  toggle(id, open) {
    const now = !!this.expanded.get(id);
    const next = open === undefined ? !now : open;
    if (next === now) return;
    this.expanded.set(id, next);
    this.render();
    this.app.sendIfHandled(this, 'expand', { node: this.original(id), expanded: next });
  }

  select(id) {
    if (id === this.selectedId()) return;
    this.props.selected = this.original(id);
    this.render();
    this.list.querySelector('.qm-selected')?.scrollIntoView({ block: 'nearest' });
    this.dirty = true;
    if (this.handles('select')) {
      this.dirty = false;
      this.app.send(this.id, 'select', { node: this.props.selected });
    }
  }

  onKey(e) {
    super.onKey(e);
    return e.key === 'ArrowUp' || e.key === 'ArrowDown';
  }

  onNavKey(e) {
    const list = this.visible || [];
    const at = list.findIndex((v) => v.id === this.selectedId());
    const here = list[at];
    const forward = this.isRtl() ? 'ArrowLeft' : 'ArrowRight';
    const back = this.isRtl() ? 'ArrowRight' : 'ArrowLeft';
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      const next = list[Math.min(Math.max(at + (e.key === 'ArrowDown' ? 1 : -1), 0), list.length - 1)];
      if (next) this.select(next.id);
    } else if (e.key === forward && here?.hasChildren) {
      e.preventDefault();
      this.toggle(here.id, true);
    } else if (e.key === back && here) {
      e.preventDefault();
      if (here.hasChildren && this.expanded.get(here.id)) this.toggle(here.id, false);
      else if (here.node.parent !== undefined && here.node.parent !== null) {
        const parent = list.find((v) => v.id === String(here.node.parent));
        if (parent) this.select(parent.id);
      }
    }
  }
}
