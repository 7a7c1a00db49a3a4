// The administrator's road in Chromium, in English and in Arabic, each on a fresh installation:
// the first administrator makes a group and a user in it who may open only the employee list
// and the archive, and a folder whose members leave that group out; that user logs in and
// finds every other screen's button disabled with the refusal in its hint, the employee list
// open to them, and in the archive the folder shown but the folder editor and the
// multi-document upload refused. Screenshots go to artifacts/.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { browserForFile, expectText, formLocators, press, screenshot, startInLanguage, stopRoad } from './helpers.mjs';

// Polls a condition for up to five seconds.
async function until(condition, what) {
  for (let i = 0; i < 50; i++) {
    if (await condition()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`timed out waiting: ${what}`);
}

const ADMIN_PASSWORD = 'first-admin-pw';
const CLERK_PASSWORD = 'a clerk passphrase longer than fifteen';

const TEXTS = {
  en: {
    employees: 'Employees List',
    archive: 'View All Document',
    noRight: 'You do not have permission to do this task',
    folder: 'Contracts',
  },
  ar: {
    employees: 'قوائم الموظفين',
    archive: 'اظهار كل الملفات',
    noRight: 'ليس لديك الصلاحية لعمل هذه الوظيفة',
    folder: 'عقود',
  },
};

const shared = browserForFile();

function adminRoad(lang) {
  let program;
  let context;
  let page;
  const errors = [];
  const { form, inForm, main, click } = formLocators(() => page);
  const fill = (f, name, value) => inForm(f, name).locator('input').fill(value);
  const shot = (name) => screenshot(page, `admin-${lang}-${name}`);

  async function login(user, password) {
    await click('MainForm', 'btnLogin');
    await form('SecLogin').waitFor({ state: 'visible' });
    await fill('SecLogin', 'XUserName', user);
    await fill('SecLogin', 'XPassword', password);
    await click('SecLogin', 'btnOk');
    await form('SecLogin').waitFor({ state: 'hidden' });
  }

  // The tree item whose text ends in ":" + name.
  const treeItem = (f, tree, name) =>
    inForm(f, tree).locator('[role="treeitem"]', { hasText: new RegExp(`:${name}$`) });

  describe(`the administrator's road in ${lang === 'ar' ? 'Arabic' : 'English'}`, () => {
    before(async () => {
      ({ program, context, page } = await startInLanguage(shared.browser, errors, { lang, prefix: `qm-e2e-admin-${lang}-` }));
      await page.goto(program.url);
    });
    after(() => stopRoad({ context, program }));

    test('a fresh installation and its first administrator', async () => {
      await form('SelectNewConnectionForm').waitFor({ state: 'visible' });
      await fill('SelectNewConnectionForm', 'Password1', ADMIN_PASSWORD);
      await fill('SelectNewConnectionForm', 'Password2', ADMIN_PASSWORD);
      await click('SelectNewConnectionForm', 'btnNext');
      await inForm('SelectNewConnectionForm', 'xNewDBName_A').waitFor({ state: 'visible' });
      await fill('SelectNewConnectionForm', 'XDBDesc_A', 'Archive');
      await fill('SelectNewConnectionForm', 'xNewDBName_A', 'Archive');
      await click('SelectNewConnectionForm', 'btnFinish');
      await form('SelectNewConnectionForm').waitFor({ state: 'hidden', timeout: 30000 });
      await login('Admin', ADMIN_PASSWORD);
      const prompt = page.locator('.qm-dialog');
      await prompt.waitFor({ state: 'visible' });
      await prompt.locator('input').fill('Main');
      await prompt.locator('input').press('Enter');
      await prompt.waitFor({ state: 'detached' });
      await main('PF1').waitFor({ state: 'visible' });
    });

    test('the administrator makes a group and a user who may open only the employee list and the archive', async () => {
      await click('MainForm', 'btnc_Setupdata');
      await click('MainForm', 'btncUsers');
      await form('GroupsUsersSec').waitFor({ state: 'visible' });

      await click('GroupsUsersSec', 'btnAddGroup');
      await form('GroupDetails').waitFor({ state: 'visible' });
      await fill('GroupDetails', 'xUser_name', 'Clerks');
      for (const flag of ['xGGAdd', 'xGGDelete', 'xGAddUser', 'xGDeleteUser', 'xGEditPerm', 'xGViewUserLog'])
        await inForm('GroupDetails', flag).locator('input').uncheck();
      await shot('group');
      await click('GroupDetails', 'btnSave');
      await form('GroupDetails').waitFor({ state: 'hidden' });

      await treeItem('GroupsUsersSec', 'Tree', 'Clerks').click();
      await click('GroupsUsersSec', 'btnAddUser');
      await form('UserDetails').waitFor({ state: 'visible' });
      assert.equal(await inForm('UserDetails', 'lbgroupName').locator('input').inputValue(), 'Clerks');
      await fill('UserDetails', 'xUser_name', 'clerk1');
      await fill('UserDetails', 'xUser_pass', CLERK_PASSWORD);
      await fill('UserDetails', 'xpass', CLERK_PASSWORD);
      await shot('user-account');

      // No screen at all, then the employee list and the archive alone.
      await inForm('UserDetails', 'Pages').locator('[role="tab"]').nth(1).click();
      const operateAll = inForm('UserDetails', 'cbOperateAll').locator('input');
      const grid = inForm('UserDetails', 'G');
      const ticked = grid.locator('input[data-field="CanOperate"]:checked');
      // Each box's answer redraws the rows: wait for it before the next tick, or a late
      // answer would undo that tick.
      await operateAll.check();
      await until(async () => (await ticked.count()) > 0, 'every screen ticked');
      await operateAll.uncheck();
      await until(async () => (await ticked.count()) === 0, 'every screen unticked');
      // Only the rows in view are drawn: scroll until the row is there.
      async function allow(screen) {
        const row = grid.locator('[role="row"]', { hasText: screen });
        await grid.locator('.qm-grid-scroll').evaluate((el) => { el.scrollTop = 0; });
        for (let i = 0; i < 40 && (await row.count()) === 0; i++) {
          await grid.locator('.qm-grid-scroll').evaluate((el) => { el.scrollTop += 150; });
          await page.waitForTimeout(100);
        }
        const operate = row.first().locator('input[data-field="CanOperate"]');
        await operate.check();
        await until(async () => !(await page.evaluate(() =>
          document.documentElement.classList.contains('qm-is-busy'))), 'the tick answered');
        assert.equal(await operate.isChecked(), true, screen);
      }
      await allow(TEXTS[lang].employees);
      await allow(TEXTS[lang].archive);
      await shot('user-screens');
      await click('UserDetails', 'btnSave');
      await form('UserDetails').waitFor({ state: 'hidden' });
      await treeItem('GroupsUsersSec', 'Tree', 'clerk1').waitFor({ state: 'visible' });
      await shot('accounts');
      await form('GroupsUsersSec').locator('.qm-form-close').click();
      await form('GroupsUsersSec').waitFor({ state: 'hidden' });
    });

    test('the administrator makes a folder whose members leave the clerks out', async () => {
      await click('MainForm', 'btnc_Transactions');
      await click('MainForm', 'btnc_Archive');
      await form('DocAdminForm').waitFor({ state: 'visible' });
      await click('DocAdminForm', 'btnFolderAdd');
      await form('FolderEdit').waitFor({ state: 'visible' });
      // The member panel is there for the administrator, and a new folder starts with nobody.
      await inForm('FolderEdit', 'P1').waitFor({ state: 'visible' });
      assert.equal(await inForm('FolderEdit', 'cbSelected').locator('input[type="checkbox"]').count(), 0);
      await fill('FolderEdit', 'FolderName', TEXTS[lang].folder);
      await shot('folder');
      await click('FolderEdit', 'btnOk');
      await form('FolderEdit').waitFor({ state: 'hidden' });
      await expectText(inForm('DocAdminForm', 'CapDocs'), new RegExp(`${TEXTS[lang].folder}$`));
      await click('DocAdminForm', 'btnExit');
      await form('DocAdminForm').waitFor({ state: 'hidden' });
    });

    test('the new user sees only what the rights allow', async () => {
      await click('MainForm', 'UniImage1'); // log off
      await main('btnLogin').waitFor({ state: 'visible' });
      await login('clerk1', CLERK_PASSWORD);
      await main('PF1').waitFor({ state: 'visible' });
      await expectText(main('xLogedin'), /clerk1/);

      await click('MainForm', 'btnc_Setupdata');
      await main('scr2').waitFor({ state: 'visible' });
      for (const refused of ['btncUsers', 'btn_Departments', 'btncOptions']) {
        assert.equal(await main(refused).locator('button').isDisabled(), true, refused);
        assert.equal(await main(refused).getAttribute('title'), TEXTS[lang].noRight, refused);
      }
      await shot('limited-main-page');
      assert.equal(await main('btn_Employees').locator('button').isDisabled(), false);
      await click('MainForm', 'btn_Employees');
      await form('EmpList').waitFor({ state: 'visible' });
      await shot('limited-employees');
      await form('EmpList').locator('.qm-form-close').click();
      await form('EmpList').waitFor({ state: 'hidden' });

      // The archive opens and shows the folder: no rights row of his on it means his own masks
      // apply, and a new account's masks grant the folder and document actions. The folder
      // editor and the multi-document upload are screens of their own, which he was not given:
      // their buttons are refused with the screen refusal and nothing is made.
      await click('MainForm', 'btnc_Transactions');
      await click('MainForm', 'btnc_Archive');
      await form('DocAdminForm').waitFor({ state: 'visible' });
      await treeItem('DocAdminForm', 'Folders', TEXTS[lang].folder).click();
      await expectText(inForm('DocAdminForm', 'CapDocs'), new RegExp(`${TEXTS[lang].folder}$`));
      const folders = inForm('DocAdminForm', 'Folders').locator('[role="treeitem"]');
      assert.equal(await folders.count(), 2);
      const dialog = page.locator('.qm-dialog');
      for (const refused of ['btnFolderAdd', 'btnFolderEdit', 'btnAddMultipleDoc']) {
        await press(page, inForm('DocAdminForm', refused));
        await expectText(dialog, new RegExp(TEXTS[lang].noRight));
        if (refused === 'btnFolderAdd') await shot('limited-archive-refused');
        await dialog.locator('button').first().click();
        await dialog.waitFor({ state: 'detached' });
        assert.equal(await form('FolderEdit').count(), 0, refused);
        assert.equal(await form('AddManyDocs').count(), 0, refused);
      }
      assert.equal(await folders.count(), 2, 'no folder was made');
      await expectText(inForm('DocAdminForm', 'CapDocs'), new RegExp(`${TEXTS[lang].folder}$`));
      await shot('limited-archive');
      await click('DocAdminForm', 'btnExit');
      await form('DocAdminForm').waitFor({ state: 'hidden' });
      assert.deepEqual(errors, [], 'the page reported errors');
    });
  });
}

adminRoad('en');
adminRoad('ar');
