// Small DOM helpers. Server text only ever reaches the page through textContent or
// attribute values, never through HTML parsing.

export function h(tag, attrs, ...children) {
  const node = document.createElement(tag);
  if (attrs) {
    for (const [key, value] of Object.entries(attrs)) {
      if (value === undefined || value === null || value === false) continue;
      if (key === 'class') node.className = value;
      else if (key === 'text') node.textContent = value;
      else if (key === 'style') Object.assign(node.style, value);
      else if (key.startsWith('on')) node.addEventListener(key.slice(2), value);
      else node.setAttribute(key, value === true ? '' : String(value));
    }
  }
  for (const child of children) {
    if (child === null || child === undefined || child === false) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

export function px(value) {
  return typeof value === 'number' && Number.isFinite(value) ? `${value}px` : '';
}

export function text(value) {
  return value === undefined || value === null ? '' : String(value);
}

// Only same-origin paths and http(s) URLs are followed; anything else (javascript:, data:
// with scripts) is dropped.
export function safeUrl(url) {
  if (typeof url !== 'string') return '';
  const s = url.trim();
  if (!s) return '';
  try {
    const u = new URL(s, location.href);
    if (u.protocol === 'http:' || u.protocol === 'https:') return u.href;
    if (u.protocol === 'data:' && /^data:image\/(png|jpeg|gif|webp|bmp);/i.test(s)) return s;
  } catch {
    /* fall through */
  }
  return '';
}

// The key names the server hears.
export function keyArgs(e) {
  const names = { ArrowUp: 'Up', ArrowDown: 'Down', Enter: 'Enter', Escape: 'Escape' };
  return { key: names[e.key] || e.key, shift: e.shiftKey, ctrl: e.ctrlKey, alt: e.altKey };
}

export const SERVER_KEYS = new Set(['Enter', 'Escape', 'ArrowUp', 'ArrowDown']);

// An item or row index from the server; null (the default) and anything else not an
// integer mean none (-1).
export function index(value) {
  return Number.isInteger(value) ? value : -1;
}
