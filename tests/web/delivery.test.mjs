// How the page reaches players, in headless Chromium: a first visit downloads each file once; a
// new build, or an older one copied over a newer with its old dates, is offered and taken whole;
// a build published while a page runs never mixes into it; the program's download is shown as it
// goes and a failed one says so with a Reload that works; long messages open on a tap; the
// manifest makes the page installable, and the browser's offer to install is a button.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { cpSync, readFileSync, readdirSync, rmSync, utimesSync, writeFileSync, appendFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import {
  SITE, SOURCE_DIR, buildVersionOf, launchBrowser, makeSite, newTestContext, openPage, scratchDir,
} from './harness.mjs';

const PROGRAM_FILE = 'intercept-shield-web.wasm';
const versionOf = buildVersionOf;
// The files a build's worker keeps (its index.html for the page's address).
const keptFiles = (site) => [...readFileSync(join(site, 'sw.js'), 'utf8').matchAll(/\['([^']+)', '[0-9a-f]{64}'\]/g)]
  .map((found) => found[1]).filter((name) => name !== './');

// Publishes `from` over `to` as `cp -a` does: every file with its own dates.
function publish(from, to) {
  for (const name of readdirSync(from)) cpSync(join(from, name), join(to, name), { preserveTimestamps: true });
}
function dateFiles(folder, date) {
  for (const name of readdirSync(folder)) utimesSync(join(folder, name), date, date);
}

// A folder served by tools/serve-web, which logs every answer.
async function serveFolder(folder) {
  const log = join(scratchDir(), 'answers.log');
  writeFileSync(log, '');
  const server = spawn('python3', [join(SOURCE_DIR, 'tools/serve-web'), folder, '--log', log],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((done, fail) => {
    server.on('exit', (code) => fail(new Error(`serve-web exited with ${code}`)));
    createInterface({ input: server.stdout }).once('line', done);
  });
  return {
    url,
    // The paths answered with a body so far (queries dropped), in order.
    downloads: () => readFileSync(log, 'utf8').split('\n').filter((line) => line.endsWith(' 200'))
      .map((line) => line.split(' ')[1].replace(/\?.*/, '')),
    close: () => server.kill(),
  };
}

// Every file the page now gets (through its worker) is the one `site` holds.
async function assertRunsBuild(page, site) {
  assert.equal(await page.evaluate(async () => (await import('./build.js')).BUILD_VERSION), versionOf(site));
  const hashes = await page.evaluate(async (names) => Promise.all(names.map(async (name) => {
    const bytes = await (await fetch(name)).arrayBuffer();
    return Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)),
      (byte) => byte.toString(16).padStart(2, '0')).join('');
  })), keptFiles(site));
  const expected = keptFiles(site).map((name) => createHash('sha256').update(readFileSync(join(site, name))).digest('hex'));
  assert.deepEqual(hashes, expected);
}

const workerReady = (page) => page.evaluate(async () => {
  await navigator.serviceWorker.ready;
  return navigator.serviceWorker.getRegistration().then((registration) => registration.active.scriptURL);
});

let browser;
let nextSite;
// One served copy of the build for the tests that change nothing on the server.
let shared;
const sharedFolder = scratchDir();
const sharedUrl = () => shared.url;
before(async () => {
  browser = await launchBrowser();
  cpSync(SITE, sharedFolder, { recursive: true });
  shared = await serveFolder(sharedFolder);
  // Another build: a script changed, and a worklet that cannot run (a page that took it would
  // stay silent).
  nextSite = makeSite((page) => {
    appendFileSync(join(page, 'main.js'), '\n// the next build\n');
    writeFileSync(join(page, 'audio-worklet.js'), "throw new Error('the next build');\n");
  });
});
after(async () => {
  await browser?.close();
  shared?.close();
  rmSync(sharedFolder, { recursive: true, force: true });
  rmSync(dirname(nextSite), { recursive: true, force: true });
});

