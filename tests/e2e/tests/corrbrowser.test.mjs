// The correspondence browser in Chromium, in English and then in Arabic: log in, open the
// browser from the main page, add a folder, register a record in the chosen folder with an
// attached document, register a second one related to it (picked through the correspondence
// search), move the first to the new folder, and choose the shown columns. The browser, the
// relation dialog and the column chooser go through the screen check on the way; screenshots
// are kept.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { addDepartment, escapeRegExp, expectText, firstInstallation, folderItem, formLocators, loginAs, roadForFile, screenshot, switchToArabic } from './helpers.mjs';
import { conclude, verifyScreen } from './screencheck.mjs';

const PASSWORD = 'corrbrowser-admin-pw';

let program;
let page;
const errors = [];

const { form, inForm, main, click } = formLocators(() => page);
const visible = (locator) => locator.waitFor({ state: 'visible', timeout: 15000 });
const B = 'DocTreatmentAdmin';
const E = 'frmTreatment_Edit';
const rowWith = (f, grid, text) => inForm(f, grid).locator('.qm-grid-row', { hasText: text }).first();
const editorTab = (n) => inForm(E, 'Pages').locator('[role="tab"]').nth(n).click();
const columnTitles = () => inForm(B, 'List').locator('[role="columnheader"]').allInnerTexts();

const login = () => loginAs(page, 'Admin', PASSWORD);

// A record registered in the browser's folder; the editor stays open on it.
async function newRecord(name, dept) {
  await click(B, 'btnDocAdd');
  await visible(form(E));
  await inForm(E, 'xTreatment_Name').locator('input').fill(name);
  await inForm(E, 'cmbDepartment').locator('select').selectOption({ label: dept });
  await click(E, 'btnSave_DBTr');
  await page.waitForFunction((n) => {
    const id = document.querySelector('[data-name="frmTreatment_Edit"] [data-name="xTreatment_id_"] input');
    const name = document.querySelector('[data-name="frmTreatment_Edit"] [data-name="xTreatment_Name"] input');
    return id && id.value !== '' && id.value !== '0' && name && name.value === n;
  }, name);
}

async function closeEditor() {
  await form(E).locator('.qm-form-close').click();
  await form(E).waitFor({ state: 'hidden' });
}

async function selectFolder(text) {
  await folderItem(page, B, text).click();
  await expectText(inForm(B, 'CapDocs'), new RegExp(`${escapeRegExp(text)}$`));
}

roadForFile('corrbrowser', errors, (road) => ({ program, page } = road), { consoleErrors: false });

