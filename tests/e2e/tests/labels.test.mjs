// Labels and reports in the real program, in Chromium, in English and then in Arabic: a
// document's label printed from the main page and the folder report of the root folder, each
// opening as a PDF in the report window; the label and report screens through the screen
// check. Screenshots go to artifacts/labels-*.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { artifacts, formLocators, roadInBothLanguages, screenshot } from './helpers.mjs';
import { conclude, verifyScreen } from './screencheck.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const PASSWORD = 'labels-admin-pw';

let program;
let context;
let page;
const errors = [];

const { form, inForm, main } = formLocators(() => page, { first: true });

async function press(locator) {
  await locator.locator('button').first().click();
}

// The report window shows a PDF: its frame's address answers with a PDF document.
async function expectPdf(shot) {
  await form('FormUrlView').waitFor({ state: 'visible' });
  const frame = inForm('FormUrlView', 'URLFrame').locator('iframe');
  let src = '';
  for (let i = 0; i < 100 && !src; i++) {
    src = (await frame.getAttribute('src')) || '';
    if (!src) await page.waitForTimeout(50);
  }
  assert.ok(src, 'the report window has no address');
  const reply = await context.request.get(new URL(src, program.url).href);
  assert.equal(reply.status(), 200);
  const body = await reply.body();
  assert.equal(body.subarray(0, 5).toString('latin1'), '%PDF-');
  // Kept beside the screenshots: the browser's own viewer is not drawn in headless mode.
  fs.mkdirSync(artifacts, { recursive: true });
  fs.writeFileSync(path.join(artifacts, `${shot}.pdf`), body);
  await screenshot(page, shot);
  await press(inForm('FormUrlView', 'btnClose'));
  await form('FormUrlView').waitFor({ state: 'hidden' });
}

async function openFromMain(box, button, formName) {
  await press(main(box));
  await press(main(button));
  await form(formName).waitFor({ state: 'visible' });
}

async function closeForm(name) {
  await press(inForm(name, 'btnOk'));
  await form(name).waitFor({ state: 'hidden' });
}

async function road(lang, t) {
  const ar = lang === 'ar';
  const verdicts = [];

  // A document's label.
  await openFromMain('btnc_Transactions', 'btn_Barcodeprinting', 'DocBarcodePrint');
  verdicts.push(await verifyScreen(page, `labels-doc-${lang}`, 'DocBarcodePrint', { lang }));
  await inForm('DocBarcodePrint', 'xTitle').locator('input').fill(ar ? "أرشيف 'الوارد'" : "O'Brien's files");
  await press(inForm('DocBarcodePrint', 'btnPRint'));
  await expectPdf(`labels-${lang}-doc-label`);
  await closeForm('DocBarcodePrint');

  await openFromMain('btnc_Transactions', 'btn_TreatmentBarcodePrinting', 'TreatmentBarcodePrint');
  verdicts.push(await verifyScreen(page, `labels-treatment-${lang}`, 'TreatmentBarcodePrint', { lang }));
  await closeForm('TreatmentBarcodePrint');

  // The folder report of the root folder, picked in the folder picker.
  await openFromMain('btn_Reports', 'btn_Folderdetails', 'RepFolderDocDetails');
  verdicts.push(await verifyScreen(page, `labels-folder-report-${lang}`, 'RepFolderDocDetails', { lang }));
  await press(inForm('RepFolderDocDetails', 'BtnGetFolder'));
  await form('FolderSearch').waitFor({ state: 'visible' });
  await form('FolderSearch').locator('.qm-tree-item .qm-tree-text').first().click();
  await press(inForm('FolderSearch', 'btnOk'));
  await form('FolderSearch').waitFor({ state: 'hidden' });
  const folderName = inForm('RepFolderDocDetails', 'xFolderName').locator('input');
  let chosen = '';
  for (let i = 0; i < 100 && !chosen; i++) {
    chosen = await folderName.inputValue();
    if (!chosen) await page.waitForTimeout(50);
  }
  assert.equal(chosen, 'Main');
  await inForm('RepFolderDocDetails', 'cbShowSubFolders').locator('input').check();
  await press(inForm('RepFolderDocDetails', 'btnPRint'));
  await expectPdf(`labels-${lang}-folder-report`);
  await closeForm('RepFolderDocDetails');

  for (const [button, name] of [
    ['btn_AssignedDocumenttouser', 'RepAssignmentDocuments'],
    ['btn_LateDocument', 'RepLateDocument'],
    ['btn_UserPerformance', 'RepUserPerformance'],
  ]) {
    await openFromMain('btn_Reports', button, name);
    verdicts.push(await verifyScreen(page, `labels-${name}-${lang}`, name, { lang }));
    await press(inForm(name, 'btnPRint'));
    await expectPdf(`labels-${lang}-${name}`);
    await closeForm(name);
  }
  assert.deepEqual(errors, [], 'the page reported errors');
  conclude(t, ...verdicts);
}

roadInBothLanguages('labels', errors, {
  title: 'labels and reports',
  password: PASSWORD,
  started(road) {
    ({ program, context, page } = road);
    // The shipped report templates, as run.sh installs them.
    const reports = path.join(program.home, 'files', 'Reports');
    fs.mkdirSync(reports, { recursive: true });
    const shipped = path.resolve(here, '..', '..', '..', 'files', 'Reports');
    for (const f of fs.readdirSync(shipped)) fs.copyFileSync(path.join(shipped, f), path.join(reports, f));
  },
  english: 'English: a document label and the folder report as PDFs',
  arabic: 'Arabic: the same after the language switch',
  walk: road,
});
