// The screen check every browser test that opens a screen calls: a window's controls do not
// overlap or spill out, no caption is cut, every visible text is in the session's language,
// axe-core finds nothing critical or serious, and a screenshot is kept. It fails with one
// line per finding, naming the control and the reason.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import AxeBuilderModule from '@axe-core/playwright';
import { fileURLToPath } from 'node:url';
import { artifacts } from './helpers.mjs';

const AxeBuilder = AxeBuilderModule.default ?? AxeBuilderModule;

// Words that stay as they are in an Arabic session: product and engine names, protocols,
// units, formats.
export const LATIN_ALLOWED = [
  'Quarrimel', 'SQLite', 'PostgreSQL', 'LDAP', 'SMTP', 'SSL', 'TLS', 'PDF', 'HTTP', 'HTTPS',
  'URL', 'ID', 'OK', 'Ctrl', 'Shift', 'Alt', 'yyyy', 'mm', 'dd', 'hh', 'KB', 'MB', 'GB', 'Admin',
];

// The window a check applies to: a form by its name, or the message box on top.
export function windowSelector(name) {
  return name === 'dialog' ? '.qm-dialog' : `[data-kind="form"][data-name="${name}"]`;
}

// Runs in the page: the findings of the layout, cut-text and language rules.
function inspect({ selector, lang, allowed, otherLanguage, layered }) {
  const root = [...document.querySelectorAll(selector)].filter((e) => e.checkVisibility()).pop();
  if (!root) return [`${selector}: the window is not shown`];
  const out = [];
  const shown = (el) => el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true });
  const nameOf = (el) => {
    const c = el.closest('.qm-c, .qm-dialog');
    if (!c) return '?';
    const n = c.dataset.name || c.dataset.kind || (c.classList.contains('qm-dialog') ? 'dialog' : '?');
    return el === c ? n : `${n} (${el.className || el.tagName.toLowerCase()})`;
  };
  const rect = (el) => el.getBoundingClientRect();
  const beyond = (inner, outer, slack = 1.5, vslack = slack) =>
    inner.left < outer.left - slack || inner.top < outer.top - vslack ||
    inner.right > outer.right + slack || inner.bottom > outer.bottom + vslack;
  const scrolls = (el) => {
    const cs = getComputedStyle(el);
    return /auto|scroll/.test(cs.overflowX + cs.overflowY);
  };
  const clips = (el) => {
    const cs = getComputedStyle(el);
    return cs.overflowX !== 'visible' || cs.overflowY !== 'visible';
  };
  const fmt = (r) => `${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.width)}x${Math.round(r.height)}`;

  // The window inside the page.
  const win = rect(root);
  const view = { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
  if (beyond(win, view)) out.push(`${nameOf(root)}: the window (${fmt(win)}) does not fit the page ${view.right}x${view.bottom}`);

  // Layout: siblings never overlap; a control stays inside its container unless the
  // container scrolls.
  const controls = [...root.querySelectorAll('.qm-c')].filter((el) => shown(el) && !el.closest('.qm-menu'));
  const byParent = new Map();
  for (const el of controls) {
    const r = rect(el);
    if (r.width < 1 || r.height < 1) continue;
    const parent = el.parentElement.closest('.qm-c, .qm-dialog') || root;
    if (!byParent.has(parent)) byParent.set(parent, []);
    byParent.get(parent).push({ el, r });
    let inScroll = false;
    for (let a = el.parentElement; a && a !== parent; a = a.parentElement) if (scrolls(a)) inScroll = true;
    if (!inScroll && !scrolls(parent)) {
      const area = parent.querySelector(':scope > .qm-form-body, :scope > .qm-group-body, :scope > .qm-pages-body') || parent;
      if (beyond(r, rect(area))) out.push(`${nameOf(el)}: spills outside ${nameOf(parent)} (${fmt(r)} in ${fmt(rect(area))})`);
    }
  }
  const onPurpose = (el) => layered.includes(el.dataset.name);
  for (const list of byParent.values()) {
    for (let i = 0; i < list.length; i++) {
      for (let j = i + 1; j < list.length; j++) {
        if (onPurpose(list[i].el) || onPurpose(list[j].el)) continue;
        const a = list[i].r;
        const b = list[j].r;
        const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
        const hgt = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
        if (w > 1.5 && hgt > 1.5) out.push(`${nameOf(list[i].el)}: overlaps ${nameOf(list[j].el)} (${fmt(a)} / ${fmt(b)})`);
      }
    }
  }

  // Texts: each visible run of text fits its own box and every clipping box above it, up to a
  // container that scrolls (a memo, a grid's rows, a tree).
  const isData = (el) => !!el.closest('.qm-grid-canvas, .qm-tree-list, [data-qm-data]');
  const texts = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const range = document.createRange();
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const s = node.nodeValue.trim();
    const el = node.parentElement;
    if (!s || !el || !shown(el) || el.closest('script, style, option, [aria-hidden="true"]')) continue;
    range.selectNodeContents(node);
    const r = range.getBoundingClientRect();
    if (r.width < 1 && r.height < 1) continue;
    if (!isData(el)) texts.push({ el, s, what: 'text' });
    if (el.closest('.qm-form-close')) continue; // a symbol whose font box is taller than its glyph
    // A line's box is far taller than its letters (Arabic fonts especially), so one line is
    // cut only by a box lower than its letters; wrapped lines are measured with a quarter
    // line's slack.
    const lines = new Set([...range.getClientRects()].map((q) => Math.round(q.top))).size;
    const fontSize = parseFloat(getComputedStyle(el).fontSize) || 14;
    const vslack = lines > 1 ? Math.max(1, r.height / lines / 4) : Infinity;
    if (lines === 1) {
      for (let a = el; a && a !== root.parentElement; a = a.parentElement) {
        if (scrolls(a)) break;
        if ((clips(a) || a === el.closest('.qm-c')) && rect(a).height < fontSize * 0.8 && !isData(el)) {
          out.push(`${nameOf(el)}: the text "${s}" is cut (a box ${Math.round(rect(a).height)} px high for ${fontSize} px letters)`);
          break;
        }
      }
    }
    const owner = el.closest('.qm-tab, .qm-grid-hcell, .qm-btn, .qm-c, .qm-dialog');
    let cut = owner && !scrolls(owner) && beyond(r, rect(owner), 1, vslack) ? owner : null;
    for (let a = el; !cut && a && a !== root.parentElement; a = a.parentElement) {
      if (scrolls(a)) break;
      if (clips(a) && beyond(r, rect(a), 1, vslack)) cut = a;
    }
    if (cut && !isData(el)) out.push(`${nameOf(el)}: the text "${s}" is cut (${Math.round(r.width)}x${Math.round(r.height)} in ${fmt(rect(cut))})`);
  }
  for (const el of [root, ...root.querySelectorAll('[title], [aria-label], [placeholder]')]) {
    if (!shown(el) || isData(el)) continue;
    for (const attr of ['title', 'aria-label', 'placeholder']) {
      const s = (el.getAttribute(attr) || '').trim();
      if (s) texts.push({ el, s, what: attr === 'title' ? 'hint' : attr });
    }
  }

  // Language: no Arabic letter in an English session; in an Arabic session no text made of
  // Latin words only, apart from the allowed names.
  const arabic = /[\u0600-\u06FF\u0750-\u077F\uFB50-\uFDFF\uFE70-\uFEFF]/;
  const allow = new Set(allowed.map((w) => w.toLowerCase()));
  const seen = new Set();
  const exempt = (el) => otherLanguage.some((n) => el.closest(`[data-name="${n}"]`));
  for (const { el, s, what } of texts) {
    if (exempt(el)) continue;
    const key = `${nameOf(el)}|${what}|${s}`;
    if (seen.has(key)) continue;
    seen.add(key);
    if (lang === 'en') {
      if (arabic.test(s)) out.push(`${nameOf(el)}: the ${what} "${s}" is Arabic in an English session`);
    } else if (!arabic.test(s)) {
      const words = (s.replace(/[\w.+-]+@[\w.-]+|https?:\/\/\S+/g, ' ').match(/[A-Za-z]{2,}/g) || [])
        .filter((w) => !allow.has(w.toLowerCase()));
      if (words.length) out.push(`${nameOf(el)}: the ${what} "${s}" is not Arabic in an Arabic session`);
    }
  }
  return out;
}

