// The page with its score board in headless Chromium, served by the board server over a SQLite
// file: the board beside the game, names shown as text, a finished game submitted and ranked,
// an entry watched to the very screen its player saw; and, from a plain static host, no board.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  SOURCE_DIR, differingPixels, launchBrowser, nativeScreen, openPage, screenOf, serveBoard, servePage,
  waitForSameScreen,
} from './harness.mjs';

async function post(url, body) {
  const response = await fetch(new URL('api/submissions', url), {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
  });
  return response.json();
}

const boardCells = (page) => page.$$eval('#board tbody tr', (rows) => rows.map(
  (row) => [...row.cells].slice(0, 3).map((cell) => cell.textContent)));

const title = nativeScreen(['--until', '1']);

let board;
let plain;
let browser;
before(async () => {
  [board, plain, browser] = await Promise.all([serveBoard(), servePage(), launchBrowser()]);
});
after(async () => {
  await browser?.close();
  board?.close();
  plain?.close();
});

describe('the score board in the page', { concurrency: true }, () => {
  test('shows the board, takes a finished game, ranks it, and plays any entry back', async () => {
    const marked = await post(board.url, {
      name: '<b>Bold</b>', replay: readFileSync(join(SOURCE_DIR, 'tests/replays/shots_and_quit.replay'), 'utf8'),
    });
    assert.equal(marked.score, 1);

    const page = await openPage(browser, board.url);
    await page.waitForFunction(() => document.body.dataset.board === 'shown');
    // Markup in a name is only characters on the page.
    assert.deepEqual(await boardCells(page), [['1', '<b>Bold</b>', '1']]);
    assert.equal(await page.$$eval('#board b', (bold) => bold.length), 0);
    assert.equal(await page.isDisabled('#board-submit'), true);

    // A game that ends at once: both titles, Q, N to the question (the keys wait in the
    // keyboard's buffer); then today's challenge, played the same way.
    const quickGame = async () => {
      await waitForSameScreen(page, 'title', title);
      for (const key of ['Space', 'Space', 'q', 'n']) await page.keyboard.press(key);
      await page.waitForFunction(() => document.body.dataset.ended === 'program', null, { timeout: 30000 });
    };
    await quickGame();
    await page.click('#board-challenge');
    await page.waitForFunction(() => document.body.dataset.run === 'game');
    await quickGame();
    const played = await screenOf(page);

    await page.fill('#board-player', 'Tester');
    await page.click('#board-submit');
    await page.waitForFunction(() => document.body.dataset.boardAnswer, null, { timeout: 30000 });
    assert.equal(await page.evaluate(() => document.body.dataset.boardAnswer), 'ranked');
    assert.match(await page.textContent('#board-result'), /Ranked #1 on the challenge board with 0 missiles/);
    // The game played the board's own value for the day, not the public rule's.
    const drawn = await (await fetch(new URL('api/challenge', board.url))).json();
    assert.match(await page.evaluate(() => window.cisPage.recording()),
      new RegExp(`^challenge ${drawn.day} ${drawn.timeOfDay}$`, 'm'));
    // The challenge's list comes first.
    assert.deepEqual(await boardCells(page), [['1', 'Tester', '0'], ['1', '<b>Bold</b>', '1']]);

    // The day's challenge cannot be watched while the day runs (its replay would show everyone
    // the missiles to come); an open game can at once, and plays back as it was played.
    assert.equal(await page.$$eval('#board section:first-of-type tbody a', (links) => links.length), 0);
    await page.click('#board section:nth-of-type(2) tbody tr a');
    await page.waitForFunction(() => document.body.dataset.ended === 'replay', null, { timeout: 30000 });
    assert.match(await page.textContent('#notice'), /ended: it matches its recording/);
    assert.notEqual(differingPixels(await screenOf(page), played), 0, 'the open game, not the challenge');
    // The name is remembered for the next visit.
    assert.equal(await page.inputValue('#board-player'), 'Tester');
    assert.deepEqual(page.errors, []);
  });

  test('stays a plain page where its host keeps no board', async () => {
    const page = await openPage(browser, plain.url);
    await page.waitForFunction(() => document.body.dataset.board);
    assert.equal(await page.evaluate(() => document.body.dataset.board), 'none');
    assert.equal(await page.isHidden('#board'), true);
    assert.equal(await page.evaluate(() => document.body.classList.contains('with-board')), false);
    assert.deepEqual(page.errors, []);
  });
});
