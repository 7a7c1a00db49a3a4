// The document road in Chromium, in English and in Arabic, each on a fresh installation: the
// administrator opens the archive, adds a 5 MB document, finds it listed with its size and
// version, checks it out (the browser downloads the very bytes), checks in a changed file (the
// next version), copies it out again (the new bytes) and reads both versions in its history.
// Each document dialog passes the screen check on the way.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { browserForFile, expectText, firstInstallation, formLocators, screenshot, startInLanguage, stopRoad } from './helpers.mjs';
import { conclude, verifyScreen } from './screencheck.mjs';

const ADMIN_PASSWORD = 'first-admin-pw';
const FIVE_MB = 5 * 1024 * 1024;

function content(seed, size) {
  const b = Buffer.alloc(size);
  let x = seed;
  for (let i = 0; i < size; i++) {
    x = (x * 1103515245 + 12345) & 0x7fffffff;
    b[i] = i % 3 ? 97 + (x % 26) : x & 0xff;
  }
  return b;
}

const shared = browserForFile('documents');

function documentRoad(lang) {
  let program;
  let context;
  let page;
  const errors = [];
  const { form, inForm } = formLocators(() => page);
  const click = async (f, name) => {
    const c = inForm(f, name);
    const inner = c.locator('button');
    await ((await inner.count()) ? inner.first() : c).click();
  };
  const fill = (f, name, value) => inForm(f, name).locator('input, textarea').first().fill(value);
  const shot = (name) => screenshot(page, `documents-${lang}-${name}`);
  const row = (name) => inForm('DocAdminForm', 'List').locator('[role="row"]', { hasText: name });
  // Makes the document the one selected in the list (its tick), and the current one.
  async function choose(name) {
    const r = row(name).first();
    await r.locator('[role="gridcell"]').nth(1).click();
    const tick = r.locator('input.qm-grid-check');
    if (!(await tick.isChecked())) await tick.check();
    await page.waitForTimeout(200); // the selection reaches the server
  }
  // Data in the session's language (the screen check reads labels that show data too).
  const DOC = lang === 'ar' ? 'تقرير.bin' : 'report.bin';
  const ROOT = lang === 'ar' ? 'الأرشيف الرئيسي' : 'Main';
  const v0 = content(7, FIVE_MB);
  const v1 = Buffer.from(v0);
  v1.write('a changed paragraph', 4096);

  // Runs action and returns the bytes of the download it starts.
  async function downloaded(action) {
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 30000 }), action()]);
    return fs.readFileSync(await download.path());
  }
  async function closeViewer() {
    const viewer = form('FormUrlView');
    if (await viewer.count()) {
      await click('FormUrlView', 'btnClose');
      await viewer.waitFor({ state: 'hidden' });
    }
  }

  describe(`the document road in ${lang === 'ar' ? 'Arabic' : 'English'}`, () => {
    before(async () => {
      ({ program, context, page } = await startInLanguage(shared.browser, errors, {
        lang,
        prefix: `qm-e2e-docs-${lang}-`,
        timeout: 20000,
        acceptDownloads: true,
      }));
      await page.goto(program.url);
    });
    after(() => stopRoad({ context, program }));

    test('a fresh installation with its root folder', async () => {
      await firstInstallation(page, { password: ADMIN_PASSWORD, root: ROOT, description: 'Archive' });
    });

    test('add a 5 MB document: listed', async (t) => {
      await click('MainForm', 'btnMain');
      await form('DocAdminForm').waitFor({ state: 'visible' });
      await click('DocAdminForm', 'btnDocAdd');
      await form('DocAddOne').waitFor({ state: 'visible' });
      const verdict = await verifyScreen(page, 'doc-add-one', 'DocAddOne', { lang });
      await inForm('DocAddOne', 'UniFileUpload1').locator('input[type="file"]')
        .setInputFiles({ name: DOC, mimeType: 'application/octet-stream', buffer: v0 });
      await expectText(inForm('DocAddOne', 'xDocPath'), /files/, 30000);
      assert.equal(await inForm('DocAddOne', 'xDocName').locator('input').inputValue(), DOC);
      await shot('add-one');
      await click('DocAddOne', 'btnOk');
      await form('DocAddOne').waitFor({ state: 'hidden' });
      await row(DOC).first().waitFor({ state: 'visible' });
      await shot('listed');
      conclude(t, verdict);
    });

    test('check out: the browser gets the same bytes', async (t) => {
      await choose(DOC);
      await click('DocAdminForm', 'btnCheckOut');
      await form('DocCopy').waitFor({ state: 'visible' });
      const verdict = await verifyScreen(page, 'doc-copy', 'DocCopy', { lang });
      const bytes = await downloaded(() => click('DocCopy', 'btnOk'));
      assert.ok(bytes.equals(v0), 'the checked-out bytes differ');
      await form('DocCopy').waitFor({ state: 'hidden' });
      await closeViewer();
      conclude(t, verdict);
    });

    test('check in a changed file: the next version', async (t) => {
      await click('DocAdminForm', 'btnRefresh');
      await choose(DOC);
      await click('DocAdminForm', 'btnCheckIn');
      await form('DocumentCheckIn').waitFor({ state: 'visible' });
      const verdict = await verifyScreen(page, 'doc-check-in', 'DocumentCheckIn', { lang });
      await inForm('DocumentCheckIn', 'UniFileUpload1').locator('input[type="file"]')
        .setInputFiles({ name: DOC, mimeType: 'application/octet-stream', buffer: v1 });
      await expectText(inForm('DocumentCheckIn', 'xDocName'), DOC, 30000);
      await fill('DocumentCheckIn', 'xRemarks', 'signed');
      await shot('check-in');
      await click('DocumentCheckIn', 'btnOk');
      await form('DocumentCheckIn').waitFor({ state: 'hidden' });
      await row(DOC).first().waitFor({ state: 'visible' });
      conclude(t, verdict);
    });

    test('copy out: the new bytes', async () => {
      await choose(DOC);
      const bytes = await downloaded(() => click('DocAdminForm', 'btnPview'));
      assert.ok(bytes.equals(v1), 'the copied-out bytes differ');
      await closeViewer();
    });

    test('the history shows both versions', async (t) => {
      await choose(DOC);
      await click('DocAdminForm', 'btnHistory');
      await form('DocHistory').waitFor({ state: 'visible' });
      const versions = inForm('DocHistory', 'G2').locator('[role="row"]');
      await expectText(inForm('DocHistory', 'G2'), /signed/);
      // Each version with its size; the current one is the second (numbered from 0).
      await expectText(inForm('DocHistory', 'G2'), /5 MB/);
      await expectText(inForm('DocHistory', 'xCurrentVer'), '1');
      const verdict = await verifyScreen(page, 'doc-history', 'DocHistory', { lang });
      assert.ok((await versions.count()) >= 2);
      await shot('history');
      await click('DocHistory', 'btnOk');
      await form('DocHistory').waitFor({ state: 'hidden' });
      conclude(t, verdict);
    });

    test('the add-many dialog', async (t) => {
      await click('DocAdminForm', 'btnAddMultipleDoc');
      await form('AddManyDocs').waitFor({ state: 'visible' });
      const verdict = await verifyScreen(page, 'add-many-docs', 'AddManyDocs', { lang });
      await inForm('AddManyDocs', 'UniFileUpload1').locator('input[type="file"]').setInputFiles([
        { name: 'a.txt', mimeType: 'text/plain', buffer: Buffer.from('alpha') },
        { name: 'b.txt', mimeType: 'text/plain', buffer: Buffer.from('bravo') },
      ]);
      await expectText(inForm('AddManyDocs', 'List'), /b\.txt/, 30000);
      await shot('add-many');
      await click('AddManyDocs', 'btnOk');
      await expectText(inForm('AddManyDocs', 'List'), lang === 'ar' ? /تم الحفظ/ : /Stored/);
      await click('AddManyDocs', 'btnOk');
      await form('AddManyDocs').waitFor({ state: 'hidden' });
      await row('b.txt').first().waitFor({ state: 'visible' });
      assert.deepEqual(errors, [], 'the page reported errors');
      conclude(t, verdict);
    });
  });
}

documentRoad('en');
documentRoad('ar');
