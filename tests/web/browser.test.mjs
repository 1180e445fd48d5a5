// The page in headless Chromium, against what the native runner shows for the same keys: the
// titles, the cursor, the beams, the notice and the end; the alarm heard; the pause while the
// page is hidden; replays both ways; bad replays; the touch controls. Every wait is on something
// the page drew or played, watched in the page itself, so that a slow machine only makes the
// tests slower.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, readFileSync, readdirSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import {
  PATIENCE_MS, SIM, SITE, buildVersionOf, colourAt, differingPixels, launchBrowser, makeSite, nativeScreen, newTestContext, openPage,
  pixelsOf, scratchDir, screenOf, serveBoard, servePage, servePlainly, waitForSameScreen, waitForScreen, watchScreen,
} from './harness.mjs';

const AXE = join(import.meta.dirname, 'node_modules/axe-core/axe.min.js');
const SKY = [22, 250];  // the rows between the top line and the ground
const GROUND = [258, 336];  // the rows of the ground's animation
// "PEOPLE LEFT IN U.S. =" on the bottom row: rows, then columns. The game draws it after it has
// armed the traps of F1 and the arrows, so from then on each press is taken.
const PEOPLE_LABEL = [336, 350, 72, 248];

const fixtures = scratchDir();
// A short game recorded by the native runner, and the same file with one byte changed.
const nativeReplay = join(fixtures, 'native.replay');
execFileSync(SIM, ['--time', '10:11:12.13', '--keys', '0.3:space 0.6:space 2.5:left 2.8:f1 3.6:q 4.2:n',
  '--until', '10', '--record', nativeReplay]);
// Another, with another start and other keys: another final screen.
const otherReplay = join(fixtures, 'other.replay');
execFileSync(SIM, ['--time', '09:08:07.06', '--keys', '0.3:space 0.6:space 2.5:right 2.8:up',
  '--until', '6', '--record', otherReplay]);
const damagedReplay = join(fixtures, 'damaged.replay');
execFileSync('sh', ['-c', `sed 's/^end /end 1/' '${nativeReplay}' > '${damagedReplay}'`]);
// A replay an hour long, for leaving it half-way.
const longReplay = join(fixtures, 'long.replay');
execFileSync(SIM, ['--keys', '0.3:space', '--until', '3600', '--record', longReplay]);
// Well-formed files whose final screen, or sound, is not the one the run leaves.
const wrongReplay = (field) => {
  const path = join(fixtures, `wrong-${field}.replay`);
  writeFileSync(path, withChecksum(readFileSync(nativeReplay, 'utf8')
    .replace(new RegExp(`^${field} [0-9a-f]{16}$`, 'm'), `${field} 0123456789abcdef`)));
  return path;
};
const [wrongScreenReplay, wrongSoundReplay] = [wrongReplay('screen'), wrongReplay('sound')];
// Wrong in both.
const wrongBothReplay = join(fixtures, 'wrong-both.replay');
writeFileSync(wrongBothReplay, withChecksum(readFileSync(wrongScreenReplay, 'utf8')
  .replace(/^sound [0-9a-f]{16}$/m, 'sound 0123456789abcdef')));

// The replay file's last line again, for a file changed on purpose: FNV-1a over what precedes it.
function withChecksum(text) {
  const body = text.slice(0, text.indexOf('checksum '));
  let hash = 0xcbf29ce484222325n;
  for (const byte of Buffer.from(body)) hash = ((hash ^ BigInt(byte)) * 0x100000001b3n) & 0xffffffffffffffffn;
  return `${body}checksum ${hash.toString(16).padStart(16, '0')}\n`;
}

const title = nativeScreen(['--until', '1']);
const secondTitle = nativeScreen(['--keys', '1:space', '--until', '2']);
const armed = nativeScreen(['--keys', '1:space 2:space', '--until', '3']);  // during the alarm
const play = nativeScreen(['--keys', '1:space 2:space', '--until', '12']);
const notice = nativeScreen(['--keys', '1:space 2:space 5:q', '--until', '7']);
const shot = nativeScreen(['--keys', '1:space 2:space 11.9:f1', '--until', '12']);
const cursorColour = colourAt(title, 320, 75);
const cursorAtStart = pixelsOf(title, cursorColour, ...SKY);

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

// Through the titles to the moment the game takes the arrows and F1; `press` strikes a key.
async function startPlaying(page, press) {
  await waitForSameScreen(page, 'title', title);
  await press();
  await waitForSameScreen(page, 'second title', secondTitle);
  await press();
  await waitForSameScreen(page, 'armed', armed, ...PEOPLE_LABEL);
}

