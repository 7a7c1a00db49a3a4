// What a user opens each morning, in Chromium, in English and then in Arabic, on a fresh
// installation: a document assigned to the administrator shows in his list and in his counter
// on the main page; he marks it complete and it leaves both. A record assigned to him and past
// its deadline, and an unread notification, show in their counters and lists. Each list goes
// through the screen check; screenshots are kept.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { expectText, firstInstallation, formLocators, loginAs, roadForFile, screenshot, sqliteFile, switchToArabic } from './helpers.mjs';
import { conclude, verifyScreen } from './screencheck.mjs';

const PASSWORD = 'assigned-admin-pw';

let program;
let page;
const errors = [];

const { form, inForm, main, click } = formLocators(() => page);
const visible = (locator) => locator.waitFor({ state: 'visible', timeout: 15000 });
const hidden = (name) => form(name).waitFor({ state: 'hidden', timeout: 15000 });

// Runs statements on the program's database; the last one's rows as JSON.
function sql(statements) {
  const out = execFileSync('/usr/bin/python3', [
    '-c',
    'import sqlite3,sys,json; c=sqlite3.connect(sys.argv[1], timeout=10); r=[]\n' +
      'for s, p in json.loads(sys.argv[2]): r=c.execute(s, p).fetchall()\n' +
      'c.commit(); print(json.dumps(r))',
    sqliteFile(program.home),
    JSON.stringify(statements),
  ]);
  return JSON.parse(out.toString());
}

const day = (offset) => {
  const d = new Date(Date.now() + offset * 86400000);
  return d.getFullYear() * 10000 + (d.getMonth() + 1) * 100 + d.getDate();
};

// Work for the administrator, put in place directly (assigning has browser roads of its own):
// a document of the root folder, a record past its deadline and an unread notification.
function assignWork(n, names) {
  const [[admin]] = sql([["SELECT User_id FROM secUsers WHERE User_name = 'Admin'", []]]);
  const [[root]] = sql([['SELECT Folder_id FROM Folders WHERE Parent_id = 0 ORDER BY Folder_id', []]]);
  const doc = 9000 + n;
  const rec = 9100 + n;
  sql([
    [
      'INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) SELECT ?, ?, 0 WHERE NOT EXISTS ' +
        '(SELECT 1 FROM SecFolderDoc WHERE Folder_ID = ?)',
      [admin, root, root],
    ],
    [
      'INSERT INTO Doc_Assignent (Assignment_Id, Doc_ID, Treatment_id, Assigned_to_IDS, ' +
        'Assign_Date, DeadeLine_Date, Completed) VALUES (?, ?, 0, ?, ?, 0, 0), (?, 0, ?, ?, ?, ?, 0)',
      [doc, doc, String(admin), day(-3), rec, rec, String(admin), day(-3), day(-1)],
    ],
    ['INSERT INTO Doc_Assignent_Users (Assignment_Id, User_id) VALUES (?, ?), (?, ?)', [doc, admin, rec, admin]],
    [
      'INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_ver, Status_id, Locked, User_id, ' +
        'Owner_USer_ID, Flow_ID, Current_Assignment_Id, State) VALUES (?, ?, ?, 1, 0, 0, 0, ?, 1, ?, ?)',
      [doc, root, names.doc, admin, doc, names.state],
    ],
    ['INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) VALUES (?, ?, 1, 20480, ?)', [root, doc, admin]],
    [
      'INSERT INTO Doc_TreatmentStore (Treatment_id, Current_Assignment_Id, Treatment_Name, ' +
        'treatment_Serial, Treatment_Date, Folder_id, Locked, Status_id, State, NeedFollow, ' +
        'FollowMustReplyDate, FollowReplyDate) VALUES (?, ?, ?, ?, ?, ?, 0, 0, ?, 0, 0, 0)',
      [rec, rec, names.record, `S-${rec}`, day(-3), root, names.state],
    ],
    [
      'INSERT INTO WorkflowInbox (InboxId, To_User_ID, From_User_ID, Treatment_id, Doc_Id, Folder_id, ' +
        'Seen, InboxIgnore, IssueDate, IssueTime) VALUES (?, ?, ?, ?, 0, ?, 0, 0, ?, 900)',
      [9200 + n, admin, admin, rec, root, day(0)],
    ],
  ]);
  return { doc, rec };
}

const login = () => loginAs(page, 'Admin', PASSWORD);

// The page's counters are read at login and every 50 seconds after: let the 50 seconds pass.
async function nextCounterTick() {
  await page.clock.fastForward(50000);
}

roadForFile('assigned', errors, async (road) => {
  ({ program, page } = road);
  await page.clock.install();
}, { consoleErrors: false });

