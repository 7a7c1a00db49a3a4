// The real program in Chromium: a fresh installation goes through the new-connection wizard,
// logs in as its first administrator, names the archive's root folder and reaches the main
// page; then the same in Arabic after the language switch. Screenshots go to artifacts/; the
// login window and the about box also go through the screen check (screencheck.mjs).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { box, expectText, launch, screenshot, startProgram, stopRoad, watchedPage } from './helpers.mjs';
import { conclude, verifyScreen, writeFindings } from './screencheck.mjs';

const ADMIN_PASSWORD = 'first-admin-pw';
const SIZES = [
  { width: 1280, height: 800 },
  { width: 1920, height: 1080 },
  { width: 760, height: 900 },
];


// build/Quarrimel on a fresh program folder.
const startQuarrimel = () => startProgram('QM_BINARY');

let program;
let browser;
let context;
let page;
const errors = [];

const form = (name) => page.locator(`[data-kind="form"][data-name="${name}"]`);
const inForm = (f, name) => form(f).locator(`[data-name="${name}"]`);
const main = (name) => inForm('MainForm', name);

async function waitVisible(locator, timeout = 10000) {
  await locator.waitFor({ state: 'visible', timeout });
}

// Logs in through the login window; returns the screen check's verdict on that window.
async function login(password, shot, lang) {
  await main('btnLogin').locator('button').click();
  await waitVisible(form('SecLogin'));
  const verdict = await verifyScreen(page, 'login', 'SecLogin', { lang });
  await inForm('SecLogin', 'XUserName').locator('input').fill('Admin');
  await inForm('SecLogin', 'XPassword').locator('input').fill(password);
  if (shot) await screenshot(page, shot);
  await inForm('SecLogin', 'btnOk').locator('button').click();
  await form('SecLogin').waitFor({ state: 'hidden' });
  return verdict;
}

// Screenshots of the page at each size; checks that nothing spills past the page's width and
// that the chosen box sits below the bars, its tiles in more than one column when wide.
async function shootSizes(prefix, boxName) {
  for (const size of SIZES) {
    await page.setViewportSize(size);
    // The page lays itself out again on the next frame after a resize.
    await page.waitForFunction(
      ({ name, width }) => {
        const el = document.querySelector(`[data-kind="form"][data-name="MainForm"] [data-name="${name}"]`);
        return el && Math.abs(el.getBoundingClientRect().width - width) <= 2;
      },
      { name: boxName, width: size.width },
    );
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const overflow = await page.evaluate(() => {
      const out = [];
      for (const el of document.querySelectorAll('[data-kind="form"][data-name="MainForm"] .qm-c')) {
        if (el.closest('[hidden]') || !el.offsetParent) continue;
        const r = el.getBoundingClientRect();
        if (r.right > window.innerWidth + 1 || r.left < -1) out.push(`${el.dataset.name || el.dataset.kind} ${r.left}..${r.right}`);
      }
      return out;
    });
    assert.deepEqual(overflow, [], `controls outside the page at ${size.width}px`);
    const bars = await box(main('PF1'));
    const tools = await box(main('ToolBar'));
    const group = await box(main(boxName));
    assert.ok(tools.y >= bars.y + bars.height - 1, 'the tool bar is under the category bar');
    assert.ok(group.y >= tools.y + tools.height - 1, 'the box is under the tool bar');
    assert.ok(Math.abs(group.width - size.width) <= 2, `the box fills the width (${group.width})`);
    const tiles = await main(boxName).locator('.qm-button:visible').evaluateAll((els) =>
      els.map((el) => el.getBoundingClientRect().x),
    );
    const columns = new Set(tiles.map((x) => Math.round(x))).size;
    if (size.width >= 1280) assert.ok(columns >= 4, `${columns} columns at ${size.width}px`);
    await screenshot(page, `${prefix}-${size.width}x${size.height}`);
  }
  await page.setViewportSize(SIZES[0]);
}

before(async () => {
  program = await startQuarrimel();
  browser = await launch();
  // Without motion, screenshots never catch a dialog halfway through its entrance.
  ({ context, page } = await watchedPage(browser, errors, { viewport: SIZES[0] }));
  page.setDefaultTimeout(10000);
});

after(async () => {
  writeFindings('mainpage');
  await stopRoad({ context, browser, program });
});

