// The document search and properties in the real program, in Chromium, in English and then in
// Arabic: a folder of documents with a class and a custom value (written into the new database
// beside the running program); a search by name from the archive browser, a result's
// properties, its custom value changed, and the same document found again by the new value.
// Screenshots go to artifacts/docsearch-*.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { chooseTab as showTab, expectText, formLocators, roadInBothLanguages, screenshot } from './helpers.mjs';
import { conclude, verifyScreen } from './screencheck.mjs';

const PASSWORD = 'search-admin-pw';

let program;
let page;
const errors = [];

const { form, inForm, main } = formLocators(() => page, { first: true });
const search = (name) => inForm('ClassGenForm', name);
const prop = (name) => inForm('DocProp', name);

async function press(locator) {
  await locator.locator('button').first().click();
}

const chooseTab = (f, pageName) => showTab(page, inForm(f, pageName));

function resultRow(text) {
  return search('G').locator('.qm-grid-row', { hasText: text }).first();
}

function findDatabase(dir) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) {
      const found = findDatabase(full);
      if (found) return found;
    } else if (entry.name.endsWith('.db')) {
      return full;
    }
  }
  return null;
}

// A folder the administrators' group holds rights on, a class with one text field, and three
// documents in it; the second with a value for the field.
function seed() {
  const db = findDatabase(program.home);
  assert.ok(db, 'the new database file');
  const root = execFileSync('sqlite3', ['-cmd', '.timeout 10000', db, 'SELECT MIN(Folder_id) FROM Folders']).toString().trim();
  const sql = `
    INSERT INTO Folders (Folder_id, Parent_id, Caption, Map, Locked, Owner_USer_ID, User_id, Folder_Code)
      VALUES (900, ${root || 0}, 'Invoices', '', 0, 2, 2, '0 . 1 . 900');
    INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (1, 900, 0);
    INSERT INTO Classes (Class_id, Class_name) VALUES (900, 'Invoices');
    INSERT INTO CustomFields (Field_id, Field_name, Data_type) VALUES (900, 'Ref', 0);
    INSERT INTO ClassFields (Field_id, Class_id, Allow_Inhirit) VALUES (900, 900, 0);
    INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Class_id, Doc_ver, Owner_USer_ID, User_id)
      VALUES (901, 900, 'Invoice March.pdf', 900, 1, 2, 2), (902, 900, 'Invoice April.pdf', 900, 1, 2, 2),
             (903, 900, 'Contract.docx', 900, 1, 2, 2);
    INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id, Date_in)
      VALUES (900, 901, 1, 1000, 2, 20240301), (900, 902, 1, 2000, 2, 20240401), (900, 903, 1, 3000, 2, 20240501);
    INSERT INTO QuarrimelInfo (Doc_id, Folder_ID, Field_id, Field_data) VALUES (902, 900, 900, 'OLD-1');
  `;
  execFileSync('sqlite3', ['-cmd', '.timeout 10000', db, sql]);
}

async function road(lang, t) {
  const ar = lang === 'ar';
  const value = ar ? 'مرجع-٧' : 'REF;7|b';
  await press(main('btnc_Transactions'));
  await press(main('btnc_Archive'));
  await form('DocAdminForm').waitFor({ state: 'visible' });
  await press(inForm('DocAdminForm', 'btnDocSearch'));
  await form('ClassGenForm').waitFor({ state: 'visible' });

  // By name: only the start of the name counts, letter case aside.
  await search('xDocName').locator('input').fill('invoice');
  await press(search('btnSearch'));
  await resultRow('Invoice April.pdf').waitFor();
  assert.equal(await search('G').locator('.qm-grid-row').count(), 2);
  const searchVerdict = await verifyScreen(page, `docsearch-${lang}-search`, 'ClassGenForm', { lang });
  await screenshot(page, `docsearch-${lang}-results`);

  // The properties of a result: a new custom value.
  await resultRow('Invoice April.pdf').click();
  await press(search('btndocProperity'));
  await form('DocProp').waitFor({ state: 'visible' });
  await expectText(prop('xDocName'), 'Invoice April.pdf');
  // The document's name and its field's name are data, as the users wrote them.
  const propVerdict = await verifyScreen(page, `docsearch-${lang}-properties`, 'DocProp', {
    lang,
    otherLanguage: ['xDocName'],
    allow: ['Ref'],
  });
  await chooseTab('DocProp', 'Page_2');
  const field = prop('ScrollBox1').locator('input').first();
  assert.equal(await field.inputValue(), ar ? 'REF;7|b' : 'OLD-1');
  await field.fill(value);
  await screenshot(page, `docsearch-${lang}-properties`);
  await press(prop('btnOk'));
  await form('DocProp').waitFor({ state: 'hidden' });

  // Found again by the new value, through the class's field.
  await press(search('btnClear'));
  await press(search('xClassName_'));
  await form('ClassSearch').waitFor({ state: 'visible' });
  await inForm('ClassSearch', 'GValueList').locator('.qm-grid-row', { hasText: 'Invoices' }).first().click();
  await press(inForm('ClassSearch', 'btnOk'));
  await form('ClassSearch').waitFor({ state: 'hidden' });
  await search('xField900').locator('input').fill(value.toLowerCase());
  await press(search('btnSearch'));
  await resultRow('Invoice April.pdf').waitFor();
  assert.equal(await search('G').locator('.qm-grid-row').count(), 1);
  await screenshot(page, `docsearch-${lang}-found-again`);

  await press(search('btnCancel'));
  await form('ClassGenForm').waitFor({ state: 'hidden' });
  assert.deepEqual(errors, [], 'the page reported errors');
  conclude(t, searchVerdict, propVerdict);
}

roadInBothLanguages('docsearch', errors, {
  title: 'document search and properties',
  password: PASSWORD,
  started: (r) => ({ program, page } = r),
  install: 'a fresh installation with its administrator and an archive',
  installed: seed,
  english: 'English: search, properties, a changed value found again',
  walk: road,
});
