// The custom-data setup in the real program, in Chromium, in English and then in Arabic: the
// setup window from the main page; a value list with an item; a custom field of each type; a
// class with fields; an object table made from the class, a column added and one renamed.
// Screenshots go to artifacts/customdata-*.
import assert from 'node:assert/strict';
import { answerBox, chooseTab as showTab, expectText, formLocators, openMainSetup, press as pressButton, roadInBothLanguages, screenshot } from './helpers.mjs';
import { conclude, verifyScreen } from './screencheck.mjs';

const PASSWORD = 'custom-admin-pw';

let page;
const errors = [];

const { form, inForm, main } = formLocators(() => page, { first: true });
const inFrame = (frame, name) => inForm('MainSetup', frame).locator(`[data-name="${name}"]`).first();

// Clicks a button and waits for the server's answer to the click.
const press = (locator) => pressButton(page, locator);

const chooseTab = (pageName) => showTab(page, inForm('MainSetup', pageName));

function row(frame, grid, text) {
  return inFrame(frame, grid).locator('.qm-grid-row', { hasText: text }).first();
}

const openSetup = () => openMainSetup(page);

// The whole road in one language; names carry the language so that both runs differ.
async function road(lang, t) {
  const ar = lang === 'ar';
  const names = ar
    ? { list: 'المدن', item: 'الرياض', field: 'حقل', cls: 'السيارات', col: 'الكمية', renamed: 'العدد' }
    : { list: 'Cities', item: 'St. Louis', field: 'Field', cls: 'Cars', col: 'Qty', renamed: 'Quantity' };
  await openSetup();
  const verdict = await verifyScreen(page, `customdata-setup-${lang}`, 'MainSetup', { lang });
  await chooseTab('Pg1');

  // A value list and one item.
  await chooseTab('Page_1');
  await press(inFrame('SetupValueList', 'btn_Add_db'));
  await inFrame('SetupValueList', 'xList_name').locator('input').fill(names.list);
  await press(inFrame('SetupValueList', 'btn_save_db'));
  await row('SetupValueList', 'GValueList', names.list).click();
  await press(inFrame('SetupValueList', 'btnAdd_db2'));
  await inFrame('SetupValueList', 'xRow_data').locator('input').fill(names.item);
  await press(inFrame('SetupValueList', 'btnSave_db2'));
  await row('SetupValueList', 'GValueListD', names.item).waitFor();
  await screenshot(page, `customdata-${lang}-value-list`);

  // A custom field of each type; the value-list one takes its list's name.
  await chooseTab('Page_2');
  for (let type = 0; type < 7; type++) {
    await press(inFrame('SetupProperitiesForm', 'btnAdd'));
    await inFrame('SetupProperitiesForm', 'xData_type').locator('select').selectOption(String(type));
    if (type === 5) {
      const list = inFrame('SetupProperitiesForm', 'xList').locator('select');
      await list.selectOption({ label: names.list });
    } else {
      await inFrame('SetupProperitiesForm', 'xField_name').locator('input').fill(`${names.field}${type}`);
    }
    await press(inFrame('SetupProperitiesForm', 'btnSave'));
    await row('SetupProperitiesForm', 'G', type === 5 ? names.list : `${names.field}${type}`).waitFor();
    assert.equal(await page.locator('.qm-dialog').count(), 0, 'no message');
  }
  await row('SetupProperitiesForm', 'G', names.list).waitFor();
  assert.equal(await inFrame('SetupProperitiesForm', 'G').locator('.qm-grid-row', { hasText: names.field }).count(), 6);
  await screenshot(page, `customdata-${lang}-custom-fields`);

  // A class with two of the fields.
  await chooseTab('Page_3');
  await press(inFrame('SetupClasses', 'btnAdd_db'));
  await inFrame('SetupClasses', 'xClass_name').locator('input').fill(names.cls);
  await press(inFrame('SetupClasses', 'btnSave_db'));
  await row('SetupClasses', 'G', names.cls).click();
  for (const field of [`${names.field}0`, names.list]) {
    await press(inFrame('SetupClasses', 'btnAdd_db2'));
    await inFrame('SetupClasses', 'xField').locator('select').selectOption({ label: field });
    await press(inFrame('SetupClasses', 'btnSave_db2'));
    await row('SetupClasses', 'G2', field).waitFor();
  }
  await screenshot(page, `customdata-${lang}-classes`);

  // An object table from the class: its fields as columns, one more added, then renamed.
  await chooseTab('Page_4');
  await press(inFrame('MigrateDb', 'xClassID'));
  await form('ClassSearch').waitFor({ state: 'visible' });
  await inForm('ClassSearch', 'GValueList').locator('.qm-grid-row', { hasText: names.cls }).first().dblclick();
  await form('ClassSearch').waitFor({ state: 'hidden' });
  await row('MigrateDb', 'G', 'AutoNo').waitFor();
  await row('MigrateDb', 'G', names.list).waitFor();
  assert.equal(await inFrame('MigrateDb', 'xTableName').locator('input').inputValue(), names.cls);
  await press(inFrame('MigrateDb', 'btnAddRow'));
  await inFrame('MigrateDb', 'xField_name').locator('input').fill(names.col);
  await inFrame('MigrateDb', 'xDataType').locator('select').selectOption('1');
  await press(inFrame('MigrateDb', 'btnSaveRow'));
  await row('MigrateDb', 'G', names.col).waitFor();
  await press(inFrame('MigrateDb', 'btnNewTable'));
  assert.equal(await answerBox(page), ar ? 'تمت  العملية بنجاح' : 'Operation Completed Successfully');
  await row('MigrateDb', 'G', names.col).click();
  await inFrame('MigrateDb', 'xField_name').locator('input').fill(names.renamed);
  await press(inFrame('MigrateDb', 'btnSaveRow'));
  await row('MigrateDb', 'G', names.renamed).waitFor();
  await press(inFrame('MigrateDb', 'btnUpdate'));
  assert.equal(await answerBox(page), ar ? 'تمت  العملية بنجاح' : 'Operation Completed Successfully');
  // Reopened from the database, the table has the renamed column.
  await press(inFrame('MigrateDb', 'btnSelectTable'));
  await form('TableSearch').waitFor({ state: 'visible' });
  await inForm('TableSearch', 'GValueList').locator('.qm-grid-row', { hasText: names.cls }).first().dblclick();
  await form('TableSearch').waitFor({ state: 'hidden' });
  await row('MigrateDb', 'G', names.renamed).waitFor();
  assert.equal(await inFrame('MigrateDb', 'G').locator('.qm-grid-row', { hasText: names.col }).count(), 0);
  await screenshot(page, `customdata-${lang}-object-table`);

  await press(inForm('MainSetup', 'btnExit'));
  await form('MainSetup').waitFor({ state: 'hidden' });
  assert.deepEqual(errors, [], 'the page reported errors');
  conclude(t, verdict);
}

roadInBothLanguages('customdata', errors, {
  title: 'custom data setup',
  password: PASSWORD,
  started: (road) => ({ page } = road),
  english: 'English: value list, custom fields, class, object table',
  async walk(lang, t) {
    if (lang === 'ar') await expectText(main('btnc_Setupdata'), /التجهيز/);
    await road(lang, t);
  },
});