// Waits for the cursor's box centred on (x, y).
async function waitForCursor(page, x, y) {
  const { screen } = await waitForScreen(page, (s, t, [colour, sky, at]) => {
    const cursor = t.pixelsOf(s, colour, ...sky);
    return cursor.x === at[0] && cursor.y === at[1];
  }, { arg: [cursorColour, SKY, [x, y]] });
  return screen;
}

// What the accessibility checker finds wrong with the page as it is now: "rule: elements".
async function accessibilityViolations(page) {
  await page.addScriptTag({ path: AXE });
  const violations = await page.evaluate(async () => (await window.axe.run()).violations);
  return violations.map((v) => `${v.id}: ${v.nodes.map((node) => node.target.join(' ')).join(', ')}`);
}

// The key events the game took, from the page's recording: { at: emulated ns, bytes: 'e1 1d ...' }.
function keyEventsTaken(recording) {
  const lines = recording.split('\n');
  const events = Number(lines.find((line) => line.startsWith('events ')).split(' ')[1]);
  const start = lines.findIndex((line) => line.startsWith('events ')) + 1;
  return lines.slice(start, start + events).map((line) => {
    const [at, ...bytes] = line.split(' ');
    return { at: Number(at), bytes: bytes.join(' ') };
  });
}

// What the page strikes itself over a stretch it did not run (frozen, or starved on a loaded
// machine): Pause, and once that stretch has passed in the pause, the left Windows key.
const PAUSE = 'e1 1d 45 e1 9d c5';
const RESUME = ['e0 5b', 'e0 db'];
function isStallPause(events, i) {
  return events[i].bytes === PAUSE && events[i + 1]?.bytes === RESUME[0] && events[i + 2]?.bytes === RESUME[1];
}

// The first byte of each key event the game took from the player, from the page's recording.
function keyBytesTaken(recording) {
  const events = keyEventsTaken(recording);
  const player = [];
  for (let i = 0; i < events.length; ++i) {
    if (isStallPause(events, i)) i += 2;
    else player.push(events[i].bytes.split(' ')[0]);
  }
  return player;
}

async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

let server;
let board;
let browser;
before(async () => {
  board = await serveBoard();
  server = await servePage({
    'native.replay': nativeReplay, 'other.replay': otherReplay, 'wrong-screen.replay': wrongScreenReplay,
    'wrong-sound.replay': wrongSoundReplay, 'wrong-both.replay': wrongBothReplay, 'long.replay': longReplay,
  });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  server?.close();
  board?.close();
});

