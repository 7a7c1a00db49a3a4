// Named glyphs for buttons: simple stroked drawings on a 24×24 grid. Arrows that point
// along the reading direction are mirrored in right-to-left containers.

const SHAPES = {
  add: ['M12 5v14', 'M5 12h14'],
  edit: ['M4 20h4L19 9l-4-4L4 16z', 'M13.5 6.5l4 4'],
  delete: ['M4 7h16', 'M9 7V4h6v3', 'M6.5 7l1 13h9l1-13', 'M10 11v6', 'M14 11v6'],
  save: ['M5 4h11l3 3v13H5z', 'M8 4v5h7V4', 'M8 20v-6h8v6'],
  cancel: ['M6 6l12 12', 'M18 6L6 18'],
  close: ['M6 6l12 12', 'M18 6L6 18'],
  ok: ['M5 12.5l4.5 4.5L19 7.5'],
  search: ['M10.5 4a6.5 6.5 0 1 0 0 13a6.5 6.5 0 1 0 0-13z', 'M15.5 15.5L20 20'],
  print: ['M7 9V4h10v5', 'M7 17H5a1 1 0 0 1-1-1v-6a1 1 0 0 1 1-1h14a1 1 0 0 1 1 1v6a1 1 0 0 1-1 1h-2', 'M7 14h10v6H7z'],
  refresh: ['M19 12a7 7 0 1 1-2.05-4.95', 'M19 4v4h-4'],
  folder: ['M3.5 6.5a1 1 0 0 1 1-1H9l2 2h8.5a1 1 0 0 1 1 1v9.5a1 1 0 0 1-1 1h-15a1 1 0 0 1-1-1z'],
  document: ['M6 3h8l4 4v14H6z', 'M14 3v4h4', 'M9 12h6', 'M9 16h6'],
  upload: ['M12 16V4', 'M7 9l5-5l5 5', 'M5 20h14'],
  download: ['M12 4v12', 'M7 11l5 5l5-5', 'M5 20h14'],
  mail: ['M4 6h16v12H4z', 'M4 7l8 6l8-6'],
  user: ['M12 4a4 4 0 1 0 0 8a4 4 0 1 0 0-8z', 'M5 20a7 7 0 0 1 14 0'],
  users: ['M9 5a3.5 3.5 0 1 0 0 7a3.5 3.5 0 1 0 0-7z', 'M3 20a6 6 0 0 1 12 0', 'M16 5.5a3 3 0 0 1 0 6', 'M17.5 14.5A5.5 5.5 0 0 1 21 20'],
  lock: ['M6 11h12v9H6z', 'M8.5 11V8a3.5 3.5 0 0 1 7 0v3'],
  unlock: ['M6 11h12v9H6z', 'M8.5 11V8a3.5 3.5 0 0 1 6.8-1.2'],
  settings: ['M12 9a3 3 0 1 0 0 6a3 3 0 1 0 0-6z', 'M12 3v3', 'M12 18v3', 'M3 12h3', 'M18 12h3', 'M5.6 5.6l2.1 2.1', 'M16.3 16.3l2.1 2.1', 'M5.6 18.4l2.1-2.1', 'M16.3 7.7l2.1-2.1'],
  calendar: ['M4 5.5h16v14.5H4z', 'M4 10h16', 'M8 3v4', 'M16 3v4'],
  help: ['M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18z', 'M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.6.3-1 .9-1 1.6v.6', 'M12 17h.01'],
  info: ['M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18z', 'M12 11v6', 'M12 7.5h.01'],
  warning: ['M12 4l9 16H3z', 'M12 10v4', 'M12 17h.01'],
  copy: ['M9 9h11v11H9z', 'M5 15H4V4h11v1'],
  paste: ['M8 5H6v16h12V5h-2', 'M9 3h6v4H9z'],
  cut: ['M6 6a2.5 2.5 0 1 0 0 .01', 'M6 18a2.5 2.5 0 1 0 0 .01', 'M8 7.5L20 18', 'M8 16.5L20 6'],
  attach: ['M20 11.5l-7.8 7.8a5 5 0 0 1-7.1-7.1l8.1-8.1a3.3 3.3 0 0 1 4.7 4.7l-8.1 8.1a1.7 1.7 0 0 1-2.4-2.4l7.4-7.4'],
  link: ['M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1', 'M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1'],
  filter: ['M4 5h16l-6 7.5V19l-4 1.5v-8z'],
  report: ['M5 3h14v18H5z', 'M9 16v-3', 'M12 16V9', 'M15 16v-5'],
  home: ['M4 11l8-7l8 7', 'M6 9.5V20h12V9.5'],
  exit: ['M10 4H5v16h5', 'M14 8l4 4l-4 4', 'M18 12H9'],
  first: ['M7 5v14', 'M18 6l-7 6l7 6'],
  prior: ['M15 6l-6 6l6 6'],
  next: ['M9 6l6 6l-6 6'],
  last: ['M17 5v14', 'M6 6l7 6l-7 6'],
  back: ['M19 12H5', 'M11 6l-6 6l6 6'],
  forward: ['M5 12h14', 'M13 6l6 6l-6 6'],
  language: ['M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18z', 'M3 12h18', 'M12 3c2.4 2.5 3.6 5.5 3.6 9s-1.2 6.5-3.6 9', 'M12 3c-2.4 2.5-3.6 5.5-3.6 9s1.2 6.5 3.6 9'],
};

const DIRECTIONAL = new Set(['first', 'prior', 'next', 'last', 'back', 'forward', 'exit']);

// An <svg> for a known glyph name, or null.
export function glyph(name) {
  const key = String(name || '').toLowerCase();
  const paths = SHAPES[key];
  if (!paths) return null;
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('class', DIRECTIONAL.has(key) ? 'qm-icon qm-icon-directional' : 'qm-icon');
  for (const d of paths) {
    const path = document.createElementNS(ns, 'path');
    path.setAttribute('d', d);
    svg.append(path);
  }
  return svg;
}
