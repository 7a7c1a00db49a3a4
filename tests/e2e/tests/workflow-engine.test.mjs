// The workflow engine in Chromium, in English and in Arabic, each on a fresh installation: a
// workflow defined in the browser (two states, the second assigning the administrator and
// notifying him), the mail sender switched on in the options and aimed at an SMTP sink on
// loopback; a document uploaded in the document browser is moved into the second state
// through the state-change dialog; its transition, assignment and inbox row are stored and
// the notification's mail reaches the sink.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import net from 'node:net';
import { addWorkflow, addWorkflowState, assignAdminOnEntry, browserForFile, firstInstallation, formLocators, notifyAdminOnEntry, sqliteFile, startInLanguage, stopRoad } from './helpers.mjs';
import { conclude, verifyScreen } from './screencheck.mjs';

const PASSWORD = 'workflow-engine-pw';
const SIZE = { width: 1280, height: 800 };
const ADMIN_MAIL = 'admin@example.test';

const shared = browserForFile('workflow-engine');

// A plain SMTP server on loopback that keeps what arrives.
function smtpSink() {
  const messages = [];
  const server = net.createServer((socket) => {
    let buffer = '';
    let data = false;
    let current = { rcpt: [], body: '' };
    socket.write('220 sink ready\r\n');
    socket.on('data', (chunk) => {
      buffer += chunk.toString('latin1');
      for (;;) {
        if (data) {
          const end = buffer.indexOf('\r\n.\r\n');
          if (end < 0) return;
          current.body = buffer.slice(0, end);
          buffer = buffer.slice(end + 5);
          messages.push(current);
          current = { rcpt: [], body: '' };
          data = false;
          socket.write('250 queued\r\n');
          continue;
        }
        const eol = buffer.indexOf('\r\n');
        if (eol < 0) return;
        const line = buffer.slice(0, eol);
        buffer = buffer.slice(eol + 2);
        const verb = line.slice(0, 4).toUpperCase();
        if (verb === 'EHLO' || verb === 'HELO') socket.write('250 sink\r\n');
        else if (verb === 'RCPT') {
          current.rcpt.push(line.replace(/^.*<(.*)>.*$/, '$1'));
          socket.write('250 ok\r\n');
        } else if (verb === 'DATA') {
          data = true;
          socket.write('354 go on\r\n');
        } else if (verb === 'QUIT') {
          socket.end('221 bye\r\n');
          return;
        } else socket.write('250 ok\r\n');
      }
    });
    socket.on('error', () => {});
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () =>
      resolve({ port: server.address().port, messages, close: () => server.close() }));
  });
}

// Runs one statement on the program's database; the rows as JSON.
function sql(home, statement, params = []) {
  const out = execFileSync('/usr/bin/python3', [
    '-c',
    'import sqlite3,sys,json; c=sqlite3.connect(sys.argv[1], timeout=10); ' +
      'r=c.execute(sys.argv[2], json.loads(sys.argv[3])).fetchall(); c.commit(); print(json.dumps(r))',
    sqliteFile(home),
    statement,
    JSON.stringify(params),
  ]);
  return JSON.parse(out.toString());
}

