// The date field's reading of typed text (no browser needed).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseDate } from '../../../web/inputs.js';

test('typed dates are read as yyyy-mm-dd, empty, or refused', () => {
  const cases = [
    ['', ''],
    ['   ', ''],
    ['2024-03-01', '2024-03-01'],
    ['2024/3/1', '2024-03-01'],
    ['1/3/2024', '2024-03-01'], // day first
    ['01-03-2024', '2024-03-01'],
    ['٠١/٠٣/٢٠٢٤', '2024-03-01'], // Arabic-Indic digits
    ['۲۰۲۴-۰۳-۰۱', '2024-03-01'], // Persian digits
    ['2024-02-29', '2024-02-29'], // leap year
    ['2023-02-29', null],
    ['31/04/2024', null],
    ['2024-13-01', null],
    ['2024-00-10', null],
    ['yesterday', null],
    ['2024-03-01x', null],
    ['1/1/24', null], // two-digit years are ambiguous
  ];
  for (const [input, expected] of cases) assert.equal(parseDate(input), expected, `"${input}"`);
});
