// The page as players meet it, in headless Chromium, most of it served by the board server: the
// day's challenge from any moment, a keyboard that reaches every control, a way on after the
// program's end from every key, pad and tap, the board's entries watched in the page, a
// submission sent again after a network failure, the game's words for assistive technology, and
// the layout on phones.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  SIM, SOURCE_DIR, launchBrowser, nativeScreen, newTestContext, openPage, scratchDir, serveBoard, servePage,
  waitForSameScreen,
} from './harness.mjs';

const AXE = join(import.meta.dirname, 'node_modules/axe-core/axe.min.js');
const title = nativeScreen(['--until', '1']);
const secondTitle = nativeScreen(['--keys', '1:space', '--until', '2']);
const armed = nativeScreen(['--keys', '1:space 2:space', '--until', '3']);
const PEOPLE_LABEL = [336, 350, 72, 248];  // "PEOPLE LEFT IN U.S. =": drawn once play can start
const oneHit = readFileSync(join(SOURCE_DIR, 'tests/replays/shots_and_quit.replay'), 'utf8');  // 1 missile
const fixtures = scratchDir();
const longReplay = join(fixtures, 'long.replay');
execFileSync(SIM, ['--keys', '0.3:space', '--until', '600', '--record', longReplay]);

async function post(url, name, replay) {
  const response = await fetch(new URL('api/submissions', url), {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ name, replay }),
  });
  return response.json();
}

// Both titles, Q and N, struck at once once the title shows (they wait in the keyboard's buffer).
async function quickGame(page) {
  await waitForSameScreen(page, 'title', title);
  for (const key of ['Space', 'Space', 'q', 'n']) await page.keyboard.press(key);
  await page.waitForFunction(() => document.body.dataset.ended === 'program');
}

const pageState = (page) => page.evaluate(() => ({
  run: document.body.dataset.run ?? null, ended: document.body.dataset.ended ?? null,
}));

let board;
let plain;
let browser;
before(async () => {
  [board, plain, browser] = await Promise.all([serveBoard(), servePage({ 'long.replay': longReplay }), launchBrowser()]);
  assert.equal((await post(board.url, '<b>Bold</b>', oneHit)).score, 1);
});
after(async () => {
  await browser?.close();
  board?.close();
  plain?.close();
});