// Checks the window named `form` (a form's name, or 'dialog' for the message box on top) in
// the session language `lang` ('en' or 'ar') and keeps a screenshot named `shot`. Options:
// allow (more words that stay Latin in Arabic), otherLanguage (names of controls that show
// the other language on purpose, such as the language switch), layered (names of controls
// laid under or over others on purpose, such as the calendar's mark of the chosen day),
// axeRules (axe rule ids to leave out).
// Throws an AssertionError listing every finding.
export async function checkScreen(page, form, { lang, shot, allow = [], otherLanguage = [], layered = [], axeRules = [] }) {
  const selector = windowSelector(form);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const findings = await page.evaluate(inspect, { selector, lang, allowed: [...LATIN_ALLOWED, ...allow], otherLanguage, layered });
  const axe = await new AxeBuilder({ page })
    .include(selector)
    .disableRules(['region', 'landmark-one-main', 'page-has-heading-one', ...axeRules])
    .analyze();
  for (const v of axe.violations) {
    if (v.impact !== 'critical' && v.impact !== 'serious') continue;
    for (const n of v.nodes) findings.push(`${n.target.join(' ')}: accessibility ${v.id} (${v.impact}): ${v.help}`);
  }
  if (shot) {
    const file = path.join(artifacts, 'screens', `${shot}.png`);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    await page.screenshot({ path: file });
  }
  if (findings.length) {
    const err = new assert.AssertionError({ message: `${form} (${lang}):\n  ${findings.join('\n  ')}` });
    err.findings = findings;
    throw err;
  }
}

