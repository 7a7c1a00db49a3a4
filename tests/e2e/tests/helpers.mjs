// Shared set-up of the browser tests: one headless Chromium per test file, one browser
// context (so one cookie jar, one server session) per test.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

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