// Each test has a page of its own; a few run side by side, so that on a loaded machine each page
// still gets its share and no game runs away from its test.
describe('the page', { concurrency: 3 }, () => {
  test('plays a game from the titles to the end, as the native runner does', async () => {
    const page = await openPage(browser, server.url);
    assert.equal(differingPixels(await waitForSameScreen(page, 'title', title), title), 0, 'the title');
    await page.keyboard.press('Space');
    await waitForSameScreen(page, 'second title', secondTitle);

    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.cisPage.loudestPlayed() >= 0.05);  // the alarm is heard
    await waitForSameScreen(page, 'play', play, 0, 15);
    await waitForSameScreen(page, 'armed', armed, ...PEOPLE_LABEL);

    // Each press is one step: 8 pixels across, 5 down.
    let { x, y } = cursorAtStart;
    for (const [key, dx, dy] of [['ArrowLeft', -8, 0], ['ArrowLeft', -8, 0], ['ArrowUp', 0, -5], ['ArrowRight', 8, 0]]) {
      await page.keyboard.press(key);
      x += dx;
      y += dy;
      await waitForCursor(page, x, y);
    }

    // Hidden, the game holds still (palette, missile and all); shown again, it goes on.
    await setHidden(page, true);
    await page.waitForFunction(() => window.cisPage.heldStill()).catch(async (error) => {
      throw new Error(`${error.message} (pause state ${await page.evaluate(() => JSON.stringify(window.cisPage.pauseState()))})`);
    });
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const framesBefore = await page.evaluate(() => window.cisPage.framesDrawn());
    const paused = await screenOf(page);
    await page.waitForTimeout(1000);
    assert.equal(await page.evaluate(() => window.cisPage.framesDrawn()), framesBefore, 'nothing drawn while hidden');
    assert.equal(differingPixels(await screenOf(page), paused), 0, 'paused while hidden');
    await setHidden(page, false);
    await waitForScreen(page, (s, t) => t.differingPixels(s, t.screens.paused) > 0, { screens: { paused } });

    // A shot lasts only a moment: the watch is on before F1 goes.
    const beams = await watchScreen(page, (s, t, [colour, sky]) => t.pixelsOf(s, colour, ...sky).count > 300,
      { arg: [beamColour(), SKY] });
    await page.keyboard.press('F1');
    await beams.result();

    await page.keyboard.press('q');
    await waitForSameScreen(page, 'notice', notice, ...SKY);
    await page.keyboard.press('n');
    await page.waitForFunction(() => document.body.dataset.ended === 'program');
    assert.equal(await page.textContent('#notice'), 'The program ended. Y, Enter or a tap on the picture starts a new game.');

    // The page's recording verifies natively.
    const recorded = join(fixtures, 'page.replay');
    writeFileSync(recorded, await page.evaluate(() => window.cisPage.recording()));
    const verdict = execFileSync(SIM, ['--replay', recorded, '--verify'], { encoding: 'utf8' });
    assert.match(verdict, /replay matches/);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a page frozen while shown spends the time it missed in a pause, and goes on by itself', async () => {
    // A browser of its own: the freeze would hold every page of the renderer it shares.
    const frozenBrowser = await launchBrowser();
    try {
      const page = await openPage(frozenBrowser, server.url);
      await startPlaying(page, () => page.keyboard.press('Space'));
      const { x, y } = cursorAtStart;
      await page.keyboard.press('ArrowLeft');
      await waitForCursor(page, x - 8, y);
      // The page's thread held for four seconds, as a suspended laptop holds it.
      await page.evaluate(() => {
        const end = performance.now() + 4000;
        while (performance.now() < end);
      });
      // The game goes on by itself, the cursor where it was: the next keys move it and end it (a
      // key that found the game paused would only end the pause).
      await page.keyboard.press('ArrowUp');
      await waitForCursor(page, x - 8, y - 5);
      await page.keyboard.press('q');
      await waitForSameScreen(page, 'notice', notice, ...SKY);
      await page.keyboard.press('n');
      await page.waitForFunction(() => document.body.dataset.ended === 'program');

      // The four seconds passed in a pause of the page's own (a loaded machine may add others):
      // had the game played them first, its time would have caught up with the clock's, and the
      // pause would have ended at once.
      const events = keyEventsTaken(await page.evaluate(() => window.cisPage.recording()));
      const held = events.flatMap((event, i) => (isStallPause(events, i) ? [events[i + 1].at - event.at] : []));
      assert.ok(held.some((ns) => ns >= 3.9e9), `pauses of ${held.map((ns) => ns / 1e9).join(', ')} s ` +
        `among ${events.map((event) => event.bytes).join(', ')}`);
      assert.deepEqual(page.errors, []);
    } finally {
      await frozenBrowser.close();
    }
  });

  test('while the game stands still its sound sleeps; after a pause, the game and its sound go on', async () => {
    const page = await openPage(browser, server.url);
    const soundAsleep = () => page.waitForFunction(() => window.cisPage.soundState() === 'suspended');
    await waitForSameScreen(page, 'title', title);
    await page.keyboard.press('Space');  // the first key lets the page sound
    await waitForSameScreen(page, 'second title', secondTitle);
    await page.waitForFunction(() => window.cisPage.pauseState().published);
    await soundAsleep();  // the title waits for its key with all of it shown

    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.cisPage.loudestPlayed() >= 0.05);  // the alarm is heard
    await waitForSameScreen(page, 'armed', armed, ...PEOPLE_LABEL);
    const { x, y } = cursorAtStart;
    await page.keyboard.press('ArrowLeft');
    await waitForCursor(page, x - 8, y);

    await page.keyboard.press('Pause');
    await page.waitForFunction(() => window.cisPage.heldStill());
    await soundAsleep();

    // The key that ends the pause wakes the sound; the game goes on from where it stood, and what
    // it sounds next is played.
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => !window.cisPage.heldStill());
    await page.keyboard.press('ArrowUp');
    await waitForCursor(page, x - 8, y - 5);
    const sounds = await page.evaluate(() => window.cisPage.soundsPlayed());
    await page.keyboard.press('F1');
    await page.waitForFunction((n) => window.cisPage.soundsPlayed() > n, sounds);

    await page.keyboard.press('q');
    await waitForSameScreen(page, 'notice', notice, ...SKY);
    await page.keyboard.press('n');
    await page.waitForFunction(() => document.body.dataset.ended === 'program');
    await soundAsleep();  // nothing runs once the program has ended

    // Played with its pause, the game the page recorded is the native runner's.
    const recorded = join(fixtures, 'paused.replay');
    writeFileSync(recorded, await page.evaluate(() => window.cisPage.recording()));
    assert.match(execFileSync(SIM, ['--replay', recorded, '--verify'], { encoding: 'utf8' }), /replay matches/);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('plays a replay recorded natively to the same final screen, saying whose and that it matched', async (t) => {
    const final = nativeScreen(['--replay', nativeReplay]);
    const ways = [
      ['from its address', '?replay=native.replay', async () => {}],
      ['chosen while a game runs', '', async (page) => {
        await waitForSameScreen(page, 'title', title);
        await page.keyboard.press('Space');
        await waitForSameScreen(page, 'second title', secondTitle);
        await page.setInputFiles('#open-replay', nativeReplay);
      }],
    ];
    await Promise.all(ways.map(([name, query, open]) => t.test(name, async () => {
      const page = await openPage(browser, server.url + query);
      await open(page);
      await page.waitForFunction(() => document.body.dataset.run === 'replay');
      assert.equal(await page.textContent('#replay-label'), 'Replay: native.replay');
      await page.waitForFunction(() => document.body.dataset.ended === 'replay');
      assert.equal(await page.textContent('#notice'), 'The replay of native.replay ended: it matches its recording.');
      assert.equal(differingPixels(await screenOf(page), final), 0);
      assert.ok(await page.isHidden('#replay-label'));
      await page.close();
    })));
  });

  test('a game stopped for a replay is kept for Save replay, named by the local time', async () => {
    // Fourteen hours ahead of UTC: the local date and hour are never UTC's.
    const page = await openPage(browser, server.url, { timezoneId: 'Pacific/Kiritimati' });
    await waitForSameScreen(page, 'title', title);
    await page.keyboard.press('Space');
    await waitForSameScreen(page, 'second title', secondTitle);
    await page.setInputFiles('#open-replay', otherReplay);
    await page.waitForFunction(() => document.body.dataset.run === 'replay');
    assert.match(await page.textContent('#status'), /Save replay keeps it/);
    const download = page.waitForEvent('download');
    const localHour = () => page.evaluate(() => {
      const now = new Date();
      const two = (n) => String(n).padStart(2, '0');
      return `${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-${two(now.getHours())}`;
    });
    const hours = [await localHour()];
    await page.click('#save-replay');
    hours.push(await localHour());
    const saved = join(fixtures, 'kept.replay');
    await (await download).saveAs(saved);
    const named = (await download).suggestedFilename();
    assert.ok(hours.some((hour) => named.startsWith(`intercept-shield-${hour}`)), `${named} against ${hours}`);
    // The game's own recording: the first Space, and the game stopped at the second title.
    const verdict = execFileSync(SIM, ['--replay', saved, '--verify', '--screen', join(fixtures, 'kept.png')],
      { encoding: 'utf8' });
    assert.match(verdict, /replay matches/);
    assert.equal(differingPixels(nativeScreen(['--replay', saved]), secondTitle), 0);
    await page.close();
  });

  test('a replay that ends otherwise than its recording says what differs', async (t) => {
    for (const [name, differs] of [['wrong-screen.replay', 'the final screen'], ['wrong-sound.replay', 'the sound'],
      ['wrong-both.replay', 'the final screen, the sound']]) {
      await t.test(differs, async () => {
        const page = await openPage(browser, `${server.url}?replay=${name}`);
        await page.waitForFunction(() => document.body.dataset.ended === 'replay');
        assert.equal(await page.textContent('#notice'),
          `The replay of ${name} ended, and differs from its recording in ${differs}.`);
        await page.close();
      });
    }
  });

  test('Escape or the button leaves a replay, which then says nothing of a match', async () => {
    for (const leave of [(page) => page.keyboard.press('Escape'), (page) => page.click('#leave-replay')]) {
      const page = await openPage(browser, server.url + '?replay=long.replay');
      await page.waitForFunction(() => document.body.dataset.run === 'replay');
      await leave(page);
      await page.waitForFunction(() => document.body.dataset.ended === 'replay');
      assert.equal(await page.textContent('#notice'), 'You left the replay of long.replay.');
      await page.close();
    }
  });

  test('of two replays dropped at once while a game runs, the last plays to its end', async () => {
    const [first, last] = [nativeReplay, otherReplay].map((file) => nativeScreen(['--replay', file]));
    assert.notEqual(differingPixels(first, last), 0);
    const page = await openPage(browser, server.url);
    await waitForSameScreen(page, 'title', title);
    await page.evaluate(async (names) => {
      const files = await Promise.all(names.map(async (name) => new File([await (await fetch(name)).text()], name)));
      for (const file of files) {
        const dataTransfer = new DataTransfer();
        dataTransfer.items.add(file);
        window.dispatchEvent(new DragEvent('drop', { dataTransfer, cancelable: true }));
      }
    }, ['native.replay', 'other.replay']);
    await page.waitForFunction(() => document.body.dataset.ended === 'replay');
    assert.equal(differingPixels(await screenOf(page), last), 0);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a program that cannot load says so', async () => {
    const damaged = join(fixtures, 'damaged.wasm');
    writeFileSync(damaged, 'not a program');
    const brokenSite = await servePage({ 'intercept-shield-web.wasm': damaged });
    try {
      const context = await newTestContext(browser);
      const page = await context.newPage();
      await page.goto(brokenSite.url);
      await page.waitForSelector('#load-failed', { state: 'visible' });
      assert.match(await page.textContent('#load-failed-text'), /^The game could not start: ./);
      await context.close();
    } finally {
      brokenSite.close();
    }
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
        await waitForSameScreen(page, 'title', title);
        await page.setInputFiles('#open-replay', damagedReplay);
        await page.waitForFunction(() => document.getElementById('status').textContent !== '');
      }
      assert.match(await page.textContent('#status'), message, how);
      await waitForSameScreen(page, 'title', title);
      await page.keyboard.press('Space');
      await waitForSameScreen(page, 'second title', secondTitle);
      await page.close();
    }
  });

  test('a keyboard alone reaches every control, and the game takes only its own keys', async () => {
    const page = await openPage(browser, server.url);
    await waitForSameScreen(page, 'title', title);
    const focusAfterTab = async () => {
      await page.keyboard.press('Tab');
      return page.evaluate(() => {
        const element = document.activeElement;
        return `${element.id}${element.matches(':focus-visible') && getComputedStyle(element).outlineStyle !== 'none' ? '' : ' (focus not shown)'}`;
      });
    };
    const reached = [];
    for (let i = 0; i < 5; ++i) reached.push(await focusAfterTab());
    assert.deepEqual(reached, ['fullscreen', 'mute', 'volume', 'save-replay', 'choose-replay']);
    await page.keyboard.press('Escape');  // back to the game
    assert.equal(await page.evaluate(() => document.activeElement), await page.evaluate(() => document.body));
    let focused = '';
    for (let i = 0; i < 8 && focused !== 'mute'; ++i) focused = await focusAfterTab();
    assert.equal(focused, 'mute');
    await page.keyboard.press('Enter');
    assert.equal(await page.textContent('#mute'), 'Unmute');
    await page.keyboard.press('Escape');

    await page.keyboard.press('Space');
    await waitForSameScreen(page, 'second title', secondTitle);
    await page.keyboard.press('Space');
    await waitForSameScreen(page, 'armed', armed, ...PEOPLE_LABEL);
    await page.keyboard.press('q');
    await waitForSameScreen(page, 'notice', notice, ...SKY);
    await page.keyboard.press('n');
    await page.waitForFunction(() => document.body.dataset.ended === 'program');
    // Two Spaces and q, down and up, and n (and its key-up, if it came before the program
    // ended); nothing of Tab, Enter or Escape.
    const taken = keyBytesTaken(await page.evaluate(() => window.cisPage.recording()));
    if (taken.at(-1) === 'b1') taken.pop();
    assert.deepEqual(taken, ['39', 'b9', '39', 'b9', '10', '90', '31']);
    assert.deepEqual(await accessibilityViolations(page), [], 'once the program has ended');

    await page.keyboard.press('Enter');  // a new game
    await page.waitForFunction(() => document.body.dataset.run === 'game');
    await waitForSameScreen(page, 'title', title);
    await page.close();
  });

  test('the accessibility checker finds nothing wrong', async (t) => {
    const states = [
      ['at the title', '', {}, async (page) => waitForSameScreen(page, 'title', title)],
      ['while a replay plays', '?replay=native.replay', {},
        async (page) => page.waitForFunction(() => document.body.dataset.run === 'replay')],
      ['on a phone, with the touch controls', '', { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true },
        async (page) => waitForSameScreen(page, 'title', title)],
    ];
    for (const [name, query, options, ready] of states) {
      await t.test(name, async () => {
        const page = await openPage(browser, server.url + query, options);
        await ready(page);
        assert.deepEqual(await accessibilityViolations(page), []);
        await page.close();
      });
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
    await startPlaying(page, () => page.keyboard.press('Space'));
    // The ground moves once the alarm is over; half a second of sound later it has all been played.
    await waitForScreen(page, (s, t, rows) => t.differingPixels(s, t.screens.armed, ...rows) > 0, { arg: GROUND });
    const rendered = await page.evaluate(() => window.cisPage.samplesRendered());
    await page.waitForFunction((n) => window.cisPage.samplesRendered() >= n + 24000, rendered);
    assert.equal(await page.evaluate(() => window.cisPage.loudestPlayed()), 0);
    await page.close();
  });

  test('the folder to publish holds nothing but the site', () => {
    assert.deepEqual(readdirSync(SITE).filter((name) => name.startsWith('.')), []);
  });

  test('plays offline once loaded, with a replay in its address too', async () => {
    const context = await newTestContext(browser);
    const page = await context.newPage();
    await page.goto(server.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await context.setOffline(true);
    for (const address of [server.url, `${server.url}?replay=native.replay`]) {
      await page.goto(address);
      await page.waitForFunction(() => document.body.dataset.ready === 'true');
      await waitForSameScreen(page, 'title', title);
    }
    assert.match(await page.textContent('#status'), /could not be loaded/);
    await context.close();
  });

  test("the page's icons are the desktop icon maker's drawing, at the sizes the manifest names", async () => {
    const drawn = scratchDir();
    execFileSync(join(dirname(SIM), 'desktop/cis-icon-maker'),
      [join(drawn, 'icon.svg'), '192', join(drawn, 'icon-192.png'), '512', join(drawn, 'icon-512.png'),
        'maskable-512', join(drawn, 'icon-maskable-512.png')]);
    const served = async (name) => Buffer.from(await (await fetch(new URL(name, server.url))).arrayBuffer());
    const manifest = JSON.parse(await served('manifest.webmanifest'));
    const page = await openPage(browser, server.url);
    const linked = await page.$$eval('link[rel~="icon"], link[rel="apple-touch-icon"]', (links) => links.map((link) => link.getAttribute('href')));
    await page.close();
    const names = [...new Set([...manifest.icons.map((icon) => icon.src), ...linked])];
    assert.deepEqual(names.sort(), ['icon-192.png', 'icon-512.png', 'icon-maskable-512.png', 'icon.svg']);
    for (const name of names) assert.ok((await served(name)).equals(readFileSync(join(drawn, name))), name);
  });

  test('a new build published over the old one replaces it whole, on a host that says nothing of caching', async () => {
    // The old build's files a year old, as a host's Last-Modified says: the browser's cache may
    // keep them for weeks.
    const folder = scratchDir();
    cpSync(SITE, folder, { recursive: true });
    const yearAgo = new Date(Date.now() - 365 * 24 * 3600 * 1000);
    for (const name of readdirSync(folder)) utimesSync(join(folder, name), yearAgo, yearAgo);
    const plain = await servePlainly(folder);
    try {
      const context = await newTestContext(browser);
      const page = await context.newPage();
      const scriptOfPage = () => page.evaluate(async () => (await fetch('main.js')).text());
      await page.goto(plain.url);
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.reload();
      await page.waitForFunction(() => document.body.dataset.ready === 'true');
      const oldScript = await scriptOfPage();
      // The new build: another main.js, and so another worker.
      const nextSite = makeSite((pageSources) => appendFileSync(join(pageSources, 'main.js'), '\n// the next build\n'));
      const nextVersion = buildVersionOf(nextSite);
      for (const name of readdirSync(nextSite)) cpSync(join(nextSite, name), join(folder, name));
      rmSync(dirname(nextSite), { recursive: true, force: true });
      // The open page checks for it and keeps its own build while it stays open.
      await page.evaluate(() => window.cisPage.checkForUpdate());
      await page.waitForFunction(async () => (await navigator.serviceWorker.getRegistration()).waiting !== null);
      assert.equal(await scriptOfPage(), oldScript);
      await page.close();
      // Once it is closed, the new worker takes over, and the next visit runs the new build,
      // every file of it.
      const newWorkerActive = async () => {
        for (const worker of context.serviceWorkers()) {
          const active = await worker.evaluate((version) => self.registration.active === self.serviceWorker &&
            BUILD_VERSION === version, nextVersion).catch(() => false);
          if (active) return true;
        }
        return false;
      };
      for (const until = Date.now() + PATIENCE_MS; !(await newWorkerActive());) {
        assert.ok(Date.now() < until, 'the new worker takes over');
        await new Promise((done) => setTimeout(done, 50));
      }
      const next = await context.newPage();
      await next.goto(plain.url);
      await next.waitForFunction(() => document.body.dataset.ready === 'true');
      assert.match(await next.evaluate(async () => (await fetch('main.js')).text()), /\/\/ the next build\n$/);
      await context.close();
    } finally {
      plain.close();
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test("a standard gamepad's buttons and stick press the keys, the stick without chattering", async () => {
    const context = await newTestContext(browser);
    // The pad as the page's polls see it: each state queued is seen by one poll, the last stays.
    await context.addInitScript(() => {
      window.idlePad = () => ({
        mapping: 'standard',
        buttons: Array.from({ length: 17 }, () => ({ pressed: false })),
        axes: [0, 0, 0, 0],
      });
      let now = window.idlePad();
      window.padStates = [];
      navigator.getGamepads = () => {
        if (window.padStates.length > 0) now = window.padStates.shift();
        return [now];
      };
    });
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
    // One poll sees the control moved, the next sees it back.
    const flick = async (move, arg) => {
      await page.evaluate(([source, a]) => {
        const moved = window.idlePad();
        (0, eval)(`(${source})`)(moved, a);
        window.padStates.push(moved, window.idlePad());
      }, [move.toString(), arg]);
      await page.waitForFunction(() => window.padStates.length === 0);
    };
    // B passes the first title, as any button but the south one, Start and Back does; Start the second.
    const titleButtons = [1, 9];
    await startPlaying(page, () => flick((pad, index) => { pad.buttons[index].pressed = true; }, titleButtons.shift()));
    const { x, y } = cursorAtStart;
    await flick((pad) => { pad.axes[0] = -1; });
    await waitForCursor(page, x - 8, y);  // the left stick steers
    await flick((pad) => { pad.buttons[15].pressed = true; });
    await waitForCursor(page, x, y);  // the d-pad steers
    // Pushed down past half its travel, the stick eases back: it holds the key until it falls
    // below 3/8 of its travel, as the window's does.
    await page.evaluate(() => {
      window.padStates.push(...[0.6, 0.45, 0.38, 0.6, 0.3, 0].map((travel) => {
        const pad = window.idlePad();
        pad.axes[1] = travel;
        return pad;
      }));
    });
    await page.waitForFunction(() => window.padStates.length === 0);
    await flick((pad) => { pad.buttons[8].pressed = true; });
    await waitForSameScreen(page, 'notice', notice, ...SKY);  // Back quits the game
    await page.keyboard.press('n');
    await page.waitForFunction(() => document.body.dataset.ended === 'program');
    // The arrow's presses and releases, its repeats while held taken as one press.
    const down = keyEventsTaken(await page.evaluate(() => window.cisPage.recording()))
      .flatMap((event) => event.bytes.split(' ')).filter((byte) => byte === '50' || byte === 'd0')
      .filter((byte, i, all) => byte !== all[i - 1]);
    assert.deepEqual(down, ['50', 'd0']);
    await context.close();
  });

  test('on a phone, no control covers another or the picture, and only the controls take taps', async (t) => {
    const sizes = [[360, 740], [390, 844], [412, 915], [844, 390]];
    const ways = sizes.flatMap((size) => [[size, 'alone', () => server.url], [size, 'with the score board', () => board.url]]);
    for (const [[width, height], way, url] of ways) {
      await t.test(`${width} x ${height}, ${way}`, async () => {
        const page = await openPage(browser, url(),
          { viewport: { width, height }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 });
        if (url() === board.url) await page.waitForFunction(() => document.body.dataset.board === 'shown');
        const pictureBox = () => page.evaluate(async () => {
          await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
          return JSON.stringify(document.getElementById('screen').getBoundingClientRect());
        });
        const before = await pictureBox();
        await page.evaluate(() => { document.getElementById('status').textContent = 'a long message '.repeat(20); });
        assert.equal(await pictureBox(), before, 'a long message leaves the picture as it was');
        const problems = await page.evaluate(() => {
          const name = (element) => element.id || element.dataset?.code || element.tagName;
          const controls = [...document.querySelectorAll('#bar button, #bar input[type=range], .pad button, #board')]
            .filter((control) => control.getClientRects().length > 0);
          const picture = document.getElementById('screen');
          const boxes = [...controls, picture].map((element) => [element, element.getBoundingClientRect()]);
          const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
          const found = [];
          boxes.forEach(([a, boxA], i) => boxes.slice(i + 1).forEach(([b, boxB]) => {
            if (overlap(boxA, boxB)) found.push(`${name(a)} overlaps ${name(b)}`);
          }));
          // The board's own controls: inside it, and clear of one another.
          const boardControls = [...document.querySelectorAll('#board button, #board input, #board a')]
            .map((element) => [element, element.getBoundingClientRect()]);
          boardControls.forEach(([a, boxA], i) => boardControls.slice(i + 1).forEach(([b, boxB]) => {
            if (overlap(boxA, boxB)) found.push(`${name(a)} overlaps ${name(b)}`);
          }));
          for (const [element, box] of boxes) {
            if (box.left < 0 || box.top < 0 || box.right > innerWidth || box.bottom > innerHeight) {
              found.push(`${name(element)} is off the screen`);
            }
            if (element === picture) continue;
            const hit = document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
            if (hit !== element && !element.contains(hit)) found.push(`${name(element)} is under ${hit && name(hit)}`);
          }
          for (const pad of document.querySelectorAll('.pad')) {
            const box = pad.getBoundingClientRect();
            const corner = document.elementFromPoint(box.left + 3, box.top + 3);
            if (corner?.closest('.pad')) found.push(`${pad.id} takes taps between its buttons`);
          }
          return found;
        });
        assert.deepEqual(problems, []);
        await page.close();
      });
    }
  });

  test('at the title, waiting for a key, the page puts nothing into its canvas', async () => {
    const context = await newTestContext(browser);
    // Every write into any canvas of the page, counted where the browser takes it.
    await context.addInitScript(() => {
      window.canvasWrites = 0;
      const proto = CanvasRenderingContext2D.prototype;
      for (const name of ['putImageData', 'drawImage']) {
        const write = proto[name];
        proto[name] = function countedWrite(...args) { ++window.canvasWrites; return write.apply(this, args); };
      }
    });
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => document.body.dataset.ready === 'true');  // its hooks are set
    await waitForSameScreen(page, 'title', title);
    await page.waitForFunction(() => window.cisPage.pauseState().published);  // all of it published
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const before = await page.evaluate(() => window.canvasWrites);
    assert.ok(before > 0, 'the title was drawn');
    await page.waitForTimeout(1000);
    assert.equal(await page.evaluate(() => window.canvasWrites), before);
    await context.close();
  });

  // The canvas is updated in the bands of rows that changed: after a game's worth of them, and
  // after the picture changes size, it must hold the whole screen and nothing older.
  describe('the picture holds every pixel of the screen, whole pixels magnified', () => {
    for (const [viewport, resized, deviceScaleFactor] of [
      [{ width: 1500, height: 1150 }, { width: 1280, height: 960 }, 1],
      [{ width: 412, height: 915 }, { width: 915, height: 412 }, 3],
    ]) {
      test(`at ${viewport.width} x ${viewport.height}, then ${resized.width} x ${resized.height}, ` +
          `${deviceScaleFactor} pixels a point`, async () => {
        const page = await openPage(browser, server.url, { viewport, deviceScaleFactor });
        await startPlaying(page, () => page.keyboard.press('Space'));
        for (const key of ['ArrowLeft', 'ArrowUp', 'F1', 'ArrowRight', 'ArrowDown', 'F1']) {
          const drawn = await page.evaluate(() => window.cisPage.framesDrawn());
          await page.keyboard.press(key);
          await page.waitForFunction((n) => window.cisPage.framesDrawn() >= n + 20, drawn);
        }
        await page.keyboard.press('Pause');
        const sizes = new Set();
        for (const size of [null, resized]) {
          if (size) await page.setViewportSize(size);
          await page.waitForFunction(() => window.cisPage.heldStill());
          await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
          const { wrong, across, down } = await page.evaluate(() => {
            const canvas = document.getElementById('screen');
            const across = canvas.width / 640;
            const down = canvas.height / 350;
            const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            const screen = window.cisPage.screenPixels();
            let wrong = 0;
            for (let y = 0; y < canvas.height; ++y) {
              for (let x = 0; x < canvas.width; ++x) {
                const from = (Math.floor(y / down) * 640 + Math.floor(x / across)) * 4;
                const at = (y * canvas.width + x) * 4;
                for (let byte = 0; byte < 4; ++byte) if (shown[at + byte] !== screen[from + byte]) { ++wrong; break; }
              }
            }
            return { wrong, across, down };
          });
          assert.ok(Number.isInteger(across) && Number.isInteger(down), `${across} x ${down}`);
          assert.equal(wrong, 0, `pixels of the canvas (${across} x ${down} a screen pixel) not the screen's`);
          sizes.add(`${across} x ${down}`);
        }
        assert.equal(sizes.size, 2, 'the resize magnifies by other whole numbers');
        await page.close();
      });
    }
  });

  test('a tap on the picture passes the titles, and never answers the play-again question', async () => {
    const page = await openPage(browser, server.url,
      { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 });
    await startPlaying(page, () => page.tap('#screen'));
    await page.keyboard.press('q');
    await waitForSameScreen(page, 'notice', notice, ...SKY);
    await page.tap('#screen');
    await page.keyboard.press('y');  // had the tap answered, the program would have ended
    await waitForSameScreen(page, 'title', title);
    assert.equal(await page.evaluate(() => document.body.dataset.ended), undefined);
    await page.close();
  });

  test('on a touch screen, the on-screen controls press the keys', async () => {
    const page = await openPage(browser, server.url,
      { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 });
    assert.ok(await page.isVisible('#touch-controls'));
    let taps = ['KeyY', 'KeyN'];
    await startPlaying(page, () => page.tap(`button[data-code="${taps.shift()}"]`));
    const { x, y } = cursorAtStart;
    await page.tap('button[data-code="ArrowLeft"]');
    await waitForCursor(page, x - 8, y);
    await page.tap('button[data-code="ArrowRight"]');
    await waitForCursor(page, x, y);  // one step for a tap
    await page.close();
  });
});
