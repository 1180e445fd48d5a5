// The page in headless Chromium, against what the native runner shows for the same keys: the
// titles, the cursor, the beams, the notice and the end; the alarm heard; the pause while the
// page is hidden; replays both ways; bad replays; the touch controls.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  SIM, colourAt, differingPixels, launchBrowser, nativeScreen, openPage, pixelsOf, scratchDir,
  screenOf, servePage, waitForScreen,
} from './harness.mjs';

const SKY = [22, 250];  // the rows between the top line and the ground
const same = (expected, first, end) => (screen) => differingPixels(screen, expected, first, end) === 0;

// The cursor once it has stopped moving: presses made before the game armed its traps may still
// be taken a moment later.
async function settledCursor(page, colour) {
  let last = null;
  for (let still = 0; still < 4;) {
    await page.waitForTimeout(150);
    const now = pixelsOf(await screenOf(page), colour, ...SKY);
    still = last && now.x === last.x && now.y === last.y ? still + 1 : 0;
    last = now;
  }
  return last;
}

const fixtures = scratchDir();
// A short session recorded by the native runner, and the same file with one byte changed.
const nativeReplay = join(fixtures, 'native.replay');
execFileSync(SIM, ['--time', '10:11:12.13', '--keys', '0.3:space 0.6:space 2.5:left 2.8:f1 3.6:q 4.2:n',
  '--until', '10', '--record', nativeReplay]);
const damagedReplay = join(fixtures, 'damaged.replay');
execFileSync('sh', ['-c', `sed 's/^end /end 1/' '${nativeReplay}' > '${damagedReplay}'`]);

const title = nativeScreen(['--until', '1']);
const secondTitle = nativeScreen(['--keys', '1:space', '--until', '2']);
const play = nativeScreen(['--keys', '1:space 2:space', '--until', '12']);
const notice = nativeScreen(['--keys', '1:space 2:space 5:q', '--until', '7']);
const shot = nativeScreen(['--keys', '1:space 2:space 11.9:f1', '--until', '12']);
const cursorColour = colourAt(title, 320, 75);

// The colour with the most pixels in the sky while a shot is drawn: the beams'.
function beamColour() {
  const counts = new Map();
  for (let y = SKY[0]; y < SKY[1]; ++y) {
    for (let x = 1; x < 639; ++x) {
      const key = colourAt(shot, x, y).join();
      if (key !== '0,0,0') counts.set(key, (counts.get(key) ?? 0) + 1);
    }
  }
  return [...counts].sort((a, b) => b[1] - a[1])[0][0].split(',').map(Number);
}

let server;
let browser;
before(async () => {
  server = await servePage({ 'native.replay': nativeReplay });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  server?.close();
});