describe('the main road of a fresh installation', () => {
  test('the new-connection wizard creates the database (SQLite preselected)', async () => {
    await page.goto(program.url);
    await waitVisible(form('SelectNewConnectionForm'));
    const engine = inForm('SelectNewConnectionForm', 'rgEngine');
    const chosen = engine.locator('input:checked');
    assert.equal(await chosen.count(), 1);
    assert.match(await engine.locator('.qm-radio-item', { has: page.locator('input:checked') }).innerText(), /SQLite/);
    await screenshot(page, 'road-1-wizard-en');

    await inForm('SelectNewConnectionForm', 'Password1').locator('input').fill(ADMIN_PASSWORD);
    await inForm('SelectNewConnectionForm', 'Password2').locator('input').fill(ADMIN_PASSWORD);
    await inForm('SelectNewConnectionForm', 'btnNext').locator('button').click();
    await waitVisible(inForm('SelectNewConnectionForm', 'xNewDBName_A'));
    await inForm('SelectNewConnectionForm', 'XDBDesc_A').locator('input').fill('Main archive');
    await inForm('SelectNewConnectionForm', 'xNewDBName_A').locator('input').fill('Archive');
    await inForm('SelectNewConnectionForm', 'btnFinish').locator('button').click();
    await form('SelectNewConnectionForm').waitFor({ state: 'hidden', timeout: 20000 });
    assert.equal(await page.locator('.qm-dialog').count(), 0, 'no message after the wizard');
    assert.ok(fs.existsSync(path.join(program.home, 'files', 'Archive.db')));
  });

  test('before login only the header works', async () => {
    await waitVisible(main('btnLogin'));
    await expectText(main('btnLogin'), /^Log\s+in$/);
    assert.ok(await main('UniSpeedButton1').isVisible());
    assert.equal(await main('PF1').isVisible(), false);
    assert.equal(await main('ToolBar').isVisible(), false);
    // The header spans the page with the logo at the start and "Log in" at the end.
    const header = await box(main('pnlHeader'));
    const logo = await box(main('ImgLogo'));
    const login = await box(main('btnLogin'));
    assert.ok(header.width >= 1279 && logo.x < 40 && login.x + login.width > 1200,
      `header ${header.width} wide, logo at ${logo.x}, login ends at ${login.x + login.width}`);
    await screenshot(page, 'road-2-before-login-en');
  });

  test('the first login asks for the root folder, then shows the main page', async (t) => {
    const loginVerdict = await login(ADMIN_PASSWORD, 'road-3-login-en', 'en');
    const prompt = page.locator('.qm-dialog');
    await waitVisible(prompt);
    // The question names the folder in its title and says what it is for in its text.
    await expectText(prompt.locator('.qm-dialog-title'), 'Main Archive name');
    await expectText(prompt.locator('.qm-dialog-text'), /main folder, which will hold all other folders/);
    await screenshot(page, 'road-4-root-folder-en');
    await prompt.locator('input').fill('Main');
    await prompt.locator('input').press('Enter');
    await prompt.waitFor({ state: 'detached' });

    await waitVisible(main('PF1'));
    await waitVisible(main('ToolBar'));
    await expectText(main('xLogedin'), 'User logged in :Admin');
    assert.equal(await main('xShowToolBar').locator('input').isChecked(), true);
    conclude(t, loginVerdict);
  });

  test('the boxes fill the page at every width; unbuilt screens say so', async () => {
    await main('btnc_Transactions').locator('button').click();
    await waitVisible(main('scr3'));
    await expectText(main('scr3').locator('.qm-group-caption'), 'Transactions');
    await shootSizes('mainpage-en-transactions', 'scr3');

    // Built screens are enabled; a box whose screen is not in this program is disabled, with
    // a hint saying so.
    assert.equal(await main('btnc_Archive').locator('button').isDisabled(), false);
    assert.notEqual(await main('btnMain').getAttribute('title'), 'Not available yet');
    const unbuilt = page.locator('[title="Not available yet"]:visible');
    if ((await unbuilt.count()) > 0) {
      const tile0 = unbuilt.first();
      assert.equal(await tile0.locator('button').isDisabled(), true);
      // The pointer reaches the holder that carries the hint, so hovering shows it.
      await tile0.evaluate((el) => {
        el.addEventListener('mouseover', () => (el.dataset.hovered = '1'), { once: true });
      });
      const tile = await box(tile0);
      await page.mouse.move(tile.x + tile.width / 2, tile.y + tile.height / 2);
      assert.equal(await tile0.getAttribute('data-hovered'), '1', 'a hover reaches the hint');
    }

    await main('btnc_Setupdata').locator('button').click();
    await waitVisible(main('scr2'));
    assert.equal(await main('scr3').isVisible(), false);
    await screenshot(page, 'mainpage-en-setup');
    await main('btn_Reports').locator('button').click();
    await waitVisible(main('Scf5'));
    await screenshot(page, 'mainpage-en-reports');

    // The tool bar follows its check box.
    await main('xShowToolBar').locator('input').uncheck();
    await main('ToolBar').waitFor({ state: 'hidden' });
    await main('xShowToolBar').locator('input').check();
    await waitVisible(main('ToolBar'));
  });

  test('the about box opens and closes (Escape and Ok)', async (t) => {
    await main('btnc_Systemcontrol').locator('button').click();
    await waitVisible(main('scr4'));
    await screenshot(page, 'mainpage-en-system');
    await main('btncAbout').locator('button').click();
    await waitVisible(form('AppAbout'));
    assert.equal(await main('scr4').isVisible(), false, 'the box hides when its button acts');
    await expectText(inForm('AppAbout', 'LVer'), 'Ver: 1.0.47');
    await expectText(form('AppAbout').locator('.qm-form-title'), 'About');
    await screenshot(page, 'about-en');
    const verdict = await verifyScreen(page, 'about', 'AppAbout', { lang: 'en' });
    await page.keyboard.press('Escape');
    await form('AppAbout').waitFor({ state: 'hidden' });

    await main('btnc_Systemcontrol').locator('button').click();
    await main('btncAbout').locator('button').click();
    await waitVisible(form('AppAbout'));
    await inForm('AppAbout', 'btnOk').locator('button').click();
    await form('AppAbout').waitFor({ state: 'hidden' });
    conclude(t, verdict);
  });

  test('the language switch restarts the session in Arabic, logged out', async () => {
    await main('UniSpeedButton1').locator('button').click();
    await page.waitForFunction(() => document.documentElement.dir === 'rtl', null, { timeout: 10000 });
    await waitVisible(main('btnLogin'));
    await expectText(main('btnLogin'), 'دخول');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'ar');
    assert.equal(await main('PF1').isVisible(), false);
    assert.equal(await form('SelectNewConnectionForm').count(), 0, 'the saved connection is used');
    // The restart's notice is dismissed so that it does not cover the screenshots.
    for (const close of await page.locator('.qm-notice-close').all()) await close.click();
    // Mirrored: the logo at the right edge, "Log in" at the left.
    const logo = await box(main('ImgLogo'));
    const login = await box(main('btnLogin'));
    assert.ok(logo.x > 1200 && login.x < 100, `logo at ${logo.x}, login at ${login.x}`);
    await screenshot(page, 'road-5-before-login-ar');
  });

  test('the Arabic main page after login, at every width', async (t) => {
    const loginVerdict = await login(ADMIN_PASSWORD, 'road-6-login-ar', 'ar');
    await waitVisible(main('PF1'));
    assert.equal(await page.locator('.qm-dialog').count(), 0, 'the root folder exists now');
    await expectText(main('xLogedin'), 'تم دخول المستخدم :Admin');
    await main('btnc_Transactions').locator('button').click();
    await waitVisible(main('scr3'));
    await expectText(main('scr3').locator('.qm-group-caption'), 'الاجراءات');
    assert.notEqual(await main('btnc_Archive').getAttribute('title'), 'غير متاح بعد');
    // The first tile starts at the right.
    const page3 = await box(main('scr3'));
    const first = await box(main('btnc_Sender'));
    assert.ok(first.x + first.width > page3.x + page3.width - 40, 'tiles start at the right');
    await shootSizes('mainpage-ar-transactions', 'scr3');
    await main('btnc_Setupdata').locator('button').click();
    await waitVisible(main('scr2'));
    await screenshot(page, 'mainpage-ar-setup');
    conclude(t, loginVerdict);
  });

  test('the about box in Arabic', async (t) => {
    await main('btnc_Systemcontrol').locator('button').click();
    await main('btncAbout').locator('button').click();
    await waitVisible(form('AppAbout'));
    await expectText(form('AppAbout').locator('.qm-form-title'), 'معلومات');
    await expectText(inForm('AppAbout', 'btnOk'), 'موافق');
    await screenshot(page, 'about-ar');
    const verdict = await verifyScreen(page, 'about', 'AppAbout', { lang: 'ar' });
    await inForm('AppAbout', 'btnOk').locator('button').click();
    await form('AppAbout').waitFor({ state: 'hidden' });
    assert.deepEqual(errors, [], 'the page reported errors');
    conclude(t, verdict);
  });
});
