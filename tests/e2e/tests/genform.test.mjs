// The data-entry form in the real program, in Chromium, in English and then in Arabic: an
// object table made in the designer (a class, then the table with a text, a number and a
// picture field), a row typed into the form with a picture, a search that finds it, and the
// row's card printed as a PDF, its picture copied to another row, the card designed with a QR
// code of the row and printed from the table's report list; the list of templates to design,
// and a second table whose rows are grouped by the values of a value list.
// Screenshots go to artifacts/genform-*.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { answerBox, artifacts, chooseTab as showTab, expectText, formLocators, openMainSetup, press as pressButton, roadInBothLanguages, screenshot } from './helpers.mjs';
import { conclude, verifyScreen } from './screencheck.mjs';

const PASSWORD = 'genform-admin-pw';
// A 1x1 GIF; the form keeps it as PNG.
const GIF = Buffer.from('R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==', 'base64');

// The PDF's text, or null without pdftotext.
function pdfText(file) {
  try {
    return execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' });
  } catch (e) {
    if (e.code === 'ENOENT') return null;
    throw e;
  }
}

let program;
let page;
const errors = [];

const { form, inForm, main } = formLocators(() => page, { first: true });
const inFrame = (frame, name) => inForm('MainSetup', frame).locator(`[data-name="${name}"]`).first();

