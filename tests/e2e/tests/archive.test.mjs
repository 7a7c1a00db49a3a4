// The archive in Chromium, in English and then in Arabic: log in, open the archive from the
// main page, create a folder, rename it, move it into another, choose the shown columns, reload
// the page and find the choice kept. The browser, the folder editor, the folder picker and the
// column chooser go through the screen check on the way.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { expectText, firstInstallation, folderItem, formLocators, loginAs, roadForFile, screenshot, switchToArabic } from './helpers.mjs';
import { conclude, verifyScreen } from './screencheck.mjs';

const PASSWORD = 'archive-admin-pw';

let program;
let page;
const errors = [];

const { form, inForm, main, click } = formLocators(() => page);
const visible = (locator) => locator.waitFor({ state: 'visible', timeout: 15000 });

const login = () => loginAs(page, 'Admin', PASSWORD);

async function openArchive() {
  await visible(main('PF1'));
  await click('MainForm', 'btnc_Transactions');
  await click('MainForm', 'btnc_Archive');
  await visible(form('DocAdminForm'));
}

async function selectFolder(text) {
  await folderItem(page, 'DocAdminForm', text).click();
  await expectText(inForm('DocAdminForm', 'CapDocs'), new RegExp(`${text}$`));
}

// Adds a folder under the chosen one through the folder editor.
async function addFolder(name) {
  await click('DocAdminForm', 'btnFolderAdd');
  await visible(form('FolderEdit'));
  await inForm('FolderEdit', 'FolderName').locator('input').fill(name);
  await click('FolderEdit', 'btnOk');
  await form('FolderEdit').waitFor({ state: 'hidden' });
  await expectText(inForm('DocAdminForm', 'CapDocs'), new RegExp(`${name}$`));
}

const columnTitles = () =>
  inForm('DocAdminForm', 'List').locator('[role="columnheader"]').allInnerTexts();

roadForFile('archive', errors, (road) => ({ program, page } = road), { consoleErrors: false });

function road(lang, t) {
  const ar = lang === 'ar';
  const names = ar
    ? { first: 'عقود', renamed: 'عقود ٢٠٢٦', target: 'أرشيف قديم', size: 'الحجم' }
    : { first: 'Contracts', renamed: 'Contracts 2026', target: 'Old archive', size: 'Size' };
  return async (t) => {
    const verdicts = [];
    await openArchive();
    // The folder path over the list is data: the names users gave their folders.
    verdicts.push(
      await verifyScreen(page, 'archive-browser', 'DocAdminForm', { lang, otherLanguage: ['CapDocs'] }),
    );

    // Create, then rename through the folder editor.
    await click('DocAdminForm', 'btnFolderAdd');
    await visible(form('FolderEdit'));
    verdicts.push(await verifyScreen(page, 'archive-folder-editor', 'FolderEdit', { lang }));
    await inForm('FolderEdit', 'FolderName').locator('input').fill(names.first);
    await click('FolderEdit', 'btnOk');
    await form('FolderEdit').waitFor({ state: 'hidden' });
    await expectText(inForm('DocAdminForm', 'CapDocs'), new RegExp(`${names.first}$`));
    await click('DocAdminForm', 'btnFolderEdit');
    await visible(form('FolderEdit'));
    await inForm('FolderEdit', 'FolderName').locator('input').fill(names.renamed);
    await click('FolderEdit', 'btnOk');
    await form('FolderEdit').waitFor({ state: 'hidden' });
    await expectText(inForm('DocAdminForm', 'CapDocs'), new RegExp(`${names.renamed}$`));

    // A second folder under the root, then move the first into it through the picker.
    await folderItem(page, 'DocAdminForm', 'Main').click();
    await addFolder(names.target);
    await selectFolder(names.renamed);
    await click('DocAdminForm', 'btnFolderMove');
    const question = page.locator('.qm-dialog');
    await visible(question);
    await question.locator('button').first().click();
    await visible(form('SelectFolderForm'));
    verdicts.push(await verifyScreen(page, 'archive-folder-picker', 'SelectFolderForm', { lang }));
    await folderItem(page, 'SelectFolderForm', names.target).click();
    await click('SelectFolderForm', 'btnOk');
    await form('SelectFolderForm').waitFor({ state: 'hidden' });
    await expectText(inForm('DocAdminForm', 'CapDocs'), `Main :: ${names.target} :: ${names.renamed}`);

    // The shown columns: the size beside the name.
    await click('DocAdminForm', 'btnCustomize');
    await visible(form('CustomizeColumns'));
    verdicts.push(await verifyScreen(page, 'archive-shown-columns', 'CustomizeColumns', { lang }));
    await inForm('CustomizeColumns', 'chkDoc_size').locator('input').check();
    await click('CustomizeColumns', 'btnOk');
    await form('CustomizeColumns').waitFor({ state: 'hidden' });
    assert.ok((await columnTitles()).some((c) => c.includes(names.size)), 'the size column is shown');
    await screenshot(page, `archive-${lang}`);

    // A reload starts a new session; the choice is kept for the folder.
    await page.reload();
    await visible(main('btnLogin'));
    for (const close of await page.locator('.qm-notice-close').all()) await close.click();
    await login();
    await openArchive();
    await folderItem(page, 'DocAdminForm', names.renamed).click();
    await expectText(inForm('DocAdminForm', 'CapDocs'), new RegExp(`${names.renamed}$`));
    assert.ok((await columnTitles()).some((c) => c.includes(names.size)), 'the choice is kept');
    await inForm('DocAdminForm', 'btnExit').locator('button').click();
    await form('DocAdminForm').waitFor({ state: 'hidden' });
    conclude(t, ...verdicts);
  };
}

describe('the archive', () => {
  test('a fresh installation and its first login', async () => {
    await page.goto(program.url);
    await firstInstallation(page, { password: PASSWORD, description: 'Archive' });
  });

  test('in English: folders and shown columns', road('en'));

  test('in Arabic: the same road', async (t) => {
    await switchToArabic(page, login);
    await road('ar')(t);
    assert.deepEqual(errors, [], 'the page reported errors');
  });
});
