// The workflow definition screens in Chromium, in English and in Arabic, each on a fresh
// installation: the state list gets three names, a workflow gets three states, the first one
// with a precondition, users assigned on entry and a notification template; every window on
// the way goes through the screen check, and screenshots are kept under artifacts/.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { addWorkflow, addWorkflowState, assignAdminOnEntry, browserForFile, expectText, firstInstallation, formLocators, notifyAdminOnEntry, pickRow, press, screenshot, sqliteFile, startInLanguage, stopRoad } from './helpers.mjs';
import { conclude, verifyScreen } from './screencheck.mjs';

const PASSWORD = 'workflow-admin-pw';
const SIZE = { width: 1280, height: 800 };

const shared = browserForFile('workflow-editor');

// Custom fields have no screen yet: the condition's property is put in place directly.
function addCustomField(home, id, name) {
  execFileSync('/usr/bin/python3', [
    '-c',
    'import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); ' +
      'c.execute("INSERT INTO CustomFields (Field_id, Field_name) VALUES (?, ?)", (int(sys.argv[2]), sys.argv[3])); ' +
      'c.commit()',
    sqliteFile(home),
    String(id),
    name,
  ]);
}

function workflowIn(lang) {
  const ar = lang === 'ar';
  const names = ar ? ['مسودة', 'مراجعة', 'منتهية'] : ['Draft', 'Review', 'Done'];
  let program;
  let context;
  let page;
  const errors = [];
  const { form, inForm } = formLocators(() => page);
  // Each click waits for its answer: an "Add" answers by clearing the fields typed next.
  const click = (f, name) => press(page, inForm(f, name));
  const fill = (f, name, value) => inForm(f, name).locator('input, textarea').first().fill(value);
  const check = (f, name) => inForm(f, name).locator('input[type="checkbox"]').check();
  const visible = (name) => form(name).waitFor({ state: 'visible' });
  const hidden = (name) => form(name).waitFor({ state: 'hidden' });
  const verify = async (id, name) => verifyScreen(page, `workflow-${id}`, name, { lang, sizes: [SIZE] });
  const pick = (picker, grid, text) => pickRow(page, picker, grid, text);
  const host = 'ClassGenForm';
  const frame = (name) => form(host).locator(`[data-name="${name}"]`);
  const frameClick = (name) => press(page, frame(name));

  describe(`workflow definitions in ${ar ? 'Arabic' : 'English'}`, () => {
    before(async () => {
      ({ program, context, page } = await startInLanguage(shared.browser, errors, {
        lang,
        prefix: `qm-e2e-workflow-${lang}-`,
        viewport: SIZE,
        bypassCSP: true,
      }));
    });
    after(() => stopRoad({ context, program }));

    test('a fresh installation, logged in', async () => {
      await page.goto(program.url);
      await firstInstallation(page, { password: PASSWORD, description: 'Archive' });
      addCustomField(program.home, 1, ar ? 'المبلغ' : 'Amount');
    });

    test('the state list gets three names', async (t) => {
      await click('MainForm', 'btnc_Setupdata');
      await click('MainForm', 'btn_StateEdit');
      await visible(host);
      const verdict = await verify('states', host);
      for (const name of names) {
        await frameClick('btnAdd_db');
        await frame('xState_name').locator('input').fill(name);
        await frameClick('btnSave_db');
        await expectText(frame('G').locator('[data-row]').last().locator('.qm-grid-cell').nth(1), name);
      }
      assert.equal(await frame('G').locator('[data-row]').count(), 3);
      await screenshot(page, `workflow-${lang}-states`);
      await click(host, 'btnCancel');
      await hidden(host);
      conclude(t, verdict);
    });

    test('a workflow with three states, a condition, users and a notification', async (t) => {
      await click('MainForm', 'btnc_Setupdata');
      await click('MainForm', 'btn_WorkFlowEdit');
      await visible(host);
      const verdicts = [];
      verdicts.push(await verify('editor', host));
      await addWorkflow(page, ar ? 'الوارد' : 'Incoming');

      // The first state, with everything it can do.
      await frameClick('btnAdd_DB2');
      await visible('FlowStateList');
      verdicts.push(await verify('state', 'FlowStateList'));
      await click('FlowStateList', 'xStateID');
      await pick('GeneralSearch', 'GValueList', names[0]);
      await expectText(inForm('FlowStateList', 'xstatename'), names[0]);

      await inForm('FlowStateList', 'PageControl1').locator('[role="tab"]').nth(1).click();
      await check('FlowStateList', 'xAllowPrecondition');
      await click('FlowStateList', 'btnPrecondition');
      await visible('FilterEdit');
      verdicts.push(await verify('condition', 'FilterEdit'));
      await fill('FilterEdit', 'xFlowName', ar ? 'مبالغ كبيرة' : 'Large amounts');
      await inForm('FilterEdit', 'cmbProperty').locator('select').selectOption({ label: ar ? 'المبلغ' : 'Amount' });
      await fill('FilterEdit', 'cmbOperator', '>=');
      await fill('FilterEdit', 'xFilter_Value', '1000');
      await click('FilterEdit', 'btn_Add_DBProp');
      await inForm('FilterEdit', 'x60DBGrid1').locator('[data-row]').first().waitFor();
      await screenshot(page, `workflow-${lang}-condition`);
      await click('FilterEdit', 'btnOk');
      await hidden('FilterEdit');

      await assignAdminOnEntry(page);
      verdicts.push(await verify('users', 'StateAssignUserEdit'));
      await click('StateAssignUserEdit', 'btnOk');
      await hidden('StateAssignUserEdit');
      await expectText(inForm('FlowStateList', 'lblAssignUsers'), 'Admin');

      await notifyAdminOnEntry(page, ar ? 'وارد جديد' : 'New incoming', ar ? 'يرجى المراجعة' : 'Please review');
      verdicts.push(await verify('notification', 'NotificationEdit'));
      await click('NotificationEdit', 'btnOk');
      await hidden('NotificationEdit');
      await fill('FlowStateList', 'xsate_Period_Days', '3');
      await screenshot(page, `workflow-${lang}-state-actions`);
      await click('FlowStateList', 'btnOk');
      await hidden('FlowStateList');

      for (const name of names.slice(1)) {
        await addWorkflowState(page, name);
        await click('FlowStateList', 'btnOk');
        await hidden('FlowStateList');
      }
      const rows = frame('G').locator('[data-row]');
      await expectText(rows.nth(2).locator('.qm-grid-cell').nth(1), names[2]);
      for (let i = 0; i < 3; i++) await expectText(rows.nth(i).locator('.qm-grid-cell').nth(1), names[i]);
      await screenshot(page, `workflow-${lang}-editor`);
      await click(host, 'btnCancel');
      await hidden(host);
      assert.deepEqual(errors, [], 'the page reported errors');
      conclude(t, ...verdicts);
    });
  });
}

workflowIn('en');
workflowIn('ar');
