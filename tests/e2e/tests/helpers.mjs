// Shared set-up of the browser tests: one headless Chromium per test file, one browser
// context (so one cookie jar, one server session) per test.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { chromium } from 'playwright-core';
// screencheck.mjs takes `artifacts` from here; each side uses the other only inside functions.
import { windowSelector, writeFindings } from './screencheck.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const artifacts = path.join(here, '..', 'artifacts');

export function demoUrl(lang) {
  const url = process.env[lang === 'ar' ? 'QM_E2E_URL_AR' : 'QM_E2E_URL_EN'];
  if (!url) throw new Error('QM_E2E_URL_EN / QM_E2E_URL_AR are not set: run tests/e2e/run.sh');
  return url;
}

export async function launch() {
  return chromium.launch({
    executablePath: process.env.QM_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
}

// Opens the demo in a fresh context and waits for the main form. Page errors fail the test
// at close().
export async function openDemo(browser, lang, { width = 1366, height = 800 } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error' && !/Failed to load resource/.test(m.text())) errors.push(m.text());
  });
  await page.goto(demoUrl(lang));
  await page.locator('[data-name="frmDemo"]').waitFor({ state: 'visible' });
  return {
    page,
    context,
    errors,
    byName: (name) => page.locator(`[data-name="${name}"]`),
    async close() {
      await context.close();
      assert.deepEqual(errors, [], 'the page reported errors');
    },
  };
}

export async function screenshot(page, name) {
  fs.mkdirSync(artifacts, { recursive: true });
  await page.screenshot({ path: path.join(artifacts, `${name}.png`) });
}

// Waits until the locator's text matches (string: exact, RegExp: test).
export async function expectText(locator, expected, timeout = 5000) {
  const deadline = Date.now() + timeout;
  let last = '';
  while (Date.now() < deadline) {
    last = ((await locator.textContent()) ?? '').trim();
    if (typeof expected === 'string' ? last === expected : expected.test(last)) return last;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`expected ${expected} but the text stayed "${last}"`);
}