// ---- the pending list and verdicts --------------------------------------------------------

const PENDING = JSON.parse(
  fs.readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'pending-screens.json'), 'utf8'),
);
const found = {};

const settle = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// Checks the screen `id` (window `form`) at each of `sizes` (default: the page's size now)
// and on each tab of the window, then returns its verdict, to be passed to conclude() at the
// test's end (so that the test's road goes on to the next screen whatever this one shows).
// Options as checkScreen's, plus lang and sizes.
export async function verifyScreen(page, id, form, { lang, sizes, ...opts }) {
  const failures = [];
  const tabs = form === 'dialog' ? [] : await page.locator(`${windowSelector(form)} .qm-tab:visible`).all();
  const before = page.viewportSize();
  for (const size of sizes || [before]) {
    if (sizes) await page.setViewportSize(size);
    await settle(page);
    const rounds = tabs.length ? tabs : [null];
    for (let i = 0; i < rounds.length; i++) {
      if (rounds[i]) {
        await rounds[i].click();
        await settle(page);
      }
      const label = `${size.width}x${size.height}${rounds[i] ? ` tab ${i + 1}` : ''}`;
      try {
        await checkScreen(page, form, { lang, shot: `${lang}/${id}-${size.width}x${size.height}${rounds[i] ? `-tab${i + 1}` : ''}`, ...opts });
      } catch (e) {
        if (!e.findings) throw e;
        failures.push(...e.findings.map((f) => `${label}: ${f}`));
      }
    }
    if (tabs.length) {
      await tabs[0].click();
      await settle(page);
    }
  }
  if (sizes) await page.setViewportSize(before);
  found[id] = found[id] || {};
  found[id][lang] = failures;
  return () => {
    const pending = PENDING[id]?.[lang];
    if (Array.isArray(pending)) {
      assert.ok(failures.length, `${id} passes the screen check in ${lang} now: remove it from pending-screens.json`);
      return `${id}: ${pending.length} known findings`;
    }
    assert.deepEqual(failures, [], `${id} (${lang}) fails the screen check`);
    return null;
  };
}

// The end of a test: every verdict is applied. A test whose screens all pass passes; one with
// pending screens (and nothing else wrong) is marked TODO, set last so that no other failure
// hides behind it.
export function conclude(t, ...verdicts) {
  const pending = verdicts.map((v) => v()).filter(Boolean);
  if (pending.length) t.todo(`pending (pending-screens.json): ${pending.join('; ')}`);
}

// Writes this test file's findings to artifacts/screen-findings-<name>.json (read by
// pending-update.mjs).
export function writeFindings(name) {
  fs.mkdirSync(artifacts, { recursive: true });
  fs.writeFileSync(path.join(artifacts, `screen-findings-${name}.json`), `${JSON.stringify(found, null, 2)}\n`);
}