function road(lang, n) {
  const ar = lang === 'ar';
  const names = ar
    ? { doc: 'عقد التوريد.pdf', record: 'خطاب المورد', state: 'مراجعة', complete: 'تم الانجاز' }
    : { doc: 'Supply contract.pdf', record: 'Supplier letter', state: 'Review', complete: 'Mark as complete' };
  const captions = ar
    ? { docs: 'الملفات الموجة لى', notes: 'تنبيهات', assigned: 'المعاملات الموجه', late: 'المعاملات المتأخرة' }
    : { docs: 'Assigned to me', notes: 'Notifications', assigned: 'Treatment Assigned', late: 'Late Treatment' };
  const counter = (name, caption, count) =>
    expectText(main(name), new RegExp(`${caption}\\s*\\(${count}\\)`), 10000);
  return async (t) => {
    const verdicts = [];
    const { doc } = assignWork(n, names);
    await nextCounterTick();
    // The document's counter sits on a button the layout keeps hidden; its caption is kept up.
    await counter('btnAssignedtome', captions.docs, 1);
    // The records of each road stay assigned to him and late.
    await counter('btnTreatmentAssignedtoMe', captions.assigned, n);
    await counter('btnTreatmentLate', captions.late, n);
    await counter('btnNotification', captions.notes, 1);
    await screenshot(page, `assigned-counters-${lang}`);

    // The documents assigned to him: the document is listed; he marks it complete.
    const L = 'AssignmentLisTEdit';
    await click('MainForm', 'UniSpeedButton2');
    await visible(form(L));
    const row = inForm(L, 'List').locator('[data-row]', { hasText: names.doc }).first();
    await visible(row);
    verdicts.push(await verifyScreen(page, `assigned-documents`, L, { lang, otherLanguage: ['CapDocs'] }));
    await screenshot(page, `assigned-documents-${lang}`);
    await row.locator('input[type="checkbox"]').first().check();
    await row.click({ button: 'right' });
    await page.getByRole('menuitem', { name: names.complete }).click();
    await page.waitForFunction(
      (d) => !document.querySelector('[data-name="AssignmentLisTEdit"] [data-name="List"]').innerText.includes(d),
      names.doc,
    );
    const [[completed]] = sql([['SELECT Completed FROM Doc_Assignent WHERE Assignment_Id = ?', [doc]]]);
    assert.equal(completed, 1, 'the assignment is complete');
    await screenshot(page, `assigned-documents-done-${lang}`);
    await click(L, 'btnExit');
    await hidden(L);
    await nextCounterTick();
    await counter('btnAssignedtome', captions.docs, 0);

    // The records assigned to him.
    const A = 'DocTreatmentAssigned';
    await click('MainForm', 'btnTreatmentAssignedtoMe');
    await visible(form(A));
    await visible(inForm(A, 'x60DBGrid1').locator('[data-row]', { hasText: names.record }).first());
    verdicts.push(await verifyScreen(page, 'assigned-correspondence', A, { lang, otherLanguage: ['CapDocs'] }));
    await screenshot(page, `assigned-correspondence-${lang}`);
    await click(A, 'btnExit');
    await hidden(A);

    // What is late: the record past its deadline.
    const T = 'TreatmentLate';
    await click('MainForm', 'btnTreatmentLate');
    await visible(form(T));
    await visible(inForm(T, 'G').locator('[data-row]', { hasText: names.record }).first());
    verdicts.push(await verifyScreen(page, 'assigned-late', T, { lang }));
    await screenshot(page, `assigned-late-${lang}`);
    await click(T, 'btn_Close');
    await hidden(T);

    // The inbox: the unread notification about the record; read, it leaves the default view.
    const N = 'NotificationViewEdit';
    await click('MainForm', 'btnNotification');
    await visible(form(N));
    const note = inForm(N, 'TreatmentG').locator('[data-row]', { hasText: names.record }).first();
    await visible(note);
    verdicts.push(await verifyScreen(page, 'assigned-inbox', N, { lang }));
    await screenshot(page, `assigned-inbox-${lang}`);
    await note.click();
    await click(N, 'TreatmentMarkRead');
    await page.waitForFunction(
      (r) => !document.querySelector('[data-name="NotificationViewEdit"] [data-name="TreatmentG"]').innerText.includes(r),
      names.record,
    );
    await click(N, 'x11BitBtn4');
    await hidden(N);
    await nextCounterTick();
    await counter('btnNotification', captions.notes, 0);
    conclude(t, ...verdicts);
  };
}

describe('the lists of assigned work', () => {
  test('a fresh installation and its first login', async () => {
    await page.goto(program.url);
    await firstInstallation(page, { password: PASSWORD, description: 'Archive' });
  });

  test('in English: assigned, listed, counted, completed', road('en', 1));

  test('in Arabic: the same road', async (t) => {
    await switchToArabic(page, login);
    await road('ar', 2)(t);
    assert.deepEqual(errors, [], 'the page reported errors');
  });
});