export async function box(locator) {
  const b = await locator.boundingBox();
  assert.ok(b, 'element is not visible');
  return b;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.once('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

// Starts the server binary named by the environment variable `binaryVar` on a fresh program
// folder; the port, and any further `ini` lines, go through its ini file. Resolves once it
// serves; stop() ends it and removes the folder.
export async function startProgram(binaryVar, { ini = '', prefix = 'qm-e2e-home-' } = {}) {
  const binary = process.env[binaryVar];
  if (!binary) throw new Error(`${binaryVar} is not set: run tests/e2e/run.sh`);
  const web = process.env.QM_WEB_ROOT || path.resolve(here, '..', '..', '..', 'web');
  const home = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const port = await freePort();
  fs.writeFileSync(path.join(home, 'Quarrimel.ini'), `[Port]\r\nHTTP=${port}\r\n${ini}`);
  const child = spawn(binary, ['--home', home, '--web', web], { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stdout.on('data', (d) => (log += d));
  child.stderr.on('data', (d) => (log += d));
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const deadline = Date.now() + 20000;
  while (!/serving .* on http:/.test(log)) {
    if (child.exitCode !== null || Date.now() > deadline) {
      child.kill();
      throw new Error(`${path.basename(binary)} did not start:\n${log}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  return {
    url: `http://127.0.0.1:${port}/`,
    home,
    log: () => log,
    async stop() {
      if (child.exitCode === null) child.kill('SIGTERM');
      await exited;
      fs.rmSync(home, { recursive: true, force: true });
    },
  };
}

// Clicks the button inside `holder` and waits until the server's answer to that click is drawn,
// so that the next input is not undone by it (an "Add" clears the fields it answers with).
export async function press(page, holder) {
  // The page's own timer ticks post events too: wait for the click's.
  const answered = page.waitForResponse(
    (r) => r.url().endsWith('/api/event') && /"type":"click"/.test(r.request().postData() ?? ''),
  );
  await holder.locator('button').first().click();
  await answered;
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// Logs `userName` in from the main page's login button.
export async function loginAs(page, userName, password) {
  const form = page.locator('[data-kind="form"][data-name="SecLogin"]');
  const field = (name) => form.locator(`[data-name="${name}"]`);
  await press(page, page.locator('[data-kind="form"][data-name="MainForm"] [data-name="btnLogin"]'));
  await form.waitFor({ state: 'visible' });
  await field('XUserName').locator('input').fill(userName);
  await field('XPassword').locator('input').fill(password);
  await press(page, field('btnOk'));
  await form.waitFor({ state: 'hidden' });
}

// The first start of a fresh program folder, on its page: the connection wizard makes the
// administrator and an embedded database, the administrator logs in and names the root folder.
// afterWizard runs once the database is made, before the first login.
export async function firstInstallation(page, { password, root = 'Main', description = 'Main archive', afterWizard }) {
  const wizard = page.locator('[data-kind="form"][data-name="SelectNewConnectionForm"]');
  const field = (name) => wizard.locator(`[data-name="${name}"]`);
  await wizard.waitFor({ state: 'visible' });
  await field('Password1').locator('input').fill(password);
  await field('Password2').locator('input').fill(password);
  await press(page, field('btnNext'));
  await field('xNewDBName_A').waitFor({ state: 'visible' });
  await field('XDBDesc_A').locator('input').fill(description);
  await field('xNewDBName_A').locator('input').fill('Archive');
  await press(page, field('btnFinish'));
  await wizard.waitFor({ state: 'hidden', timeout: 30000 });
  afterWizard?.();
  await loginAs(page, 'Admin', password);
  const prompt = page.locator('.qm-dialog');
  await prompt.waitFor({ state: 'visible' });
  await prompt.locator('input').fill(root);
  await prompt.locator('input').press('Enter');
  await prompt.waitFor({ state: 'detached' });
}

// A page in a context of its own for a test file's road: reduced motion, 15 s waits (or
// `timeout` ms), and the page's errors pushed onto `errors` (its console errors too unless
// consoleErrors is false). Further context options (bypassCSP ...) go in `options`.
export async function watchedPage(browser, errors, { consoleErrors = true, timeout = 15000, ...options } = {}) {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
    reducedMotion: 'reduce',
    ...options,
  });
  const page = await context.newPage();
  page.setDefaultTimeout(timeout);
  page.on('pageerror', (e) => errors.push(e.message));
  if (consoleErrors) {
    page.on('console', (m) => {
      if (m.type() === 'error' && !/Failed to load resource/.test(m.text())) errors.push(m.text());
    });
  }
  return { context, page };
}

// Ends what a road started (any of them may be missing); the program's log goes to stderr when
// a test failed.
export async function stopRoad({ context, browser, program }) {
  await context?.close();
  await browser?.close();
  if (program) {
    if (process.exitCode) process.stderr.write(program.log());
    await program.stop();
  }
}

// Switches the main page to Arabic with its language button (which logs out), closes the
// notices and logs in again with `login`.
export async function switchToArabic(page, login) {
  const main = (name) => page.locator(`[data-kind="form"][data-name="MainForm"] [data-name="${name}"]`).first();
  await press(page, main('UniSpeedButton1'));
  await page.waitForFunction(() => document.documentElement.dir === 'rtl', null, { timeout: 10000 });
  await main('btnLogin').waitFor({ state: 'visible' });
  for (const close of await page.locator('.qm-notice-close').all()) await close.click();
  await login();
}

// The SQLite database the connection wizard made under a program folder.
export function sqliteFile(home) {
  for (const f of fs.readdirSync(home, { recursive: true })) {
    const p = path.join(home, String(f));
    if (!fs.statSync(p).isFile() || fs.statSync(p).size < 100) continue;
    const head = Buffer.alloc(16);
    const fd = fs.openSync(p, 'r');
    fs.readSync(fd, head, 0, 16, 0);
    fs.closeSync(fd);
    if (head.toString('latin1') === 'SQLite format 3\0') return p;
  }
  throw new Error(`no SQLite database under ${home}`);
}

// A fresh installation from the program's address to its main page (see firstInstallation).
export async function installFresh(page, url, options) {
  await page.goto(url);
  await firstInstallation(page, options);
  await page.locator('[data-kind="form"][data-name="MainForm"] [data-name="PF1"]').first().waitFor({ state: 'visible' });
}

// The main page in Arabic again after switchToArabic, logged in with `login`.
export async function arabicMainPage(page, login) {
  await switchToArabic(page, login);
  await page.locator('[data-kind="form"][data-name="MainForm"] [data-name="PF1"]').first().waitFor({ state: 'visible' });
}

// A fresh program from QM_BINARY (its folder's name starting with `prefix`), a browser and a
// watched page on it (see watchedPage, which `options` go to); end them with stopRoad.
export async function startRoad(prefix, errors, options) {
  const program = await startProgram('QM_BINARY', { prefix });
  const browser = await launch();
  const { context, page } = await watchedPage(browser, errors, options);
  return { program, browser, context, page };
}

// One road (see startRoad) for all the tests of the file `name`: started before them and
// handed to `started`; after them the file's screen findings are written and the road ends.
export function roadForFile(name, errors, started, options) {
  let road = {};
  before(async () => {
    road = await startRoad(`qm-e2e-${name}-`, errors, options);
    await started(road);
  });
  after(async () => {
    writeFindings(name);
    await stopRoad(road);
  });
}

// The tests of a file whose road (see roadForFile) runs on one fresh installation, in English
// and then in Arabic after the language switch: the installation (`installed` runs after it),
// then `walk(lang, t)` under the titles `english` and `arabic`.
export function roadInBothLanguages(name, errors, {
  title,
  password,
  started,
  installed,
  install = 'a fresh installation with its administrator',
  english,
  arabic = 'Arabic: the same road after the language switch',
  walk,
}) {
  let road;
  roadForFile(name, errors, (r) => {
    road = r;
    return started(r);
  });
  describe(title, () => {
    test(install, async () => {
      await installFresh(road.page, road.program.url, { password });
      await installed?.();
    });

    test(english, async (t) => {
      await walk('en', t);
    });

    test(arabic, async (t) => {
      await arabicMainPage(road.page, () => loginAs(road.page, 'Admin', password));
      await walk('ar', t);
    });
  });
}

// A fresh installation has no department; a correspondence record needs one, so it is put in
// place directly in the program folder's database.
export function addDepartment(home, id, name) {
  execFileSync('/usr/bin/python3', [
    '-c',
    'import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); ' +
      'c.execute("INSERT INTO department (Dept_id, Name_a) VALUES (?, ?)", (int(sys.argv[2]), sys.argv[3])); ' +
      'c.commit()',
    sqliteFile(home),
    String(id),
    name,
  ]);
}

// Answers the box on top with its first button (Ok, Yes) and returns its text.
export async function answerBox(page) {
  const box = page.locator('.qm-dialog').last();
  await box.waitFor({ state: 'visible' });
  const text = ((await box.locator('.qm-dialog-text').textContent()) ?? '').trim();
  await box.locator('button').first().click();
  await box.waitFor({ state: 'detached' });
  return text;
}

// Shows the page of a page control (`tabPage`, the page's own element) by its tab.
export async function chooseTab(page, tabPage) {
  const id = await tabPage.getAttribute('id');
  await page.locator(`[id="${id}-tab"]`).click();
  await tabPage.waitFor({ state: 'visible' });
}

// Opens the setup window from the main page on its first page.
export async function openMainSetup(page) {
  const main = (name) => page.locator(`[data-kind="form"][data-name="MainForm"] [data-name="${name}"]`).first();
  const setup = page.locator('[data-kind="form"][data-name="MainSetup"]');
  await press(page, main('btnc_Setupdata'));
  await press(page, main('btn__MainSetup'));
  await setup.waitFor({ state: 'visible' });
  await chooseTab(page, setup.locator('[data-name="Pg1"]').first());
}

// A fresh program from the environment variable `binary` whose sessions start in `lang` ('ar'
// or 'en'), and a page on it that keeps only the page's own errors (see watchedPage, which the
// further `options` go to).
export async function startInLanguage(browser, errors, { lang, prefix, binary = 'QM_BINARY', ...options }) {
  const program = await startProgram(binary, {
    ini: `[Lang]\r\nRTL_127.0.0.1_0_0_0=${lang === 'ar' ? 1 : 0}\r\n`,
    prefix,
  });
  const { context, page } = await watchedPage(browser, errors, { consoleErrors: false, ...options });
  return { program, context, page };
}

// A browser for all the tests of a file, its `browser` there once they start; after them it
// closes and the file's screen findings (`findings`, when named) are written.
export function browserForFile(findings) {
  const shared = {};
  before(async () => {
    shared.browser = await launch();
  });
  after(async () => {
    await shared.browser?.close();
    if (findings) writeFindings(findings);
  });
  return shared;
}

// A fresh screens server (the program plus a hidden gallery form that opens any screen) whose
// sessions start in `lang`, and a page on it at `viewport` with the gallery out of sight.
export async function startScreensServer(browser, errors, { lang, prefix, viewport }) {
  const road = await startInLanguage(browser, errors, {
    lang,
    prefix,
    binary: 'QM_SCREENS_BINARY',
    viewport,
    bypassCSP: true,
  });
  await road.page.goto(road.program.url);
  await road.page.addStyleTag({ content: '[data-name="ScreenGallery"] { display: none !important; }' });
  return road;
}

// Opens the window `formName` ('dialog' for a message box) through the screens server's hidden
// gallery, whose edit and button are driven through the page; `request` names the screen.
export async function openFromGallery(page, request, formName) {
  await page.evaluate((req) => {
    const g = document.querySelector('[data-kind="form"][data-name="ScreenGallery"]');
    const input = g.querySelector('[data-name="xScreen"] input');
    input.value = req;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
    g.querySelector('[data-name="btnOpen"] button').click();
  }, request);
  await page.locator(windowSelector(formName)).last().waitFor({ state: 'visible' });
}

// Chooses the row of the picker window `picker` whose cell in grid shows exactly `text`, then Ok.
export async function pickRow(page, picker, grid, text) {
  const form = page.locator(`[data-kind="form"][data-name="${picker}"]`);
  await form.waitFor({ state: 'visible' });
  const cell = page.locator('.qm-grid-cell', { hasText: new RegExp(`^${text}$`) });
  await form.locator(`[data-name="${grid}"]`).locator('[data-row]').filter({ has: cell }).first().click();
  await press(page, form.locator('[data-name="btnOk"]'));
  await form.waitFor({ state: 'hidden' });
}

// The locators the tests address controls with, by name, on the page `current()` returns (a
// file's page is made in a before hook): a form, a control in a form, a control of the main
// page, and a plain click on a control's button that does not wait for the answer (see press).
// With `first`, a control is the first of its name in the form.
export function formLocators(current, { first = false } = {}) {
  const form = (name) => current().locator(`[data-kind="form"][data-name="${name}"]`);
  const inForm = (f, name) => {
    const control = form(f).locator(`[data-name="${name}"]`);
    return first ? control.first() : control;
  };
  return {
    form,
    inForm,
    main: (name) => inForm('MainForm', name),
    click: (f, name) => inForm(f, name).locator('button').first().click(),
  };
}

// `text` as a regular expression that matches it to the letter.
export const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// The item of the folder `caption` in the folder tree of the form `f`: the tree shows "id:caption".
export function folderItem(page, f, caption) {
  const tree = page.locator(`[data-kind="form"][data-name="${f}"] [data-name="Folders"]`);
  return tree.locator('[role="treeitem"]', { hasText: new RegExp(`:${escapeRegExp(caption)}$`) }).first();
}

// The steps of the workflow editor (ClassGenForm) that roads share. Each click waits for its
// answer: an "Add" answers by clearing the fields typed next.

// Adds a workflow named `name` in the open editor.
export async function addWorkflow(page, name) {
  const frame = (control) => page.locator(`[data-kind="form"][data-name="ClassGenForm"] [data-name="${control}"]`);
  await press(page, frame('btnAdd_db'));
  await frame('xFlowName').locator('input').fill(name);
  await press(page, frame('btnSave_db'));
  await frame('GFlows').locator('[data-row]').first().waitFor();
}

// Adds a state to the chosen workflow and picks its name `stateName`; its window (FlowStateList)
// stays open.
export async function addWorkflowState(page, stateName) {
  const { form, inForm } = formLocators(() => page);
  await press(page, inForm('ClassGenForm', 'btnAdd_DB2'));
  await form('FlowStateList').waitFor({ state: 'visible' });
  await press(page, inForm('FlowStateList', 'xStateID'));
  await pickRow(page, 'GeneralSearch', 'GValueList', stateName);
}

// In the open state window: the administrator assigned on entry, picked in the user picker; the
// assignment window (StateAssignUserEdit) stays open on him.
export async function assignAdminOnEntry(page) {
  const { form, inForm } = formLocators(() => page);
  await inForm('FlowStateList', 'PageControl1').locator('[role="tab"]').nth(2).click();
  await inForm('FlowStateList', 'xAction_AssignToUser').locator('input[type="checkbox"]').check();
  await press(page, inForm('FlowStateList', 'btn3'));
  await form('StateAssignUserEdit').waitFor({ state: 'visible' });
  await press(page, inForm('StateAssignUserEdit', 'btn_Add'));
  await pickRow(page, 'UniFormSelectUser', 'G', 'Admin');
  await inForm('StateAssignUserEdit', 'G').locator('[data-row]').first().waitFor();
}

// In the open state window, on its actions page: a notification to the administrator on entry
// with `subject` and `text`; its window (NotificationEdit) stays open.
export async function notifyAdminOnEntry(page, subject, text) {
  const { form, inForm } = formLocators(() => page);
  const fill = (f, name, value) => inForm(f, name).locator('input, textarea').first().fill(value);
  await inForm('FlowStateList', 'xAction_SendNotify').locator('input[type="checkbox"]').check();
  await press(page, inForm('FlowStateList', 'x11dbSpeedButton9'));
  await form('NotificationEdit').waitFor({ state: 'visible' });
  await fill('NotificationEdit', 'xSubject', subject);
  await fill('NotificationEdit', 'dbmmoDescription', text);
  await press(page, inForm('NotificationEdit', 'btnAdd'));
  await pickRow(page, 'UniFormSelectUser', 'G', 'Admin');
  await inForm('NotificationEdit', 'G').locator('[data-row]').first().waitFor();
}
