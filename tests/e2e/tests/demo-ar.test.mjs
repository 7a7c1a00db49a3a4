// The demo form in Arabic: the page and every container run right to left and the layout
// mirrors.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { box, expectText, launch, openDemo, screenshot } from './helpers.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

async function withDemo(fn) {
  const demo = await openDemo(browser, 'ar');
  try {
    await fn(demo);
  } finally {
    await demo.close();
  }
}

const direction = (locator) => locator.evaluate((el) => getComputedStyle(el).direction);

describe('demo form in Arabic', () => {
  test('the page runs right to left and the layout mirrors', () =>
    withDemo(async ({ page, byName }) => {
      assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'ar');
      assert.equal(await direction(page.locator('body')), 'rtl');
      for (const name of ['frmDemo', 'pcMain', 'grpDoc', 'edName', 'tvFolders']) {
        assert.equal(await direction(byName(name)), 'rtl', `${name} is not right to left`);
      }
      const width = page.viewportSize().width;
      // The side panel (aligned left in the designer) sits at the right edge.
      const side = await box(byName('pnlSide'));
      assert.ok(Math.abs(side.x + side.width - width) <= 1, `side panel ends at ${side.x + side.width}`);
      const pages = await box(byName('pcMain'));
      assert.ok(pages.x + pages.width <= side.x + 1);
      // left 130 counts from the right edge of the group box.
      assert.equal(await byName('edName').evaluate((el) => el.style.right), '130px');
      const group = await box(byName('grpDoc').locator('.qm-group-body'));
      const name = await box(byName('edName'));
      assert.ok(Math.abs(group.x + group.width - (name.x + name.width) - 130) <= 1);
      // Labels of the rows sit to the right of their edits.
      const label = await box(byName('lblName'));
      assert.ok(label.x > name.x + name.width - 1);
      // The first tab is the rightmost.
      const tabs = page.getByRole('tab');
      const first = await box(tabs.nth(0));
      const second = await box(tabs.nth(1));
      assert.ok(first.x > second.x);
      await expectText(tabs.nth(0), 'عناصر الإدخال');
      // Arabic text is drawn with an Arabic font.
      const font = await byName('lblName').evaluate((el) => getComputedStyle(el).fontFamily);
      assert.match(font, /Noto (Sans|Naskh) Arabic/);
      await screenshot(page, 'demo-ar');
    }));

  test('buttons, edits and dialogs speak Arabic', () =>
    withDemo(async ({ page, byName }) => {
      await byName('btnClick').locator('button').click();
      await expectText(byName('lblClicks'), 'عدد الضغطات: 1');
      await byName('edName').locator('input').fill('تقرير');
      await byName('edName').locator('input').press('Enter');
      await expectText(byName('lblEcho'), 'مرحباً، تقرير');

      await byName('btnConfirm').locator('button').click();
      const dialog = page.locator('.qm-dialog');
      await dialog.waitFor();
      assert.equal(await dialog.getAttribute('dir'), 'rtl');
      await expectText(dialog.locator('.qm-dialog-text'), 'هل تريد حذف المستند؟');
      const yes = await box(dialog.getByRole('button', { name: 'نعم' }));
      const no = await box(dialog.getByRole('button', { name: 'لا' }));
      assert.ok(yes.x > no.x, 'buttons are not mirrored');
      await dialog.getByRole('button', { name: 'لا' }).click();
      await expectText(byName('lblAnswer'), 'الإجابة: لا');
    }));

  test('the grid mirrors: the check column is at the right, Boolean cells read X/O', () =>
    withDemo(async ({ page, byName }) => {
      await page.getByRole('tab', { name: 'الجدول' }).click();
      const grid = byName('grdDocs');
      const row = grid.locator('[data-row="0"]');
      await expectText(row.locator('.qm-grid-cell').nth(2), 'مستند 1');
      const check = await box(row.locator('.qm-grid-checkcell'));
      const id = await box(row.locator('.qm-grid-cell').nth(1));
      assert.ok(check.x > id.x, 'check column is not at the start (right)');
      const gridBox = await box(grid);
      assert.ok(gridBox.x + gridBox.width - (check.x + check.width) < 4);
      await expectText(grid.locator('[data-row="2"] .qm-grid-cell').nth(4), 'X');
      await row.locator('.qm-grid-cell').nth(2).click();
      await expectText(byName('lblGrid'), 'الصف المحدد: 1');
      await page.keyboard.press('ArrowDown');
      await expectText(byName('lblGrid'), 'الصف المحدد: 2');
      await screenshot(page, 'demo-ar-grid');
    }));

  test('tree keys follow the reading direction', () =>
    withDemo(async ({ page, byName }) => {
      const tree = byName('tvFolders');
      const item = (text) => tree.locator('.qm-tree-item').filter({ has: page.getByText(text, { exact: true }) });
      await item('الصادر').locator('.qm-tree-text').click();
      await expectText(byName('lblTree'), 'المحدد: الصادر');
      const text = await box(item('الصادر').locator('.qm-tree-text'));
      const toggle = await box(item('الصادر').locator('.qm-tree-toggle'));
      assert.ok(toggle.x > text.x, 'the expander is not at the right');
      await page.keyboard.press('ArrowLeft'); // forward in right-to-left: expands
      await item('عقود').waitFor();
      await page.keyboard.press('ArrowRight'); // back: collapses
      assert.equal(await item('عقود').count(), 0);
    }));

  test('upload texts are Arabic', () =>
    withDemo(async ({ page, byName }) => {
      await page.getByRole('tab', { name: 'الملفات' }).click();
      await expectText(byName('upFiles').locator('.qm-upload-choose'), /استعراض/);
      await byName('upFiles')
        .locator('input[type=file]')
        .setInputFiles({ name: 'ملف.txt', mimeType: 'text/plain', buffer: Buffer.from('abc') });
      await expectText(byName('lblUpload'), 'استُلم: ملف.txt (3)');
      await screenshot(page, 'demo-ar-files');
    }));
});