// Each test has a page of its own; they run side by side.
describe('the page', { concurrency: true }, () => {
  test('plays a game from the titles to the end, as the native runner does', async () => {
    const page = await openPage(browser, server.url);
    let screen = await waitForScreen(page, same(title));
    assert.equal(differingPixels(screen, title), 0, 'the title');

    await page.keyboard.press('Space');
    screen = await waitForScreen(page, same(secondTitle));
    assert.equal(differingPixels(screen, secondTitle), 0, 'the second title');

    await page.keyboard.press('Space');
    let peak = 0;
    for (let i = 0; i < 40 && peak < 0.05; ++i) {
      await page.waitForTimeout(50);
      peak = Math.max(peak, await page.evaluate(() => window.cisPage.peakLevel()));
    }
    assert.ok(peak >= 0.05, `the alarm is heard (peak ${peak})`);
    screen = await waitForScreen(page, same(play, 0, 15), 8000);
    assert.equal(differingPixels(screen, play, 0, 15), 0, 'the play begins');
    const drawn = pixelsOf(screen, cursorColour, ...SKY);
    assert.ok(drawn.count > 0, 'the cursor is drawn');
    // The keys reach the cursor once the game has set up its traps, a moment after it draws.
    const cursorAt = async () => pixelsOf(await screenOf(page), cursorColour, ...SKY);
    let start = drawn;
    for (let i = 0; i < 10 && start.x === drawn.x; ++i) {
      await page.keyboard.press('ArrowLeft');
      await waitForScreen(page, (s) => pixelsOf(s, cursorColour, ...SKY).x !== drawn.x, 1000);
      start = await cursorAt();
    }
    assert.ok(start.x < drawn.x, 'the cursor goes left');
    start = await settledCursor(page, cursorColour);

    // Each press is one step: 8 pixels across, 5 down.
    const steps = [['ArrowLeft', -8, 0], ['ArrowLeft', -8, 0], ['ArrowUp', 0, -5], ['ArrowRight', 8, 0]];
    let { x, y } = start;
    for (const [key, dx, dy] of steps) {
      await page.keyboard.press(key);
      x += dx;
      y += dy;
      screen = await waitForScreen(page, (s) => {
        const cursor = pixelsOf(s, cursorColour, ...SKY);
        return cursor.x === x && cursor.y === y;
      });
      const cursor = pixelsOf(screen, cursorColour, ...SKY);
      assert.deepEqual([cursor.x, cursor.y], [x, y], key);
    }


    // Hidden, the game holds still (palette, missile and all); shown again, it goes on.
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.waitForTimeout(300);
    const paused = await screenOf(page);
    await page.waitForTimeout(700);
    assert.equal(differingPixels(await screenOf(page), paused), 0, 'paused while hidden');
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    screen = await waitForScreen(page, (s) => differingPixels(s, paused) > 0, 2000);
    assert.ok(differingPixels(screen, paused) > 0, 'going on when shown');

    // Every frame drawn is looked at, since a shot lasts only a moment.
    const beam = beamColour();
    await page.evaluate((colour) => {
      window.beamPixels = 0;
      const look = () => {
        const pixels = Uint8Array.from(atob(window.cisPage.screenPixels()), (c) => c.charCodeAt(0));
        let count = 0;
        for (let i = 22 * 640 * 4; i < 250 * 640 * 4; i += 4) {
          if (pixels[i] === colour[0] && pixels[i + 1] === colour[1] && pixels[i + 2] === colour[2]) ++count;
        }
        window.beamPixels = Math.max(window.beamPixels, count);
        requestAnimationFrame(look);
      };
      look();
    }, beam);
    await page.keyboard.press('F1');
    await page.waitForFunction(() => window.beamPixels > 300, null, { timeout: 3000 });

    await page.keyboard.press('q');
    screen = await waitForScreen(page, same(notice, ...SKY), 8000);
    assert.equal(differingPixels(screen, notice, ...SKY), 0, 'the game-over notice');

    await page.keyboard.press('n');
    await page.waitForFunction(() => document.body.dataset.ended === 'program');
    assert.equal(await page.textContent('#notice'), 'The program ended.');

    // The page's recording verifies natively.
    const recorded = join(fixtures, 'page.replay');
    writeFileSync(recorded, await page.evaluate(() => window.cisPage.recording()));
    const verdict = execFileSync(SIM, ['--replay', recorded, '--verify'], { encoding: 'utf8' });
    assert.match(verdict, /replay matches/);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('plays a replay recorded natively to the same final screen', async (t) => {
    const final = nativeScreen(['--replay', nativeReplay]);
    const ways = [
      ['from its address', '?replay=native.replay', async () => {}],
      ['chosen while a game runs', '', async (page) => {
        await waitForScreen(page, same(title));
        await page.setInputFiles('#open-replay', nativeReplay);
      }],
    ];
    await Promise.all(ways.map(([name, query, open]) => t.test(name, async () => {
      const page = await openPage(browser, server.url + query);
      await open(page);
      await page.waitForFunction(() => document.body.dataset.ended === 'replay', null, { timeout: 15000 });
      assert.equal(await page.textContent('#notice'), 'The replay ended.');
      assert.equal(differingPixels(await screenOf(page), final), 0);
      await page.close();
    })));
  });

  test('refuses replays it cannot play with a message, and the game stays playable', async () => {
    const cases = [
      ['?replay=missing.replay', /could not be loaded \(HTTP 404\)/],
      ['?replay=http://example.invalid/a.replay', /from this site only/],
      ['#damaged', /damaged/],
    ];
    for (const [how, message] of cases) {
      const page = await openPage(browser, how.startsWith('?') ? server.url + how : server.url);
      if (how === '#damaged') {
        await waitForScreen(page, same(title));
        await page.setInputFiles('#open-replay', damagedReplay);
        await page.waitForFunction(() => document.getElementById('status').textContent !== '');
      }
      assert.match(await page.textContent('#status'), message, how);
      assert.equal(differingPixels(await waitForScreen(page, same(title)), title), 0, `${how}: the title`);
      await page.keyboard.press('Space');
      const screen = await waitForScreen(page, same(secondTitle));
      assert.equal(differingPixels(screen, secondTitle), 0, `${how}: the game answers`);
      await page.close();
    }
  });

  test('remembers mute and volume, and a muted page is silent', async () => {
    const page = await openPage(browser, server.url);
    await page.click('#mute');
    await page.fill('#volume', '40');
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    assert.equal(await page.textContent('#mute'), 'Unmute');
    assert.equal(await page.inputValue('#volume'), '40');
    await waitForScreen(page, same(title));
    await page.keyboard.press('Space');
    await waitForScreen(page, same(secondTitle));
    await page.keyboard.press('Space');
    // The alarm plays now (the first test hears it within these two seconds), into a muted speaker.
    let peak = 0;
    for (let i = 0; i < 40; ++i) {
      await page.waitForTimeout(50);
      peak = Math.max(peak, await page.evaluate(() => window.cisPage.peakLevel()));
    }
    assert.equal(peak, 0);
    await page.close();
  });

  test('plays offline once loaded', async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(server.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    const screen = await waitForScreen(page, same(title));
    assert.equal(differingPixels(screen, title), 0);
    await context.close();
  });

  test("a standard gamepad's buttons and stick press the keys", async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 960 } });
    await context.addInitScript(() => {
      window.pad = {
        mapping: 'standard',
        buttons: Array.from({ length: 17 }, () => ({ pressed: false })),
        axes: [0, 0, 0, 0],
      };
      navigator.getGamepads = () => [window.pad];
    });
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
    const flick = async (set, reset) => {
      await page.evaluate(set);
      await page.waitForTimeout(120);
      await page.evaluate(reset);
      await page.waitForTimeout(120);
    };
    const start = [() => { window.pad.buttons[9].pressed = true; }, () => { window.pad.buttons[9].pressed = false; }];
    await waitForScreen(page, same(title));
    await flick(...start);
    assert.equal(differingPixels(await waitForScreen(page, same(secondTitle)), secondTitle), 0, 'Start');
    await flick(...start);
    let screen = await waitForScreen(page, same(play, 0, 15), 8000);
    const drawn = pixelsOf(screen, cursorColour, ...SKY);
    let moved = drawn;
    for (let i = 0; i < 10 && moved.x === drawn.x; ++i) {
      await flick(() => { window.pad.axes[0] = -1; }, () => { window.pad.axes[0] = 0; });
      moved = pixelsOf(await waitForScreen(page, (s) => pixelsOf(s, cursorColour, ...SKY).x !== drawn.x, 1000),
        cursorColour, ...SKY);
    }
    assert.ok(moved.x < drawn.x, 'the left stick steers');
    moved = await settledCursor(page, cursorColour);
    await flick(() => { window.pad.buttons[15].pressed = true; }, () => { window.pad.buttons[15].pressed = false; });
    screen = await waitForScreen(page, (s) => pixelsOf(s, cursorColour, ...SKY).x === moved.x + 8);
    assert.equal(pixelsOf(screen, cursorColour, ...SKY).x, moved.x + 8, 'the d-pad steers');
    await flick(() => { window.pad.buttons[8].pressed = true; }, () => { window.pad.buttons[8].pressed = false; });
    screen = await waitForScreen(page, same(notice, ...SKY), 8000);
    assert.equal(differingPixels(screen, notice, ...SKY), 0, 'Back quits the game');
    await context.close();
  });

  test('on a touch screen, the on-screen controls press the keys', async () => {
    const page = await openPage(browser, server.url,
      { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 });
    assert.ok(await page.isVisible('#touch-controls'));
    await waitForScreen(page, same(title));
    await page.tap('button[data-code="KeyY"]');
    await waitForScreen(page, same(secondTitle));
    await page.tap('button[data-code="KeyN"]');
    let screen = await waitForScreen(page, same(play, 0, 15), 8000);
    const drawn = pixelsOf(screen, cursorColour, ...SKY);
    let moved = drawn;
    for (let i = 0; i < 10 && moved.x === drawn.x; ++i) {
      await page.tap('button[data-code="ArrowLeft"]');
      moved = pixelsOf(await waitForScreen(page, (s) => pixelsOf(s, cursorColour, ...SKY).x !== drawn.x, 1000),
        cursorColour, ...SKY);
    }
    assert.ok(moved.x < drawn.x, 'the cursor goes left');
    moved = await settledCursor(page, cursorColour);
    await page.tap('button[data-code="ArrowRight"]');
    screen = await waitForScreen(page, (s) => pixelsOf(s, cursorColour, ...SKY).x === moved.x + 8);
    assert.equal(pixelsOf(screen, cursorColour, ...SKY).x, moved.x + 8, 'one step right for a tap');
    await page.close();
  });
});
