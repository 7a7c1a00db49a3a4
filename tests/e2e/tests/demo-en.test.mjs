// The demo form in English, driven by mouse and keyboard in headless Chromium.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { box, demoUrl, expectText, launch, openDemo, screenshot } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

async function withDemo(fn, options) {
  const demo = await openDemo(browser, 'en', options);
  try {
    await fn(demo);
  } finally {
    await demo.close();
  }
}

describe('demo form in English', () => {
  test('draws every control kind left to right', () =>
    withDemo(async ({ page, byName }) => {
      assert.equal(await page.evaluate(() => document.documentElement.dir), 'ltr');
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
      assert.equal(await page.title(), 'Quarrimel demo');
      const kinds = [
        'form', 'toolbar', 'button', 'status', 'panel', 'tree', 'pages', 'page', 'group', 'label',
        'edit', 'date', 'time', 'combo', 'check', 'radio', 'progress', 'image', 'menu', 'timer',
        'grid', 'upload', 'urlframe', 'frame', 'scroll',
      ];
      for (const kind of kinds) {
        assert.ok((await page.locator(`[data-kind="${kind}"]`).count()) > 0, `no ${kind} drawn`);
      }
      // The side panel (aligned left) sits at the left edge, the tabs to its right.
      const side = await box(byName('pnlSide'));
      const pages = await box(byName('pcMain'));
      assert.ok(side.x < 5 && pages.x >= side.x + side.width - 1);
      // A control at left 130 in its group box is 130 px from the group's left.
      const group = await box(byName('grpDoc').locator('.qm-group-body'));
      const name = await box(byName('edName'));
      assert.ok(Math.abs(name.x - group.x - 130) <= 1, `edName at ${name.x - group.x}`);
      await expectText(byName('lblTicks'), 'Ticks: 0');
      // Named glyphs are drawn by the page.
      assert.equal(await byName('btnNew').locator('svg.qm-icon').count(), 1);
      await screenshot(page, 'demo-en');
    }));

  test('a button click reaches the server and writes a label', () =>
    withDemo(async ({ byName }) => {
      await expectText(byName('lblClicks'), 'Not clicked yet');
      await byName('btnClick').locator('button').click();
      await expectText(byName('lblClicks'), 'Clicked 1 times');
      await byName('btnClick').locator('button').click();
      await expectText(byName('lblClicks'), 'Clicked 2 times');
      // A value edited without a change handler travels with the next event (`changed`).
      await byName('edCopies').locator('input').fill('7');
      await byName('btnNew').locator('button').click();
      await expectText(byName('sbMain').locator('.qm-status-panel').first(), 'New document, copies: 7');
    }));

  test('typed and chosen values reach the server', () =>
    withDemo(async ({ page, byName }) => {
      const name = byName('edName').locator('input');
      await name.click();
      await page.keyboard.type('Alice <b>&</b>');
      await page.keyboard.press('Tab');
      // Server text is shown as text, never parsed as markup.
      await expectText(byName('lblEcho'), 'Hello, Alice <b>&</b>');
      assert.equal(await byName('lblEcho').locator('b').count(), 0);

      await byName('cbKind').locator('select').selectOption({ label: 'Outgoing' });
      await expectText(byName('lblEcho'), 'Kind: Outgoing');
      await byName('chkSecret').locator('input').check();
      await expectText(byName('lblEcho'), 'Confidential: yes');
      await byName('rgPriority').getByText('Urgent', { exact: true }).click();
      await expectText(byName('lblEcho'), 'Priority: Urgent');
      // Up and Down reach a control that handles keys.
      await name.focus();
      await page.keyboard.press('ArrowDown');
      await expectText(byName('lblEcho'), 'Key: Down');

      const date = byName('dtDate').locator('input.qm-date-text');
      assert.equal(await date.inputValue(), '2024-03-01');
      await date.fill('15/07/2025');
      await date.press('Enter');
      await expectText(byName('lblEcho'), 'Date: 20250715');
      assert.equal(await date.inputValue(), '2025-07-15');
      await date.fill('31/02/2025');
      await date.press('Tab');
      assert.equal(await date.getAttribute('aria-invalid'), 'true');

      // An unset date is empty; its calendar button asks the server's calendar.
      const due = byName('dtDue').locator('input.qm-date-text');
      assert.equal(await due.inputValue(), '');
      await byName('dtDue').locator('.qm-date-button').click();
      await expectText(byName('dtDue').locator('.qm-date-hijri'), '29 Jumada II 1446');
      assert.equal(await due.inputValue(), '2024-12-31');

      // Digits only in a digits edit.
      const copies = byName('edCopies').locator('input');
      await copies.fill('');
      await copies.pressSequentially('4x2');
      assert.equal(await copies.inputValue(), '42');
    }));

  test('Tab moves through the controls in order', () =>
    withDemo(async ({ page, byName }) => {
      await byName('edName').locator('input').focus();
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.closest('[data-name]').dataset.name), 'dtDate');
      await page.keyboard.press('Tab'); // the calendar button
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.closest('[data-name]').dataset.name), 'tmTime');

      // tabIndex orders the action buttons by column, not by creation.
      const focused = () => page.evaluate(() => document.activeElement.closest('[data-name]').dataset.name);
      await byName('btnClick').locator('button').focus();
      const order = [];
      for (let i = 0; i < 5; i++) {
        await page.keyboard.press('Tab');
        order.push(await focused());
      }
      assert.deepEqual(order, ['btnPrompt', 'btnDownload', 'btnConfirm', 'btnModal', 'btnTimer']);
    }));

  test('confirm dialog answers Yes and No', () =>
    withDemo(async ({ page, byName }) => {
      await byName('btnConfirm').locator('button').click();
      const dialog = page.locator('.qm-dialog');
      await dialog.waitFor();
      assert.equal(await dialog.getAttribute('role'), 'alertdialog');
      await expectText(dialog.locator('.qm-dialog-text'), 'Delete the document?');
      assert.ok(await page.locator('.qm-dialog-overlay').isVisible());
      await dialog.getByRole('button', { name: 'Yes' }).click();
      await expectText(byName('lblAnswer'), 'Answer: Yes');
      assert.equal(await dialog.count(), 0);

      await byName('btnConfirm').locator('button').click();
      await dialog.waitFor();
      await page.keyboard.press('Escape'); // no Cancel button: Escape answers No
      await expectText(byName('lblAnswer'), 'Answer: No');

      await byName('btnConfirm').locator('button').click();
      await dialog.waitFor();
      await page.keyboard.press('Enter'); // the default button
      await expectText(byName('lblAnswer'), 'Answer: Yes');
    }));

  test('text prompt returns the typed value', () =>
    withDemo(async ({ page, byName }) => {
      await byName('btnPrompt').locator('button').click();
      const input = page.locator('.qm-dialog input');
      await input.waitFor();
      assert.equal(await input.inputValue(), 'report.pdf');
      await input.fill('minutes.pdf');
      await input.press('Enter');
      await expectText(byName('lblAnswer'), 'Name: minutes.pdf');

      await byName('btnPrompt').locator('button').click();
      await input.waitFor();
      await page.keyboard.press('Escape');
      await expectText(byName('lblAnswer'), 'Cancelled');
    }));

  test('modal form: overlay, Enter presses OK, Escape presses Cancel, Tab stays inside', () =>
    withDemo(async ({ page, byName }) => {
      await byName('btnModal').locator('button').click();
      const dialog = byName('frmDialog');
      await dialog.waitFor({ state: 'visible' });
      assert.equal(await dialog.getAttribute('aria-modal'), 'true');
      const overlay = page.locator('.qm-overlay:not(.qm-dialog-overlay):visible');
      assert.equal(await overlay.count(), 1);
      // The overlay covers the main form: clicks do not reach it.
      await page.mouse.click(20, 300);
      await dialog.waitFor({ state: 'visible' });

      const value = byName('edValue').locator('input');
      // The server put the focus in the edit (a focus op).
      await page.waitForFunction(() => document.activeElement?.closest('[data-name="edValue"]'));
      await page.keyboard.type('abc');
      for (let i = 0; i < 5; i++) await page.keyboard.press('Tab');
      assert.ok(await dialog.evaluate((el) => el.contains(document.activeElement)), 'focus left the modal form');
      await value.focus();
      await page.keyboard.press('Enter');
      await expectText(byName('lblAnswer'), 'Dialog: OK, abc');
      await dialog.waitFor({ state: 'detached' });

      await byName('btnModal').locator('button').click();
      await byName('frmDialog').waitFor({ state: 'visible' });
      await byName('edValue').locator('input').focus();
      await page.keyboard.press('Escape');
      await expectText(byName('lblAnswer'), 'Dialog: Cancel');

      // The close box asks the server, which closes with Cancel.
      await byName('btnClick').locator('button').click();
      await byName('btnModal').locator('button').click();
      await byName('frmDialog').locator('.qm-form-close').click();
      await byName('frmDialog').waitFor({ state: 'detached' });
      await expectText(byName('lblAnswer'), 'Dialog: Cancel');
      await expectText(byName('lblClicks'), 'Clicked 1 times');
    }));

  test('grid: 100,000 rows open at once, scrolling fetches later rows, sorting, selection', () =>
    withDemo(async ({ page, byName }) => {
      await page.getByRole('tab', { name: 'Grid' }).click();
      await expectText(byName('sbMain').locator('.qm-status-panel').nth(1), 'Page 2');
      const grid = byName('grdDocs');
      const scroller = grid.locator('.qm-grid-scroll');
      assert.equal(await scroller.getAttribute('aria-rowcount'), '100001');
      await expectText(grid.locator('[data-row="0"] .qm-grid-cell').nth(1), '1');
      // Only the rows in view are in the page.
      assert.ok((await grid.locator('[data-row]').count()) < 100);
      // Boolean cells read X/O; row 3 is document 3 (done).
      await expectText(grid.locator('[data-row="2"] .qm-grid-cell').nth(4), 'X');
      await expectText(grid.locator('[data-row="0"] .qm-grid-cell').nth(4), 'O');

      const rowsAsked = page.waitForRequest((r) => r.url().endsWith('/api/rows') && JSON.parse(r.postData()).start >= 99900);
      await scroller.evaluate((el) => {
        el.scrollTop = el.scrollHeight;
      });
      await rowsAsked;
      await expectText(grid.locator('[data-row="99999"] .qm-grid-cell').nth(1), '100000');

      await scroller.evaluate((el) => {
        el.scrollTop = 0;
      });
      const idHeader = grid.locator('.qm-grid-hcell[data-field="id"]');
      await idHeader.click();
      await grid.locator('.qm-grid-hcell[aria-sort="ascending"]').waitFor();
      await idHeader.click();
      await grid.locator('.qm-grid-hcell[aria-sort="descending"]').waitFor();
      await expectText(grid.locator('[data-row="0"] .qm-grid-cell').nth(1), '100000');

      // Whole-row selection, Up/Down, double-click, check column.
      await grid.locator('[data-row="1"] .qm-grid-cell').nth(2).click();
      await expectText(byName('lblGrid'), 'Selected row: 99999');
      assert.match(await grid.locator('[data-row="1"]').getAttribute('class'), /qm-current/);
      await page.keyboard.press('ArrowDown');
      await expectText(byName('lblGrid'), 'Selected row: 99998');
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('ArrowUp');
      await expectText(byName('lblGrid'), 'Selected row: 100000');
      await grid.locator('[data-row="3"] .qm-grid-cell').nth(2).dblclick();
      await expectText(byName('lblGrid'), 'Opened document 99997');
      await grid.locator('[data-row="4"] input[data-role="select"]').click();
      await grid.locator('[data-row="5"] input[data-role="select"]').click();
      await expectText(byName('lblGrid'), 'Checked: 2');
      assert.equal(await grid.locator('[data-row="4"]').getAttribute('aria-selected'), 'true');
      // A plain click moves the current row and keeps the ticks; Space ticks the current row.
      await grid.locator('[data-row="6"] .qm-grid-cell').nth(2).click();
      await expectText(byName('lblGrid'), 'Selected row: 99994');
      assert.equal(await grid.locator('[data-row="5"] input[data-role="select"]').isChecked(), true);
      await page.keyboard.press('Space');
      await expectText(byName('lblGrid'), 'Checked: 3');
      await screenshot(page, 'demo-en-grid');

      // A million rows: taller than a page can lay out, so the scroll bar maps onto them.
      await byName('cbRows').locator('select').selectOption({ label: '1,000,000 rows' });
      await page.waitForFunction(() => document.querySelector('[data-name="grdDocs"] .qm-grid-scroll').getAttribute('aria-rowcount') === '1000001');
      await scroller.evaluate((el) => {
        el.scrollTop = el.scrollHeight;
      });
      await expectText(grid.locator('[data-row="999999"] .qm-grid-cell').nth(1), '1');
      await scroller.evaluate((el) => {
        el.scrollTop = (el.scrollHeight - el.clientHeight) / 2;
      });
      await page.waitForFunction(() => {
        const rows = [...document.querySelectorAll('[data-name="grdDocs"] [data-row]')].map((r) => Number(r.dataset.row));
        return rows.some((r) => r > 490000 && r < 510000);
      });
      const middle = grid.locator('[data-row]').nth(5);
      await expectText(middle.locator('.qm-grid-cell').nth(1), /^\d{6}$/);
      // Keys still walk row by row there.
      await middle.locator('.qm-grid-cell').nth(2).click();
      const picked = Number((await expectText(byName('lblGrid'), /^Selected row: \d{6}$/)).match(/\d+/)[0]);
      await page.keyboard.press('ArrowDown');
      await expectText(byName('lblGrid'), `Selected row: ${picked - 1}`);
    }));

  test('tree: select, expand and double-click, with the keyboard too', () =>
    withDemo(async ({ page, byName }) => {
      const tree = byName('tvFolders');
      const item = (text) => tree.locator('.qm-tree-item').filter({ has: page.getByText(text, { exact: true }) });
      assert.equal(await item('Incoming').getAttribute('aria-selected'), 'true');
      assert.equal(await item('Contracts').count(), 0);
      await item('Outgoing').locator('.qm-tree-text').click();
      await expectText(byName('lblTree'), 'Selected: Outgoing');
      await item('Outgoing').locator('.qm-tree-toggle').click();
      await item('Contracts').waitFor();
      await page.keyboard.press('ArrowDown');
      await expectText(byName('lblTree'), 'Selected: Contracts');
      await item('Invoices').dblclick();
      await expectText(byName('lblTree'), 'Opened: Invoices');
      await page.keyboard.press('ArrowLeft'); // to the parent
      await expectText(byName('lblTree'), 'Selected: Outgoing');
      await page.keyboard.press('ArrowLeft'); // collapse
      assert.equal(await item('Contracts').count(), 0);
    }));

  test('upload of one and of many files, and a size limit', () =>
    withDemo(async ({ page, byName }) => {
      await page.getByRole('tab', { name: 'Files' }).click();
      const input = byName('upFiles').locator('input[type=file]');
      await input.setInputFiles({ name: 'note.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') });
      await expectText(byName('lblUpload'), 'Received: note.txt (5)');
      await expectText(byName('upFiles').locator('.qm-upload-status'), /note\.txt/);
      const src = await byName('ufPreview').locator('iframe').getAttribute('src');
      assert.match(src, /\/cache\//);
      const frame = page.frameLocator('[data-name="ufPreview"] iframe');
      await expectText(frame.locator('body'), 'hello');

      await input.setInputFiles([
        { name: 'a.txt', mimeType: 'text/plain', buffer: Buffer.from('one') },
        { name: 'b.txt', mimeType: 'text/plain', buffer: Buffer.from('second') },
      ]);
      await expectText(byName('lblUpload'), 'Received: a.txt (3), b.txt (6)');

      let posted = false;
      page.on('request', (r) => {
        if (r.url().includes('/api/upload/')) posted = true;
      });
      await input.setInputFiles({ name: 'big.bin', mimeType: 'application/octet-stream', buffer: Buffer.alloc(2 << 20) });
      await expectText(byName('upFiles').locator('.qm-upload-status'), /big\.bin/);
      assert.equal(await byName('upFiles').locator('.qm-upload-status').getAttribute('data-level'), 'error');
      assert.equal(posted, false);
      await expectText(byName('lblUpload'), 'Received: a.txt (3), b.txt (6)');

      // A frame's scroll box scrolls its many lines; an editable combo takes free text.
      const lines = byName('sbLines');
      assert.ok(await lines.evaluate((el) => el.scrollHeight > el.clientHeight + 100));
      await byName('lblLine30').scrollIntoViewIfNeeded();
      assert.ok(await byName('lblLine30').isVisible());
      const tag = byName('cbTag').locator('input');
      await tag.fill('Legal');
      await tag.press('Enter');
      await expectText(byName('lblUpload'), 'Tag: Legal');
    }));

  test('timer ticks until stopped', () =>
    withDemo(async ({ byName }) => {
      await byName('btnTimer').locator('button').click();
      await expectText(byName('btnTimer'), 'Stop timer');
      await expectText(byName('lblTicks'), /Ticks: [3-9]/, 8000);
      assert.ok(Number(await byName('pbTicks').getAttribute('aria-valuenow')) > 0);
      await byName('btnTimer').locator('button').click();
      await expectText(byName('btnTimer'), 'Start timer');
      const stopped = (await byName('lblTicks').textContent()).trim();
      await new Promise((r) => setTimeout(r, 900));
      // At most the tick already on its way when the timer stopped.
      const later = Number((await byName('lblTicks').textContent()).match(/\d+/)[0]);
      assert.ok(later - Number(stopped.match(/\d+/)[0]) <= 1, `still ticking: ${stopped} -> ${later}`);
    }));

  test('download of a generated file', () =>
    withDemo(async ({ page, byName }) => {
      const downloading = page.waitForEvent('download');
      await byName('btnDownload').locator('button').click();
      const download = await downloading;
      assert.equal(download.suggestedFilename(), 'demo.txt');
      const text = fs.readFileSync(await download.path(), 'utf8');
      assert.match(text, /^Demo file\nline 1\n/);
    }));

  test('popup menu on right-click', () =>
    withDemo(async ({ page, byName }) => {
      await byName('lblMenu').click({ button: 'right' });
      const menu = page.locator('.qm-menu');
      await menu.waitFor({ state: 'visible' });
      await menu.getByRole('menuitem', { name: 'Paste' }).click();
      await expectText(byName('lblAnswer'), 'Menu: Paste');
      assert.ok(await menu.isHidden());
      // The image answers clicks as well.
      await byName('imgLogo').locator('img').click();
      await expectText(byName('lblAnswer'), 'Logo clicked');
    }));

  test('slow answers show the busy indicator; network errors and ended sessions are explained', () =>
    withDemo(async ({ page, byName }) => {
      await page.route('**/api/event', async (route) => {
        await new Promise((r) => setTimeout(r, 900));
        await route.continue();
      });
      await byName('btnClick').locator('button').click();
      await page.waitForFunction(() => document.documentElement.classList.contains('qm-is-busy'));
      assert.ok(await page.locator('.qm-busy-shield').isVisible());
      await expectText(byName('lblClicks'), 'Clicked 1 times');
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains('qm-is-busy')), false);
      await page.unroute('**/api/event');

      // One lost request is retried with the same seq.
      let dropped = 0;
      await page.route('**/api/event', (route) => (dropped++ === 0 ? route.abort('connectionreset') : route.continue()));
      await byName('btnClick').locator('button').click();
      await expectText(byName('lblClicks'), 'Clicked 2 times');
      assert.equal(dropped, 2);
      await page.unroute('**/api/event');

      // A server out of reach is reported; the edited value is not lost.
      await byName('edCopies').locator('input').fill('9');
      await page.route('**/api/event', (route) => route.abort('connectionrefused'));
      await byName('btnNew').locator('button').click();
      await expectText(page.locator('.qm-notice-error .qm-notice-text'), /server cannot be reached/);
      await page.unroute('**/api/event');
      await byName('btnNew').locator('button').click();
      await expectText(byName('sbMain').locator('.qm-status-panel').first(), 'New document, copies: 9');
      assert.equal(await page.locator('.qm-notice-error').count(), 0);

      await page.route('**/api/event', (route) =>
        route.fulfill({ status: 410, contentType: 'application/json', body: JSON.stringify({ reason: 'timeout', text: 'The session timed out.' }) }),
      );
      const restarted = page.waitForRequest((r) => r.url().endsWith('/api/start'));
      await byName('btnClick').locator('button').click();
      await restarted;
      await expectText(page.locator('.qm-notice-warning .qm-notice-text'), /session has ended: The session timed out\./);
      await page.unroute('**/api/event');
      await expectText(byName('lblClicks'), 'Not clicked yet'); // a new session's form
      await byName('btnClick').locator('button').click();
      await expectText(byName('lblClicks'), 'Clicked 1 times');
    }));

  test('a page that cannot start a session says so and tries again on request', async () => {
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      await page.route('**/api/start', (route) => route.abort('connectionrefused'));
      await page.goto(demoUrl('en'));
      await expectText(page.locator('.qm-notice-error .qm-notice-text'), /server cannot be reached/);
      await page.unroute('**/api/start');
      await page.locator('.qm-notice-action').click();
      await page.locator('[data-name="frmDemo"]').waitFor({ state: 'visible' });
      assert.equal(await page.locator('.qm-notice-error').count(), 0);
    } finally {
      await context.close();
    }
  });

  test('the language button restarts the session in Arabic and back', () =>
    withDemo(async ({ page, byName }) => {
      await byName('btnLanguage').locator('button').click();
      await page.waitForFunction(() => document.documentElement.dir === 'rtl');
      await expectText(byName('btnClick'), 'اضغط هنا');
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'ar');
      await byName('btnLanguage').locator('button').click();
      await page.waitForFunction(() => document.documentElement.dir === 'ltr');
      await expectText(byName('btnClick'), 'Click me');
    }));
});