function road(lang) {
  const ar = lang === 'ar';
  const names = ar
    ? { folder: 'صادر', record: 'خطاب التوريد', reply: 'الرد على المورد', dept: 'المشتريات',
        remarks: 'ملحوظه', file: 'خطاب.txt', remark: 'رد مكتوب' }
    : { folder: 'Outbox', record: 'Supply letter', reply: 'Reply to the supplier',
        dept: 'Purchasing', remarks: 'Remarks', file: 'letter.txt', remark: 'A written reply' };
  return async (t) => {
    const verdicts = [];
    await visible(main('PF1'));
    await click('MainForm', 'btnc_Transactions');
    await click('MainForm', 'btn_Treatments');
    await visible(form(B));
    await selectFolder('Main');
    verdicts.push(await verifyScreen(page, `corrbrowser-browser`, B, { lang, otherLanguage: ['CapDocs'] }));

    // A folder to move the record into.
    await click(B, 'btnFolderAdd');
    await visible(form('FolderEdit'));
    await inForm('FolderEdit', 'FolderName').locator('input').fill(names.folder);
    await click('FolderEdit', 'btnOk');
    await form('FolderEdit').waitFor({ state: 'hidden' });
    await expectText(inForm(B, 'CapDocs'), new RegExp(`${escapeRegExp(names.folder)}$`));

    // A record registered in the root folder, with a document attached in its editor.
    await selectFolder('Main');
    await newRecord(names.record, names.dept);
    await editorTab(1);
    await click(E, 'btnDocAdd');
    await visible(form('DocAddOne'));
    await inForm('DocAddOne', 'UniFileUpload1').locator('input[type="file"]').setInputFiles({
      name: names.file,
      mimeType: 'text/plain',
      buffer: Buffer.from(`the supply letter, ${lang}`),
    });
    await page.waitForFunction(
      () => document.querySelector('[data-name="DocAddOne"] [data-name="xDocName"] input')?.value !== '');
    await click('DocAddOne', 'btnOk');
    await form('DocAddOne').waitFor({ state: 'hidden' });
    await rowWith(E, 'g', names.file).waitFor();
    assert.ok(await inForm(E, 'btnBarcodePrint').locator('button').first().isEnabled(), 'the record label');
    await screenshot(page, `corrbrowser-attached-${lang}`);
    await closeEditor();
    await expectText(inForm(B, 'List').locator('[role="row"]', { hasText: names.record }).first(), new RegExp(escapeRegExp(names.record)));
    await screenshot(page, `corrbrowser-added-${lang}`);

    // A reply related to it: the related record is picked in the correspondence search.
    await newRecord(names.reply, names.dept);
    await editorTab(2);
    await click(E, 'btnAddRel');
    await visible(form('GetRelationData'));
    await inForm('GetRelationData', 'cmbRelType').locator('select').selectOption({ index: 2 });
    await click('GetRelationData', 'Button1');
    await visible(form('ClassGenForm'));
    await inForm('ClassGenForm', 'xDocName').locator('input').fill(names.record);
    await click('ClassGenForm', 'btnSearch');
    // The one record found is the current row: Ok takes it.
    await page.waitForFunction((n) => {
      const row = document.querySelector('[data-kind="form"][data-name="ClassGenForm"] [data-name="G"] .qm-grid-row.qm-current');
      return row && row.innerText.includes(n);
    }, names.record);
    await screenshot(page, `corrbrowser-picker-${lang}`);
    await click('ClassGenForm', 'btnOk');
    await form('ClassGenForm').waitFor({ state: 'hidden' });
    await expectText(inForm('GetRelationData', 'xTreatSerial'), new RegExp(escapeRegExp(names.record)));
    await inForm('GetRelationData', 'xRemark').locator('textarea').fill(names.remark);
    verdicts.push(await verifyScreen(page, 'corrbrowser-relation', 'GetRelationData', {
      lang,
      otherLanguage: ['xTreatSerial'],
    }));
    await click('GetRelationData', 'btnOk');
    await form('GetRelationData').waitFor({ state: 'hidden' });
    await rowWith(E, 'x11dbGrid1', names.record).waitFor();
    await screenshot(page, `corrbrowser-related-${lang}`);
    await closeEditor();

    // Move it to the new folder through the picker.
    await inForm(B, 'List').locator('[role="row"]', { hasText: names.record }).first().click();
    await click(B, 'btnDocMove');
    const question = page.locator('.qm-dialog');
    await visible(question);
    await question.locator('button').first().click();
    await visible(form('SelectFolderForm'));
    await folderItem(page, 'SelectFolderForm', names.folder).click();
    await click('SelectFolderForm', 'btnOk');
    await form('SelectFolderForm').waitFor({ state: 'hidden' });
    await page.waitForFunction(
      (n) => !document.querySelector('[data-name="DocTreatmentAdmin"] [data-name="List"]').innerText.includes(n),
      names.record,
    );
    await selectFolder(names.folder);
    // The record is in the new folder (the rows arrive after the folder's caption).
    await page.waitForFunction(
      (n) => document.querySelector('[data-name="DocTreatmentAdmin"] [data-name="List"]').innerText.includes(n),
      names.record,
    );

    // The shown columns: without the remarks.
    assert.ok((await columnTitles()).some((c) => c.includes(names.remarks)), 'every column at first');
    await click(B, 'btnCustomize');
    await visible(form('TreatmentCustomizeColumns'));
    verdicts.push(await verifyScreen(page, 'corrbrowser-columns', 'TreatmentCustomizeColumns', { lang }));
    await inForm('TreatmentCustomizeColumns', 'chRemarks').locator('input').uncheck();
    await click('TreatmentCustomizeColumns', 'btnOk');
    await form('TreatmentCustomizeColumns').waitFor({ state: 'hidden' });
    assert.ok(!(await columnTitles()).some((c) => c.includes(names.remarks)), 'the remarks are gone');
    await screenshot(page, `corrbrowser-${lang}`);
    await inForm(B, 'btnExit').locator('button').click();
    await form(B).waitFor({ state: 'hidden' });
    conclude(t, ...verdicts);
  };
}

describe('the correspondence browser', () => {
  test('a fresh installation and its first login', async () => {
    await page.goto(program.url);
    await firstInstallation(page, {
      password: PASSWORD,
      description: 'Archive',
      afterWizard: () => {
        addDepartment(program.home, 1, 'Purchasing');
        addDepartment(program.home, 2, 'المشتريات');
      },
    });
  });

  test('in English: add a record with a document, relate one to it, move it, choose the columns', road('en'));

  test('in Arabic: the same road', async (t) => {
    await switchToArabic(page, login);
    await road('ar')(t);
    assert.deepEqual(errors, [], 'the page reported errors');
  });
});
