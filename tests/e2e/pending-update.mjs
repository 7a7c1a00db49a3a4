// Brings pending-screens.json up to date with the last run (artifacts/screen-findings-*.json):
// drops the entries of screens that pass now and refreshes the reasons of those still
// failing. It never adds a screen: a screen not on the list must pass.
//   node pending-update.mjs
import fs from 'node:fs';

const listFile = new URL('./pending-screens.json', import.meta.url);
const pending = JSON.parse(fs.readFileSync(listFile, 'utf8'));
const dir = new URL('./artifacts/', import.meta.url);
const found = {};
for (const file of fs.readdirSync(dir).filter((f) => /^screen-findings-.*\.json$/.test(f))) {
  for (const [id, langs] of Object.entries(JSON.parse(fs.readFileSync(new URL(file, dir), 'utf8')))) {
    found[id] = { ...found[id], ...langs };
  }
}

// One line per kind of finding: sizes, tabs, positions and generated ids left out.
function reason(f) {
  return f
    .replace(/^\d+x\d+( tab \d+)?: /, '')
    .replace(/ \([-\d,. x/in]+\)$/, '')
    .replace(/#qm-dlg-d\d+/g, '#qm-dlg')
    .replace(/c\d+"\]/g, 'c…"]')
    .trim();
}

for (const [id, langs] of Object.entries(pending)) {
  for (const lang of Object.keys(langs)) {
    const now = found[id]?.[lang];
    if (!now) continue; // not run this time (PostgreSQL page without QM_TEST_PG)
    if (now.length) langs[lang] = [...new Set(now.map(reason))];
    else delete langs[lang];
  }
  if (!Object.keys(langs).length) delete pending[id];
}
fs.writeFileSync(listFile, `${JSON.stringify(pending, null, 2)}\n`);
console.log(`${Object.keys(pending).length} screens pending`);