describe('delivery', { concurrency: 2 }, () => {
  test('a first visit downloads each file once, compressed where it compresses', async () => {
    const folder = scratchDir();
    cpSync(SITE, folder, { recursive: true });
    const server = await serveFolder(folder);
    try {
      const context = await newTestContext(browser);
      const page = await context.newPage();
      const encodings = new Map();
      page.on('response', async (response) => {
        encodings.set(new URL(response.url()).pathname, (await response.allHeaders())['content-encoding']);
      });
      await page.goto(server.url);
      await page.waitForFunction(() => document.body.dataset.ready === 'true');
      assert.match(await workerReady(page), /sw\.js\?build=[0-9a-f]{16}$/);
      await page.keyboard.press('Space');  // the sound starts
      await page.waitForFunction(() => window.cisPage.samplesRendered() > 0);
      const downloads = server.downloads();
      const twice = downloads.filter((path, i) => downloads.indexOf(path) !== i);
      assert.deepEqual(twice, [], `downloaded more than once: ${twice.join(', ')}`);
      for (const name of keptFiles(SITE)) assert.ok(downloads.includes(`/${name}`), `${name} is kept offline`);
      assert.equal(encodings.get(`/${PROGRAM_FILE}`), 'br');
      assert.equal(encodings.get('/main.js'), 'br');
      await context.close();
    } finally {
      server.close();
      rmSync(folder, { recursive: true, force: true });
    }
  });

  // A rollback: the build the players have is newer on disk than the one published over it.
  test('an older build published over a newer one, with its old dates, is offered and taken whole', async () => {
    const folder = scratchDir();
    cpSync(nextSite, folder, { recursive: true });
    const older = join(scratchDir(), 'site');
    cpSync(SITE, older, { recursive: true });
    dateFiles(older, new Date(Date.now() - 365 * 24 * 3600 * 1000));
    const server = await serveFolder(folder);
    try {
      const context = await newTestContext(browser);
      const page = await context.newPage();
      await page.goto(server.url);
      await page.waitForFunction(() => document.body.dataset.ready === 'true');
      await workerReady(page);
      await page.reload();
      await page.waitForFunction(() => document.body.dataset.ready === 'true');
      await assertRunsBuild(page, nextSite);
      assert.equal(await page.isVisible('#update'), false);

      publish(older, folder);
      await page.evaluate(() => window.cisPage.checkForUpdate());
      await page.waitForSelector('#update', { state: 'visible' });
      // Until the player takes it, the page goes on with its own build.
      await assertRunsBuild(page, nextSite);
      await page.screenshot({ path: join(scratchDir(), 'update-offered.png') });
      await Promise.all([page.waitForEvent('load'), page.click('#update')]);
      await page.waitForFunction(() => document.body.dataset.ready === 'true');
      await assertRunsBuild(page, SITE);
      assert.equal(await page.isVisible('#update'), false);
      await context.close();
    } finally {
      server.close();
      rmSync(folder, { recursive: true, force: true });
      rmSync(dirname(older), { recursive: true, force: true });
    }
  });

  test('a build published between the first load and the first key never mixes into the page', async () => {
    const folder = scratchDir();
    cpSync(SITE, folder, { recursive: true });
    const server = await serveFolder(folder);
    try {
      const context = await newTestContext(browser);
      const page = await context.newPage();
      await page.goto(server.url);
      await page.waitForFunction(() => document.body.dataset.ready === 'true');
      await workerReady(page);
      publish(nextSite, folder);
      const before = server.downloads().length;
      await page.keyboard.press('Space');  // the sound starts, with this build's worklet
      await page.waitForFunction(() => window.cisPage.samplesRendered() > 0);
      assert.deepEqual(server.downloads().slice(before).filter((path) => path !== '/sw.js'), []);
      // The next visit offers the new build and takes it whole.
      await page.reload();
      await page.waitForFunction(() => document.body.dataset.ready === 'true');
      await assertRunsBuild(page, SITE);
      await page.waitForSelector('#update', { state: 'visible' });
      await Promise.all([page.waitForEvent('load'), page.click('#update')]);
      await page.waitForFunction(() => document.body.dataset.ready === 'true');
      await assertRunsBuild(page, nextSite);
      await context.close();
    } finally {
      server.close();
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test("the program's download shows its progress, and the indicator goes once the game runs", async () => {
    const folder = scratchDir();
    cpSync(SITE, folder, { recursive: true });
    const server = await serveFolder(folder);
    try {
      const context = await newTestContext(browser);
      const page = await context.newPage();
      // A slow line: the program takes seconds to arrive, in many pieces.
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions',
        { offline: false, latency: 50, downloadThroughput: 40 * 1024, uploadThroughput: 40 * 1024 });
      await page.goto(server.url, { waitUntil: 'commit' });
      await page.waitForFunction(() => {
        const bar = document.getElementById('loading-progress');
        return bar.value > 0 && bar.value < 1 && bar.checkVisibility();
      }, null, { polling: 'raf' });
      await page.screenshot({ path: join(scratchDir(), 'loading.png') });
      await page.waitForFunction(() => document.body.dataset.ready === 'true');
      assert.equal(await page.isVisible('#loading'), false);
      await context.close();
    } finally {
      server.close();
      rmSync(folder, { recursive: true, force: true });
    }
  });

  describe('a program that fails to load says so in plain words, and Reload tries again', () => {
    for (const [how, answer, words] of [
      ['damaged', (route) => route.fulfill({ status: 200, contentType: 'application/wasm', body: 'not a program' }),
        /^The game could not start: its program arrived damaged/],
      ['missing', (route) => route.fulfill({ status: 404, body: 'gone' }), /^The game could not be downloaded: the server answered 404\.$/],
      ['cut off', (route) => route.abort('connectionreset'), /^The game could not be downloaded: the connection failed\.$/],
    ]) {
      test(how, async () => {
        const folder = scratchDir();
        cpSync(SITE, folder, { recursive: true });
        const server = await serveFolder(folder);
        try {
          const context = await newTestContext(browser);
          const page = await context.newPage();
          await page.route(`**/${PROGRAM_FILE}`, answer);
          await page.goto(server.url);
          await page.waitForSelector('#load-failed', { state: 'visible' });
          assert.match(await page.textContent('#load-failed-text'), words);
          assert.doesNotMatch(await page.textContent('#screen-area'), /Aborted|ASSERTIONS/);
          assert.equal(await page.isVisible('#loading'), false);
          if (how === 'damaged') await page.screenshot({ path: join(scratchDir(), 'load-failed.png') });
          // The details open on a tap or a key, not only under a mouse.
          await page.click('#load-failed summary');
          assert.ok((await page.textContent('#load-failed-detail')).length > 0);
          assert.ok(await page.isVisible('#load-failed-detail'));
          await page.unroute(`**/${PROGRAM_FILE}`);
          await Promise.all([page.waitForEvent('load'), page.click('#reload')]);
          await page.waitForFunction(() => document.body.dataset.ready === 'true');
          assert.equal(await page.isVisible('#load-failed'), false);
          await context.close();
        } finally {
          server.close();
          rmSync(folder, { recursive: true, force: true });
        }
      });
    }
  });

  test('a message cut short to its line shows whole when tapped', async () => {
    const page = await openPage(browser, sharedUrl(), { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
    const message = 'not played: the replay file ends before its last line, which names the checksum of all that precedes it';
    await page.evaluate((text) => { document.getElementById('status').textContent = text; }, message);
    assert.ok(await page.evaluate(() => {
      const line = document.getElementById('status');
      return line.scrollWidth > line.clientWidth;
    }), 'the message is cut on its line');
    await page.tap('#status');
    await page.waitForSelector('#status-whole', { state: 'visible' });
    assert.equal(await page.textContent('#status-whole'), message);
    const box = await page.evaluate(() => {
      const shown = document.getElementById('status-whole');
      const { left, right, top } = shown.getBoundingClientRect();
      return { left, right, top, cut: shown.scrollWidth > shown.clientWidth };
    });
    assert.ok(box.left >= 0 && box.right <= 390 && box.top >= 0 && !box.cut, JSON.stringify(box));
    await page.tap('#screen-area');
    await page.waitForSelector('#status-whole', { state: 'hidden' });
    await page.close();
  });

  test('the manifest makes the page installable: maskable icon, id, description, screenshots, any orientation', async () => {
    const url = sharedUrl();
    const served = async (name) => {
      const response = await fetch(new URL(name, url));
      assert.equal(response.status, 200, name);
      return Buffer.from(await response.arrayBuffer());
    };
    const manifest = JSON.parse(await served('manifest.webmanifest'));
    assert.equal(manifest.id, './');
    assert.ok(manifest.description.length > 20);
    assert.equal(manifest.orientation, undefined);
    // A PNG's size from its header.
    const pngSize = (bytes) => `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
    const maskable = manifest.icons.filter((icon) => icon.purpose?.split(' ').includes('maskable'));
    assert.equal(maskable.length, 1);
    const icon = await served(maskable[0].src);
    assert.equal(pngSize(icon), maskable[0].sizes);
    assert.ok(manifest.screenshots.some((shot) => shot.form_factor === 'wide'));
    for (const shot of manifest.screenshots) assert.equal(pngSize(await served(shot.src)), shot.sizes, shot.src);

    const page = await openPage(browser, url);
    await workerReady(page);
    const cdp = await page.context().newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    // The tests' browser contexts are private windows, where nothing installs.
    assert.deepEqual(installabilityErrors.filter((error) => error.errorId !== 'in-incognito'), []);
    await page.close();
  });

  test("the browser's offer to install shows a button, which makes the offer", async () => {
    const page = await openPage(browser, sharedUrl());
    assert.equal(await page.isVisible('#install'), false);
    await page.evaluate(() => {
      const offer = new Event('beforeinstallprompt', { cancelable: true });
      offer.prompt = async () => { window.installOffered = (window.installOffered ?? 0) + 1; return { outcome: 'accepted' }; };
      window.dispatchEvent(offer);
    });
    await page.click('#install');
    assert.equal(await page.evaluate(() => window.installOffered), 1);
    assert.equal(await page.isVisible('#install'), false);
    await page.close();
  });
});