describe('the page as players meet it', { concurrency: 3 }, () => {
  test("today's challenge starts from the title, from play and from a replay, and ranks", async (t) => {
    // The day's value as the board drew it, where it draws one.
    const answer = await fetch(new URL('api/challenge', board.url));
    const drawn = answer.ok ? await answer.json() : null;
    const moments = [
      ['at the title', async (page) => waitForSameScreen(page, 'title', title), null],
      ['during play', async (page) => {
        await waitForSameScreen(page, 'title', title);
        await page.keyboard.press('Space');
        await waitForSameScreen(page, 'second title', secondTitle);
        await page.keyboard.press('Space');
        await waitForSameScreen(page, 'armed', armed, ...PEOPLE_LABEL);
      }, /your game was stopped for the challenge: Save replay keeps it/],
      ['during a replay', async (page) => {
        await page.click('#board tbody a');
        await page.waitForFunction(() => document.body.dataset.run === 'replay');
      }, null],
    ];
    for (const [moment, reach, said] of moments) {
      await t.test(moment, async () => {
        const page = await openPage(browser, board.url);
        await page.waitForFunction(() => document.body.dataset.board === 'shown');
        await reach(page);
        const before = await page.evaluate(() => window.cisPage.recording());
        await page.click('#board-challenge');
        await page.waitForFunction(() => document.body.dataset.run === 'game');
        if (said) assert.match(await page.textContent('#status'), said);
        await quickGame(page);
        const recording = await page.evaluate(() => window.cisPage.recording());
        assert.notEqual(recording, before);
        const day = await page.evaluate(() => document.querySelector('#board h2').textContent.slice(-10));
        const line = new RegExp(`^challenge ${day}${drawn ? ` ${drawn.timeOfDay}` : '( \\d+)?'}$`, 'm');
        assert.match(recording, line);
        if (moment === 'during play') {
          await page.fill('#board-player', 'Challenger');
          await page.click('#board-submit');
          await page.waitForFunction(() => document.body.dataset.boardAnswer);
          assert.match(await page.textContent('#board-result'), /^Ranked #\d+ on the challenge board with 0 missiles destroyed\.$/);
        }
        // The program ended as it should: the notice, and Enter starts again.
        assert.match(await page.textContent('#notice'), /^The program ended\. Y, Enter or a tap/);
        await page.keyboard.press('Enter');
        await waitForSameScreen(page, 'title', title);
        assert.deepEqual(page.errors, []);
        await page.close();
      });
    }
  });

  test("a keyboard alone reaches every control of the page and of the board, and submits", async () => {
    const page = await openPage(browser, board.url);
    await page.waitForFunction(() => document.body.dataset.board === 'shown');
    await quickGame(page);
    const walk = [];
    for (let i = 0; i < 16; ++i) {
      await page.keyboard.press('Tab');
      const reached = await page.evaluate(() => {
        const element = document.activeElement;
        const style = getComputedStyle(element);
        const ring = element.matches(':focus-visible') ? `${style.outlineStyle} ${style.outlineWidth} ${style.outlineColor}` : 'none';
        return { name: element.id || element.getAttribute('aria-label') || element.tagName, ring };
      });
      if (reached.name === 'BODY' || (walk.length && reached.name === walk[0].name)) break;
      walk.push(reached);
    }
    assert.deepEqual(walk.map((step) => step.name), ['board-challenge', "Watch <b>Bold</b>'s game, 1 hit",
      'board-player', 'board-submit', 'fullscreen', 'mute', 'volume', 'save-replay', 'choose-replay', 'new-game']);
    for (const step of walk) assert.equal(step.ring, 'solid 2px rgb(255, 255, 85)', step.name);

    await page.focus('#board-player');
    await page.keyboard.type('Keys Only');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.body.dataset.boardAnswer);
    assert.match(await page.textContent('#board-result'), /^Ranked #\d+ on the open board with 0 missiles destroyed\.$/);
    // The game's keys typed into the name went to the name alone: the program is still over.
    assert.equal((await pageState(page)).ended, 'program');
    await page.close();
  });

  test('after the program ends, a yes from any key, pad or tap starts a new game; no and the rest change nothing', async () => {
    const context = await newTestContext(browser, { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true });
    await context.addInitScript(() => {
      window.idlePad = () => ({
        mapping: 'standard', buttons: Array.from({ length: 17 }, () => ({ pressed: false })), axes: [0, 0, 0, 0],
      });
      let now = window.idlePad();
      window.padStates = [];
      navigator.getGamepads = () => {
        if (window.padStates.length > 0) now = window.padStates.shift();
        return [now];
      };
    });
    const page = await context.newPage();
    page.errors = [];
    page.on('pageerror', (error) => page.errors.push(error.message));
    await page.goto(plain.url);
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
    const padButton = (index) => async () => {
      await page.evaluate((i) => {
        const pressed = window.idlePad();
        pressed.buttons[i].pressed = true;
        window.padStates.push(pressed, window.idlePad());
      }, index);
      await page.waitForFunction(() => window.padStates.length === 0);
    };
    const key = (name) => () => page.keyboard.press(name);
    // Where the notice over the picture's middle does not cover it.
    const tap = (selector) => () => page.tap(selector, selector === '#screen' ? { position: { x: 20, y: 20 } } : {});
    const ways = [
      ['the Y key', key('y'), true], ['Enter', key('Enter'), true], ['the space bar', key('Space'), true],
      ['a tap on the picture', tap('#screen'), true], ['the Y pad', tap('button[data-code="KeyY"]'), true],
      ['the fire pad', tap('button[data-code="F1"]'), true],
      ["a gamepad's Start", padButton(9), true], ["a gamepad's A", padButton(0), true], ["a gamepad's B", padButton(1), true],
      ['the N key', key('n'), false], ['the N pad', tap('button[data-code="KeyN"]'), false],
      ['the Q pad', tap('button[data-code="KeyQ"]'), false], ['the left pad', tap('button[data-code="ArrowLeft"]'), false],
      ["a gamepad's Back", padButton(8), false], ["a gamepad's d-pad", padButton(14), false],
    ];
    await quickGame(page);
    for (const [way, press, startsAGame] of ways) {
      assert.match(await page.textContent('#notice'), /Y, Enter or a tap on the picture starts a new game/, way);
      await press();
      if (!startsAGame) {
        // What the press set off has run once the page answers again: it stayed ended.
        await page.evaluate(() => new Promise((done) => setTimeout(done, 0)));
        assert.deepEqual(await pageState(page), { run: null, ended: 'program' }, way);
        continue;
      }
      await page.waitForFunction(() => document.body.dataset.run === 'game');
      // The key that started the game is none of the new game's: the title still waits.
      await waitForSameScreen(page, 'title', title);
      await quickGame(page);
      const taken = await page.evaluate(() => window.cisPage.recording());
      assert.equal(taken.split('\n').filter((line) => /^\d+ /.test(line)).length >= 4, true, way);
    }
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('Watch during a game plays the entry here, named, and keeps the game for Save replay', async () => {
    const page = await openPage(browser, board.url);
    await page.waitForFunction(() => document.body.dataset.board === 'shown');
    const day = await page.evaluate(() => document.querySelector('#board h2').textContent.slice(-10));
    await waitForSameScreen(page, 'title', title);
    await page.keyboard.press('Space');
    await waitForSameScreen(page, 'second title', secondTitle);
    await page.click('#board tbody a');
    await page.waitForFunction(() => document.body.dataset.run === 'replay');
    assert.equal(await page.textContent('#replay-label'), `Replay: <b>Bold</b>'s game of ${day} (1 hit)`);
    assert.match(await page.textContent('#status'), /your game was stopped for the replay: Save replay keeps it/);
    await page.waitForFunction(() => document.body.dataset.ended === 'replay');
    assert.match(await page.textContent('#notice'),
      new RegExp(`^The replay of <b>Bold</b>'s game of ${day} \\(1 hit\\) ended: it matches its recording`));
    assert.match(await page.evaluate(() => window.cisPage.recording()), /^events \d+$/m);

    // An address with a replay plays it once: the address no longer holds it afterwards.
    await page.goto(`${board.url}?replay=${encodeURIComponent(await page.getAttribute('#board tbody a', 'href').then(
      (href) => new URL(href).searchParams.get('replay')))}&keep=1`);
    await page.waitForFunction(() => document.body.dataset.run === 'replay' || document.body.dataset.ended === 'replay');
    assert.equal(await page.evaluate(() => location.search), '?keep=1');
    await page.reload();
    await waitForSameScreen(page, 'title', title);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a submission that failed offline is sent again once online, and the board says it in words', async () => {
    const own = await serveBoard();  // where the game of one hit is new
    const page = await openPage(browser, own.url);
    await page.waitForFunction(() => document.body.dataset.board === 'shown');
    assert.equal(await page.textContent('#board-result'), 'Finish a game and end the run (N) to submit it.');
    // A disabled Submit looks it.
    assert.ok(Number(await page.$eval('#board-submit', (button) => getComputedStyle(button).opacity)) < 0.6);
    await quickGame(page);
    assert.equal(await page.textContent('#board-result'), '', 'the hint goes once the game has ended');
    // One missile destroyed, sent from the page as its own.
    await page.evaluate((text) => { window.cisPage.recording = () => text; }, oneHit);
    await page.fill('#board-player', 'Offline');
    await page.context().setOffline(true);
    await page.click('#board-submit');
    await page.waitForFunction(() => document.body.dataset.boardAnswer === 'network');
    assert.match(await page.textContent('#board-result'), /could not be reached/);
    await page.context().setOffline(false);
    assert.equal(await page.isDisabled('#board-submit'), false);
    await page.click('#board-submit');
    await page.waitForFunction(() => document.body.dataset.boardAnswer === 'ranked');
    assert.equal(await page.textContent('#board-result'), 'Ranked #1 on the open board with 1 missile destroyed.');
    assert.equal(await page.isDisabled('#board-submit'), true, 'a game ranked is sent once');
    await page.close();
    own.close();
  });

  test('the accessibility checker finds nothing wrong with a full board, whose links name their entries', async () => {
    const full = await serveBoard();
    try {
      const replays = Array.from({ length: 10 }, (_, i) => {
        const file = join(fixtures, `full-${i}.replay`);
        execFileSync(SIM, ['--time', `10:00:${String(10 + i)}.00`, '--keys', '0.3:space 0.6:space 3:q 3.5:n',
          '--until', '10', '--record', file]);
        return readFileSync(file, 'utf8');
      });
      for (const [i, replay] of replays.entries()) await post(full.url, i === 0 ? 'Sixteen letters!' : `Player ${i}`, replay);
      const page = await openPage(browser, full.url);
      await page.waitForFunction(() => document.body.dataset.board === 'shown');
      const labels = await page.$$eval('#board tbody a', (links) => links.map((link) => link.getAttribute('aria-label')));
      assert.equal(labels.length, 10);
      assert.ok(labels.includes("Watch Player 3's game, 0 hits"), labels.join(', '));
      await page.addScriptTag({ path: AXE });
      const violations = await page.evaluate(async () => (await window.axe.run()).violations);
      assert.deepEqual(violations.map((v) => `${v.id}: ${v.nodes.map((node) => node.target.join(' ')).join(', ')}`), []);
      await page.close();
    } finally {
      full.close();
    }
  });

  test('a page left open over midnight reads the boards and the challenge again at the close', async () => {
    const own = await serveBoard();
    try {
      const context = await newTestContext(browser);
      await context.clock.install();
      const page = await context.newPage();
      const asked = [];
      page.on('request', (request) => asked.push(new URL(request.url()).pathname));
      await page.goto(own.url);
      await page.waitForFunction(() => document.body.dataset.board === 'shown');
      assert.equal(await page.textContent('#board .board-list'), 'ChallengeNo games yet.');
      // A game ranked meanwhile by another player shows once the page has turned to the next day.
      assert.equal((await post(own.url, 'Meanwhile', oneHit)).rank, 1);
      const before = asked.filter((path) => path === '/api/challenge').length;
      const answer = await fetch(new URL('api/challenge', own.url));
      const closesAt = answer.ok ? Date.parse((await answer.json()).closesAt)
        : Date.parse(`${await page.evaluate(() => document.querySelector('#board h2').textContent.slice(-10))}T00:00:00Z`) + 86_400_000;
      await context.clock.fastForward(closesAt - (await page.evaluate(() => Date.now())) + 2000);
      await page.waitForFunction(() => document.querySelectorAll('#board tbody tr').length === 1);
      assert.ok(asked.filter((path) => path === '/api/challenge').length > before, 'the challenge read again');
      await context.close();
    } finally {
      own.close();
    }
  });

  test('the status line and the prompts are live text, written when they change, and Pause shows', async () => {
    const page = await openPage(browser, plain.url);
    const live = () => page.textContent('#live-status');
    await waitForSameScreen(page, 'title', title);
    await page.waitForFunction(() => document.getElementById('live-status').textContent !== '');
    assert.equal(await live(), 'Continental Intercept Shield. Press any key to continue.');
    await page.evaluate(() => {
      window.liveWrites = [];
      new MutationObserver(() => window.liveWrites.push(document.getElementById('live-status').textContent))
        .observe(document.getElementById('live-status'), { childList: true, characterData: true, subtree: true });
    });
    await page.keyboard.press('Space');
    await waitForSameScreen(page, 'second title', secondTitle);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => document.getElementById('live-status').textContent.includes('million'));
    assert.equal(await live(), '40 million people left, 0 missiles destroyed.');
    const drawn = await page.evaluate(() => window.cisPage.framesDrawn());
    await page.waitForFunction((n) => window.cisPage.framesDrawn() >= n + 60, drawn);
    const writes = await page.evaluate(() => window.liveWrites);
    assert.ok(writes.length <= 3, `written ${writes.length} times: ${writes.join(' | ')}`);
    writes.forEach((text, i) => assert.notEqual(text, writes[i - 1], 'each write says something new'));

    assert.equal(await page.isHidden('#paused'), true);
    await page.keyboard.press('Pause');
    await page.waitForFunction(() => !document.getElementById('paused').hidden);
    assert.match(await live(), /^Paused\. Any key goes on\. \d+ million people left/);
    await page.keyboard.press('ArrowLeft');
    await page.waitForFunction(() => document.getElementById('paused').hidden);
    await page.keyboard.press('q');
    await page.waitForFunction(() => document.getElementById('live-status').textContent.startsWith('Game over'));
    assert.match(await live(), /^Game over, \d+ missiles? destroyed\. Do you want to play again\? Y or N\.$/);
    await page.close();
  });

  test('on phones the board takes no room from the picture, a replay moves nothing, and every target takes a finger', async (t) => {
    for (const [width, height] of [[360, 740], [390, 844], [740, 360], [844, 390]]) {
      await t.test(`${width} x ${height}`, async () => {
        const phone = { viewport: { width, height }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 };
        const box = (page, selector) => page.evaluate(async (s) => {
          await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
          const { left, top, width: w, height: h } = document.querySelector(s).getBoundingClientRect();
          return { left, top, width: w, height: h };
        }, selector);
        const alone = await openPage(browser, plain.url, phone);
        await waitForSameScreen(alone, 'title', title);
        const pictureAlone = await box(alone, '#screen');
        await alone.close();

        const page = await openPage(browser, `${board.url}`, phone);
        await page.waitForFunction(() => document.body.dataset.board === 'shown');
        await waitForSameScreen(page, 'title', title);
        const picture = await box(page, '#screen');
        assert.ok(picture.width >= pictureAlone.width - 1,
          `the picture is ${picture.width} x ${picture.height} beside the board, ${pictureAlone.width} x ${pictureAlone.height} alone`);
        if (width > height) assert.ok(picture.height >= height * 0.8, `${picture.height} of ${height}`);

        // The board, opened where it folds, and the bar: every target at least 44 x 44.
        if (await page.isVisible('#board-toggle')) await page.tap('#board-toggle');
        await page.waitForFunction(() => document.getElementById('board').getClientRects().length > 0);
        const small = await page.evaluate(() => [...document.querySelectorAll('#bar button, #bar input, #board button, #board input, #board a')]
          .filter((element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility === 'visible')
          .map((element) => [element.id || element.textContent, element.getBoundingClientRect()])
          .filter(([, b]) => b.width < 44 || b.height < 44)
          .map(([name, b]) => `${name} ${Math.round(b.width)} x ${Math.round(b.height)}`));
        assert.deepEqual(small, []);
        await page.close();

        // A replay: the picture stays where it was in a game, and the pads, which give no keys, go.
        const replaying = await openPage(browser, `${plain.url}?replay=long.replay`, phone);
        await replaying.waitForFunction(() => document.body.dataset.run === 'replay');
        const during = await box(replaying, '#screen');
        assert.equal(await replaying.isVisible('#touch-controls .pad'), false, 'no pads in a replay');
        await replaying.click('#leave-replay');
        await replaying.waitForFunction(() => document.body.dataset.ended === 'replay');
        const left = await box(replaying, '#screen');
        await replaying.reload();
        await replaying.waitForFunction(() => document.body.dataset.run === 'game');
        const playing = await box(replaying, '#screen');
        assert.deepEqual([during, left], [playing, playing], 'the picture moves for no run');
        await replaying.close();
      });
    }
  });
});
