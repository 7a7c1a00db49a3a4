// The correspondence road in Chromium, in English and in Arabic, each on a fresh installation
// of the screens server: a record is registered in the editor and saved (it gets number 1),
// found by the search from the main page, the list printed, its history opened from the
// results and printed, each print a PDF; every window on the way goes through the screen
// check and screenshots are kept under artifacts/.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { addDepartment, browserForFile, formLocators, openFromGallery, startScreensServer, stopRoad } from './helpers.mjs';
import { conclude, verifyScreen } from './screencheck.mjs';

const PASSWORD = 'corr-admin-pw';
const here = path.dirname(new URL(import.meta.url).pathname);
const SIZE = { width: 1280, height: 800 };

const shared = browserForFile('correspondence');

function roadIn(lang) {
  const ar = lang === 'ar';
  let server;
  let context;
  let page;
  const { form, inForm, click } = formLocators(() => page);
  const verify = (id, name) => verifyScreen(page, `correspondence-${id}`, name, { lang, sizes: [SIZE] });

  describe(`correspondence in ${ar ? 'Arabic' : 'English'}`, () => {
    before(async () => {
      // Its page's errors are not asserted on this road.
      ({ program: server, context, page } = await startScreensServer(shared.browser, [], {
        lang,
        prefix: `qm-e2e-corr-${lang}-`,
        viewport: SIZE,
      }));
      // A fresh SQLite installation, logged in as the administrator.
      await form('SelectNewConnectionForm').waitFor({ state: 'visible' });
      await inForm('SelectNewConnectionForm', 'Password1').locator('input').fill(PASSWORD);
      await inForm('SelectNewConnectionForm', 'Password2').locator('input').fill(PASSWORD);
      await click('SelectNewConnectionForm', 'btnNext');
      await inForm('SelectNewConnectionForm', 'XDBDesc_A').locator('input').fill('Archive');
      await inForm('SelectNewConnectionForm', 'xNewDBName_A').locator('input').fill('Archive');
      await click('SelectNewConnectionForm', 'btnFinish');
      await form('SelectNewConnectionForm').waitFor({ state: 'hidden', timeout: 30000 });
      await inForm('MainForm', 'btnLogin').waitFor({ state: 'visible' });
      for (const close of await page.locator('.qm-notice-close').all()) await close.click();
      await click('MainForm', 'btnLogin');
      await inForm('SecLogin', 'XUserName').locator('input').fill('Admin');
      await inForm('SecLogin', 'XPassword').locator('input').fill(PASSWORD);
      await click('SecLogin', 'btnOk');
      const prompt = page.locator('.qm-dialog');
      await prompt.waitFor({ state: 'visible' });
      await prompt.locator('input').fill('Main');
      await prompt.locator('input').press('Enter');
      await prompt.waitFor({ state: 'detached' });
    });
    after(() => stopRoad({ context, program: server }));

    test('register a record, find it, print the list, open and print its history', async (t) => {
      const name = ar ? 'عقد التوريد' : 'Supply contract';
      const dept = ar ? 'المشتريات' : 'Purchasing';
      addDepartment(server.home, 1, dept);
      await openFromGallery(page, 'frmTreatment_Edit', 'frmTreatment_Edit');
      const verdicts = [await verify('editor-new', 'frmTreatment_Edit')];
      await inForm('frmTreatment_Edit', 'xTreatment_Name').locator('input').fill(name);
      await inForm('frmTreatment_Edit', 'cmbDepartment').locator('select').selectOption({ label: dept });
      await click('frmTreatment_Edit', 'btnSave_DBTr');
      await page.waitForFunction(() => {
        const e = document.querySelector('[data-name="frmTreatment_Edit"] [data-name="xTreatment_id_"] input');
        return e && e.value === '1';
      });
      verdicts.push(await verify('editor-saved', 'frmTreatment_Edit'));
      await form('frmTreatment_Edit').locator('.qm-form-close').click();
      await form('frmTreatment_Edit').waitFor({ state: 'hidden' });

      // The shipped templates, as an installation has them in its data folder.
      const reports = path.join(server.home, 'files', 'Reports');
      fs.mkdirSync(reports, { recursive: true });
      for (const f of ['Treatment_History.fr3', 'eTreatment_History.fr3', 'Treatment_Search.fr3', 'eTreatment_Search.fr3'])
        fs.copyFileSync(path.join(here, '..', '..', '..', 'files', 'Reports', f), path.join(reports, f));
      // Each print is shown as a PDF in the viewer; it is read back and the viewer closed.
      async function printed(formName, button) {
        await click(formName, button);
        await form('FormUrlView').waitFor({ state: 'visible' });
        const src = await form('FormUrlView').locator('iframe').first().getAttribute('src');
        assert.ok(src, `the print of ${formName} is shown`);
        const pdf = await page.request.get(new URL(src, server.url).toString());
        assert.equal(pdf.status(), 200);
        assert.equal((await pdf.body()).subarray(0, 4).toString('latin1'), '%PDF');
        await form('FormUrlView').locator('.qm-form-close').click();
        await form('FormUrlView').waitFor({ state: 'hidden' });
      }

      // Found again by the search from the main page, by the start of its name.
      const S = 'ClassGenForm';
      await click('MainForm', 'btnc_Transactions');
      await click('MainForm', 'btn_TreatmentSearch');
      await form(S).waitFor({ state: 'visible' });
      await inForm(S, 'xDocName').locator('input').fill(name.split(' ')[0]);
      await click(S, 'btnSearch');
      const row = inForm(S, 'G').locator('.qm-grid-row', { hasText: name }).first();
      await row.waitFor({ state: 'visible' });
      verdicts.push(await verify('search', S));
      await printed(S, 'btnPrint');

      // Its history, from the search (which puts the cursor on the first record found), printed.
      await click(S, 'btnHistory');
      await form('TreatmentHistory').waitFor({ state: 'visible' });
      assert.equal(await inForm('TreatmentHistory', 'xName').locator('input').inputValue(), name);
      verdicts.push(await verify('history', 'TreatmentHistory'));
      await printed('TreatmentHistory', 'btnPRint');
      conclude(t, ...verdicts);
    });
  });
}

roadIn('en');
roadIn('ar');