function engineIn(lang) {
  const ar = lang === 'ar';
  const names = ar ? ['مسودة', 'مراجعة'] : ['Draft', 'Review'];
  let program;
  let sink;
  let context;
  let page;
  const errors = [];
  const { form, inForm, click } = formLocators(() => page);
  const fill = (f, name, value) => inForm(f, name).locator('input, textarea').first().fill(value);
  const check = (f, name) => inForm(f, name).locator('input[type="checkbox"]').check();
  const visible = (name) => form(name).waitFor({ state: 'visible' });
  const hidden = (name) => form(name).waitFor({ state: 'hidden' });
  const host = 'ClassGenForm';

  describe(`the workflow engine in ${ar ? 'Arabic' : 'English'}`, () => {
    before(async () => {
      sink = await smtpSink();
      ({ program, context, page } = await startInLanguage(shared.browser, errors, {
        lang,
        prefix: `qm-e2e-engine-${lang}-`,
        viewport: SIZE,
        bypassCSP: true,
      }));
    });
    after(async () => {
      sink?.close();
      await stopRoad({ context, program });
    });

    test('a fresh installation, logged in', async () => {
      await page.goto(program.url);
      await firstInstallation(page, { password: PASSWORD, description: 'Archive' });
      // The users screen is not part of this road: the administrator's address goes in directly.
      sql(program.home, "UPDATE secUsers SET Email = ? WHERE User_name = 'Admin'", [ADMIN_MAIL]);
    });

    test('a workflow whose second state assigns and notifies the administrator', async () => {
      // The list of state names is a lookup with its own browser test; its two names go in
      // directly, and the workflow itself is defined in the browser.
      sql(program.home, 'INSERT INTO States (state_ID, State_name) VALUES (1, ?), (2, ?)', names);

      await click('MainForm', 'btnc_Setupdata');
      await click('MainForm', 'btn_WorkFlowEdit');
      await visible(host);
      await addWorkflow(page, ar ? 'الوارد' : 'Incoming');

      await addWorkflowState(page, names[0]);
      await click('FlowStateList', 'btnOk');
      await hidden('FlowStateList');

      await addWorkflowState(page, names[1]);
      await assignAdminOnEntry(page);
      await click('StateAssignUserEdit', 'btnOk');
      await hidden('StateAssignUserEdit');
      await notifyAdminOnEntry(page, ar ? 'وثيقة للمراجعة' : 'A document to review', ar ? 'يرجى المراجعة' : 'Please review it');
      await click('NotificationEdit', 'btnOk');
      await hidden('NotificationEdit');
      await click('FlowStateList', 'btnOk');
      await hidden('FlowStateList');
      await click(host, 'btnCancel');
      await hidden(host);
      const states = sql(program.home, 'SELECT StateName, Action_Notify_ID FROM workflowStates ORDER BY StateID');
      assert.equal(states.length, 2);
      assert.ok(states[1][1] > 0, 'the second state names its notification');
    });

    test('the mail sender goes to the sink', async () => {
      await click('MainForm', 'btnc_Setupdata');
      await click('MainForm', 'btncOptions');
      await visible('SetupOptionGeneral');
      await inForm('SetupOptionGeneral', 'Pages').locator('[role="tab"]').nth(2).click();
      await check('SetupOptionGeneral', 'chkAllowMail');
      await fill('SetupOptionGeneral', 'edFrom', 'archive@example.test');
      await fill('SetupOptionGeneral', 'edHost', '127.0.0.1');
      await fill('SetupOptionGeneral', 'edPort', String(sink.port));
      await click('SetupOptionGeneral', 'btnOk');
      await hidden('SetupOptionGeneral');
    });

    test('a document moved into the second state notifies and mails the administrator', async (t) => {
      await click('MainForm', 'btnMain');
      await visible('DocAdminForm');
      await inForm('DocAdminForm', 'Folders').locator('.qm-tree-text').first().click();
      await click('DocAdminForm', 'btnDocAdd');
      await visible('DocAddOne');
      await inForm('DocAddOne', 'UniFileUpload1').locator('input[type="file"]').setInputFiles({
        name: 'letter.txt',
        mimeType: 'text/plain',
        buffer: Buffer.from(`a letter in ${lang}`),
      });
      await page.waitForFunction(
        () => document.querySelector('[data-name="DocAddOne"] [data-name="xDocName"] input')?.value !== '');
      await click('DocAddOne', 'btnOk');
      await hidden('DocAddOne');
      const docs = sql(program.home, 'SELECT Doc_id FROM Doc_Store');
      assert.equal(docs.length, 1, 'the document is stored');
      // No screen gives a document its workflow yet: it starts in the first state directly.
      const [[flow]] = sql(program.home, 'SELECT flow_ID FROM workflow');
      const [[first]] = sql(program.home, 'SELECT StateID FROM workflowStates WHERE StateName = ?', [names[0]]);
      sql(program.home, 'UPDATE Doc_Store SET Flow_ID = ?, State_ID = ?, State = ?', [flow, first, names[0]]);
      await click('DocAdminForm', 'btnRefresh');

      const row = inForm('DocAdminForm', 'List').locator('[data-row]').first();
      await row.locator('input[type="checkbox"]').check();
      await row.click({ button: 'right' });
      await page.getByRole('menuitem', { name: ar ? 'تغيير حالة المستند' : 'Document change state' }).click();
      await visible('StateChangeEdit');
      const verdict = await verifyScreen(page, 'workflow-state-change', 'StateChangeEdit', { lang, sizes: [SIZE] });
      await inForm('StateChangeEdit', 'XDestinationStateID').locator('select').selectOption({ label: names[1] });
      await fill('StateChangeEdit', 'dbmmoDescription', ar ? 'أرسلت للمراجعة' : 'Sent for review');
      await click('StateChangeEdit', 'btnOk');
      await hidden('StateChangeEdit');

      const moved = sql(program.home, 'SELECT InitialState, DestinationState, Description FROM DocumentTransitionHistory');
      assert.deepEqual(moved, [[names[0], names[1], ar ? 'أرسلت للمراجعة' : 'Sent for review']]);
      const [[admin]] = sql(program.home, "SELECT User_id FROM secUsers WHERE User_name = 'Admin'");
      const inbox = sql(program.home, 'SELECT To_User_ID, From_User_ID, EmailSent FROM WorkflowInbox');
      assert.deepEqual(inbox, [[admin, admin, 1]], 'one inbox row, e-mailed');
      const [[current]] = sql(program.home, 'SELECT Current_Assignment_Id FROM Doc_Store');
      assert.ok(current > 0, 'the state assigned the document');
      assert.equal(sink.messages.length, 1);
      assert.deepEqual(sink.messages[0].rcpt, [ADMIN_MAIL]);
      assert.deepEqual(errors, [], 'the page reported errors');
      conclude(t, verdict);
    });
  });
}

engineIn('en');
engineIn('ar');
