// Every screen the program has today, opened in a real browser in English and in Arabic at
// 1280x800 and 1920x1080, each through the screen check (screencheck.mjs). Screens that do not
// pass yet are listed in ../pending-screens.json with their reasons: their tests are marked
// TODO while they fail and fail as soon as they pass, so the list only shrinks. Every
// finding of this run goes to artifacts/screen-findings-screens-<lang>.json.
//
// The server is tests/e2e/screens (the program plus a hidden gallery form that opens the
// screens no button reaches yet) on a fresh program folder per language.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { browserForFile, formLocators, openFromGallery, startScreensServer, stopRoad } from './helpers.mjs';
import { conclude, verifyScreen } from './screencheck.mjs';

const SIZES = [
  { width: 1280, height: 800 },
  { width: 1920, height: 1080 },
];
const PASSWORD = 'screens-admin-pw';

// The gallery in one language: screens-en.test.mjs and screens-ar.test.mjs each run one, so
// the two languages run side by side.
export function gallery(lang) {
  screensIn(lang, browserForFile(`screens-${lang}`));
}

function screensIn(lang, shared) {
  let server;
  let context;
  let page;
  const errors = [];
  const { form, inForm, main, click } = formLocators(() => page);
  // The screens server on a fresh program folder whose saved language for this browser is `lang`.
  const startServer = (pageErrors) =>
    startScreensServer(shared.browser, pageErrors, { lang, prefix: `qm-e2e-screens-${lang}-`, viewport: SIZES[0] });

  const verify = (t, id, name, opts = {}) => verifyScreen(page, id, name, { lang, sizes: SIZES, ...opts });

  async function closeForm(name) {
    await form(name).locator('.qm-form-close').click();
    await form(name).waitFor({ state: 'hidden' });
  }

  async function wizardEngine(index) {
    await inForm('SelectNewConnectionForm', 'rgEngine').locator('input').nth(index).check();
  }

  describe(`every screen in ${lang === 'ar' ? 'Arabic' : 'English'}`, () => {
    before(async () => {
      ({ program: server, context, page } = await startServer(errors));
    });
    after(() => stopRoad({ context, program: server }));

    test('wizard: engine and administrator', async (t) => {
      await form('SelectNewConnectionForm').waitFor({ state: 'visible' });
      const verdict = await verify(t, 'wizard-engine', 'SelectNewConnectionForm');
      conclude(t, verdict);
    });

    // The PostgreSQL pages on a program folder of their own (once connected to a server the
    // wizard does not go back to the engine page).
    test('wizard: PostgreSQL pages', async (t) => {
      const road = page;
      const pgRoad = await startServer([]);
      try {
        page = pgRoad.page;
        await form('SelectNewConnectionForm').waitFor({ state: 'visible' });
        await wizardEngine(1);
        await inForm('SelectNewConnectionForm', 'Password1').locator('input').fill(PASSWORD);
        await inForm('SelectNewConnectionForm', 'Password2').locator('input').fill(PASSWORD);
        await click('SelectNewConnectionForm', 'btnNext');
        await inForm('SelectNewConnectionForm', 'CbSqlServersList').waitFor({ state: 'visible' });
        const verdicts = [await verify(t, 'wizard-pg-server', 'SelectNewConnectionForm')];
        const pg = process.env.QM_TEST_PG;
        if (pg) {
          const field = (k) => (pg.match(new RegExp(`${k}=(\\S+)`)) || [])[1] || '';
          await inForm('SelectNewConnectionForm', 'CbSqlServersList').locator('input').fill(field('host'));
          await inForm('SelectNewConnectionForm', 'ePort').locator('input').fill(field('port'));
          await inForm('SelectNewConnectionForm', 'rgLogin').locator('input').nth(1).check();
          await inForm('SelectNewConnectionForm', 'eUserName').locator('input').fill(field('user') || 'postgres');
          await click('SelectNewConnectionForm', 'btnNext');
          await inForm('SelectNewConnectionForm', 'XDBDesc').waitFor({ state: 'visible' });
          verdicts.push(await verify(t, 'wizard-pg-database', 'SelectNewConnectionForm'));
        } else {
          t.diagnostic('QM_TEST_PG is not set: the PostgreSQL database page is not checked');
        }
        conclude(t, ...verdicts);
      } finally {
        page = road;
        await pgRoad.context.close();
        await pgRoad.program.stop();
      }
    });

    test('wizard: SQLite database', async (t) => {
      await inForm('SelectNewConnectionForm', 'Password1').locator('input').fill(PASSWORD);
      await inForm('SelectNewConnectionForm', 'Password2').locator('input').fill(PASSWORD);
      await click('SelectNewConnectionForm', 'btnNext');
      await inForm('SelectNewConnectionForm', 'xNewDBName_A').waitFor({ state: 'visible' });
      const verdict = await verify(t, 'wizard-sqlite', 'SelectNewConnectionForm');
      await inForm('SelectNewConnectionForm', 'XDBDesc_A').locator('input').fill('Archive');
      await inForm('SelectNewConnectionForm', 'xNewDBName_A').locator('input').fill('Archive');
      await click('SelectNewConnectionForm', 'btnFinish');
      await form('SelectNewConnectionForm').waitFor({ state: 'hidden', timeout: 30000 });
      conclude(t, verdict);
    });

    test('main page before login', async (t) => {
      await main('btnLogin').waitFor({ state: 'visible' });
      for (const close of await page.locator('.qm-notice-close').all()) await close.click();
      const verdict = await verify(t, 'main-before-login', 'MainForm', { otherLanguage: ['UniSpeedButton1'] });
      conclude(t, verdict);
    });

    test('login', async (t) => {
      await click('MainForm', 'btnLogin');
      await form('SecLogin').waitFor({ state: 'visible' });
      const verdict = await verify(t, 'login', 'SecLogin');
      await inForm('SecLogin', 'XUserName').locator('input').fill('Admin');
      await inForm('SecLogin', 'XPassword').locator('input').fill(PASSWORD);
      await click('SecLogin', 'btnOk');
      await form('SecLogin').waitFor({ state: 'hidden' });
      conclude(t, verdict);
    });

    test('root-folder question', async (t) => {
      const prompt = page.locator('.qm-dialog');
      await prompt.waitFor({ state: 'visible' });
      const verdict = await verify(t, 'root-folder', 'dialog');
      await prompt.locator('input').fill('Main');
      await prompt.locator('input').press('Enter');
      await prompt.waitFor({ state: 'detached' });
      conclude(t, verdict);
    });

    test('main page after login', async (t) => {
      await main('PF1').waitFor({ state: 'visible' });
      await click('MainForm', 'btnc_Transactions');
      await main('scr3').waitFor({ state: 'visible' });
      const verdict = await verify(t, 'main-after-login', 'MainForm', { otherLanguage: ['UniSpeedButton1'] });
      conclude(t, verdict);
    });

    test('about box', async (t) => {
      await click('MainForm', 'btnc_Systemcontrol');
      await click('MainForm', 'btncAbout');
      await form('AppAbout').waitFor({ state: 'visible' });
      const verdict = await verify(t, 'about', 'AppAbout');
      await click('AppAbout', 'btnOk');
      await form('AppAbout').waitFor({ state: 'hidden' });
      conclude(t, verdict);
    });

    test('options and its tabs', async (t) => {
      await click('MainForm', 'btnc_Setupdata');
      await click('MainForm', 'btncOptions');
      await form('SetupOptionGeneral').waitFor({ state: 'visible' });
      const verdict = await verify(t, 'options', 'SetupOptionGeneral');
      await closeForm('SetupOptionGeneral');
      conclude(t, verdict);
    });

    test('departments', async (t) => {
      await click('MainForm', 'btnc_Setupdata');
      await click('MainForm', 'btn_Departments');
      await form('DepTree').waitFor({ state: 'visible' });
      const verdict = await verify(t, 'departments', 'DepTree');
      await closeForm('DepTree');
      conclude(t, verdict);
    });

    test('users and groups', async (t) => {
      await click('MainForm', 'btnc_Setupdata');
      await click('MainForm', 'btncUsers');
      await form('GroupsUsersSec').waitFor({ state: 'visible' });
      const verdict = await verify(t, 'users-and-groups', 'GroupsUsersSec');
      await closeForm('GroupsUsersSec');
      conclude(t, verdict);
    });

    test('employees', async (t) => {
      await click('MainForm', 'btnc_Setupdata');
      await click('MainForm', 'btn_Employees');
      await form('EmpList').waitFor({ state: 'visible' });
      const verdict = await verify(t, 'employees', 'EmpList');
      await closeForm('EmpList');
      conclude(t, verdict);
    });

    test('workflow editor', async (t) => {
      await click('MainForm', 'btnc_Setupdata');
      await click('MainForm', 'btn_WorkFlowEdit');
      await form('ClassGenForm').waitFor({ state: 'visible' });
      const verdict = await verify(t, 'workflow-editor', 'ClassGenForm');
      await closeForm('ClassGenForm');
      conclude(t, verdict);
    });

    test('workflow states list', async (t) => {
      await click('MainForm', 'btnc_Setupdata');
      await click('MainForm', 'btn_StateEdit');
      await form('ClassGenForm').waitFor({ state: 'visible' });
      const verdict = await verify(t, 'workflow-states', 'ClassGenForm');
      await closeForm('ClassGenForm');
      conclude(t, verdict);
    });

    test('mail sender', async (t) => {
      await click('MainForm', 'btnc_Transactions');
      await click('MainForm', 'btnc_Sender');
      await form('MailSender').waitFor({ state: 'visible' });
      const verdict = await verify(t, 'mail-sender', 'MailSender');
      await closeForm('MailSender');
      conclude(t, verdict);
    });

    test('archive', async (t) => {
      await click('MainForm', 'btnc_Transactions');
      await click('MainForm', 'btnc_Archive');
      await form('DocAdminForm').waitFor({ state: 'visible' });
      // The folder path over the list is data: the names users gave their folders.
      const verdict = await verify(t, 'archive', 'DocAdminForm', { otherLanguage: ['CapDocs'] });
      await closeForm('DocAdminForm');
      conclude(t, verdict);
    });

    // The label and report screens from their main page buttons.
    for (const [id, box, button, name] of [
      ['doc-label', 'btnc_Transactions', 'btn_Barcodeprinting', 'DocBarcodePrint'],
      ['treatment-label', 'btnc_Transactions', 'btn_TreatmentBarcodePrinting', 'TreatmentBarcodePrint'],
      ['treatment-search', 'btnc_Transactions', 'btn_TreatmentSearch', 'ClassGenForm'],
      ['folder-report', 'btn_Reports', 'btn_Folderdetails', 'RepFolderDocDetails'],
      ['assigned-report', 'btn_Reports', 'btn_AssignedDocumenttouser', 'RepAssignmentDocuments'],
      ['late-report', 'btn_Reports', 'btn_LateDocument', 'RepLateDocument'],
      ['performance-report', 'btn_Reports', 'btn_UserPerformance', 'RepUserPerformance'],
      ['late-correspondence', 'btnc_Transactions', 'btn_Treatmentslate', 'TreatmentLate'],
      ['assigned-correspondence', 'btnc_Transactions', 'btnc_TreatmentAssigned', 'DocTreatmentAssigned'],
    ]) {
      test(id, async (t) => {
        await click('MainForm', box);
        await click('MainForm', button);
        await form(name).waitFor({ state: 'visible' });
        const verdict = await verify(t, id, name);
        await closeForm(name);
        conclude(t, verdict);
      });
    }
    test('document search', async (t) => {
      await click('MainForm', 'btnc_Transactions');
      await click('MainForm', 'btnc_Archive');
      await form('DocAdminForm').waitFor({ state: 'visible' });
      await click('DocAdminForm', 'btnDocSearch');
      await form('ClassGenForm').waitFor({ state: 'visible' });
      const verdict = await verify(t, 'document-search', 'ClassGenForm');
      await closeForm('ClassGenForm');
      await closeForm('DocAdminForm');
      conclude(t, verdict);
    });

    const gallery = [
      ['document-properties', 'DocProp', 'DocProp:1'],
      ['folder-properties', 'DocProp', 'DocProp:-1'],
      ['folder-editor', 'FolderEdit'],
      ['folder-select', 'SelectFolderForm'],
      ['shown-columns', 'CustomizeColumns'],
      ['department-picker', 'DepSelect'],
      ['group-details', 'GroupDetails', 'GroupDetails:1'],
      ['user-details', 'UserDetails', 'UserDetails:1'],
      ['user-log', 'UserLog', 'UserLog:1'],
      ['directory-import', 'frmLDapManager'],
      ['folder-picker', 'FolderSearch'],
      ['user-picker', 'SelectUser'],
      ['user-list', 'UniFormSelectUser'],
      ['ask-for', 'UniFormAskFor'],
      ['ask-for-range', 'AskForRangeF'],
      ['calendar', 'UniFormCalendar'],
      ['calendar-hijri', 'UniFormCalendar', 'UniFormCalendar:1'],
      ['general-search', 'GeneralSearch'],
      ['workflow-state', 'FlowStateList'],
      ['workflow-condition', 'FilterEdit'],
      ['workflow-state-users', 'StateAssignUserEdit'],
      ['workflow-state-properties', 'StatePropertyEdit'],
      ['workflow-notification', 'NotificationEdit'],
      ['class-picker', 'ClassSearch'],
      ['setup-window', 'MainSetup'],
      ['program-lists', 'SetupList'],
      ['table-picker', 'TableSearch'],
      ['data-entry', 'GeneralTableForm'],
      ['object-list', 'GetObjectList'],
      ['object-table-designer', 'ClassGenForm'],
      ['state-change', 'StateChangeEdit'],
      ['assignment-editor', 'DocAssignUserEdit'],
      ['correspondence-editor', 'frmTreatment_Edit'],
      ['correspondence-history', 'TreatmentHistory'],
      ['correspondence-browser', 'DocTreatmentAdmin'],
      ['correspondence-columns', 'TreatmentCustomizeColumns'],
      ['correspondence-relation', 'GetRelationData'],
      ['notification-inbox', 'NotificationViewEdit'],
      ['assigned-documents', 'AssignmentLisTEdit'],
    ];
    // The calendar's mark of the chosen day lies under that day's button.
    const layered = { calendar: ['Box'], 'calendar-hijri': ['Box'] };
    for (const [id, name, request] of gallery) {
      test(id, async (t) => {
        await openFromGallery(page, request || name, name);
        const verdict = await verify(t, id, name, { layered: layered[id] || [] });
        await closeForm(name);
        conclude(t, verdict);
      });
    }

    test('message box', async (t) => {
      await openFromGallery(page, 'ErrorBox', 'dialog');
      const verdict = await verify(t, 'message-box', 'dialog');
      await page.locator('.qm-dialog button').first().click();
      await page.locator('.qm-dialog').waitFor({ state: 'detached' });
      assert.deepEqual(errors, [], 'the page reported errors');
      conclude(t, verdict);
    });
  });
}