async function settle() {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// Clicks a button and waits for the server's answer to the click.
const press = (locator) => pressButton(page, locator);

const chooseTab = (pageName) => showTab(page, inForm('MainSetup', pageName));

const row = (frame, grid, text) => inFrame(frame, grid).locator('.qm-grid-row', { hasText: text }).first();

// A class named `name` made in the setup window, then chosen in the table designer's page.
async function classInDesigner(name) {
  await chooseTab('Page_3');
  await press(inFrame('SetupClasses', 'btnAdd_db'));
  await inFrame('SetupClasses', 'xClass_name').locator('input').fill(name);
  await press(inFrame('SetupClasses', 'btnSave_db'));
  await row('SetupClasses', 'G', name).waitFor();
  await chooseTab('Page_4');
  await press(inFrame('MigrateDb', 'xClassID'));
  await form('ClassSearch').waitFor({ state: 'visible' });
  await inForm('ClassSearch', 'GValueList').locator('.qm-grid-row', { hasText: name }).first().dblclick();
  await form('ClassSearch').waitFor({ state: 'hidden' });
}

// A class and an object table made from it with three fields of our own.
async function makeTable(names) {
  await openMainSetup(page);
  await classInDesigner(names.table);
  // The type list's entries: 0 text, 1 number, 5 picture.
  for (const [field, type] of [[names.code, '0'], [names.qty, '1'], [names.photo, '5']]) {
    await press(inFrame('MigrateDb', 'btnAddRow'));
    await inFrame('MigrateDb', 'xField_name').locator('input').fill(field);
    await inFrame('MigrateDb', 'xDataType').locator('select').selectOption(type);
    await press(inFrame('MigrateDb', 'btnSaveRow'));
    await row('MigrateDb', 'G', field).waitFor();
  }
  await press(inFrame('MigrateDb', 'btnNewTable'));
  await answerBox(page);
  await press(inForm('MainSetup', 'btnExit'));
  await form('MainSetup').waitFor({ state: 'hidden' });
}

// A value list with two values, and a table whose rows are grouped by them (its parent field).
async function makeListTable(names) {
  await openMainSetup(page);
  await chooseTab('Page_1');
  await press(inFrame('SetupValueList', 'btn_Add_db'));
  await inFrame('SetupValueList', 'xList_name').locator('input').fill(names.list);
  await press(inFrame('SetupValueList', 'btn_save_db'));
  await row('SetupValueList', 'GValueList', names.list).click();
  await settle();
  for (const item of names.items) {
    await press(inFrame('SetupValueList', 'btnAdd_db2'));
    await inFrame('SetupValueList', 'xRow_data').locator('input').fill(item);
    await press(inFrame('SetupValueList', 'btnSave_db2'));
    await row('SetupValueList', 'GValueListD', item).waitFor();
  }
  await classInDesigner(names.table);
  await press(inFrame('MigrateDb', 'btnAddRow'));
  await inFrame('MigrateDb', 'xField_name').locator('input').fill(names.title);
  await inFrame('MigrateDb', 'xDataType').locator('select').selectOption('0');
  await press(inFrame('MigrateDb', 'btnSaveRow'));
  await row('MigrateDb', 'G', names.title).waitFor();
  // Type entry 7 is a value list; the parent field groups the rows.
  await press(inFrame('MigrateDb', 'btnAddRow'));
  await inFrame('MigrateDb', 'xField_name').locator('input').fill(names.parent);
  await inFrame('MigrateDb', 'xDataType').locator('select').selectOption('7');
  await settle();
  await inFrame('MigrateDb', 'xListName').locator('select').selectOption({ label: names.list });
  await inFrame('MigrateDb', 'xIsParentF').locator('input').check();
  await settle();
  await press(inFrame('MigrateDb', 'btnSaveRow'));
  await row('MigrateDb', 'G', names.parent).waitFor();
  await press(inFrame('MigrateDb', 'btnNewTable'));
  await answerBox(page);
  await press(inForm('MainSetup', 'btnExit'));
  await form('MainSetup').waitFor({ state: 'hidden' });
}

async function openTable(name) {
  await press(main('btnc_Transactions'));
  await press(main('btn_ShowGeneralTableForms'));
  await form('TableSearch').waitFor({ state: 'visible' });
  await inForm('TableSearch', 'GValueList').locator('.qm-grid-row', { hasText: name }).first().dblclick();
  await form('TableSearch').waitFor({ state: 'hidden' });
  await form('GeneralTableForm').waitFor({ state: 'visible' });
}

async function road(lang, t) {
  const ar = lang === 'ar';
  const names = ar
    ? { table: 'البطاقات', code: 'الرمز', qty: 'الكمية', photo: 'الصورة', value: 'بطاقة' }
    : { table: 'Cards', code: 'Code', qty: 'Qty', photo: 'Photo', value: 'card' };
  await makeTable(names);
  await openTable(names.table);
  const F = 'GeneralTableForm';

  // Two rows typed in; the first gets a picture.
  for (const [code, qty] of [[`${names.value}1`, '12'], [`${names.value}2`, '40']]) {
    await press(inForm(F, 'btnAdd_dbTable'));
    await inForm(F, `${names.code}_Memo`).locator('textarea, input').first().fill(code);
    await inForm(F, `${names.qty}_text`).locator('input').fill(qty);
    await press(inForm(F, 'btnSave_dbTable'));
    await inForm(F, 'dbgrd1').locator('.qm-grid-row', { hasText: code }).first().waitFor();
  }
  await inForm(F, 'dbgrd1').locator('.qm-grid-row', { hasText: `${names.value}1` }).first().click();
  await settle();
  await inForm(F, `${names.photo}_btn2`).locator('input[type=file]')
    .setInputFiles({ name: 'p.gif', mimeType: 'image/gif', buffer: GIF });
  await inForm(F, `${names.photo}_pnl`).locator('img[src*="/cache/"]').waitFor();
  await expectText(inForm(F, 'lblRecordCount'), '#(2)');
  const verdict = await verifyScreen(page, `genform-${lang}`, F, { lang });
  await screenshot(page, `genform-${lang}-row`);

  // A double click stores the picture again; it is still shown.
  const stored = page.waitForResponse(
    (r) => r.url().endsWith('/api/event') && /"type":"dblclick"/.test(r.request().postData() ?? ''),
  );
  await inForm(F, `${names.photo}_pnl`).locator('img').dblclick();
  await stored;
  await inForm(F, `${names.photo}_pnl`).locator('img[src*="/cache/"]').waitFor();
  assert.equal(await page.locator('.qm-dialog').count(), 0, 'no message');

  // "Lock Controls" scrolls the editors back to their start edge (the right one in Arabic).
  const editors = inForm(F, 'ScrollBox1');
  await page.setViewportSize({ width: 760, height: 800 });
  await settle();
  const moved = await editors.evaluate((el, rtl) => {
    el.scrollLeft = rtl ? -300 : 300;
    el.scrollTop = 60;
    return { left: el.scrollLeft, top: el.scrollTop };
  }, ar);
  assert.ok(moved.left !== 0 || moved.top !== 0, 'the editors can scroll');
  await inForm(F, 'cbLockControl').locator('input').check();
  await page.waitForFunction((el) => el.scrollLeft === 0 && el.scrollTop === 0, await editors.elementHandle());
  await inForm(F, 'cbLockControl').locator('input').uncheck();
  await page.setViewportSize({ width: 1280, height: 800 });
  await settle();

  // Search: the number field compared as a number.
  await press(inForm(F, 'btnSearch'));
  await inForm(F, 'cbFieldName2').locator('select').selectOption({ label: names.qty });
  await inForm(F, 'cmbOperator').locator('select').selectOption({ label: '>' });
  await inForm(F, 'xSearchField').locator('input').fill('20');
  await press(inForm(F, 'btn3'));
  await expectText(inForm(F, 'lblRecordCount'), ar ? 'الموجود(1)' : 'Found(1)');
  assert.equal(await inForm(F, 'dbgrd1').locator('.qm-grid-row', { hasText: `${names.value}2` }).count(), 1);
  await screenshot(page, `genform-${lang}-search`);
  await press(inForm(F, 'btn5'));
  await expectText(inForm(F, 'lblRecordCount'), '#(2)');

  // Print: the chosen row's card, shown as a PDF.
  await inForm(F, 'dbgrd1').locator('.qm-grid-row', { hasText: `${names.value}1` }).first().click();
  await settle();
  await press(inForm(F, 'btnPrint'));
  await form('FormUrlView').waitFor({ state: 'visible' });
  const src = await form('FormUrlView').locator('iframe').first().getAttribute('src');
  assert.ok(src, 'the card is shown');
  const pdf = await page.request.get(new URL(src, program.url).toString());
  assert.equal(pdf.status(), 200);
  assert.equal((await pdf.body()).subarray(0, 4).toString('latin1'), '%PDF');
  await press(inForm('FormUrlView', 'btnClose'));
  await form('FormUrlView').waitFor({ state: 'hidden' });

  // Copy the first row's picture from its menu (right button) and paste it on the second row.
  await inForm(F, `${names.photo}_pnl`).click({ button: 'right' });
  await page.getByRole('menuitem', { name: ar ? 'نسخ' : 'Copy', exact: true }).click();
  await settle();
  await inForm(F, 'dbgrd1').locator('.qm-grid-row', { hasText: `${names.value}2` }).first().click();
  await settle();
  await inForm(F, `${names.photo}_pnl`).locator('img[src*="/cache/"]').waitFor({ state: 'detached' });
  await inForm(F, `${names.photo}_pnl`).click({ button: 'right' });
  await page.getByRole('menuitem', { name: ar ? 'لصق' : 'Paste', exact: true }).click();
  await inForm(F, `${names.photo}_pnl`).locator('img[src*="/cache/"]').waitFor();

  // Design: the card's text edited in the browser, a QR code of the row's code added, stored
  // once the report engine reads it; Print then lists the table's templates.
  await press(inForm(F, 'btnDesign'));
  await inForm(F, 'pnlDesign').waitFor({ state: 'visible' });
  const area = inForm(F, 'xTemplate').locator('textarea');
  const card = await area.inputValue();
  assert.match(card, /<report/);
  const designVerdict = await verifyScreen(page, `genform-${lang}-design`, F, { lang });
  await screenshot(page, `genform-${lang}-design`);
  await area.fill(card.replace('</masterData>',
    `  <qrcode name="QR" left="600" top="0" description="${names.code}|${names.qty}" hint="-"/>\n    </masterData>`));
  await press(inForm(F, 'btnSaveRep'));
  assert.match(await answerBox(page), ar ? /تم حفظ التقرير/ : /The report was saved/);
  // Design again: the templates are listed, with a new one and deleting one offered.
  await press(inForm(F, 'btnDesign'));
  await inForm(F, 'pnl4').waitFor({ state: 'visible' });
  await inForm(F, 'btnNewRep').waitFor({ state: 'visible' });
  await inForm(F, 'btnDelRep').waitFor({ state: 'visible' });
  await inForm(F, 'GValueList').locator('.qm-grid-row', { hasText: names.table }).first().waitFor();
  const designListVerdict = await verifyScreen(page, `genform-${lang}-design-list`, F, { lang });
  await screenshot(page, `genform-${lang}-design-list`);
  await press(inForm(F, 'btn4'));
  await inForm(F, 'pnl4').waitFor({ state: 'hidden' });
  await press(inForm(F, 'btnPrint'));
  await inForm(F, 'pnl4').waitFor({ state: 'visible' });
  await inForm(F, 'GValueList').locator('.qm-grid-row', { hasText: names.table }).first().waitFor();
  const listVerdict = await verifyScreen(page, `genform-${lang}-reports`, F, { lang });
  await screenshot(page, `genform-${lang}-reports`);
  await press(inForm(F, 'btnOk'));
  await form('FormUrlView').waitFor({ state: 'visible' });
  const src2 = await form('FormUrlView').locator('iframe').first().getAttribute('src');
  const pdf2 = await page.request.get(new URL(src2, program.url).toString());
  const body2 = await pdf2.body();
  assert.equal(body2.subarray(0, 4).toString('latin1'), '%PDF');
  // The printed card carries the row's values (poppler's pdftotext, when the machine has it).
  const pdfFile = path.join(artifacts, `genform-${lang}-card.pdf`);
  fs.writeFileSync(pdfFile, body2);
  const words = pdfText(pdfFile);
  if (words !== null) assert.ok(words.includes('40') && (ar || words.includes('card2')), words);
  await screenshot(page, `genform-${lang}-card`);
  await press(inForm('FormUrlView', 'btnClose'));
  await form('FormUrlView').waitFor({ state: 'hidden' });
  await press(inForm(F, 'btnClose'));
  await form(F).waitFor({ state: 'hidden' });

  // A table grouped by a value list: the values at the side, the rows of the chosen one.
  const groups = ar
    ? { table: 'الفروع', list: 'المناطق', items: ['الشمال', 'الجنوب'], title: 'الاسم', parent: 'المنطقة' }
    : { table: 'Branches', list: 'Regions', items: ['North', 'South'], title: 'Title', parent: 'Region' };
  await makeListTable(groups);
  await openTable(groups.table);
  await inForm(F, 'G1').locator('.qm-grid-row', { hasText: groups.items[1] }).first().click();
  await settle();
  await press(inForm(F, 'btnAdd_dbTable'));
  await inForm(F, `${groups.title}_Memo`).locator('textarea, input').first().fill(`${groups.items[1]} 1`);
  await press(inForm(F, 'btnSave_dbTable'));
  await inForm(F, 'dbgrd1').locator('.qm-grid-row', { hasText: `${groups.items[1]} 1` }).first().waitFor();
  await expectText(inForm(F, 'lblRecordCount'), '#(1)');
  const listModeVerdict = await verifyScreen(page, `genform-${lang}-list-mode`, F, { lang });
  await screenshot(page, `genform-${lang}-list-mode`);
  // The other value has none of them.
  await inForm(F, 'G1').locator('.qm-grid-row', { hasText: groups.items[0] }).first().click();
  await expectText(inForm(F, 'lblRecordCount'), '#(0)');
  await press(inForm(F, 'btnClose'));
  await form(F).waitFor({ state: 'hidden' });
  assert.deepEqual(errors, [], 'the page reported errors');
  conclude(t, verdict, designVerdict, listVerdict, designListVerdict, listModeVerdict);
}

roadInBothLanguages('genform', errors, {
  title: 'data entry',
  password: PASSWORD,
  started: (r) => ({ program, page } = r),
  english: 'English: a table, a row with a picture, a search',
  walk: road,
});
